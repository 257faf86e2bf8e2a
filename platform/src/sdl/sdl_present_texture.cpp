// The texture path: the changed rectangle goes to a streaming texture of the screen's size, and
// the renderer draws it over the whole window at an integer scale, centred on black. The
// renderer maps the mouse to the screen's pixels itself (its logical size).
#include <SDL.h>

#include <vector>

#include "sdl_present.h"

namespace win::sdl {

namespace {

class TexturePresenter final : public Presenter {
public:
    TexturePresenter(SDL_Renderer* renderer, int scale) : renderer_(renderer), scale_(scale) {
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    }
    ~TexturePresenter() override {
        if (texture_)
            SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }
    TexturePresenter(const TexturePresenter&) = delete;
    TexturePresenter& operator=(const TexturePresenter&) = delete;

    const char* name() const override { return "texture"; }

    void resize(const Screen& s) override {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
        SDL_RenderSetLogicalSize(renderer_, s.width, s.height);
        pixels_.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    }

    // The whole texture is drawn every time, so all changes nothing.
    void present(const Screen& s, RECT r, bool) override {
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w > 0 && h > 0) {
            screenToXrgb(s, r, pixels_.data(), w);
            const SDL_Rect sr{r.left, r.top, w, h};
            SDL_UpdateTexture(texture_, &sr, pixels_.data(), w * 4);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    POINT toScreen(int x, int y) const override { return POINT{x, y}; }

    bool read(int& width, int& height, std::vector<std::uint8_t>& rgb) override {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        if (width <= 0 || height <= 0)
            return false;
        rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(),
                                    width * 3) == 0;
    }

    // The window's scale, in full screen too.
    int pixelScale(bool) const override { return scale_; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int scale_;
    // The changed rectangle as XRGB, rows packed.
    std::vector<std::uint32_t> pixels_;
};

} // namespace

std::unique_ptr<Presenter> makeTexturePresenter(SDL_Renderer* renderer, int scale) {
    return std::make_unique<TexturePresenter>(renderer, scale);
}

} // namespace win::sdl
