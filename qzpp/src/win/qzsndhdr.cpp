// Reading the header of a wave sound: RIFF WAVE or Macintosh 'snd ' format 1 or 2.
#include "qzsndhdr.h"

#include <cstring>

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}
std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
}

std::int32_t toRate(std::uint32_t r) {
    return r > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(r);
}

// Finds the first chunk with the id from offset `at`; answers its start or -1.
std::int64_t findChunk(const std::uint8_t* b, std::int64_t n, std::int64_t at, const char* id) {
    while (at + 8 <= n) {
        if (std::memcmp(b + at, id, 4) == 0)
            return at;
        const std::int64_t next = at + 8 + le32(b + at + 4);
        if (next <= at)
            break;
        at = next;
    }
    return -1;
}

} // namespace

QZWaveSoundHeader QZParseWaveSoundHeader(const std::uint8_t* b, std::int32_t count,
                                         std::int64_t streamSize) {
    QZWaveSoundHeader h;
    if (!b || count <= 0)
        return h;
    const std::int64_t n = count < kQZWaveHeaderBytes ? count : kQZWaveHeaderBytes;
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t rate = 0;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) {
        const std::int64_t fmt = findChunk(b, n, 12, "fmt ");
        if (fmt < 0 || fmt + 8 + 16 > n) {
            h.fmtMissing = true;
            return h;
        }
        h.format = kQZWaveFormatRiff;
        rate = toRate(le32(b + fmt + 12));
        const std::int64_t data = findChunk(b, n, fmt + 8 + le32(b + fmt + 4), "data");
        if (data >= 0) {
            size = le32(b + data + 4);
            offset = data + 8;
        }
    } else if (n >= 2 && (be16(b) == 1 || be16(b) == 2)) {
        const std::int64_t at = be16(b) == 1 ? 20 : 14;
        if (n < at + 22)
            return h;
        const bool extended = b[at + 20] != 0;
        if (extended && n < at + 26)
            return h;
        h.format = be16(b) == 1 ? kQZWaveFormatSnd1 : kQZWaveFormatSnd2;
        rate = toRate(be32(b + at + 8) >> 16);
        size = extended ? be32(b + at + 22) : be32(b + at + 4);
        offset = at + (extended ? 64 : 22);
    } else {
        return h;
    }
    // Never more samples than the stream holds after the data offset.
    const std::int64_t avail = streamSize > offset ? streamSize - offset : 0;
    const std::int64_t s = size < avail ? static_cast<std::int64_t>(size) : avail;
    h.size = static_cast<std::int32_t>(s > 0x7FFFFFFF ? 0x7FFFFFFF : s);
    h.rate = rate;
    h.dataOffset = static_cast<std::int32_t>(offset);
    return h;
}
