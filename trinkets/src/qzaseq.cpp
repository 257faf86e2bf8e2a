// Reading and checking animation resources, their byte-order conversion and the row coder.
#include "qzaseq.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "qzbyteorder.h"

// Sequence entries are later read through AOEntry pointers straight into the buffer, which gives
// the right numbers only if the host's order matches the converted bytes.
static_assert(std::endian::native == std::endian::little, "resources are read in place");

namespace {

// The cast to int16_t keeps the sign: bytes FF FF give -1, so a count or size above 32767 arrives
// negative and the callers' range checks reject it.
std::int32_t read16(const std::uint8_t* p, bool big) {
    return static_cast<std::int16_t>(big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}
std::uint32_t read32(const std::uint8_t* p, bool big) {
    return big ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                     (std::uint32_t(p[2]) << 8) | p[3]
               : std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                     (std::uint32_t(p[3]) << 24);
}

// The byte length of a frame's rows when every row adds up to exactly its width within the
// limit; -1 otherwise.
std::int64_t frameLength(const std::uint8_t* frame, std::int64_t avail) {
    // Width and height are read as little-endian, so a big-endian resource must have gone through
    // convert before this runs.
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    if (w < 0 || h < 0)
        return -1;
    // Both at and avail count from the start of the frame, header included. A frame with zero
    // width or height has no codes and returns just the header size.
    std::int64_t at = kAOFrameHeaderSize;
    for (std::int32_t r = 0; r < h; ++r) {
        std::int32_t c = 0;
        while (c < w) {
            if (at >= avail)
                return -1;
            const std::uint8_t code = frame[at];
            std::int32_t n;
            // Three codes exist: 00 n skips n pixels, FF c n repeats c n times, and any other
            // value n is followed by n literal pixels. With width 5, the bytes 00 02 03 a b c give
            // 2 + 3 = 5 pixels in 6 bytes. A count of zero adds no pixels, but at still advances,
            // so the loop ends at avail at the latest.
            if (code == 0x00) {
                if (at + 2 > avail)
                    return -1;
                n = frame[at + 1];
                at += 2;
            } else if (code == 0xFF) {
                if (at + 3 > avail)
                    return -1;
                n = frame[at + 2];
                at += 3;
            } else {
                n = code;
                at += 1 + n;
                if (at > avail)
                    return -1;
            }
            c += n;
        }
        // A code may not run over into the next row, so overshooting the width fails too.
        if (c != w)
            return -1;
    }
    return at;
}

// Appends the tables of a checked frame to the index (the layout of AOResourceView::rowIndex),
// from one walk of its codes: its rows' offsets, then the number of spans before each row, then
// its spans (a row's opaque pixels between skips, [a, e)), each the offset of its first code and
// a | e << 16.
void appendFrameTables(const std::uint8_t* frame, std::vector<std::uint32_t>& index) {
    // Reads the codes without any bounds checks, so frameLength must have accepted the frame
    // first.
    const std::int32_t w = aoFrameWidth(frame);
    const std::int32_t h = aoFrameHeight(frame);
    std::vector<std::uint32_t> before; // spans before each row
    std::vector<std::uint32_t> spans;
    std::uint32_t at = kAOFrameHeaderSize;
    for (std::int32_t r = 0; r < h; ++r) {
        index.push_back(at);
        before.push_back(static_cast<std::uint32_t>(spans.size() / 2));
        std::uint32_t openAt = at;
        std::int32_t c = 0, open = 0;
        // Ends the span that began at open. The test drops empty spans, as when a row starts with
        // a skip or two skips follow each other. In a 5 pixel row 00 02 03 a b c, the span starts
        // 2 bytes into the row and its second word is 2 | 5 << 16. Widths come from 16-bit signed
        // values, so both ends fit their halves.
        auto close = [&] {
            if (open < c) {
                spans.push_back(openAt);
                spans.push_back(std::uint32_t(open) | std::uint32_t(c) << 16);
            }
        };
        while (c < w) {
            const std::uint8_t code = frame[at];
            if (code == 0x00) {
                close();
                c += frame[at + 1];
                at += 2;
                open = c;
                openAt = at;
            } else if (code == 0xFF) {
                c += frame[at + 2];
                at += 3;
            } else {
                c += code;
                at += 1u + code;
            }
        }
        close();
    }
    // One closing entry in each table, so that row r's codes end where entry r + 1 begins and its
    // spans are those from before[r] up to before[r + 1].
    index.push_back(at);
    before.push_back(static_cast<std::uint32_t>(spans.size() / 2));
    index.insert(index.end(), before.begin(), before.end());
    index.insert(index.end(), spans.begin(), spans.end());
}

// The row and span tables of a checked resource's frames (the layout of
// AOResourceView::rowIndex). A row takes at least two bytes of codes and sixteen of tables,
// more spans in it at least four bytes of codes for their eight: the tables stay within eight
// times the resource's size.
std::shared_ptr<const std::vector<std::uint32_t>> rowIndexOf(const AOResourceView& v) {
    // The first frameCount words hold the position of each frame's tables. Zero can mean "no
    // tables" because real tables start behind these words.
    auto index =
        std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(v.frameCount), 0u);
    std::vector<std::pair<std::uint32_t, std::int32_t>> byOffset; // frame offset, frame
    for (std::int32_t i = 0; i < v.frameCount; ++i)
        byOffset.emplace_back(read32(v.frameOffsets + 4 * i, false), i);
    // Sorting puts frames with the same offset side by side, so they can share one set of tables.
    // Offsets 40, 0, 40 sort to frames 1, 0, 2; frame 2 then reuses the position stored for frame
    // 0.
    std::sort(byOffset.begin(), byOffset.end());
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < byOffset.size(); ++k) {
        const std::uint8_t* f = v.frameArea + byOffset[k].first;
        if (aoFrameWidth(f) <= 0 || aoFrameHeight(f) <= 0)
            continue;
        if (k == 0 || byOffset[k].first != byOffset[k - 1].first || at == 0) {
            at = static_cast<std::uint32_t>(index->size());
            appendFrameTables(f, *index);
        }
        (*index)[static_cast<std::size_t>(byOffset[k].second)] = at;
    }
    return index;
}

// Header counts, the walk of the sequence tables and the frame headers, bounds-checked in the
// resource's own byte order. Fills the layout parts of the view (pointers only).
bool walk(std::uint8_t* bytes, std::int64_t size, bool big, AOResourceView& v,
          std::vector<std::int64_t>& seqAt) {
    if (size < kAOHeaderSize)
        return false;
    v.sequenceCount = read16(bytes, big);
    v.frameCount = read16(bytes + 2, big);
    v.framesPerSecond = bytes[4];
    if (v.sequenceCount < 1 || v.frameCount < 0)
        return false;
    // The header is followed by a 4-byte offset per frame, a 4-byte registration record per
    // sequence, the sequences and then the frame area.
    const std::int64_t regAt = kAOHeaderSize + 4 * std::int64_t(v.frameCount);
    std::int64_t at = regAt + 4 * std::int64_t(v.sequenceCount);
    if (at > size)
        return false;
    seqAt.clear();
    for (std::int32_t k = 0; k < v.sequenceCount; ++k) {
        if (at + 2 > size)
            return false;
        // A sequence is a 16-bit count and that many 8-byte entries, so n = 3 takes 26 bytes. Its
        // position is kept so that convert and aoParseResource need not repeat the walk.
        const std::int32_t n = read16(bytes + at, big);
        if (n < 1 || at + 2 + 8 * std::int64_t(n) > size)
            return false;
        seqAt.push_back(at);
        at += 2 + 8 * std::int64_t(n);
    }
    v.frameOffsets = bytes + kAOHeaderSize;
    v.frameArea = bytes + at;
    for (std::int32_t i = 0; i < v.frameCount; ++i) {
        // The sum is made in 64 bits, so a huge offset cannot wrap around. Only the frame header
        // is checked here; the rows have to wait until the sizes are in little-endian order.
        const std::uint32_t off = read32(v.frameOffsets + 4 * i, big);
        if (at + std::int64_t(off) + kAOFrameHeaderSize > size)
            return false;
    }
    // Only the first sequence's record is read. It consists of single bytes, so it needs no
    // conversion.
    aoRegistration(bytes + regAt, v.regX, v.regY, v.regZ);
    return true;
}

// Turns a big-endian resource into little-endian in place. It relies on walk having checked all
// the positions it touches.
void convert(std::uint8_t* bytes, const AOResourceView& v, const std::vector<std::int64_t>& seqAt) {
    swapWord(bytes);
    swapWord(bytes + 2);
    // Clearing the order flag keeps a second parse of the same buffer from swapping everything
    // back.
    bytes[5] = 0;
    swapBytes32(bytes + kAOHeaderSize, v.frameCount);
    for (std::int64_t at : seqAt) {
        // The count has to be swapped before it is read, as it gives the number of words to swap
        // after it.
        swapWord(bytes + at);
        const std::int32_t n = read16(bytes + at, false);
        swapBytes16(bytes + at + 2, 4 * n);
    }
    // Frames that share an offset are one frame: converted once.
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(v.frameCount));
    for (std::int32_t i = 0; i < v.frameCount; ++i)
        offsets[i] = read32(v.frameOffsets + 4 * i, false);
    std::sort(offsets.begin(), offsets.end());
    // Swapping a shared header twice would restore its old order.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (std::uint32_t off : offsets)
        swapBytes16(v.frameArea + off + 2, 2);
}

} // namespace

std::uint8_t* AOResourceView::frame(std::int32_t i) const {
    if (i < 0 || i >= frameCount || !frameOffsets)
        return nullptr;
    // The pointer leads into the parsed buffer, so it is good only as long as that buffer stays in
    // place.
    return frameArea + read32(frameOffsets + 4 * i, false);
}

const std::uint32_t* AOResourceView::rowsOf(std::int32_t i) const {
    if (!readSlack || !rowIndex || i < 0 || i >= frameCount)
        return nullptr;
    // Zero marks a frame without pixels, which has no tables.
    const std::uint32_t at = (*rowIndex)[static_cast<std::size_t>(i)];
    return at ? rowIndex->data() + at : nullptr;
}

std::int32_t aoFrameWidth(const std::uint8_t* frame) {
    return read16(frame + 2, false);
}

std::int32_t aoFrameHeight(const std::uint8_t* frame) {
    return read16(frame + 4, false);
}

void aoRegistration(const std::uint8_t record[4], std::int32_t& x, std::int32_t& y,
                    std::int32_t& z) {
    // Each coordinate has 12 bits, its upper four from one half of record[2]. Values above 2048
    // stand for negative ones: record[0] = 5 with a low nibble of 8 gives 2053, and 2048 - 2053 =
    // -5. Exactly 2048 stays positive.
    x = record[0] + 256 * (record[2] & 0x0F);
    y = record[1] + 256 * (record[2] >> 4);
    if (x > 2048)
        x = 2048 - x;
    if (y > 2048)
        y = 2048 - y;
    z = record[3];
}

bool aoParseResource(std::uint8_t* bytes, std::int32_t size, AOResourceView& view) {
    // The caller's view is emptied first and filled only at the very end, so a failed parse never
    // leaves it half set. The bytes themselves may already have been converted by then.
    view = AOResourceView{};
    if (!bytes || size < kAOHeaderSize)
        return false;
    AOResourceView v;
    std::vector<std::int64_t> seqAt;
    const bool big = bytes[5] != 0;
    if (!walk(bytes, size, big, v, seqAt))
        return false;
    if (big)
        convert(bytes, v, seqAt);
    // Sequences: an end entry in each; frame entries before it name existing frames.
    for (std::int64_t at : seqAt) {
        auto* e = reinterpret_cast<AOEntry*>(bytes + at + 2);
        const std::int32_t n = read16(bytes + at, false);
        std::int32_t i = 0;
        // Checking stops at the first end entry; entries after it are not looked at. A sequence
        // without one is refused, since nothing would mark where it stops.
        for (; i < n && e[i].frame != kAOEnd; ++i)
            if (e[i].frame >= v.frameCount)
                return false;
        if (i == n)
            return false;
        v.sequences.push_back(e);
    }
    // Frames: rows add up, distinct frames do not overlap.
    const std::int64_t areaAt = v.frameArea - bytes;
    std::vector<std::pair<std::uint32_t, std::int64_t>> extents;
    for (std::int32_t i = 0; i < v.frameCount; ++i) {
        const std::uint32_t off = read32(v.frameOffsets + 4 * i, false);
        // The last argument is what remains of the resource from this frame's start on.
        const std::int64_t len = frameLength(v.frameArea + off, size - areaAt - off);
        if (len < 0)
            return false;
        extents.emplace_back(off, len);
    }
    std::sort(extents.begin(), extents.end());
    // With the starts in ascending order, comparing neighbours is enough. A frame at 0 with length
    // 20 collides with one at 16 but not with one at 20. Equal offsets are the same frame and
    // pass.
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].first != extents[i - 1].first &&
            extents[i - 1].first + extents[i - 1].second > extents[i].first)
            return false;
    }
    // Must follow the frame checks, because building the tables walks the codes unchecked.
    v.rowIndex = rowIndexOf(v);
    view = std::move(v);
    return true;
}

std::uint8_t* aoFirstFrameOfResource(std::uint8_t* bytes, std::int32_t size) {
    AOResourceView v;
    if (!aoParseResource(bytes, size, v))
        return nullptr;
    // The local view goes away, but the result points into the caller's bytes. It is null as well
    // when the resource has no frames.
    return v.frame(0);
}

// Writes the codes that frameLength accepts and returns their byte count. Pixels equal to t become
// skips, including those at the row's end, so the counts add up to width. The output needs room
// for up to two bytes per pixel, as when t and single other pixels alternate.
std::int32_t aoEncodeRow(std::uint8_t* out, const std::uint8_t* row, std::int32_t width,
                         std::uint8_t t) {
    // A literal's count is its code byte, so it must stay below 0xFF, which marks a repeat.
    constexpr std::int32_t kMax = 250;
    std::int32_t o = 0;
    std::int32_t literal = -1; // index of the open literal's count byte
    std::int32_t i = 0;
    while (i < width) {
        const std::uint8_t c = row[i];
        if (c == t) {
            literal = -1;
            std::int32_t count = out[o + 1] = 0;
            out[o] = 0x00;
            std::int32_t at = o + 1;
            o += 2;
            while (i < width && row[i] == t) {
                // A new code is opened only when another pixel is waiting, so none is left with a
                // count of zero. 260 skipped pixels become 00 FA 00 0A.
                if (count == kMax) {
                    out[o] = 0x00;
                    at = o + 1;
                    o += 2;
                    count = 0;
                }
                out[at] = static_cast<std::uint8_t>(++count);
                ++i;
            }
        } else if (width - i < 4 || row[i + 1] != c || row[i + 2] != c) {
            // Pixels go here unless three equal ones begin at i and at least four pixels remain. A
            // final 7 7 7 is written as 03 07 07 07, while 7 7 7 7 becomes FF 07 04.
            if (literal < 0 || out[literal] == kMax) {
                literal = o++;
                out[literal] = 0;
            }
            ++out[literal];
            out[o++] = c;
            ++i;
        } else {
            // Closes the literal, whose count byte now lies before the repeat; a later pixel must
            // open a new one.
            literal = -1;
            std::int32_t count = 0;
            std::int32_t at = o + 2;
            out[o] = 0xFF;
            out[o + 1] = c;
            o += 3;
            while (i < width && row[i] == c) {
                if (count == kMax) {
                    out[o] = 0xFF;
                    out[o + 1] = c;
                    at = o + 2;
                    o += 3;
                    count = 0;
                }
                out[at] = static_cast<std::uint8_t>(++count);
                ++i;
            }
        }
    }
    return o;
}

namespace {

// The live shared copies by source name, with what their source bytes were.
struct SharedSource {
    // Weak, so that the table does not keep a copy alive after its last user is gone.
    std::weak_ptr<AOResourceBytes> bytes;
    std::size_t hash = 0;
    std::int32_t size = 0;
};

std::unordered_map<std::string, SharedSource>& sharedSources() {
    // Never freed, so that a copy destroyed during program exit still finds the table in its
    // destructor.
    static auto* sources = new std::unordered_map<std::string, SharedSource>();
    return *sources;
}

std::size_t hashOf(const void* bytes, std::int32_t size) {
    if (!bytes || size <= 0)
        return 0;
    return std::hash<std::string_view>()(
        std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size)));
}

} // namespace

std::shared_ptr<AOResourceBytes> AOResourceBytes::forSource(const std::string& name,
                                                            const void* bytes, std::int32_t size) {
    if (name.empty())
        return make(bytes, size);
    const std::size_t hash = hashOf(bytes, size);
    auto& sources = sharedSources();
    auto it = sources.find(name);
    // A live copy is reused only if the source's size and hash are unchanged. The hash is that of
    // the source bytes, because parsing may have converted the copy's own.
    if (it != sources.end() && it->second.size == size && it->second.hash == hash)
        if (std::shared_ptr<AOResourceBytes> live = it->second.bytes.lock())
            return live;
    std::shared_ptr<AOResourceBytes> made = make(bytes, size);
    made->source = name;
    // This may replace the entry of an older copy that is still in use; its users keep it.
    sources[name] = SharedSource{made, hash, size};
    return made;
}

AOResourceBytes::~AOResourceBytes() {
    if (source.empty())
        return;
    auto& sources = sharedSources();
    auto it = sources.find(source);
    // When the last owner lets go, its weak pointer has already expired. If a newer copy has taken
    // over the name, the entry is still live and must stay.
    if (it != sources.end() && it->second.bytes.expired())
        sources.erase(it);
}

std::shared_ptr<AOResourceBytes> AOResourceBytes::make(const void* bytes, std::int32_t size) {
    // The result is never null; unusable input yields an object without bytes.
    auto r = std::make_shared<AOResourceBytes>();
    if (bytes && size >= kAOHeaderSize) {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        r->bytes.reserve(static_cast<std::size_t>(size) + kAOReadSlack);
        r->bytes.assign(b, b + size);
        // The zero padding is added before parsing because the view keeps pointers into the
        // vector, which a later reallocation would break. The parse gets the size without the
        // padding.
        r->bytes.resize(static_cast<std::size_t>(size) + kAOReadSlack, 0);
        r->valid = aoParseResource(r->bytes.data(), size, r->view);
        if (r->valid) {
            r->byteCount = size;
            r->view.readSlack = true;
        } else {
            r->bytes.clear();
        }
    }
    return r;
}
