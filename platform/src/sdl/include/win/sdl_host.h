// The SDL2 display host (library platform_sdl): an SDL window that shows the
// virtual screen scaled by an integer factor fitting the desktop (BRIVAL_SCALE
// overrides it), Alt+Enter between window and desktop full screen.
#pragma once

#include <memory>

#include "win/host.h"

namespace win::sdl {

// How the window shows the screen. Best: through a renderer's texture, unless every renderer
// draws in software (OpenGL without a graphics card, as under Xvfb), then through the window's
// own surface, changed pixels only. Texture and Surface take that path whatever the machine,
// for tests of each.
enum class Presentation { Best, Texture, Surface };

std::unique_ptr<Host> makeHost(Presentation how = Presentation::Best);
// Registers makeHost under the name "sdl" (BRIVAL_BACKEND chooses among the registered).
void registerHost();

// For tests and tools: the host's window (an SDL_Window*), its scale, a PNG of what the window
// shows, and the path it shows the screen by ("texture" or "surface"). They answer null, 0,
// false and null for another host (and the last also before the window opens).
void* hostWindow(Host& h);
int hostScale(Host& h);
bool hostScreenshot(Host& h, const char* path);
const char* hostPresentation(Host& h);

} // namespace win::sdl
