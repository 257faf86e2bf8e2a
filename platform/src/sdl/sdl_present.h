// How the sdl host shows the screen in its window, one presenter per path: a streaming texture
// that a renderer scales (sdl_present_texture.cpp), or the window's own surface, written by the
// processor, changed pixels only (sdl_present_surface.cpp). The host chooses one when its window
// opens (sdl_present.cpp) and leaves to it everything that differs between the two.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/screen.h"
#include "win/sdl_host.h"

struct SDL_Renderer;
struct SDL_Window;

namespace win::sdl {

class Presenter {
public:
    virtual ~Presenter() = default;
    // "texture" or "surface".
    virtual const char* name() const = 0;
    // Takes the screen's size (once before the first present, and whenever it changes).
    virtual void resize(const Screen& s) = 0;
    // Shows the rectangle r of the screen (within its bounds; it may be empty); all: the whole
    // window, its border too (the palette changed, the window was exposed or resized).
    virtual void present(const Screen& s, RECT r, bool all) = 0;
    // A point of the window's as a point of the screen's, not yet kept inside the screen.
    virtual POINT toScreen(int x, int y) const = 0;
    // What the window shows, as rows of RGB bytes; false when it cannot be read.
    virtual bool read(int& width, int& height, std::vector<std::uint8_t>& rgb) = 0;
    // How many window pixels a pixel of the screen takes now, for cursor pictures.
    virtual int pixelScale(bool fullscreen) const = 0;
};

// The presenter for a window made at the given integer scale: how chooses the path (the best
// for the machine: a texture unless every renderer draws in software). Null, with the reason in
// message, when the window cannot be drawn that way.
std::unique_ptr<Presenter> makePresenter(SDL_Window* window, int scale, Presentation how,
                                         std::string& message);

// The texture path over a renderer of the window (the presenter owns it from here).
std::unique_ptr<Presenter> makeTexturePresenter(SDL_Renderer* renderer, int scale);
// The surface path: the window's surface must be there.
std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window, int scale);

} // namespace win::sdl
