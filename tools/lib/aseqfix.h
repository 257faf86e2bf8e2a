// Animation resources ("ASEQ"): a writer of frames from index pixels, sequences of entries and
// commands, the registration record and either byte order, with its own plain row encoder, a
// text manifest, and mutations that break one rule each for negative tests.
//
// Manifest (one statement a line; '#' starts a comment line):
//   fps N                     frames per second, 0..255 (default 10; 0: entries carry delays)
//   bigendian                 write the numbers big-endian, with the byte-order flag set
//   registration X Y Z        the registration point (-2047..2048 each axis) and layer 0..255
//   transparent T             the transparent index of the following frames (default 0)
//   opaque                    the following frames have no transparent index
//   frame W H                 a frame; its H rows follow as lines of W indices each
//   fill W H C                a frame of W x H pixels of index C
//   sequence                  starts a sequence; its entries follow:
//     show FRAME [DX DY [DELAY]]   a frame entry
//     end | loop | pause           the commands -1, -2 and -4
//     sound ID                     the sound command (-101) with the sound id
//     special N                    a special command, N <= -500
//     command N [DELAY]            any other entry value
// A sequence gets no end entry of its own: write "end".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::int16_t kAseqEnd = -1;
inline constexpr std::int16_t kAseqLoop = -2;
inline constexpr std::int16_t kAseqPause = -4;
inline constexpr std::int16_t kAseqSound = -101;
inline constexpr std::int16_t kAseqSpecial = -500;

struct AseqFrame {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::vector<std::uint8_t> pixels; // width x height indices, top row first
    int transparent = 0;              // -1: every pixel opaque
    Bytes codes;                      // when not empty: written as the pixel codes verbatim
};

struct AseqEntry {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::int16_t frame = 0;
    std::int16_t delay = 0;
};

struct AseqAnimation {
    std::uint8_t framesPerSecond = 10;
    bool bigEndian = false;
    std::uint8_t registration[4] = {0, 0, 0, 0};
    std::vector<AseqFrame> frames;
    std::vector<std::vector<AseqEntry>> sequences;
    // Frame i is written at offset frameOffsets[i] when given (shared or reordered frames).
    std::vector<std::uint32_t> frameOffsets;
};

// Where the parts of a written resource are.
struct AseqLayout {
    std::size_t offsetTable = 10;
    std::size_t registration = 0;
    std::vector<std::size_t> sequences; // offset of each sequence's entry count
    std::size_t frameArea = 0;
    std::vector<std::size_t> frames; // offset (in the resource) of each frame's header
};

// The registration record of a point and layer: 12 bits per axis, negative values as
// 2048 - value.
void setAseqRegistration(AseqAnimation& a, int x, int y, int z);

// The plain coding of a row: skips of up to 255, runs of at least three equal pixels (up to
// 255), literals of up to 254 pixels.
Bytes encodeAseqRow(const std::uint8_t* row, int width, int transparent);
Bytes encodeAseqFrame(const AseqFrame& f);

// A frame of width x height pixels, one index each.
AseqFrame aseqFrame(int width, int height, std::vector<std::uint8_t> pixels, int transparent = 0);
AseqFrame aseqSolidFrame(int width, int height, std::uint8_t index);
AseqEntry aseqShow(std::int16_t frame, std::int16_t dx = 0, std::int16_t dy = 0,
                   std::int16_t delay = 0);
AseqEntry aseqCommand(std::int16_t command, std::int16_t value = 0);

Bytes buildAseq(const AseqAnimation& a, AseqLayout* layout = nullptr);

// Reads a manifest (format above); false with the reason in error.
bool parseAseqManifest(const std::string& text, AseqAnimation& out, std::string& error);

// Broken resources, one rule each.
enum class AseqMutation {
    NoEndEntry,         // the first sequence's end entry becomes a frame entry
    FrameOutOfRange,    // the first frame entry names frameCount
    ShortRow,           // frame 0's first code covers one pixel less (rows no longer add up)
    LongRow,            // frame 0's first code covers one pixel more
    FrameOffsetPastEnd, // frame 0's offset points past the block
    HugeSequenceCount,  // sequenceCount 0x7FFF
    HugeFrameCount,     // frameCount 0x7FFF
    NegativeCounts,     // sequenceCount -1
    ZeroSequences,      // sequenceCount 0
    HugeEntryCount,     // the first sequence claims 0x7FFF entries
    NegativeSize,       // frame 0's width -5
};
// Applies the mutation to a little-endian resource written by buildAseq; false when the
// resource has nothing to break.
bool mutateAseq(Bytes& bytes, const AseqLayout& layout, AseqMutation m);

} // namespace fixtures
