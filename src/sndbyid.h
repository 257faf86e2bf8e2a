// Sounds played by resource id without a sound object of the caller's: a handle for each
// started sound (0, 1, 2, … never reused; −1 when nothing started), an optional link told
// when a sound played once has finished, and kill, pause and resume by handle.
#pragma once

#include <cstdint>

class QZLink;
class QZWaveSound;

// Plays the "WAVE" resource id whole, once (telling a clone of the link at its end) or, with
// loop non-zero, for ever (the link is ignored). −1 for id −1 or a missing resource.
std::int32_t playSoundById(std::int16_t id, const QZLink* link, std::int32_t loop);
std::int32_t playSoundById(std::int16_t id);
// Stops and frees the sound; its link is not called. Unknown handles are ignored.
void killSoundByHandle(std::int32_t handle);
void pauseSoundByHandle(std::int32_t handle);
void resumeSoundByHandle(std::int32_t handle);
// The sound of a handle that is playing or paused, or null.
QZWaveSound* soundOfHandle(std::int32_t handle);
std::int32_t soundHandleCount();

// "KillSound", "PauseSound", "PlaySound", "ResumeSound".
void registerSoundFunctions();
// Frees every record without calling a link (shutdown).
void releaseSoundHandles();
