// Small sample and clock helpers shared by the sound, its mixer and its buffer queue.
#pragma once

#include <cstdint>

#include "win/mmsystem.h"

namespace qzsound {

inline std::uint32_t nowMs() {
    return win::timeGetTime();
}

inline std::uint8_t clampSample(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void buildVolumeTable(std::uint8_t* t, std::int32_t volume) {
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(128 + (i - 128) * volume / 100);
}

} // namespace qzsound
