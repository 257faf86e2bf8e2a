// Which way the sdl window shows the screen.
#include "sdl_present.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace win::sdl {

namespace {

// No device for accelerated drawing (no DRM node), unless the user names a renderer.
bool noGraphicsDevice() {
    if (std::getenv("SDL_RENDER_DRIVER"))
        return false;
    std::error_code ec;
    return !std::filesystem::exists("/dev/dri", ec) && !std::filesystem::exists("/dev/nvidia0", ec);
}

// A renderer that draws with the processor (SDL's own, or OpenGL without a graphics card).
bool softwareRenderer(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0)
        return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || std::strcmp(info.name, "software") == 0)
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = get ? reinterpret_cast<const char*>(get(0x1F01)) : nullptr; // RENDERER
    if (!name)
        return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "swrast"})
        if (std::strstr(name, soft))
            return true;
    return false;
}

// Without this, SDL backs the window's surface on X11 with a texture of a software renderer,
// drawn in full on every update.
void surfaceWithoutRenderer() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

} // namespace

std::unique_ptr<Presenter> makePresenter(SDL_Window* window, int scale, Presentation how,
                                         std::string& message) {
    SDL_Renderer* renderer = nullptr;
    if (how == Presentation::Texture) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    } else if (how == Presentation::Best) {
        // Without a graphics device every renderer draws in software: the window's surface
        // serves at once, without the cost of starting OpenGL only to find that out.
        if (!noGraphicsDevice())
            renderer = SDL_CreateRenderer(window, -1, 0);
        else
            surfaceWithoutRenderer();
        if (renderer && softwareRenderer(renderer)) {
            // Drawing the whole window in software for every change costs more than copying
            // the changed pixels to the window's own surface.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            surfaceWithoutRenderer();
            if (!SDL_GetWindowSurface(window))
                renderer = SDL_CreateRenderer(window, -1, 0);
        }
    } else {
        surfaceWithoutRenderer();
    }
    if (renderer)
        return makeTexturePresenter(renderer, scale);
    if (how != Presentation::Texture && SDL_GetWindowSurface(window))
        return makeSurfacePresenter(window, scale);
    message = std::string("the window cannot be drawn: ") + SDL_GetError();
    return nullptr;
}

} // namespace win::sdl
