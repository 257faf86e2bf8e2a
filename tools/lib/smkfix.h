// Smacker movies of our own: version-2 files with 8-bit frames, palettes of 6-bit components
// and optional uncompressed audio. Blocks are written as unchanged (skip), solid (fill) or
// sixteen pixels (full), so a decoder gives back exactly the pixels written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct SmkFrame {
    Bytes pixels; // width × height palette indices, top-down rows
    // A new palette from this frame on: 256 entries of red, green, blue, each 0..63.
    std::optional<std::array<std::uint8_t, 768>> palette;
    Bytes audio; // this frame's samples (interleaved when stereo; 16-bit little-endian)
};

struct SmkMovie {
    std::uint32_t width = 0;  // a multiple of 4
    std::uint32_t height = 0; // a multiple of 4
    // The header's rate field: positive milliseconds per frame, negative 1/100 ms per frame.
    std::int32_t rate = 100;
    std::uint32_t audioRate = 0; // 0: no audio track
    bool audio16 = false;
    bool stereo = false;
    std::vector<SmkFrame> frames; // frame 0 must carry a palette
};

// The component value a decoder makes of a 6-bit palette component.
std::uint8_t smkColour(std::uint8_t c6);

// The file image; empty when the movie breaks the rules above.
Bytes makeSmacker(const SmkMovie& movie);

// Damaged copies of a good image for negative tests.
enum class SmkMutation {
    Truncated,      // cut in the middle of the frame data
    HeaderOnly,     // cut inside the header
    BadSignature,   // "SMK2" replaced
    FrameSizesPast, // the frame sizes reach past the end of the file
    HugeDimensions, // width and height far beyond any screen
    ZeroFrames,     // a frame count of 0
    BadTrees,       // the Huffman trees overwritten with noise
};
Bytes mutateSmacker(const Bytes& good, SmkMutation m);

// A palette whose entry i is (i, 63 - i, i / 2) & 63, or a grey ramp.
std::array<std::uint8_t, 768> smkTestPalette(int variant = 0);

} // namespace fixtures
