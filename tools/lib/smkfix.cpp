// Smacker writer: the header, frame sizes and types, four Huffman trees (block types, full
// pixels; the two mono trees are left out), palette chunks, raw audio and block-coded frames.
#include "smkfix.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace fixtures {
namespace {

// Turns frames of palette indices into a complete Smacker image in memory, and makes damaged
// copies of such an image. The writer works in two passes: the first reduces each frame to
// block-type and pixel values and gathers the distinct ones of the whole movie, the second writes
// the frame bodies with prefix codes built from those sets. The passes can't be merged, because
// the trees stand before the frames in the file and serve all of them. Trees and frame codes are
// built from the same sets by the same halving, which keeps them in step. The mutations rely on
// the offsets the writer lays down.
constexpr std::uint32_t kBlockSkip = 2;
constexpr std::uint32_t kBlockFill = 3;
constexpr std::uint32_t kBlockFull = 1;

// Run lengths a block-type code can stand for, by its 6-bit index.
constexpr int runLength(int index) {
    // Indices 0..58 give runs of 1..59; 59..63 give 128, 256, 512, 1024 and 2048. Lengths between
    // 60 and 127 have no index, so a run of 100 blocks is split into 59 and 41.
    return index < 59 ? index + 1 : 128 << (index - 59);
}

// Bits in the order a little-endian reader takes them: the first bit is bit 0 of byte 0.
class BitWriter {
public:
    void bit(bool b) {
        if (n_ % 8 == 0)
            bytes_.push_back(0);
        if (b)
            bytes_.back() |= std::uint8_t(1u << (n_ % 8));
        ++n_;
    }
    void bits(std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i)
            bit((v >> i) & 1);
    }
    void code(const std::vector<bool>& c) {
        for (bool b : c)
            bit(b);
    }
    Bytes& bytes() { return bytes_; }

private:
    Bytes bytes_;
    // Bits written so far. A new byte is started when this is a multiple of 8, so the last byte's
    // unused high bits stay zero.
    std::size_t n_ = 0;
};

// A balanced prefix code over a sorted set of values; one value has the empty code.
struct Code {
    std::vector<std::uint32_t> values;
    std::map<std::uint32_t, std::vector<bool>> codes;

    explicit Code(const std::set<std::uint32_t>& set) : values(set.begin(), set.end()) {
        std::vector<bool> prefix;
        assign(0, values.size(), prefix);
    }
    // Gives values[lo, hi) the codes that start with prefix. The range must not be empty, or the
    // halving would not end; callers therefore pass a set with at least one value. Three values a
    // < b < c get the codes 0, 10 and 11.
    void assign(std::size_t lo, std::size_t hi, std::vector<bool>& prefix) {
        if (hi - lo == 1) {
            codes[values[lo]] = prefix;
            return;
        }
        const std::size_t mid = (lo + hi) / 2;
        prefix.push_back(false);
        assign(lo, mid, prefix);
        prefix.back() = true;
        assign(mid, hi, prefix);
        prefix.pop_back();
    }
    // The tree as a decoder reads it: 1 for a node (then both halves), 0 for a leaf.
    template <class Leaf>
    void write(BitWriter& w, std::size_t lo, std::size_t hi, Leaf leaf) const {
        if (hi - lo == 1) {
            w.bit(false);
            leaf(values[lo]);
            return;
        }
        // The same midpoint as in assign, so the path to a leaf spells exactly the code that
        // assign stored for it.
        const std::size_t mid = (lo + hi) / 2;
        w.bit(true);
        write(w, lo, mid, leaf);
        write(w, mid, hi, leaf);
    }
};

// One of the four header trees over 16-bit values; an empty set writes an absent tree.
void writeTree(BitWriter& w, const std::set<std::uint32_t>& values) {
    if (values.empty()) {
        w.bit(false);
        return;
    }
    w.bit(true);
    std::set<std::uint32_t> lows, highs;
    // Each 16-bit value is split into bytes, because the leaves of the big tree are themselves
    // written with two small byte trees, one for the low and one for the high halves.
    for (std::uint32_t v : values) {
        lows.insert(v & 0xFF);
        highs.insert(v >> 8);
    }
    const Code low(lows), high(highs), big(values);
    for (const Code* c : {&low, &high}) {
        w.bit(true);
        c->write(w, 0, c->values.size(), [&](std::uint32_t v) { w.bits(v, 8); });
        w.bit(false);
    }
    // Three escape values that no leaf holds, so no leaf becomes a recent-value slot.
    int escapes = 0;
    // Counts down from 0xFFFF past values in use: if 0xFFFE is in the set, the three escapes are
    // 0xFFFF, 0xFFFD and 0xFFFC.
    for (std::uint32_t e = 0xFFFF; escapes < 3; --e)
        if (!values.count(e)) {
            w.bits(e, 16);
            ++escapes;
        }
    big.write(w, 0, big.values.size(), [&](std::uint32_t v) {
        w.code(low.codes.at(v & 0xFF));
        w.code(high.codes.at(v >> 8));
    });
    w.bit(false);
}

// Table sizes a decoder allocates for a tree of the values (leaves, nodes and three slots).
std::uint32_t treeTableSize(const std::set<std::uint32_t>& values) {
    // n leaves need n - 1 nodes, so with the three slots 2n + 2 entries are in use and six are
    // spare, at 4 bytes each. Ten values give 112 bytes.
    return values.empty() ? 0 : std::uint32_t(2 * values.size() + 8) * 4;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// One frame's symbols in order: a block-type code, then for full blocks their pixel codes.
struct Symbol {
    bool full; // a full-tree value, else a type-tree value
    std::uint32_t value;
};

// Compares with the previous frame's source pixels, not with decoded ones; that works because the
// block coding loses nothing. A null previous, as for the first frame, rules out skip blocks.
std::vector<Symbol> frameSymbols(const SmkMovie& m, const Bytes& pixels, const Bytes* previous) {
    const std::uint32_t bw = m.width / 4, bh = m.height / 4;
    auto px = [&](const Bytes& p, std::uint32_t blk, int x, int y) {
        return p[(blk / bw * 4 + y) * m.width + blk % bw * 4 + x];
    };
    // Kind and fill colour of every block.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kinds;
    kinds.reserve(bw * bh);
    for (std::uint32_t blk = 0; blk < bw * bh; ++blk) {
        bool same = previous != nullptr, solid = true;
        const std::uint8_t first = px(pixels, blk, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t v = px(pixels, blk, x, y);
                solid = solid && v == first;
                same = same && v == px(*previous, blk, x, y);
            }
        // Skip wins over fill when a block is both unchanged and solid. The colour is kept for
        // fill blocks and is 0 otherwise, so that neighbouring skip or full blocks compare equal
        // and join into one run.
        kinds.emplace_back(same    ? kBlockSkip
                           : solid ? kBlockFill
                                   : kBlockFull,
                           solid && !same ? first : 0);
    }
    std::vector<Symbol> out;
    for (std::uint32_t blk = 0; blk < kinds.size();) {
        std::uint32_t end = blk + 1;
        // Blocks are numbered row by row, so a run may go on from the end of one block row into
        // the next. Fill blocks of different colours end a run.
        while (end < kinds.size() && kinds[end] == kinds[blk])
            ++end;
        while (blk < end) {
            // Takes the longest run length that fits. Index 0 stands for one block and at least
            // one is left, so the search stops there at the latest.
            int index = 63;
            while (runLength(index) > int(end - blk))
                --index;
            // Kind in bits 0-1, run index in bits 2-7, fill colour in bits 8-15. Five solid blocks
            // of colour 0x20 give 3 | 4 << 2 | 0x2000 = 0x2013.
            out.push_back(
                {false, kinds[blk].first | std::uint32_t(index) << 2 | kinds[blk].second << 8});
            for (int i = 0; i < runLength(index); ++i, ++blk)
                if (kinds[blk].first == kBlockFull)
                    for (int y = 0; y < 4; ++y) {
                        // The right-hand pair of pixels goes before the left-hand pair, as a
                        // decoder expects; swapping the two would exchange the halves of each row
                        // of the block.
                        out.push_back({true, std::uint32_t(px(pixels, blk, 2, y)) |
                                                 std::uint32_t(px(pixels, blk, 3, y)) << 8});
                        out.push_back({true, std::uint32_t(px(pixels, blk, 0, y)) |
                                                 std::uint32_t(px(pixels, blk, 1, y)) << 8});
                    }
        }
    }
    return out;
}

// The palette chunk: unchanged runs are skipped, other entries written anew; padded to 4.
Bytes paletteChunk(const std::array<std::uint8_t, 768>& pal,
                   const std::array<std::uint8_t, 768>& before) {
    // Byte 0 is held for the chunk's length, which is known after padding.
    Bytes b{0};
    for (int i = 0; i < 256;) {
        int same = 0;
        while (i + same < 256 && same < 128 &&
               !std::memcmp(&pal[3 * (i + same)], &before[3 * (i + same)], 3))
            ++same;
        if (same) {
            // A skip byte has the top bit set and the count less one below it, hence the limit of
            // 128 entries. A wholly unchanged palette takes two bytes of 0xFF.
            b.push_back(std::uint8_t(0x80 | (same - 1)));
            i += same;
            continue;
        }
        // The mask keeps the two top bits clear, since a first byte with either of them set would
        // be read as a skip or copy command.
        for (int c = 0; c < 3; ++c)
            b.push_back(pal[3 * i + c] & 0x3F);
        ++i;
    }
    while (b.size() % 4)
        b.push_back(0);
    // The length is in units of 4 bytes and counts this byte too. With all 256 entries new, 769
    // bytes are padded to 772, giving 193, so it fits in a byte.
    b[0] = std::uint8_t(b.size() / 4);
    return b;
}

} // namespace

std::uint8_t smkColour(std::uint8_t c6) {
    c6 &= 0x3F;
    // Repeats the top two bits at the bottom so that the range reaches both ends: 63 becomes 255
    // and 32 becomes 130.
    return std::uint8_t(c6 << 2 | c6 >> 4);
}

std::array<std::uint8_t, 768> smkTestPalette(int variant) {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        if (variant == 0) {
            p[3 * i] = std::uint8_t(i & 63);
            p[3 * i + 1] = std::uint8_t((63 - i) & 63);
            p[3 * i + 2] = std::uint8_t((i / 2) & 63);
        } else {
            // The ramp rises by one every four entries and wraps at 64: with variant 1, entries
            // 0-3 are 1 and entries 252-255 are 0.
            p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = std::uint8_t((i / 4 + variant) & 63);
        }
    }
    return p;
}

Bytes makeSmacker(const SmkMovie& m) {
    if (m.width == 0 || m.height == 0 || m.width % 4 || m.height % 4 || m.frames.empty() ||
        !m.frames[0].palette)
        return {};
    for (const SmkFrame& f : m.frames)
        if (f.pixels.size() != std::size_t(m.width) * m.height)
            return {};

    std::vector<std::vector<Symbol>> symbols;
    std::set<std::uint32_t> typeValues, fullValues;
    for (std::size_t i = 0; i < m.frames.size(); ++i) {
        // Symbols are kept for the second pass, so that the frames need not be analysed again once
        // the codes exist.
        symbols.push_back(
            frameSymbols(m, m.frames[i].pixels, i ? &m.frames[i - 1].pixels : nullptr));
        for (const Symbol& s : symbols.back())
            (s.full ? fullValues : typeValues).insert(s.value);
    }
    BitWriter treeBits;
    writeTree(treeBits, {});
    writeTree(treeBits, {});
    // The order is fixed by the format: full pixels before block types, after the two absent
    // trees, which take one zero bit each.
    writeTree(treeBits, fullValues);
    writeTree(treeBits, typeValues);
    Bytes trees = treeBits.bytes();
    while (trees.size() % 4)
        trees.push_back(0);
    const Code typeCode(typeValues);
    const Code fullCode(fullValues.empty() ? std::set<std::uint32_t>{0} : fullValues);

    // The frames' bodies.
    std::vector<Bytes> bodies;
    std::uint32_t maxAudio = 0;
    // Starts black, as a decoder does, so black entries of the first palette are written as skips.
    std::array<std::uint8_t, 768> palette{};
    for (std::size_t i = 0; i < m.frames.size(); ++i) {
        const SmkFrame& f = m.frames[i];
        Bytes body;
        if (f.palette) {
            body = paletteChunk(*f.palette, palette);
            palette = *f.palette;
        }
        if (!f.audio.empty() && m.audioRate) {
            // The audio chunk's length includes its own four bytes: 1000 bytes of samples are
            // announced as 1004.
            put32(body, std::uint32_t(f.audio.size() + 4));
            body.insert(body.end(), f.audio.begin(), f.audio.end());
            maxAudio = std::max(maxAudio, std::uint32_t(f.audio.size()));
        }
        BitWriter video;
        for (const Symbol& s : symbols[i])
            video.code((s.full ? fullCode : typeCode).codes.at(s.value));
        body.insert(body.end(), video.bytes().begin(), video.bytes().end());
        // Adds one to four zero bytes, so a body that is already aligned grows by four. Even a
        // frame whose codes are all empty gets some video data, and the sizes keep their low two
        // bits free for flags.
        do
            body.push_back(0);
        while (body.size() % 4);
        bodies.push_back(std::move(body));
    }

    Bytes out{'S', 'M', 'K', '2'};
    put32(out, m.width);
    put32(out, m.height);
    put32(out, std::uint32_t(m.frames.size()));
    put32(out, std::uint32_t(m.rate));
    put32(out, 0); // flags
    for (int t = 0; t < 7; ++t)
        put32(out, t == 0 && m.audioRate ? maxAudio : 0);
    put32(out, std::uint32_t(trees.size()));
    put32(out, 16); // mono map and colour trees are absent
    put32(out, 16);
    put32(out, treeTableSize(fullValues));
    put32(out, treeTableSize(typeValues));
    for (int t = 0; t < 7; ++t) {
        std::uint32_t rate = 0;
        if (t == 0 && m.audioRate)
            rate = (m.audioRate & 0xFFFFFF) | 0x40000000u | (m.audio16 ? 0x20000000u : 0) |
                   (m.stereo ? 0x10000000u : 0);
        put32(out, rate);
    }
    put32(out, 0);
    // Bit 0 of a frame size marks a key frame; the first frame depends on no other and is the one
    // marked.
    for (std::size_t i = 0; i < bodies.size(); ++i)
        put32(out, std::uint32_t(bodies[i].size()) | (i == 0 ? 1 : 0));
    // These bits must follow the same conditions as the chunks in the bodies, or a decoder would
    // take palette or audio bytes for video.
    for (std::size_t i = 0; i < m.frames.size(); ++i)
        out.push_back(std::uint8_t((m.frames[i].palette ? 1 : 0) |
                                   (!m.frames[i].audio.empty() && m.audioRate ? 2 : 0)));
    out.insert(out.end(), trees.begin(), trees.end());
    for (const Bytes& b : bodies)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes mutateSmacker(const Bytes& good, SmkMutation mutation) {
    Bytes b = good;
    if (b.size() < 104)
        return b;
    const std::uint32_t frames = std::uint32_t(b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24);
    // The fixed header is 104 bytes; each frame adds four bytes of size and one of type. The trees
    // start here.
    const std::size_t tables = 104 + std::size_t(frames) * 5;
    switch (mutation) {
    case SmkMutation::Truncated:
        // Keeps half of what follows the tables, trees and bodies together. With one frame the
        // tables end at 109, so an image of 509 bytes is cut to 309.
        b.resize(tables + (b.size() - tables) / 2);
        break;
    case SmkMutation::HeaderOnly:
        b.resize(50);
        break;
    case SmkMutation::BadSignature:
        b[3] = 'X';
        break;
    case SmkMutation::FrameSizesPast:
        for (std::uint32_t i = 0; i < frames && 104 + 4 * i + 4 <= b.size(); ++i)
            set32(b, 104 + 4 * i, 0x00FFFFF0u);
        break;
    case SmkMutation::HugeDimensions:
        // 2^20 each way: still multiples of 4, but the pixel count of 2^40 does not fit in 32
        // bits.
        set32(b, 4, 0x00100000u);
        set32(b, 8, 0x00100000u);
        break;
    case SmkMutation::ZeroFrames:
        set32(b, 12, 0);
        break;
    case SmkMutation::BadTrees: {
        const std::uint32_t treeSize =
            std::uint32_t(b[52] | b[53] << 8 | b[54] << 16 | b[55] << 24);
        // All bits set means a node at each step of a tree, so a decoder goes deeper without
        // meeting a leaf. The sizes and bodies are left as they were.
        for (std::size_t i = tables; i < tables + treeSize && i < b.size(); ++i)
            b[i] = 0xFF;
        break;
    }
    }
    return b;
}

} // namespace fixtures
