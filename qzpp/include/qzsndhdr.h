// Reading the header of a wave sound: RIFF WAVE or Macintosh 'snd ' format 1 or 2.
#pragma once

#include <cstdint>

enum QZWaveSoundFormat : std::int32_t {
    kQZWaveFormatUnknown = 0,
    kQZWaveFormatRiff = 1,
    kQZWaveFormatSnd1 = 2,
    kQZWaveFormatSnd2 = 3,
};

struct QZWaveSoundHeader {
    QZWaveSoundFormat format = kQZWaveFormatUnknown;
    std::int32_t rate = 0;       // samples per second
    std::int32_t size = 0;       // samples (bytes), clamped to what the stream holds
    std::int32_t dataOffset = 0; // offset of the first sample in the stream
    bool fmtMissing = false;     // a RIFF WAVE without "fmt " in the bytes read
};

// The header search reads at most this many bytes from the start of the stream.
inline constexpr std::int32_t kQZWaveHeaderBytes = 1024;

// Reads the header from the first n bytes of a stream of streamSize bytes.
// Anything that is neither format, or is cut short, is unknown: size 0, rate 0.
QZWaveSoundHeader QZParseWaveSoundHeader(const std::uint8_t* bytes, std::int32_t n,
                                         std::int64_t streamSize);
