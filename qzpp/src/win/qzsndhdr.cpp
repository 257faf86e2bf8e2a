// Reading the header of a wave sound: RIFF WAVE or Macintosh 'snd ' format 1 or 2.
#include "qzsndhdr.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the first bytes of a wave sound into format, rate, data offset and sample count. RIFF data
// is little-endian and walked chunk by chunk through Bytes, which falls back on the caller's
// reader beyond the buffer; 'snd ' data is big-endian and read at fixed offsets from the buffer
// alone. Whatever size the header claims, the result is cut to what the stream holds after the
// offset.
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

// A rate that does not fit a signed 32-bit value becomes 0 instead of turning negative.
std::int32_t toRate(std::uint32_t r) {
    return r > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(r);
}

std::uint32_t le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

// Walks at most this many chunks: real files have a handful.
constexpr int kMaxChunks = 4096;

struct Walk {
    std::int64_t fmt = -1;  // start of the "fmt " chunk
    std::int64_t data = -1; // start of the first "data" chunk after it
    bool fmtRead = false;   // the format fields below were there
    std::uint8_t format[16] = {};
    std::uint32_t dataSize = 0;
};

struct Bytes {
    const std::uint8_t* b;
    std::int64_t n;
    QZWaveMoreBytes* more;
    bool read(std::int64_t at, std::uint8_t* out, std::int32_t count) const {
        // The sum is 64 bits wide, so large chunk lengths cannot wrap it. A range only partly in
        // the buffer is read whole through more.
        if (at >= 0 && at + count <= n) {
            std::memcpy(out, b + at, static_cast<std::size_t>(count));
            return true;
        }
        return more != nullptr && more->read(at, out, count);
    }
};

// Walks the chunks from byte 12 up to limit, looking for "fmt " and then "data".
Walk walkChunks(const Bytes& bytes, std::int64_t limit, bool pad) {
    Walk w;
    std::int64_t at = 12;
    for (int i = 0; i < kMaxChunks && at + 8 <= limit; ++i) {
        std::uint8_t head[8];
        if (!bytes.read(at, head, 8))
            break;
        const std::uint32_t length = le32(head + 4);
        // Only the first "fmt " counts, and a "data" chunk before it is skipped. A format chunk
        // under 16 bytes is noted but leaves fmtRead false.
        if (w.fmt < 0 && std::memcmp(head, "fmt ", 4) == 0) {
            w.fmt = at;
            w.fmtRead = length >= 16 && at + 8 + 16 <= limit && bytes.read(at + 8, w.format, 16);
        } else if (w.fmt >= 0 && std::memcmp(head, "data", 4) == 0) {
            w.data = at;
            w.dataSize = length;
            break;
        }
        // RIFF pads odd chunks to an even length: a chunk at 12 with length 5 puts the next at 26
        // with the pad byte, at 25 without.
        at += 8 + static_cast<std::int64_t>(length) + (pad ? (length & 1) : 0);
    }
    return w;
}

} // namespace

QZWaveSoundHeader QZParseWaveSoundHeader(const std::uint8_t* b, std::int32_t count,
                                         std::int64_t streamSize, QZWaveMoreBytes* more) {
    QZWaveSoundHeader h;
    if (!b || count <= 0)
        return h;
    const std::int64_t n = count;
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    std::int32_t rate = 0;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) {
        const Bytes bytes{b, n, more};
        const std::int64_t limit = more ? std::max<std::int64_t>(n, streamSize) : n;
        Walk w = walkChunks(bytes, limit, true);
        // A file written without pad bytes derails the first walk. The second result is taken when
        // it found both chunks, or when the first has no format to lose.
        if (w.data < 0 || !w.fmtRead) {
            const Walk plain = walkChunks(bytes, limit, false);
            if ((plain.data >= 0 && plain.fmtRead) || !w.fmtRead)
                w = plain;
        }
        if (!w.fmtRead) {
            h.fmtMissing = true;
            return h;
        }
        h.format = kQZWaveFormatRiff;
        rate = toRate(le32(w.format + 4));
        const bool pcm8Mono =
            le16(w.format) == 1 && le16(w.format + 2) == 1 && le16(w.format + 14) == 8;
        if (!pcm8Mono) {
            h.unsupported = true;
            h.rate = rate;
            return h;
        }
        // Without a data chunk the size and offset stay 0, but format and rate are still reported.
        if (w.data >= 0) {
            size = w.dataSize;
            offset = w.data + 8;
        }
    } else if (n >= 2 && (be16(b) == 1 || be16(b) == 2)) {
        // Where the sound header starts when one command precedes it: 2+2+2+4+2+8 = 20 bytes in
        // format 1 with one data type, 2+2+2+8 = 14 in format 2.
        const std::int64_t at = be16(b) == 1 ? 20 : 14;
        if (n < at + 22)
            return h;
        const bool extended = b[at + 20] != 0;
        if (extended && n < at + 26)
            return h;
        h.format = be16(b) == 1 ? kQZWaveFormatSnd1 : kQZWaveFormatSnd2;
        // The rate is 16.16 fixed point, and the shift keeps whole hertz: 0x56EE8BA3 gives 22254.
        rate = toRate(be32(b + at + 8) >> 16);
        size = extended ? be32(b + at + 22) : be32(b + at + 4);
        offset = at + (extended ? 64 : 22);
    } else {
        return h;
    }
    // Never more samples than the stream holds after the data offset.
    const std::int64_t avail = streamSize > offset ? streamSize - offset : 0;
    // A claimed 1000 bytes at offset 44 of a 544-byte stream become 500.
    const std::int64_t s = size < avail ? static_cast<std::int64_t>(size) : avail;
    h.size = static_cast<std::int32_t>(s > 0x7FFFFFFF ? 0x7FFFFFFF : s);
    h.rate = rate;
    h.dataOffset = static_cast<std::int32_t>(offset);
    return h;
}
