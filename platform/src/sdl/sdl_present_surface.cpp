// The surface path: the changed rectangle is scaled by the processor into the window's own
// surface, through the palette as the surface's pixel values, and only that part of the window
// is updated. The screen lies at the largest integer scale that fits, centred on black.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sdl_present.h"
#include "win/copy.h"

namespace win::sdl {

namespace {

class SurfacePresenter final : public Presenter {
public:
    SurfacePresenter(SDL_Window* window, int scale) : window_(window), scale_(scale), k_(scale) {}

    const char* name() const override { return "surface"; }

    // The window's surface follows the window: the size is taken at every present.
    void resize(const Screen&) override {}

    void present(const Screen& s, RECT r, bool all) override {
        SDL_Surface* ws = SDL_GetWindowSurface(window_);
        if (!ws || ws->format->BytesPerPixel != 4)
            return;
        const int k = std::max(1, std::min(ws->w / s.width, ws->h / s.height));
        const int ox = std::max(0, (ws->w - s.width * k) / 2);
        const int oy = std::max(0, (ws->h - s.height * k) / 2);
        k_ = k;
        ox_ = ox;
        oy_ = oy;
        if (ws != shown_ || ws->w != shownW_ || ws->h != shownH_) {
            shown_ = ws;
            shownW_ = ws->w;
            shownH_ = ws->h;
            all = true;
        }
        if (all) {
            SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
            r = s.bounds();
        }
        if (all || lutSerial_ != s.paletteSerial) {
            for (int i = 0; i < 256; ++i)
                lut_[i] = SDL_MapRGB(ws->format, s.palette[i].peRed, s.palette[i].peGreen,
                                     s.palette[i].peBlue);
            lutSerial_ = s.paletteSerial;
        }
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, std::min(s.width, (ws->w - ox) / k));
        r.bottom = std::min<LONG>(r.bottom, std::min(s.height, (ws->h - oy) / k));
        if (r.right <= r.left || r.bottom <= r.top) {
            if (all)
                SDL_UpdateWindowSurface(window_);
            return;
        }
        if (SDL_MUSTLOCK(ws))
            SDL_LockSurface(ws);
        auto* base = static_cast<std::uint8_t*>(ws->pixels);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const BYTE* src = s.row(static_cast<int>(y)) + r.left;
            auto* first = reinterpret_cast<std::uint32_t*>(
                              base + static_cast<std::ptrdiff_t>(oy + y * k) * ws->pitch) +
                          ox + r.left * k;
            std::uint32_t* d = first;
            for (LONG x = r.left; x < r.right; ++x) {
                const std::uint32_t v = lut_[*src++];
                for (int i = 0; i < k; ++i)
                    *d++ = v;
            }
            // The row's other k - 1 lines are copies of the first.
            const std::size_t bytes = static_cast<std::size_t>(d - first) * 4;
            for (int i = 1; i < k; ++i)
                CopyMemory(reinterpret_cast<std::uint8_t*>(first) +
                               static_cast<std::ptrdiff_t>(i) * ws->pitch,
                           first, bytes);
        }
        if (SDL_MUSTLOCK(ws))
            SDL_UnlockSurface(ws);
        if (all) {
            SDL_UpdateWindowSurface(window_);
        } else {
            const SDL_Rect d{ox + static_cast<int>(r.left) * k, oy + static_cast<int>(r.top) * k,
                             static_cast<int>(r.right - r.left) * k,
                             static_cast<int>(r.bottom - r.top) * k};
            SDL_UpdateWindowSurfaceRects(window_, &d, 1);
        }
    }

    // Where the last present put the screen.
    POINT toScreen(int x, int y) const override { return POINT{(x - ox_) / k_, (y - oy_) / k_}; }

    bool read(int& width, int& height, std::vector<std::uint8_t>& rgb) override {
        SDL_Surface* ws = SDL_GetWindowSurface(window_);
        if (!ws || ws->format->BytesPerPixel != 4)
            return false;
        width = ws->w;
        height = ws->h;
        rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(ws->pixels) +
                static_cast<std::ptrdiff_t>(y) * ws->pitch);
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x)
                SDL_GetRGB(row[x], ws->format, out + 3 * x, out + 3 * x + 1, out + 3 * x + 2);
        }
        return width > 0 && height > 0;
    }

    // In full screen, the scale the screen is shown at there.
    int pixelScale(bool fullscreen) const override { return fullscreen ? k_ : scale_; }

private:
    SDL_Window* window_;
    int scale_; // the window's
    // The surface last drawn and its size.
    SDL_Surface* shown_ = nullptr;
    int shownW_ = 0, shownH_ = 0;
    // The screen's scale and place in the window at the last present.
    int k_, ox_ = 0, oy_ = 0;
    // The palette as the surface's pixel values.
    std::uint32_t lut_[256] = {};
    DWORD lutSerial_ = 0;
};

} // namespace

std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window, int scale) {
    return std::make_unique<SurfacePresenter>(window, scale);
}

} // namespace win::sdl
