// Sound fixtures: RIFF WAVE files and Macintosh 'snd ' resources of format 1
// and 2 with standard or extended sound headers, all 8-bit mono.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct RiffChunk {
    std::string id; // four characters
    Bytes data;
};

struct RiffWaveOptions {
    std::vector<RiffChunk> beforeFmt;  // chunks between "WAVE" and "fmt "
    std::vector<RiffChunk> beforeData; // chunks between "fmt " and "data"
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint16_t bitsPerSample = 8;
    bool padOddChunks = false; // add the pad byte that RIFF writers put after odd chunks
    bool omitFmt = false;
    bool omitData = false;
};

// A RIFF WAVE image of the samples at the rate.
Bytes makeRiffWave(const Bytes& samples, std::uint32_t rate, const RiffWaveOptions& opt = {});

// A 'snd ' resource of format 1 or 2 whose sound header holds the samples;
// rateFixed is the 16.16 rate (0x56220000 is 22050 Hz). An extended header
// keeps the frame count at header offset 22 and the samples at 64.
Bytes makeSndResource(int format, const Bytes& samples, std::uint32_t rateFixed,
                      bool extended = false);
constexpr std::uint32_t sndRate(std::uint32_t hz) {
    return hz << 16;
}

// Samples: a constant level, a square wave or a ramp.
Bytes constantSamples(std::size_t n, std::uint8_t level);
Bytes squareSamples(std::size_t n, std::size_t period, std::uint8_t low, std::uint8_t high);
Bytes rampSamples(std::size_t n);

bool writeBytes(const std::string& path, const Bytes& bytes);

} // namespace fixtures
