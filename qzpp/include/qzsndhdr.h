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
    bool fmtMissing = false;     // a RIFF WAVE without "fmt " in the bytes it has
    // A RIFF WAVE whose samples are not 8-bit unsigned mono PCM (16-bit, stereo, float...):
    // size 0, the sound stays silent.
    bool unsupported = false;
};

// The first read of a stream, which holds the whole header of every format but a RIFF WAVE
// with large chunks before its samples.
inline constexpr std::int32_t kQZWaveHeaderBytes = 1024;

// Bytes of the stream past the first ones given: false when they are not all there.
class QZWaveMoreBytes {
public:
    virtual bool read(std::int64_t offset, std::uint8_t* out, std::int32_t count) = 0;

protected:
    ~QZWaveMoreBytes() = default;
};

// Reads the header from the first n bytes of a stream of streamSize bytes, and for a RIFF WAVE
// from more of the stream when given. The RIFF chunks are walked with the pad byte after an
// odd-sized chunk, and without it when that finds no "fmt " and "data" (files written without
// pad bytes). Anything that is neither format, or is cut short, is unknown: size 0, rate 0.
QZWaveSoundHeader QZParseWaveSoundHeader(const std::uint8_t* bytes, std::int32_t n,
                                         std::int64_t streamSize, QZWaveMoreBytes* more = nullptr);
