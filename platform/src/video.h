// What the movie calls need of a video decoder: frames of 8-bit pixels with their palette
// and the sound that comes with them, from a source of bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace win::video {

// Bytes to decode from: a file or a copy in memory.
class Source {
public:
    virtual ~Source() = default;
    // Up to n bytes; 0 at the end, negative on error.
    virtual int read(std::uint8_t* out, int n) = 0;
    // whence as fseek's; the new position, or negative.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t size() = 0;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // Decodes the next frame: width × height pixels, top-down rows, and 256 entries of 8-bit
    // red, green, blue; the frame's samples (unsigned 8-bit mono at audioRate) are appended
    // to audio. False at the end or when the frame is damaged.
    virtual bool next(std::uint8_t* pixels, std::uint8_t* palette,
                      std::vector<std::uint8_t>& audio) = 0;
    // Back to the first frame.
    virtual bool rewind() = 0;

    int width = 0;
    int height = 0;
    int audioRate = 0; // 0 without sound
};

// A Smacker decoder over the source; null when the source is no movie it can decode.
std::unique_ptr<Decoder> openSmacker(std::unique_ptr<Source> source);

// Loads what decoding needs on a thread of its own, once, so that the first movie does not
// wait for it (the first openSmacker waits for a load in progress).
void preloadDecoder();

} // namespace win::video
