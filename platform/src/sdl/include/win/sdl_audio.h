// The SDL2 audio host (library platform_sdl).
#pragma once

#include <memory>

#include "win/host_audio.h"

namespace win::sdl {

// Streams on SDL audio devices; on a machine without any audio device it
// falls back to silent streams that play in real time (and says so once).
std::unique_ptr<AudioHost> makeAudioHost();
// Registers makeAudioHost under the name "sdl".
void registerAudioHost();

} // namespace win::sdl
