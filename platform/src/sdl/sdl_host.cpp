// The SDL2 display host: the window and full screen, its events and the waits for them, cursors,
// message boxes and the clipboard. How the screen is shown in the window is the presenter's
// (sdl_present.h); keys and text come through the key translator (sdl_keys.cpp).
#include "win/sdl_host.h"
#include "sdl_present.h"
#include "win/sdl_audio.h"
#include "win/sdl_keys.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "win/msgbox.h"
#include "win/screen.h"
#include "win/startup.h"
#include "win/user.h"

#include <poll.h>

// Last: the X11 headers define short macros.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BRIVAL_HAVE_X11)
#include <X11/Xatom.h>
#endif

namespace win::sdl {

namespace {

DWORD monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(BRIVAL_HAVE_X11)
// Xlib's own handler ends the program on any error. SDL wakes a waiting event loop through a
// second connection, and such a request can name a window the server has just let go of: told
// once, then let pass, so that a game in play never ends on it.
int reportXError(Display* display, XErrorEvent* e) {
    static bool told = false;
    if (!told) {
        char text[128] = {};
        XGetErrorText(display, e->error_code, text, sizeof text - 1);
        std::fprintf(stderr,
                     "brivalos: the X server refused a request (%s, request %d); going on\n", text,
                     static_cast<int>(e->request_code));
        told = true;
    }
    return 0;
}

// SDL puts its own handler in at every start of its video and the one before back when it
// stops: ours goes in after each start.
void keepXErrorsFromEndingTheProgram() {
    XSetErrorHandler(reportXError);
}

// The window a window's _NET_SUPPORTING_WM_CHECK names, or 0.
::Window supportingWindow(Display* display, ::Window of, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        named = *reinterpret_cast<::Window*>(data);
    if (data)
        XFree(data);
    return named;
}

// A window manager that follows the desktop conventions names a window of its own on the root
// window, and that window names itself.
bool windowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    const ::Window w = supportingWindow(display, DefaultRootWindow(display), check);
    return w != 0 && supportingWindow(display, w, check) == w;
}
#else
void keepXErrorsFromEndingTheProgram() {}
#endif

// Windows-1252 text with CR LF line ends as UTF-8 with LF line ends, and back; characters
// outside Windows-1252 are dropped.
std::string toUtf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        const unsigned cp = fromCp1252(c);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string fromUtf8(const char* utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (p && *p) {
        std::uint32_t cp = *p++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra)
            cp &= 0x3Fu >> extra;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            cp = (cp << 6) | (*p++ & 0x3Fu);
        if (cp == '\n') {
            out += "\r\n";
            continue;
        }
        if (cp == '\r')
            continue;
        const int ch = toCp1252(cp);
        if (ch > 0)
            out += static_cast<char>(ch);
    }
    return out;
}

class SdlHost final : public Host {
public:
    explicit SdlHost(Presentation how) : how_(how) {}
    ~SdlHost() override { close(); }
    const char* name() const override { return "sdl"; }
    const char* message() const override { return message_.c_str(); }
    bool textFromKeys() const override { return false; }
    bool showsDialogs() const override { return true; }

    // SDL's clipboard once its video runs; the program's own before.
    void setClipboardText(const std::string& text) override {
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(toUtf8(text).c_str()) == 0)
            return;
        Host::setClipboardText(text);
    }
    std::string clipboardText() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return Host::clipboardText();
        char* t = SDL_GetClipboardText();
        std::string text = fromUtf8(t);
        SDL_free(t);
        return text;
    }

    bool open(Screen& s, bool fullscreen) override {
        if (window_)
            return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            message_ = std::string("no display could be opened: ") + SDL_GetError() +
                       " (is DISPLAY set? BRIVAL_BACKEND=headless runs without one)";
            return false;
        }
        videoInit_ = true;
        startupMark("sdl video");
        // Without a display SDL falls back to drivers that show nothing: only when asked for.
        if (!visibleDriver()) {
            message_ = std::string("no display could be opened: only the \"") +
                       SDL_GetCurrentVideoDriver() +
                       "\" video driver, which shows nothing (is DISPLAY set? "
                       "BRIVAL_BACKEND=headless runs without one)";
            close();
            return false;
        }
        // BRIVAL_DISPLAY: the monitor to open on, counted from 1 in SDL's order.
        int display = 0;
        if (const char* env = std::getenv("BRIVAL_DISPLAY")) {
            const int n = std::atoi(env);
            if (n >= 1 && n <= SDL_GetNumVideoDisplays())
                display = n - 1;
        }
        SDL_DisplayMode dm;
        int dw = 1920, dh = 1080;
        if (SDL_GetDesktopDisplayMode(display, &dm) == 0) {
            dw = dm.w;
            dh = dm.h;
            if (dm.refresh_rate > 0)
                refreshMs_ = std::max(1, 1000 / dm.refresh_rate);
        }
        scale_ = std::max(1, std::min((dw * 9 / 10) / s.width, (dh * 9 / 10) / s.height));
        if (const char* env = std::getenv("BRIVAL_SCALE")) {
            int v = std::atoi(env);
            if (v >= 1 && v <= 16)
                scale_ = v;
        }
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                   SDL_WINDOWPOS_CENTERED_DISPLAY(display), s.width * scale_,
                                   s.height * scale_, SDL_WINDOW_SHOWN);
        if (!window_) {
            message_ = std::string("the window could not be made: ") + SDL_GetError();
            return false;
        }
        startupMark("sdl window");
        presenter_ = makePresenter(window_, scale_, how_, message_);
        if (!presenter_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            xfd_ = ConnectionNumber(info.info.x11.display);
            xDisplay_ = info.info.x11.display;
            keepXErrorsFromEndingTheProgram();
        }
#endif
        takeSize(s);
        if (onTop_)
            setAlwaysOnTop(true);
        SDL_StartTextInput();
        if (fullscreen)
            setFullscreen(true);
        s.markAllDirty();
        return true;
    }

    void close() override {
        for (SDL_Cursor*& c : cursors_)
            if (c) {
                SDL_FreeCursor(c);
                c = nullptr;
            }
        if (imageCursor_)
            SDL_FreeCursor(imageCursor_);
        imageCursor_ = nullptr;
        presenter_.reset();
        if (window_)
            SDL_DestroyWindow(window_);
        window_ = nullptr;
        xfd_ = -1;
        xDisplay_ = nullptr;
        fullscreen_ = emulatedFullscreen_ = false;
        if (videoInit_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit_ = false;
    }

    // True unless the window is on an X server without a window manager.
    bool windowManaged() const {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BRIVAL_HAVE_X11)
        return !xDisplay_ || windowManagerRuns(xDisplay_);
#else
        return true;
#endif
    }

    // Without a window manager nobody gives the window the keyboard: not when it is brought
    // to the front, nor when it is clicked, and a window that took it (a second copy's, gone
    // since) leaves it to none.
    void takeKeyboard() {
        if (window_ && SDL_GetKeyboardFocus() != window_ && !windowManaged())
            SDL_SetWindowInputFocus(window_);
    }

    // False for SDL's invisible video drivers unless SDL_VIDEODRIVER names the one in use.
    static bool visibleDriver() {
        const char* current = SDL_GetCurrentVideoDriver();
        if (!current)
            return false;
        if (std::strcmp(current, "offscreen") != 0 && std::strcmp(current, "dummy") != 0)
            return true;
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return asked && std::strstr(asked, current) != nullptr;
    }

    bool isOpen() const override {
        return window_ != nullptr;
    }

    void setFullscreen(bool on) override {
        if (!window_ || on == fullscreen_)
            return;
        fullscreen_ = on;
        if (on)
            emulatedFullscreen_ = !windowManaged();
        if (!emulatedFullscreen_) {
            SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            if (!on)
                setAlwaysOnTop(onTop_);
        } else if (on) {
            // Without a window manager SDL's desktop full screen leaves the window as it is
            // while it reports the desktop's size, and keeps reporting it after: the window is
            // laid over its display here, and given back its place and size.
            SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
            SDL_Rect b{0, 0, screenW_ * scale_, screenH_ * scale_};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b);
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            SDL_RaiseWindow(window_);
        } else {
            SDL_SetWindowSize(window_, screenW_ * scale_, screenH_ * scale_);
            SDL_SetWindowPosition(window_, windowedX_, windowedY_);
            emulatedFullscreen_ = false;
        }
        forceShow_ = true;
    }

    void setTitle(const char* text) override {
        title_ = latin(text);
        if (window_)
            SDL_SetWindowTitle(window_, title_.c_str());
    }

    // SDL leaves the flag alone while the window is in its full screen: it is put again after.
    void setAlwaysOnTop(bool on) override {
        onTop_ = on;
        if (window_)
            SDL_SetWindowAlwaysOnTop(window_, on ? SDL_TRUE : SDL_FALSE);
    }

    void raise() override {
        if (!window_)
            return;
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
        takeKeyboard();
    }

    void present(Screen& s) override {
        if (!window_)
            return;
        bool palette = s.paletteSerial != shownSerial_;
        if (!s.isDirty() && !palette && !forceShow_)
            return;
        DWORD now = monotonicMs();
        if (presented_ && now - lastPresent_ < static_cast<DWORD>(refreshMs_)) {
            // Shown at the display's next refresh: the main loop wakes for it.
            yieldUntil(lastPresent_ + static_cast<DWORD>(refreshMs_));
            return;
        }
        if (screenW_ != s.width || screenH_ != s.height) {
            takeSize(s);
            if (!fullscreen_)
                SDL_SetWindowSize(window_, s.width * scale_, s.height * scale_);
            palette = true;
        }
        RECT r = palette ? s.bounds() : s.takeDirty();
        if (palette)
            s.takeDirty();
        presenter_->present(s, r, palette || forceShow_);
        if (shownFrames_ < 4) {
            ++shownFrames_;
            startupMark("frame shown");
        }
        shownSerial_ = s.paletteSerial;
        lastPresent_ = now;
        presented_ = true;
        forceShow_ = false;
    }

    bool pollEvent(HostEvent& out) override {
        if (pending_.empty() && window_) {
            // Pumping the display's events is costly: only when its connection has
            // something to read, and every few milliseconds in case the library
            // already read it.
            DWORD now = monotonicMs();
            if (!xReady_ && now != lastCheck_) {
                xReady_ = displayReadable(0);
                lastCheck_ = now;
            }
            if (xReady_ || now - lastPump_ >= 8) {
                SDL_PumpEvents();
                lastPump_ = now;
                xReady_ = false;
            }
            SDL_Event e;
            while (pending_.empty() &&
                   SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                translate(e);
            if (pending_.empty())
                keys_.flush(pending_);
        }
        if (pending_.empty())
            return false;
        out = pending_.front();
        pending_.pop_front();
        return true;
    }

    void waitEvent(DWORD timeoutMs) override {
        if (!pending_.empty() || !window_)
            return;
        if (timeoutMs <= 1) {
            // The yield of an empty queue: until input comes, for 1 ms at most.
            if (xfd_ < 0)
                SDL_Delay(1);
            else
                xReady_ = displayReadable(1);
            lastCheck_ = monotonicMs();
            return;
        }
        int t = timeoutMs == 0xFFFFFFFFu ? -1
                                         : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF));
        if (t < 0)
            SDL_WaitEvent(nullptr);
        else
            SDL_WaitEventTimeout(nullptr, t);
        lastPump_ = monotonicMs() - 8;
    }

    // SDL's displays, the window's first.
    std::vector<RECT> displays() override {
        const int n = videoInit_ ? SDL_GetNumVideoDisplays() : 0;
        if (n <= 1)
            return {};
        const int mine = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
        std::vector<RECT> out;
        auto add = [&](int i) {
            SDL_Rect b;
            if (SDL_GetDisplayBounds(i, &b) == 0)
                out.push_back(RECT{b.x, b.y, b.x + b.w, b.y + b.h});
        };
        add(mine);
        for (int i = 0; i < n; ++i)
            if (i != mine)
                add(i);
        return out;
    }

    void idleWait(DWORD timeoutMs, pollfd* fds, int count) override {
        for (int i = 0; i < count; ++i)
            fds[i].revents = 0;
        if (!pending_.empty())
            return;
        if (timeoutMs > 1 && window_) {
            // Events the library already read from the connection would not wake the wait.
            SDL_PumpEvents();
            lastPump_ = monotonicMs();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                return;
        }
        constexpr int kMax = 32;
        pollfd all[kMax];
        int n = 0;
        if (xfd_ >= 0)
            all[n++] = pollfd{xfd_, POLLIN, 0};
        const int first = n;
        for (int i = 0; i < count && n < kMax; ++i)
            all[n++] = fds[i];
        // Without a connection to wait on, the library is pumped every few milliseconds.
        const DWORD t = xfd_ >= 0 || !window_ ? timeoutMs : std::min<DWORD>(timeoutMs, 5);
        if (poll(all, static_cast<nfds_t>(n), static_cast<int>(std::min<DWORD>(t, 0x7FFFFFFF))) >
            0) {
            if (xfd_ >= 0 && (all[0].revents & POLLIN))
                xReady_ = true;
            for (int i = first; i < n; ++i)
                fds[i - first].revents = all[i].revents;
        }
        lastCheck_ = monotonicMs();
    }

    bool displayReadable(int timeoutMs) const {
        if (xfd_ < 0)
            return timeoutMs == 0;
        pollfd p{xfd_, POLLIN, 0};
        return poll(&p, 1, timeoutMs) > 0;
    }

    DWORD ticks() override {
        return monotonicMs();
    }
    bool followsRealTime() const override {
        return true;
    }

    void showCursor(bool visible) override {
        if (videoInit_)
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void setCursor(HostCursor shape) override {
        if (!videoInit_)
            return;
        int i = static_cast<int>(shape);
        if (i < 0 || i >= 4)
            return;
        if (!cursors_[i]) {
            static const SDL_SystemCursor ids[4] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT,
                                                    SDL_SYSTEM_CURSOR_CROSSHAIR,
                                                    SDL_SYSTEM_CURSOR_IBEAM};
            cursors_[i] = SDL_CreateSystemCursor(ids[i]);
        }
        if (cursors_[i])
            SDL_SetCursor(cursors_[i]);
    }

    // A picture of the program's, scaled with the window; black and white pictures keep their
    // inverting pixels.
    void setCursorImage(const HostCursorImage& img) override {
        if (!videoInit_ || img.width < 1 || img.height < 1 ||
            img.argb.size() != static_cast<std::size_t>(img.width) * img.height ||
            img.inverted.size() != img.argb.size())
            return;
        const int k = presenter_ ? presenter_->pixelScale(fullscreen_) : scale_;
        if (imageCursor_ && img.serial == imageSerial_ && k == imageScale_) {
            SDL_SetCursor(imageCursor_);
            return;
        }
        const int w = img.width * k, h = img.height * k;
        bool mono = w % 8 == 0;
        for (std::size_t i = 0; i < img.argb.size() && mono; ++i) {
            const std::uint32_t rgb = img.argb[i] & 0xFFFFFF;
            mono = (img.argb[i] >> 24) == 0 || img.inverted[i] || rgb == 0 || rgb == 0xFFFFFF;
        }
        SDL_Cursor* made = nullptr;
        if (mono) {
            // SDL's bits: data 1 and mask 1 black, data 0 and mask 1 white, data 0 and mask 0
            // transparent, data 1 and mask 0 inverted.
            std::vector<Uint8> data(static_cast<std::size_t>(w / 8) * h, 0);
            std::vector<Uint8> mask(data.size(), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y / k) * img.width + x / k;
                    const std::size_t byte = static_cast<std::size_t>(y) * (w / 8) + x / 8;
                    const Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));
                    const bool opaque = (img.argb[i] >> 24) != 0;
                    if (img.inverted[i]) {
                        data[byte] |= bit;
                    } else if (opaque) {
                        mask[byte] |= bit;
                        if ((img.argb[i] & 0xFFFFFF) == 0)
                            data[byte] |= bit;
                    }
                }
            made = SDL_CreateCursor(data.data(), mask.data(), w, h, img.hotX * k, img.hotY * k);
        } else {
            std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    px[static_cast<std::size_t>(y) * w + x] =
                        img.argb[static_cast<std::size_t>(y / k) * img.width + x / k];
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4,
                                                                      SDL_PIXELFORMAT_ARGB8888);
            if (surface) {
                made = SDL_CreateColorCursor(surface, img.hotX * k, img.hotY * k);
                SDL_FreeSurface(surface);
            }
        }
        if (!made) {
            setCursor(HostCursor::Arrow);
            return;
        }
        SDL_SetCursor(made);
        if (imageCursor_)
            SDL_FreeCursor(imageCursor_);
        imageCursor_ = made;
        imageSerial_ = img.serial;
        imageScale_ = k;
    }

    int messageBox(const char* text, const char* caption, UINT type) override {
        struct B {
            int id;
            const char* text;
        };
        std::vector<B> buttons;
        switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_YESNO:
            buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
            break;
        default:
            buttons = {{IDOK, "OK"}};
            break;
        }
        std::vector<SDL_MessageBoxButtonData> data;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == 0)
                flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons[i].id == IDCANCEL || buttons.size() == 1)
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].text});
        }
        Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONHAND)
            icon = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0) == MB_ICONEXCLAMATION)
            icon = SDL_MESSAGEBOX_WARNING;
        std::string t = latin(text), c = latin(caption);
        SDL_MessageBoxData box{icon,      fullscreen_ ? nullptr : window_, c.c_str(),
                               t.c_str(), static_cast<int>(data.size()),   data.data(),
                               nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            // An X server without the fonts SDL's box needs (a bare Xvfb) has none to show.
            static bool told = false;
            if (!told)
                std::fprintf(stderr, "brivalos: the system's message box cannot be shown (%s)\n",
                             SDL_GetError());
            told = true;
            return 0;
        }
        forceShow_ = true;
        return pressed < 0 ? defaultMessageBoxAnswer(type) : pressed; // closed without a button
    }

    SDL_Window* window() const {
        return window_;
    }
    int scale() const {
        return scale_;
    }
    const char* presentation() const {
        return presenter_ ? presenter_->name() : nullptr;
    }

    bool screenshot(const char* path) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgb;
        if (!presenter_ || !presenter_->read(w, h, rgb) || w <= 0 || h <= 0)
            return false;
        FILE* f = std::fopen(path, "wb");
        if (!f)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            return false;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y)
            png_write_row(png, rgb.data() +
                                   static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return std::fclose(f) == 0;
    }

private:
    // Texts are Windows-1252; SDL shows UTF-8.
    static std::string latin(const char* s) {
        std::string out;
        for (; s && *s; ++s) {
            auto c = static_cast<unsigned char>(*s);
            std::uint32_t cp = fromCp1252(c);
            if (cp < 0x80) {
                out.push_back(static_cast<char>(cp));
            } else if (cp < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
        }
        return out;
    }

    void takeSize(const Screen& s) {
        screenW_ = s.width;
        screenH_ = s.height;
        presenter_->resize(s);
    }

    void push(const HostEvent& e) {
        pending_.push_back(e);
    }

    void mouse(int x, int y) {
        const POINT p = presenter_ ? presenter_->toScreen(x, y) : POINT{x, y};
        lastX_ = std::clamp(static_cast<int>(p.x), 0, screenW_ - 1);
        lastY_ = std::clamp(static_cast<int>(p.y), 0, screenH_ - 1);
    }

    void translate(const SDL_Event& e) {
        HostEvent h;
        switch (e.type) {
        case SDL_MOUSEMOTION:
            mouse(e.motion.x, e.motion.y);
            h.type = HostEvent::MouseMove;
            h.x = lastX_;
            h.y = lastY_;
            push(h);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                e.button.button != SDL_BUTTON_MIDDLE)
                break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                takeKeyboard();
            mouse(e.button.x, e.button.y);
            h.type = HostEvent::MouseButton;
            h.x = lastX_;
            h.y = lastY_;
            h.down = e.type == SDL_MOUSEBUTTONDOWN;
            h.button = e.button.button == SDL_BUTTON_LEFT    ? 0
                       : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                             : 2;
            push(h);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                (e.key.keysym.mod & KMOD_ALT) && !e.key.repeat) {
                setFullscreen(!fullscreen_);
                break;
            }
            keys_.event(e, pending_);
            break;
        }
        case SDL_TEXTINPUT:
            keys_.event(e, pending_);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    keys_.reset(pending_);
                h.type = HostEvent::Activate;
                h.down = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                push(h);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                takeKeyboard(); // the question that follows is answered here
                h.type = HostEvent::Close;
                push(h);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                forceShow_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            h.type = HostEvent::EndSession;
            push(h);
            break;
        default:
            break;
        }
    }

    const Presentation how_;
    SDL_Window* window_ = nullptr;
    // Made with the window: shows the screen in it.
    std::unique_ptr<Presenter> presenter_;
    SDL_Cursor* cursors_[4] = {};
    // The program's cursor picture last made, with the picture's serial and scale.
    SDL_Cursor* imageCursor_ = nullptr;
    std::uint32_t imageSerial_ = 0;
    int imageScale_ = 0;
    std::deque<HostEvent> pending_;
    KeyTranslator keys_;
    std::string message_;
    std::string title_;
    int scale_ = 1;
    // The screen's size the presenter has.
    int screenW_ = 0, screenH_ = 0;
    int lastX_ = 0, lastY_ = 0;
    int refreshMs_ = 16;
    DWORD lastPresent_ = 0;
    DWORD lastPump_ = 0;
    int xfd_ = -1;
    bool xReady_ = false;
    DWORD lastCheck_ = 0;
    DWORD shownSerial_ = 0;
    bool presented_ = false;
    int shownFrames_ = 0; // the first few, for the start-up marks
    bool forceShow_ = true;
    bool fullscreen_ = false;
    // Full screen made by the host itself, without a window manager, and the window's place
    // before it.
    bool emulatedFullscreen_ = false;
    // Above the other programs' windows (a top-most window of the program's is shown).
    bool onTop_ = false;
    int windowedX_ = 0, windowedY_ = 0;
    bool videoInit_ = false;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(BRIVAL_HAVE_X11)
    Display* xDisplay_ = nullptr;
#else
    void* xDisplay_ = nullptr;
#endif
};

} // namespace

std::unique_ptr<Host> makeHost(Presentation how) {
    return std::make_unique<SdlHost>(how);
}

void registerHost() {
    registerHostFactory("sdl", [] { return makeHost(); });
    // Sound follows the display host.
    registerAudioHost();
}

void* hostWindow(Host& h) {
    auto* s = dynamic_cast<SdlHost*>(&h);
    return s ? s->window() : nullptr;
}

int hostScale(Host& h) {
    auto* s = dynamic_cast<SdlHost*>(&h);
    return s ? s->scale() : 0;
}

bool hostScreenshot(Host& h, const char* path) {
    auto* s = dynamic_cast<SdlHost*>(&h);
    return s && s->screenshot(path);
}

const char* hostPresentation(Host& h) {
    auto* s = dynamic_cast<SdlHost*>(&h);
    return s ? s->presentation() : nullptr;
}

} // namespace win::sdl
