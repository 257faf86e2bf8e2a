// The SDL2 display host (library platform_sdl): an SDL window that shows the
// virtual screen scaled by an integer factor fitting the desktop (BRIVAL_SCALE
// overrides it), Alt+Enter between window and desktop full screen.
#pragma once

#include <memory>

#include "win/host.h"

namespace win::sdl {

std::unique_ptr<Host> makeHost();
// Registers makeHost under the name "sdl" (BRIVAL_BACKEND chooses among the registered).
void registerHost();

// For tests and tools: the host's window (an SDL_Window*), its scale, and a PNG
// of what the window shows. They answer null, 0 and false for another host.
void* hostWindow(Host& h);
int hostScale(Host& h);
bool hostScreenshot(Host& h, const char* path);

} // namespace win::sdl
