// The sound fixtures read back by the framework's sound header reader.
#include "wavefix.h"

#include <gtest/gtest.h>

#include <tuple>

#include "qzsndhdr.h"

using namespace fixtures;

namespace {

// Hands the parser at most the first 1024 bytes, with the full length as a separate value. An
// image of 5044 bytes therefore shows its header and 980 samples, yet its size can still be
// reported as 5000.
QZWaveSoundHeader read(const Bytes& b) {
    const auto n = static_cast<std::int32_t>(b.size() < 1024 ? b.size() : 1024);
    return QZParseWaveSoundHeader(b.data(), n, static_cast<std::int64_t>(b.size()));
}

TEST(SoundHeader, ReadsEveryFormatTheFixturesWrite) {
    const Bytes s5000 = rampSamples(5000);
    RiffWaveOptions extra;
    // These chunks push the samples back by their data plus 8 header bytes each: 33 + 8 = 41, 10 +
    // 8 = 18 and 4 + 8 = 12. Padding changes only the odd one, from 41 to 42.
    extra.beforeFmt = {{"JUNK", Bytes(33, 0)}, {"bext", Bytes(10, 1)}};
    extra.beforeData = {{"LIST", Bytes(4, 'x')}};
    RiffWaveOptions padded = extra;
    padded.padOddChunks = true; // the pad byte after each odd chunk, as RIFF writers put it
    // The 'snd ' rates are 16.16 fixed-point numbers of which the whole part is reported:
    // 0x56EE8BA3 gives 0x56EE, or 22254. The samples start after 20 bytes (format 1) or 14 (format
    // 2) plus a sound header of 22 bytes, or 64 when extended: 20 + 22 = 42, 14 + 64 = 78.
    struct Case {
        const char* what;
        Bytes image;
        QZWaveSoundFormat format;
        std::int32_t rate, size, offset;
    } cases[] = {
        {"riff", makeRiffWave(s5000, 22050), kQZWaveFormatRiff, 22050, 5000, 44},
        {"riff, chunks before fmt and data", makeRiffWave(s5000, 11025, extra), kQZWaveFormatRiff,
         11025, 5000, 44 + 41 + 18 + 12},
        {"riff, padded odd chunks", makeRiffWave(s5000, 11025, padded), kQZWaveFormatRiff, 11025,
         5000, 44 + 42 + 18 + 12},
        {"riff at 44100 (above 32767)", makeRiffWave(s5000, 44100), kQZWaveFormatRiff, 44100, 5000,
         44},
        {"snd 1 standard", makeSndResource(1, s5000, 0x2B110000), kQZWaveFormatSnd1, 11025, 5000,
         42},
        {"snd 1 extended", makeSndResource(1, s5000, 0x2B110000, true), kQZWaveFormatSnd1, 11025,
         5000, 84},
        {"snd 2 standard", makeSndResource(2, s5000, 0x56220000), kQZWaveFormatSnd2, 22050, 5000,
         36},
        {"snd 2 extended", makeSndResource(2, s5000, 0x56EE8BA3, true), kQZWaveFormatSnd2, 22254,
         5000, 78},
        {"snd rate 44100 reads unsigned", makeSndResource(2, s5000, sndRate(44100)),
         kQZWaveFormatSnd2, 44100, 5000, 36},
        {"neither", Bytes(200, 7), kQZWaveFormatUnknown, 0, 0, 0},
        {"snd format 3",
         [] {
             Bytes b = makeSndResource(2, Bytes(10), 0x56220000);
             // The format number is big-endian in the first two bytes, so changing the second one
             // turns format 2 into 3.
             b[1] = 3;
             return b;
         }(),
         kQZWaveFormatUnknown, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QZWaveSoundHeader h = read(c.image);
        EXPECT_EQ(h.format, c.format) << c.what;
        EXPECT_EQ(h.rate, c.rate) << c.what;
        EXPECT_EQ(h.size, c.size) << c.what;
        EXPECT_EQ(h.dataOffset, c.offset) << c.what;
        EXPECT_FALSE(h.fmtMissing) << c.what;
        // Ties the offset to the sample bytes themselves: the second sample of the ramp is 1.
        // Unknown images have size 0 and no sample to look at.
        if (c.size) {
            EXPECT_EQ(c.image[static_cast<std::size_t>(c.offset) + 1], 1) << c.what;
        }
    }
}

TEST(SoundHeader, FaultyHeadersAreUnknownOrClamped) {
    // "fmt " past the bytes given: unknown, and reported as such; found with the whole file.
    RiffWaveOptions far;
    // The JUNK chunk takes 1108 bytes with its header, so "fmt " starts at 12 + 1108 = 1120,
    // beyond the 1024 that read() passes on.
    far.beforeFmt = {{"JUNK", Bytes(1100, 0)}};
    const Bytes farImage = makeRiffWave(Bytes(100, 1), 22050, far);
    QZWaveSoundHeader h = read(farImage);
    EXPECT_TRUE(h.fmtMissing);
    EXPECT_EQ(h.size, 0);
    EXPECT_EQ(h.format, kQZWaveFormatUnknown);
    h = QZParseWaveSoundHeader(farImage.data(), static_cast<std::int32_t>(farImage.size()),
                               static_cast<std::int64_t>(farImage.size()));
    EXPECT_FALSE(h.fmtMissing);
    EXPECT_EQ(h.size, 100);
    EXPECT_EQ(h.dataOffset, 44 + 1108);

    // Samples that are not 8-bit mono PCM: known, refused, no samples.
    for (const auto& [tag, channels, bits] :
         {std::tuple{1, 1, 16}, std::tuple{1, 2, 8}, std::tuple{3, 1, 32}, std::tuple{2, 1, 8}}) {
        RiffWaveOptions o;
        o.formatTag = static_cast<std::uint16_t>(tag);
        o.channels = static_cast<std::uint16_t>(channels);
        o.bitsPerSample = static_cast<std::uint16_t>(bits);
        h = read(makeRiffWave(Bytes(100, 1), 22050, o));
        // The format stays RIFF, so a caller can tell a sound it cannot play from data it does not
        // recognise.
        EXPECT_EQ(h.format, kQZWaveFormatRiff) << tag << channels << bits;
        EXPECT_TRUE(h.unsupported) << tag << channels << bits;
        EXPECT_EQ(h.size, 0) << tag << channels << bits;
    }
    RiffWaveOptions none;
    none.omitFmt = true;
    EXPECT_TRUE(read(makeRiffWave(Bytes(100, 1), 22050, none)).fmtMissing);

    // No "data" inside the bytes read: a known format without samples.
    RiffWaveOptions noData;
    noData.omitData = true;
    h = read(makeRiffWave(Bytes(), 22050, noData));
    EXPECT_EQ(h.format, kQZWaveFormatRiff);
    EXPECT_EQ(h.size, 0);

    // A data size larger than the stream is clamped to what is there.
    Bytes cut = makeRiffWave(Bytes(3000, 1), 22050);
    // The header still promises 3000 samples, but the stream length given is now 1000, of which 44
    // bytes are header.
    cut.resize(1000);
    h = read(cut);
    EXPECT_EQ(h.size, 1000 - 44);

    // A chunk of size 0xFFFFFFF8 does not wrap the walk back onto itself.
    Bytes loop = makeRiffWave(Bytes(10, 1), 22050);
    Bytes bad = {'R', 'I', 'F', 'F', 0,   0,   0,    0,    'W',  'A',
                 'V', 'E', 'J', 'U', 'N', 'K', 0xF8, 0xFF, 0xFF, 0xFF};
    // The chunks of a good file follow the oversized one. Finding no "fmt " proves that the walk
    // went past the end and did not step into them.
    for (std::size_t i = 12; i < loop.size(); ++i)
        bad.push_back(loop[i]);
    h = read(bad);
    EXPECT_TRUE(h.fmtMissing);

    // 'snd ' headers cut anywhere before their last field are unknown.
    for (int format : {1, 2})
        for (bool extended : {false, true}) {
            const Bytes full = makeSndResource(format, Bytes(50, 1), 0x56220000, extended);
            // The last field needed ends 22 bytes into a standard sound header and 26 bytes into
            // an extended one, whose frame count comes after the common fields. Format 1 extended
            // thus needs 20 + 26 = 46 bytes: 45 are unknown, 46 are recognised even though no
            // sample is present.
            const std::size_t need = (format == 1 ? 20u : 14u) + (extended ? 26u : 22u);
            for (std::size_t n = 0; n < need; ++n) {
                const Bytes part(full.begin(), full.begin() + static_cast<long>(n));
                EXPECT_EQ(read(part).format, kQZWaveFormatUnknown) << format << extended << n;
            }
            EXPECT_NE(read(Bytes(full.begin(), full.begin() + static_cast<long>(need))).format,
                      kQZWaveFormatUnknown);
        }
}

} // namespace
