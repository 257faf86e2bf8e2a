// Sound fixtures: RIFF WAVE files and 'snd ' resources.
#include "wavefix.h"

#include <cstdio>

namespace fixtures {
namespace {

// Writes exactly four bytes: a short id is filled with spaces and a long one is cut, so the size
// field that follows stays in place.
void put4(Bytes& v, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i)
        v.push_back(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '));
}
void le16(Bytes& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void le32(Bytes& v, std::uint32_t x) {
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}
void be16(Bytes& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}
void be32(Bytes& v, std::uint32_t x) {
    be16(v, x >> 16);
    be16(v, x & 0xFFFF);
}
// The size field counts the data alone, not the pad byte. Three data bytes with padding take 12
// bytes in all (4 id, 4 size, 3 data, 1 pad) while the field says 3.
void chunk(Bytes& v, const RiffChunk& c, bool pad) {
    put4(v, c.id);
    le32(v, static_cast<std::uint32_t>(c.data.size()));
    v.insert(v.end(), c.data.begin(), c.data.end());
    if (pad && (c.data.size() & 1))
        v.push_back(0);
}

} // namespace

Bytes makeRiffWave(const Bytes& samples, std::uint32_t rate, const RiffWaveOptions& opt) {
    Bytes v;
    put4(v, "RIFF");
    // Holds the place of the RIFF size, which is known only once the optional chunks have been
    // written; it is filled in at the end.
    le32(v, 0);
    put4(v, "WAVE");
    for (const RiffChunk& c : opt.beforeFmt)
        chunk(v, c, opt.padOddChunks);
    if (!opt.omitFmt) {
        Bytes fmt;
        // Bytes per sample frame, rounded down: 2 channels of 16 bits give 4. The byte rate below
        // is derived from it.
        const std::uint32_t block = opt.channels * opt.bitsPerSample / 8u;
        le16(fmt, opt.formatTag);
        le16(fmt, opt.channels);
        le32(fmt, rate);
        le32(fmt, rate * block);
        le16(fmt, block);
        le16(fmt, opt.bitsPerSample);
        chunk(v, {"fmt ", fmt}, false);
    }
    for (const RiffChunk& c : opt.beforeData)
        chunk(v, c, opt.padOddChunks);
    if (!opt.omitData)
        chunk(v, {"data", samples}, opt.padOddChunks);
    // The RIFF size leaves out its own id and size field. With default options and 100 samples the
    // image is 12 + 24 + 108 = 144 bytes, so 136 is stored, low byte first.
    const std::uint32_t total = static_cast<std::uint32_t>(v.size() - 8);
    for (int i = 0; i < 4; ++i)
        v[4 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    return v;
}

Bytes makeSndResource(int format, const Bytes& samples, std::uint32_t rateFixed, bool extended) {
    Bytes v;
    be16(v, static_cast<std::uint32_t>(format));
    if (format == 1) {
        be16(v, 1);    // one synthesizer
        be16(v, 5);    // sampled sound
        be32(v, 0x80); // mono initialisation
    } else {
        be16(v, 0); // reference count
    }
    // Offset of the sound header from the start of the resource, which must match the bytes
    // written before it. Format 1 has 10 bytes of preamble and format 2 has 4; the command count
    // and the command add 10 to either.
    const std::uint32_t header = format == 1 ? 20 : 14;
    be16(v, 1);      // one command
    be16(v, 0x8051); // buffer command with data offset
    be16(v, 0);
    be32(v, header);
    const auto n = static_cast<std::uint32_t>(samples.size());
    be32(v, 0);                          // sample pointer
    // An extended header puts the channel count where the standard one has its length, so the
    // frame count follows separately, after the 22 bytes both share.
    be32(v, extended ? 1 : n);           // length (channels in an extended header)
    be32(v, rateFixed);                  // 16.16 rate
    be32(v, 0);                          // loop start
    be32(v, 0);                          // loop end
    v.push_back(extended ? 0xFF : 0x00); // encoding
    v.push_back(60);                     // base frequency
    if (extended) {
        be32(v, n); // frames
        v.resize(v.size() + 10);
        v[v.size() - 10] = 0x40; // 80-bit rate, unused by readers here
        be32(v, 0);              // markers
        be32(v, 0);              // instruments
        be32(v, 0);              // recording
        be16(v, 8);              // sample size
        // The fields so far end at header offset 50; the resize adds 14 zero bytes so that the
        // samples start at 64.
        v.resize(header + 64);
    }
    v.insert(v.end(), samples.begin(), samples.end());
    return v;
}

Bytes constantSamples(std::size_t n, std::uint8_t level) {
    return Bytes(n, level);
}

// Each period starts high. Half the period is rounded down, so a period of 5 gives 2 high and 3
// low samples, and a period of 1 is all low.
Bytes squareSamples(std::size_t n, std::size_t period, std::uint8_t low, std::uint8_t high) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = (i % period) < period / 2 ? high : low;
    return v;
}

Bytes rampSamples(std::size_t n) {
    Bytes v(n);
    // The value wraps after 255, so sample 256 is 0 again.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i);
    return v;
}

bool writeBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // The file is closed even after a short write, and a failed close also counts as failure
    // because buffered bytes may be written only then. An empty vector succeeds and leaves an
    // empty file.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace fixtures
