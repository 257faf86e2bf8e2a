// Linked into a program, makes the sdl backend one that BRIVAL_BACKEND can choose.
#include "win/sdl_host.h"

namespace {
const bool gRegistered = (win::sdl::registerHost(), true);
} // namespace
