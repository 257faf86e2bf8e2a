// Frame decoding, the hit test, colour rewriting, palette records and deep pixel formats.
#include "qzaodraw.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qzalert.h"
#include "qzaseq.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "win/copy.h"

// Palette records ---------------------------------------------------------------------------

AOPaletteRecord::AOPaletteRecord(std::uint16_t resourceId, const std::uint8_t* rrgb,
                                 std::int32_t size)
    : id(resourceId) {
    aoConvertPalette(rrgb, size, colors);
    use();
}

AOPaletteRecord::AOPaletteRecord(const QZColor* source) {
    if (source)
        std::copy(source, source + 256, colors);
    use();
}

AOPaletteRecord::~AOPaletteRecord() = default;

void AOPaletteRecord::use() {
    records.remove(this);
    records.add(this);
    ++useCount;
}

void AOPaletteRecord::release() {
    if (useCount == 0)
        return;
    if (--useCount == 0) {
        records.remove(this);
        delete this;
    }
}

AOPaletteRecord* AOPaletteRecord::find(std::uint16_t wanted) {
    for (const auto* e = records.getHead(); e; e = e->next) {
        if (e->data->id == wanted) {
            AOPaletteRecord* r = e->data;
            r->use();
            return r;
        }
    }
    return nullptr;
}

AOPaletteRecord* AOPaletteRecord::current() {
    const auto* tail = records.getTail();
    return tail ? tail->data : nullptr;
}

bool aoConvertPalette(const std::uint8_t* rrgb, std::int32_t size, QZColor* colors) {
    QZ_FATAL_IF_AS(!colors, "!palette", "no palette");
    if (!rrgb || size < 256 * 6)
        return false;
    auto channel = [](const std::uint8_t* p) {
        const std::int32_t v = static_cast<std::int16_t>(p[0] | (p[1] << 8));
        return static_cast<std::uint16_t>(std::clamp(v, 0, 255) << 8);
    };
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = rrgb + 6 * i;
        colors[i] = QZColor(channel(e), channel(e + 2), channel(e + 4));
    }
    return true;
}

// Pixel formats ------------------------------------------------------------------------------

AOPixelFormat AOPixelFormat::fromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                       std::int32_t bytesPerPixel) {
    AOPixelFormat f;
    f.masks[0] = red;
    f.masks[1] = green;
    f.masks[2] = blue;
    f.bytesPerPixel = bytesPerPixel;
    for (int i = 0; i < 3; ++i) {
        // Brings the channel's top bit (bit 15) onto the mask's highest bit.
        std::int32_t top = -1;
        for (std::int32_t b = 31; b >= 0; --b) {
            if (f.masks[i] & (1u << b)) {
                top = b;
                break;
            }
        }
        f.shifts[i] = top < 0 ? 16 : 15 - top;
    }
    return f;
}

std::uint32_t AOPixelFormat::pixelOf(const QZColor& c) const {
    const std::uint32_t ch[3] = {c.red, c.green, c.blue};
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t s = shifts[i];
        const std::uint32_t moved = s >= 0 ? (s >= 32 ? 0 : ch[i] >> s) : ch[i] << -s;
        v |= moved & masks[i];
    }
    return v;
}

// Decoding -----------------------------------------------------------------------------------

void aoDrawnSize(const std::uint8_t* frame, std::uint8_t direction, std::int32_t& w,
                 std::int32_t& h) {
    w = aoFrameWidth(frame);
    h = aoFrameHeight(frame);
    if (direction & 4)
        std::swap(w, h);
}

namespace {

template <int B> inline void store(std::uint8_t* p, std::uint32_t v) {
    if constexpr (B == 2) {
        const auto s = static_cast<std::uint16_t>(v);
        std::memcpy(p, &s, 2);
    } else if constexpr (B == 3) {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
    } else if constexpr (B == 4) {
        std::memcpy(p, &v, 4);
    } else {
        *p = std::uint8_t(v);
    }
}

template <int B> inline std::uint32_t valueOf(const AODrawTarget& t, std::uint8_t index) {
    if constexpr (B == 1)
        return index;
    else
        return t.pixels[index];
}

// Frame space: columns c of rows r. The pixel (c, r) lands at offset base + r * stepR + c *
// stepC from row0.
struct Mapping {
    std::ptrdiff_t base;
    std::ptrdiff_t stepC;
    std::ptrdiff_t stepR;
};

Mapping mapping(const AODrawTarget& t, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h, std::uint8_t dir) {
    const std::ptrdiff_t b = t.bytesPerPixel, p = t.pitch;
    std::ptrdiff_t x0, y0;
    Mapping m{};
    if (dir < 4) {
        x0 = x + ((dir & 1) ? w - 1 : 0);
        y0 = y + ((dir & 2) ? h - 1 : 0);
        m.stepC = (dir & 1) ? -b : b;
        m.stepR = (dir & 2) ? -p : p;
    } else {
        x0 = x + ((dir & 1) ? 0 : h - 1);
        y0 = y + ((dir & 2) ? w - 1 : 0);
        m.stepC = (dir & 2) ? -p : p;
        m.stepR = (dir & 1) ? b : -b;
    }
    m.base = y0 * p + x0 * b;
    return m;
}

// The clip (target coordinates) as columns [c0, c1) and rows [r0, r1) of the frame.
void clipToFrame(const QZRect& clip, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::uint8_t dir, std::int32_t& c0, std::int32_t& c1, std::int32_t& r0,
                 std::int32_t& r1) {
    const std::int32_t l = clip.left - x, r = clip.right - x;
    const std::int32_t t = clip.top - y, b = clip.bottom - y;
    if (dir < 4) {
        c0 = (dir & 1) ? w - r : l;
        c1 = (dir & 1) ? w - l : r;
        r0 = (dir & 2) ? h - b : t;
        r1 = (dir & 2) ? h - t : b;
    } else {
        r0 = (dir & 1) ? l : h - r;
        r1 = (dir & 1) ? r : h - l;
        c0 = (dir & 2) ? w - b : t;
        c1 = (dir & 2) ? w - t : b;
    }
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, w);
    r1 = std::min(r1, h);
}

// Rows of 8-bit pixels a vector at a time (directions 0 to 3 of frames from a checked resource,
// whose bytes are followed by kAOReadSlack readable bytes): every code stores its first sixteen
// pixels at once, whatever its length, and a store that reaches past its code is overwritten by
// the next code's. No store depends on a code's length, which the processor cannot foresee.

using Vec16 = std::uint8_t __attribute__((vector_size(16)));

inline Vec16 load16(const std::uint8_t* p) {
    Vec16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store16(std::uint8_t* p, Vec16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Sixteen copies of every index: the first sixteen pixels of a run are one load from here.
struct RunRows {
    alignas(16) std::uint8_t row[256][16];
};

constexpr RunRows makeRunRows() {
    RunRows r{};
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 16; ++j)
            r.row[i][j] = static_cast<std::uint8_t>(i);
    return r;
}

constexpr RunRows kRunRows = makeRunRows();

// The pixels of a code after its first sixteen, sixteen at a time (the last store may reach
// fifteen bytes past the code, as the first does).
[[gnu::noinline]] void copyRest(std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t i = 16; i < n; i += 16)
        store16(d + i, load16(s + i));
}

[[gnu::noinline]] void fillRest(std::uint8_t* d, std::uint8_t v, std::int32_t n) {
    const Vec16 run = load16(kRunRows.row[v]);
    for (std::int32_t i = 16; i < n; i += 16)
        store16(d + i, run);
}

// One row's codes into out[0, w) (which holds w + 16 bytes; the codes are followed by 16
// readable bytes): literals from the codes, runs from kRunRows. Each run of opaque pixels between
// skips is handed to emit(from, to) as soon as a skip or the row's end closes it. Answers where
// the next row's codes begin.
template <class Emit>
inline const std::uint8_t* decodeRowVec(const std::uint8_t* p, std::int32_t w, std::uint8_t* out,
                                        Emit&& emit) {
    std::int32_t c = 0, open = 0;
    while (c < w) {
        const std::uint32_t code = p[0];
        if (code - 1u < 254u) {
            store16(out + c, load16(p + 1));
            if (code > 16) [[unlikely]]
                copyRest(out + c, p + 1, static_cast<std::int32_t>(code));
            c += static_cast<std::int32_t>(code);
            p += 1 + code;
        } else if (code != 0) {
            const std::int32_t n = p[2];
            store16(out + c, load16(kRunRows.row[p[1]]));
            if (n > 16) [[unlikely]]
                fillRest(out + c, p[1], n);
            c += n;
            p += 3;
        } else {
            if (open < c)
                emit(open, c);
            c += p[1];
            p += 2;
            open = c;
        }
    }
    if (open < c)
        emit(open, c);
    return p;
}

// d[i] := s[n - 1 - i].
void copyReversed(std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    if (n < 16) {
        for (std::int32_t i = 0; i < n; ++i)
            d[i] = s[n - 1 - i];
        return;
    }
    // Sixteen bytes at a time as two byte-swapped halves; the last block may overlap the one
    // before, both writing the same bytes there.
    for (std::int32_t i = 0;; i += 16) {
        if (i > n - 16)
            i = n - 16;
        std::uint64_t lo, hi;
        std::memcpy(&lo, s + n - 16 - i, 8);
        std::memcpy(&hi, s + n - 8 - i, 8);
        hi = __builtin_bswap64(hi);
        lo = __builtin_bswap64(lo);
        std::memcpy(d + i, &hi, 8);
        std::memcpy(d + i + 8, &lo, 8);
        if (i == n - 16)
            break;
    }
}

// The scratch row of decodeRowsVec (w + 16 bytes), 64-byte aligned.
std::uint8_t* rowScratch(std::int32_t w) {
    thread_local std::vector<std::uint8_t> bytes;
    const std::size_t need = static_cast<std::size_t>(w) + 16 + 64;
    if (bytes.size() < need)
        bytes.resize(need);
    const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
    return bytes.data() + ((64 - (at & 63)) & 63);
}

// Frame rows [r0, r1) and columns [c0, c1) of an 8-bit frame in directions 0 to 3 with its row
// table: each row is decoded into the scratch row, and its opaque spans inside [c0, c1) are
// copied to the canvas, mirrored for directions 1 and 3. The canvas is only written.
[[gnu::noinline]] void decodeRowsVec(const AODrawTarget& t, const std::uint8_t* frame,
                                     const std::uint32_t* rows, const Mapping& m, std::int32_t c0,
                                     std::int32_t c1, std::int32_t r0, std::int32_t r1) {
    const std::int32_t w = aoFrameWidth(frame);
    std::uint8_t* out = rowScratch(w);
    for (std::int32_t r = r0; r < r1; ++r) {
        std::uint8_t* row = t.row0 + m.base + std::ptrdiff_t(r) * m.stepR;
        const std::uint8_t* p = frame + rows[r];
        if (m.stepC > 0) {
            decodeRowVec(p, w, out, [&](std::int32_t a, std::int32_t e) {
                a = std::max(a, c0);
                e = std::min(e, c1);
                if (a < e)
                    win::CopyMemory(row + a, out + a, std::size_t(e - a));
            });
        } else {
            decodeRowVec(p, w, out, [&](std::int32_t a, std::int32_t e) {
                a = std::max(a, c0);
                e = std::min(e, c1);
                if (a < e)
                    copyReversed(row - (e - 1), out + a, e - a);
            });
        }
    }
}

// Frame rows [r0, r1), every column, of an 8-bit frame in direction 0 or 2 with its row and span
// tables, straight into the canvas: each code stores its first sixteen pixels at once, and the
// sixteen bytes after each span, which its last stores may reach, are read before the span and
// written back after it. The caller makes sure those bytes lie in the canvas's memory.
[[gnu::noinline]] void decodeSpans(const AODrawTarget& t, const std::uint8_t* frame,
                                   const std::uint32_t* rows, const Mapping& m, std::int32_t r0,
                                   std::int32_t r1) {
    const std::int32_t h = aoFrameHeight(frame);
    const std::uint32_t* spanStart = rows + h + 1;
    const std::uint32_t* spans = rows + 2 * std::ptrdiff_t(h) + 2;
    for (std::int32_t r = r0; r < r1; ++r) {
        std::uint8_t* row = t.row0 + m.base + std::ptrdiff_t(r) * m.stepR;
        for (std::uint32_t k = spanStart[r], end = spanStart[r + 1]; k < end; ++k) {
            const std::uint8_t* p = frame + spans[2 * k];
            const std::uint32_t cols = spans[2 * k + 1];
            std::uint8_t* o = row + (cols & 0xFFFF);
            std::uint8_t* const e = row + (cols >> 16);
            const Vec16 after = load16(e);
            // A span holds no skips: every code is a literal or a run.
            do {
                const std::uint32_t code = p[0];
                if (code <= 16) {
                    ++p;
                    store16(o, load16(p));
                    o += code;
                    p += code;
                } else if (code == 0xFF) {
                    const std::uint32_t n = p[2];
                    store16(o, load16(kRunRows.row[p[1]]));
                    if (n > 16) [[unlikely]]
                        fillRest(o, p[1], static_cast<std::int32_t>(n));
                    o += n;
                    p += 3;
                } else {
                    store16(o, load16(p + 1));
                    copyRest(o, p + 1, static_cast<std::int32_t>(code));
                    o += code;
                    p += code + 1;
                }
            } while (o < e);
            store16(e, after);
        }
    }
}

// Whether the sixteen bytes after every row of frame rows [r0, r1) drawn whole lie in the
// target's memory: past the right edge they are the next row's in memory, except after the last.
bool spansFit(const AODrawTarget& t, const Mapping& m, std::int32_t w, std::int32_t r0,
              std::int32_t r1) {
    // Offsets from row 0; the last row in memory is the bottom one, or row 0 when bottom-up.
    const std::ptrdiff_t a = m.base + std::ptrdiff_t(r0) * m.stepR;
    const std::ptrdiff_t b = m.base + std::ptrdiff_t(r1 - 1) * m.stepR;
    const std::ptrdiff_t last = t.pitch > 0 ? std::ptrdiff_t(t.height - 1) * t.pitch : 0;
    return std::max(a, b) + w + 16 <= last + t.width;
}

// n pixels of one index from d on, in whole-word stores (the last may overlap the one before).
inline void fillBytes(std::uint8_t* d, std::uint8_t v, std::int32_t n) {
    const std::uint64_t word = 0x0101010101010101ull * v;
    if (n >= 8) {
        std::int32_t i = 0;
        for (; i + 8 < n; i += 8)
            std::memcpy(d + i, &word, 8);
        std::memcpy(d + n - 8, &word, 8);
    } else if (n >= 4) {
        const auto half = static_cast<std::uint32_t>(word);
        std::memcpy(d, &half, 4);
        std::memcpy(d + n - 4, &half, 4);
    } else if (n >= 2) {
        const auto pair = static_cast<std::uint16_t>(word);
        std::memcpy(d, &pair, 2);
        std::memcpy(d + n - 2, &pair, 2);
    } else if (n == 1) {
        *d = v;
    }
}

// 8-bit pixels, rows left to right, the whole frame inside the canvas, without a row table:
// each code is one block fill or copy, short ones inline.
void decodeRows8(const AODrawTarget& t, const std::uint8_t* frame, const Mapping& m) {
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    const std::uint8_t* p = frame + kAOFrameHeaderSize;
    std::uint8_t* row = t.row0 + m.base;
    for (std::int32_t r = 0; r < h; ++r, row += m.stepR) {
        std::int32_t c = 0;
        while (c < w) {
            const std::uint8_t code = p[0];
            if (code == 0x00) {
                c += p[1];
                p += 2;
                continue;
            }
            if (code == 0xFF) {
                const std::int32_t n = std::min<std::int32_t>(p[2], w - c);
                fillBytes(row + c, p[1], n);
                c += n;
                p += 3;
                continue;
            }
            const std::int32_t n = std::min<std::int32_t>(code, w - c);
            win::CopyMemory(row + c, p + 1, std::size_t(n));
            c += n;
            p += 1 + code;
        }
    }
}

// Any depth and direction, a code at a time; with a row table the rows above the clip are not
// read.
template <int B, bool Clip>
void decodeRows(const AODrawTarget& t, const std::uint8_t* frame, const std::uint32_t* rows,
                const Mapping& mapped, std::int32_t c0, std::int32_t c1, std::int32_t r0,
                std::int32_t r1) {
    // A copy of its own: the pixel stores could otherwise be the mapping's, to the compiler.
    const Mapping m = mapped;
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    const std::int32_t first = Clip && rows ? r0 : 0;
    const std::uint8_t* p = frame + (first ? rows[first] : kAOFrameHeaderSize);
    const bool contiguous = m.stepC == B || m.stepC == -B;
    const std::int32_t rowEnd = Clip ? r1 : h;
    for (std::int32_t r = first; r < rowEnd; ++r) {
        const bool rowIn = !Clip || r >= r0;
        std::uint8_t* row = t.row0 + m.base + r * m.stepR;
        std::int32_t c = 0;
        while (c < w) {
            const std::uint8_t code = *p;
            std::int32_t n;
            const std::uint8_t* literal = nullptr;
            std::uint8_t colour = 0;
            if (code == 0x00) {
                n = p[1];
                p += 2;
                c += n;
                continue;
            }
            if (code == 0xFF) {
                colour = p[1];
                n = p[2];
                p += 3;
            } else {
                n = code;
                literal = p + 1;
                p += 1 + n;
            }
            std::int32_t a = c, e = std::min(c + n, w);
            if constexpr (Clip) {
                a = std::max(a, c0);
                e = std::min(e, c1);
            }
            if (rowIn && a < e) {
                const std::int32_t count = e - a;
                if (!literal) {
                    const std::uint32_t v = valueOf<B>(t, colour);
                    if (contiguous) {
                        // The lowest address of the span, whichever way the row goes.
                        std::uint8_t* d = row + (m.stepC > 0 ? a : e - 1) * m.stepC;
                        if constexpr (B == 1) {
                            std::memset(d, int(v), count);
                        } else {
                            for (std::int32_t i = 0; i < count; ++i, d += B)
                                store<B>(d, v);
                        }
                    } else {
                        std::uint8_t* d = row + a * m.stepC;
                        for (std::int32_t i = 0; i < count; ++i, d += m.stepC)
                            store<B>(d, v);
                    }
                } else {
                    const std::uint8_t* src = literal + (a - c);
                    if (B == 1 && m.stepC == 1) {
                        // Short literals are the common case: a call costs more than a loop.
                        if (count < 16) {
                            for (std::int32_t i = 0; i < count; ++i)
                                row[a + i] = src[i];
                        } else {
                            win::CopyMemory(row + a, src, std::size_t(count));
                        }
                    } else {
                        std::uint8_t* d = row + a * m.stepC;
                        for (std::int32_t i = 0; i < count; ++i, d += m.stepC)
                            store<B>(d, valueOf<B>(t, src[i]));
                    }
                }
            }
            c += n;
        }
    }
}

template <int B>
void decodeAs(const AODrawTarget& t, std::int32_t x, std::int32_t y, const std::uint8_t* frame,
              const QZRect* clip, std::uint8_t dir, const std::uint32_t* rows) {
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    const Mapping m = mapping(t, x, y, w, h, dir);
    std::int32_t c0 = 0, c1 = w, r0 = 0, r1 = h;
    if (clip) {
        clipToFrame(*clip, x, y, w, h, dir, c0, c1, r0, r1);
        if (c0 >= c1 || r0 >= r1)
            return;
    }
    if (B == 1 && rows && dir < 4 && m.stepC > 0 && c0 == 0 && c1 == w && spansFit(t, m, w, r0, r1))
        decodeSpans(t, frame, rows, m, r0, r1);
    else if (B == 1 && rows && dir < 4)
        decodeRowsVec(t, frame, rows, m, c0, c1, r0, r1);
    else if (B == 1 && !clip && m.stepC == 1)
        decodeRows8(t, frame, m);
    else if (clip)
        decodeRows<B, true>(t, frame, rows, m, c0, c1, r0, r1);
    else
        decodeRows<B, false>(t, frame, rows, m, 0, w, 0, h);
}

} // namespace

void aoDecode(const AODrawTarget& t, std::int32_t x, std::int32_t y, const std::uint8_t* frame,
              const QZRect* clip, std::uint8_t direction, const std::uint32_t* rows) {
    if (!frame || !t.row0 || direction >= kAODirections)
        return;
    QZRect c;
    if (clip) {
        c = QZRect(std::max(clip->left, 0), std::max(clip->top, 0), std::min(clip->right, t.width),
                   std::min(clip->bottom, t.height));
        if (c.left >= c.right || c.top >= c.bottom)
            return;
        clip = &c;
    }
    switch (t.bytesPerPixel) {
    case 1:
        decodeAs<1>(t, x, y, frame, clip, direction, rows);
        break;
    case 2:
        decodeAs<2>(t, x, y, frame, clip, direction, rows);
        break;
    case 3:
        decodeAs<3>(t, x, y, frame, clip, direction, rows);
        break;
    case 4:
        decodeAs<4>(t, x, y, frame, clip, direction, rows);
        break;
    default:
        break;
    }
}

namespace {

// Locks the canvas and fills the target; the pixel values of deep canvases go into pixels.
bool beginFrameDraw(QZMemCanvas* canvas, const AOPaletteRecord* palette, AODrawTarget& t,
                    std::uint32_t* pixels) {
    void* bits = nullptr;
    std::int32_t pitch = 0;
    const bool ok = canvas->lock(bits, pitch);
    QZ_FATAL_IF(!ok, "Can't get a pointer to canvas memory");
    t.width = canvas->getWidth();
    t.height = canvas->getHeight();
    const std::int32_t depth = canvas->getDepth();
    t.bytesPerPixel = depth <= 8 ? 1 : depth / 8;
    auto* base = static_cast<std::uint8_t*>(bits);
    if (QZMemCanvas::isTopDown()) {
        t.row0 = base;
        t.pitch = pitch;
    } else {
        t.row0 = base + std::ptrdiff_t(t.height - 1) * pitch;
        t.pitch = -pitch;
    }
    if (t.bytesPerPixel > 1) {
        QZ_FATAL_IF_AS(t.bytesPerPixel > 4, "bytesPerPixel > 4", "This is one deep canvas.");
        std::uint32_t r = 0, g = 0, b = 0;
        canvas->getPixelFormat(r, g, b);
        if (!r && !g && !b) {
            // No surface to ask (GDI): the DIB section's own layout.
            const bool five = t.bytesPerPixel == 2;
            r = five ? 0x7C00 : 0xFF0000;
            g = five ? 0x03E0 : 0x00FF00;
            b = five ? 0x001F : 0x0000FF;
        }
        const AOPixelFormat f = AOPixelFormat::fromMasks(r, g, b, t.bytesPerPixel);
        QZColor own[256];
        const QZColor* colors = palette ? palette->colors : own;
        if (!palette)
            canvas->getPalette(own);
        for (int i = 0; i < 256; ++i)
            pixels[i] = f.pixelOf(colors[i]);
        t.pixels = pixels;
    }
    return true;
}

bool insideCanvas(std::int32_t x, std::int32_t y, const std::uint8_t* frame, std::uint8_t direction,
                  const AODrawTarget& t) {
    std::int32_t w, h;
    aoDrawnSize(frame, direction, w, h);
    return x >= 0 && y >= 0 && std::int64_t(x) + w <= t.width && std::int64_t(y) + h <= t.height;
}

} // namespace

void aoDecodeFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame, QZMemCanvas* canvas,
                   std::uint8_t direction, const AOPaletteRecord* palette,
                   const std::uint32_t* rows) {
    if (!frame || !canvas || direction >= kAODirections)
        return;
    AODrawTarget t;
    std::uint32_t pixels[256];
    beginFrameDraw(canvas, palette, t, pixels);
    if (insideCanvas(x, y, frame, direction, t)) {
        aoDecode(t, x, y, frame, nullptr, direction, rows);
    } else {
        const QZRect all(0, 0, t.width, t.height);
        aoDecode(t, x, y, frame, &all, direction, rows);
    }
    canvas->unlock();
}

void aoDecodeFrameClipped(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                          QZMemCanvas* canvas, const QZRect& clip, std::uint8_t direction,
                          const AOPaletteRecord* palette, const std::uint32_t* rows) {
    if (!frame || !canvas || direction >= kAODirections)
        return;
    AODrawTarget t;
    std::uint32_t pixels[256];
    beginFrameDraw(canvas, palette, t, pixels);
    aoDecode(t, x, y, frame, &clip, direction, rows);
    canvas->unlock();
}

// Hit test and colour tools ------------------------------------------------------------------

bool aoIsOpaqueAt(const std::uint8_t* frame, std::int32_t u, std::int32_t v,
                  std::uint8_t direction) {
    if (!frame || direction >= kAODirections)
        return false;
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    std::int32_t c, r;
    switch (direction) {
    case 0:
        c = u, r = v;
        break;
    case 1:
        c = w - 1 - u, r = v;
        break;
    case 2:
        c = u, r = h - 1 - v;
        break;
    case 3:
        c = w - 1 - u, r = h - 1 - v;
        break;
    case 4:
        c = v, r = h - 1 - u;
        break;
    case 5:
        c = v, r = u;
        break;
    case 6:
        c = w - 1 - v, r = h - 1 - u;
        break;
    default:
        c = w - 1 - v, r = u;
        break;
    }
    if (c < 0 || c >= w || r < 0 || r >= h)
        return false;
    const std::uint8_t* p = frame + kAOFrameHeaderSize;
    for (std::int32_t row = 0;; ++row) {
        std::int32_t k = 0;
        while (k < w) {
            std::int32_t n;
            bool opaque = true;
            if (*p == 0x00) {
                n = p[1];
                p += 2;
                opaque = false;
            } else if (*p == 0xFF) {
                n = p[2];
                p += 3;
            } else {
                n = *p;
                p += 1 + n;
            }
            if (row == r && c < k + n)
                return opaque && c >= k;
            k += n;
        }
        if (row == r)
            return false;
    }
}

void aoMapColorIndices(std::uint8_t* frame, std::int32_t count, const std::uint8_t* from,
                       const std::uint8_t* to) {
    if (!frame || count <= 0)
        return;
    std::int16_t map[256];
    std::fill(std::begin(map), std::end(map), std::int16_t(-1));
    for (std::int32_t i = count - 1; i >= 0; --i)
        map[from[i]] = to[i];
    auto apply = [&](std::uint8_t& b) {
        if (map[b] >= 0)
            b = static_cast<std::uint8_t>(map[b]);
    };
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    std::uint8_t* p = frame + kAOFrameHeaderSize;
    for (std::int32_t r = 0; r < h; ++r) {
        for (std::int32_t c = 0; c < w;) {
            if (*p == 0x00) {
                c += p[1];
                p += 2;
            } else if (*p == 0xFF) {
                apply(p[1]);
                c += p[2];
                p += 3;
            } else {
                const std::int32_t n = *p;
                for (std::int32_t i = 1; i <= n; ++i)
                    apply(p[i]);
                c += n;
                p += 1 + n;
            }
        }
    }
}

// Packing ------------------------------------------------------------------------------------

std::uint8_t* aoPackFrame(std::int32_t& outSize, QZMemCanvas* canvas, const QZRect& rect,
                          std::uint8_t transparent) {
    outSize = 0;
    if (!canvas)
        return nullptr;
    if (canvas->getDepth() != 8) {
        char text[64];
        std::snprintf(text, sizeof text, "Can't pack from a %d-bit canvas.", canvas->getDepth());
        QZAlert(text, kQZAlertStyle);
        return nullptr;
    }
    QZRect r = rect;
    if (r.isEmptyRect())
        r = QZRect(0, 0, canvas->getWidth(), canvas->getHeight());
    // Only what lies on the canvas can be read.
    r = QZRect(std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, canvas->getWidth()),
               std::min(r.bottom, canvas->getHeight()));
    const std::int32_t w = std::max(r.right - r.left, 0);
    const std::int32_t h = std::max(r.bottom - r.top, 0);
    std::vector<std::uint8_t> frame(std::max<std::size_t>(std::size_t(w) * h * 2 + 6, 32));
    auto put16 = [&](std::size_t at, std::int32_t v) {
        frame[at] = std::uint8_t(v);
        frame[at + 1] = std::uint8_t(v >> 8);
    };
    put16(0, 0);
    put16(2, w);
    put16(4, h);
    std::int32_t used = 6;
    if (w > 0 && h > 0) {
        AODrawTarget t;
        std::uint32_t unused[256];
        beginFrameDraw(canvas, nullptr, t, unused);
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint8_t* row = t.row0 + std::ptrdiff_t(r.top + y) * t.pitch + r.left;
            used += aoEncodeRow(frame.data() + used, row, w, transparent);
        }
        canvas->unlock();
    }
    static const std::uint8_t head[] = {
        1, 0, 1, 0, 8,    0,    0, 0, 0, 0, // one sequence, one frame, 8 frames per second
        0, 0, 0, 0,                         // frame 0 at offset 0
        0, 0, 0, 0,                         // registration
        4, 0,                               // four entries: pause point, frame 0, loop, end
        0, 0, 0, 0, 0xFC, 0xFF, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0,
        0, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0,
    };
    static_assert(sizeof head == 52);
    outSize = used + 52;
    auto* out = new std::uint8_t[outSize];
    std::memcpy(out, head, 52);
    std::memcpy(out + 52, frame.data(), used);
    return out;
}
