// The animation resource ("ASEQ"): header, frame offset table, registration record, sequence
// tables of 8-byte entries and run-length coded 8-bit frames. The readers below convert a
// big-endian resource to native order once, in place, and check every count, offset, entry and
// row against the block before anything is played or drawn from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Entry of a sequence; frame is a frame number or one of the commands below.
struct AOEntry {
    std::int16_t dx;
    std::int16_t dy;
    std::int16_t frame;
    std::int16_t delay; // milliseconds for a frame (frame rate 0), the sound id for kAOSound
};
static_assert(sizeof(AOEntry) == 8);

inline constexpr std::int16_t kAOEnd = -1;
inline constexpr std::int16_t kAOLoop = -2;
inline constexpr std::int16_t kAOPausePoint = -4;
inline constexpr std::int16_t kAOSound = -101;
inline constexpr std::int16_t kAOSpecial = -500; // and below

inline constexpr std::int32_t kAOHeaderSize = 10;
inline constexpr std::int32_t kAOFrameHeaderSize = 6;
// Zero bytes kept after the bytes of a shared resource copy, so that decoders may read whole
// vectors past a frame's last code.
inline constexpr std::int32_t kAOReadSlack = 32;

// The reader's view of a checked resource. Pointers lead into the bytes it was made from.
struct AOResourceView {
    std::int32_t sequenceCount = 0;
    std::int32_t frameCount = 0;
    std::int32_t framesPerSecond = 0;
    std::int32_t regX = 0;
    std::int32_t regY = 0;
    std::int32_t regZ = 0;
    const std::uint8_t* frameOffsets = nullptr; // frameCount native u32, unaligned
    std::uint8_t* frameArea = nullptr;
    std::vector<AOEntry*> sequences; // first entry of each sequence
    // Where the rows of every frame begin: frameCount positions of each frame's table in this
    // vector (0: none), then the tables: height + 1 offsets from the frame's first byte (the last
    // where its codes end); height + 1 counts of the spans before each row (the last of them
    // all), a span being a row's opaque pixels between skips; and two words a span, the offset
    // of its first code and its columns a | e << 16 ([a, e)). Frames without pixels have none;
    // frames at one offset share one.
    std::shared_ptr<const std::vector<std::uint32_t>> rowIndex;
    // The bytes are followed by kAOReadSlack readable bytes.
    bool readSlack = false;

    // Frame i's header, or null outside 0..frameCount - 1.
    std::uint8_t* frame(std::int32_t i) const;
    // Frame i's row table when the bytes have their read slack (what the vector decoders need),
    // else null.
    const std::uint32_t* rowsOf(std::int32_t i) const;
};

// Width and height from a frame header; the pixel codes follow at kAOFrameHeaderSize.
std::int32_t aoFrameWidth(const std::uint8_t* frame);
std::int32_t aoFrameHeight(const std::uint8_t* frame);

// The registration point of a record: 12 bits per axis, values above 2048 stand for 2048 - v.
void aoRegistration(const std::uint8_t record[4], std::int32_t& x, std::int32_t& y,
                    std::int32_t& z);

// Converts the byte order when the flag asks for it (clearing the flag) and checks the whole
// resource: counts and offsets within the size, an end entry in every sequence, frame entries
// below the frame count, rows whose codes add up to the width, frames that do not overlap.
// False for a bad resource; the view is then empty. The bytes must be writable.
bool aoParseResource(std::uint8_t* bytes, std::int32_t size, AOResourceView& view);

// The first frame of a resource, through the same conversion and checks; null when the
// resource is bad or has no frame.
std::uint8_t* aoFirstFrameOfResource(std::uint8_t* bytes, std::int32_t size);

// Codes one row of 8-bit indices (transparent index t) into out, which holds at least
// width * 2 + 2 bytes; answers the bytes written.
std::int32_t aoEncodeRow(std::uint8_t* out, const std::uint8_t* row, std::int32_t width,
                         std::uint8_t t);

// A private writable copy of a resource's bytes (followed by kAOReadSlack zero bytes) with its
// view, shared by the animations that play it. A bad resource keeps no bytes and a view without
// sequences.
class AOResourceBytes {
public:
    static std::shared_ptr<AOResourceBytes> make(const void* bytes, std::int32_t size);
    // The one copy of a named source's bytes that every animation of that source shares: made
    // at the first request, freed with its last user. An empty name, or bytes other than those
    // the live copy was made from, get a copy of their own.
    static std::shared_ptr<AOResourceBytes> forSource(const std::string& name, const void* bytes,
                                                      std::int32_t size);
    ~AOResourceBytes();

    bool isValid() const { return valid; }
    const AOResourceView& getView() const { return view; }
    std::uint8_t* data() { return bytes.data(); }
    std::int32_t size() const { return byteCount; }

private:
    std::vector<std::uint8_t> bytes;
    std::int32_t byteCount = 0;
    AOResourceView view;
    bool valid = false;
    std::string source; // the name it is shared under; empty when it is not
};
