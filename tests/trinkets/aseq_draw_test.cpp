// Drawing frames: the eight directions and clipping against a reference expander, the deep
// pixel stores, the hit test, the colour tools and the palette records.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "anim_support.h"
#include "aseqfix.h"
#include "qzanim.h"
#include "qzaodraw.h"
#include "qzaseq.h"

using namespace fixtures;

namespace {

// Draws small generated frames through the decoder and compares the canvas with the pixels that
// animtest::reference works out from an expanded copy of the same frame. Frames come either as
// plain bytes behind a six-byte header or inside a built resource that also supplies row tables;
// the second kind goes to aoDecode on memory the tests own. The remaining tests cover hit testing,
// in-place colour mapping, pixel formats and palette records. Those records sit in one shared
// list, so a test that makes one also releases it. gtest owns the environment registered here and
// sets it up before the first test.
testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new animtest::AppEnvironment);

// A frame with skips, runs and literals (index 0 opaque inside literals), as resource bytes.
struct TestFrame {
    // Six header bytes, with the width at bytes 2 and 3 and the height at bytes 4 and 5, low byte
    // first, then the row codes.
    Bytes bytes;
    std::uint8_t* frame() { return bytes.data(); }
};

// The same seed gives the same frame. Width and height must be below 256, because only their low
// bytes are written to the header.
TestFrame makeFrame(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    for (auto& p : px) {
        const unsigned k = rng() % 10;
        // Of ten values of k, three give a transparent pixel, four one of the colours 1 to 3,
        // which makes runs likely, and three a colour from 0 to 254. The modulus 255 keeps the
        // transparent value out of that last group.
        p = static_cast<std::uint8_t>(k < 3 ? 255 : k < 7 ? 1 + rng() % 3 : rng() % 255);
    }
    AseqFrame f = aseqFrame(w, h, px, 255); // 255 transparent: index 0 is a plain colour
    TestFrame t;
    t.bytes = {0, 0, std::uint8_t(w), 0, std::uint8_t(h), 0};
    const Bytes codes = encodeAseqFrame(f);
    t.bytes.insert(t.bytes.end(), codes.begin(), codes.end());
    return t;
}

constexpr int kW = 24, kH = 20, kBg = 200;

TEST(AODecode, EveryDirectionAndPlacementMatchesTheReference) {
    TestFrame tf = makeFrame(11, 7, 3);
    const animtest::Grid g = animtest::expand(tf.frame());
    struct Place {
        const char* name;
        int x, y;
        QZRect clip; // the empty rectangle: the unclipped entry point
    };
    // On the 24 x 20 canvas, x = 19 leaves five columns of the 11 x 7 frame inside in directions 0
    // to 3, and y = 16 leaves four rows. The rectangle from -10 to 40 reaches beyond the canvas on
    // all sides, so there the canvas bounds have to hold on their own.
    const Place places[] = {
        {"inside", 5, 4, QZRect::emptyRect},
        {"at the origin", 0, 0, QZRect::emptyRect},
        {"past the left edge", -4, 3, QZRect::emptyRect},
        {"past the top edge", 3, -5, QZRect::emptyRect},
        {"past the right edge", 19, 2, QZRect::emptyRect},
        {"past the bottom edge", 2, 16, QZRect::emptyRect},
        {"past every edge", -3, -3, QZRect(-10, -10, 40, 40)},
        {"wholly outside", 30, 30, QZRect::emptyRect},
        {"clip through the middle", 4, 4, QZRect(7, 6, 12, 9)},
        {"clip left of the frame edge", 6, 2, QZRect(9, 0, kW, kH)},
        {"clip of one pixel", 6, 2, QZRect(10, 5, 11, 6)},
        {"clip without area", 6, 2, QZRect(10, 5, 10, 9)},
    };
    for (const Place& p : places) {
        for (int dir = 0; dir < 8; ++dir) {
            SCOPED_TRACE(testing::Message() << p.name << ", direction " << dir);
            QZMemCanvas c(kW, kH, 8, 0);
            animtest::fill8(c, kBg);
            // Without a clip the expected drawing is limited by the canvas alone; with one, by the
            // clip exactly as it was passed to the decoder.
            QZRect lim(0, 0, kW, kH);
            if (p.clip.isEmptyRect()) {
                aoDecodeFrame(p.x, p.y, tf.frame(), &c, std::uint8_t(dir), nullptr);
            } else {
                aoDecodeFrameClipped(p.x, p.y, tf.frame(), &c, p.clip, std::uint8_t(dir), nullptr);
                lim = p.clip;
            }
            EXPECT_EQ(animtest::pixels8(c),
                      animtest::reference(g, dir, p.x, p.y, kW, kH, kBg, lim.left, lim.top,
                                          lim.right, lim.bottom));
        }
    }
}

TEST(AODecode, RunsAndLiteralsOfEveryLengthMatchTheReference) {
    // Rows of runs and literals from 1 pixel to the longest codes, between skips of every
    // length, so that every size of block fill and copy is drawn, up to the frame's edges.
    constexpr int w = 300, h = 8;
    std::mt19937 rng(7);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 255);
    for (int y = 0; y < h; ++y) {
        int x = y; // a skip of y pixels first
        // Lengths grow by about half each time: row 0 goes 1, 2, 4, 7, 11, 17, 26, 40, 61, 92, and
        // the block after that is cut off at the frame's right edge. Other rows start at 1 + y and
        // so reach other lengths.
        for (int len = 1 + y; x < w; len = len * 3 / 2 + 1) {
            // In even rows the even lengths become runs and the odd ones literals; in odd rows it
            // is the other way round.
            const bool run = (len + y) % 2 == 0;
            const auto colour = static_cast<std::uint8_t>(rng() % 255);
            for (int i = 0; i < len && x < w; ++i, ++x)
                px[static_cast<std::size_t>(y * w + x)] =
                    run ? colour : static_cast<std::uint8_t>(rng() % 255);
            x += (len + y) % 5; // and a skip after it (none when 0)
        }
    }
    AseqFrame f = aseqFrame(w, h, px, 255);
    // 300 is 0x12C, so the width needs both of its bytes: 0x2C and then 0x01.
    Bytes b = {0, 0, std::uint8_t(w & 0xFF), std::uint8_t(w >> 8), std::uint8_t(h), 0};
    const Bytes codes = encodeAseqFrame(f);
    b.insert(b.end(), codes.begin(), codes.end());
    const animtest::Grid g = animtest::expand(b.data());
    // Drawn at (4, 1), the frame leaves five columns to its right and two rows below it, where a
    // fill or copy that runs on too far would show.
    constexpr int cw = w + 9, ch = h + 3;
    for (int dir : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "direction " << dir);
        QZMemCanvas c(cw, ch, 8, 0);
        animtest::fill8(c, kBg);
        aoDecodeFrame(4, 1, b.data(), &c, std::uint8_t(dir), nullptr);
        EXPECT_EQ(animtest::pixels8(c),
                  animtest::reference(g, dir, 4, 1, cw, ch, kBg, 0, 0, cw, ch));
    }
}

TEST(AODecode, DirectionExamples) {
    // Direction 1 puts frame column 0 at x + w - 1; direction 4 turns a 3 x 2 frame into 2
    // columns of 3 rows with frame row 0 in the right column.
    AseqFrame f = aseqFrame(3, 2, {1, 2, 3, 4, 5, 6}, -1);
    Bytes b = {0, 0, 3, 0, 2, 0};
    const Bytes codes = encodeAseqFrame(f);
    b.insert(b.end(), codes.begin(), codes.end());
    QZMemCanvas c(4, 4, 8, 0);
    animtest::fill8(c, 0);
    // Frame row 1, 2, 3 comes out as 3, 2, 1, and the fourth canvas column lies outside the frame
    // and keeps its 0.
    aoDecodeFrame(0, 0, b.data(), &c, 1, nullptr);
    EXPECT_EQ(animtest::pixels8(c),
              (std::vector<int>{3, 2, 1, 0, 6, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    animtest::fill8(c, 0);
    // Pixel 4, from column 0 of frame row 1, lands at (0, 0), and pixel 1, from column 0 of frame
    // row 0, lands beside it at (1, 0).
    aoDecodeFrame(0, 0, b.data(), &c, 4, nullptr);
    EXPECT_EQ(animtest::pixels8(c),
              (std::vector<int>{4, 1, 0, 0, 5, 2, 0, 0, 6, 3, 0, 0, 0, 0, 0, 0}));
    // Directions above 7 draw nothing.
    animtest::fill8(c, 0);
    aoDecodeFrame(0, 0, b.data(), &c, 8, nullptr);
    EXPECT_EQ(animtest::pixels8(c), std::vector<int>(16, 0));
}

// Frames as a checked resource holds them: with their row tables and the read slack after the
// bytes, which is what the vector rows need.
struct Resource {
    // Shared ownership of the block, which has to outlive the pointers taken through frame() and
    // rows().
    std::shared_ptr<AOResourceBytes> bytes;
    const std::uint8_t* frame(int i) const { return bytes->getView().frame(i); }
    // Null for a frame without pixels and for an index outside the frames, so callers that need
    // the table check it first.
    const std::uint32_t* rows(int i) const { return bytes->getView().rowsOf(i); }
};

// A resource without sequences or without an end entry is refused, so one short sequence is added
// whatever the frames are. It shows frame 0, so the caller must pass at least one frame.
Resource resourceOf(std::vector<AseqFrame> frames) {
    AseqAnimation a;
    a.frames = std::move(frames);
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqEnd)});
    const Bytes b = buildAseq(a);
    // The block keeps a copy of its own, so b may go out of scope here.
    return Resource{AOResourceBytes::make(b.data(), std::int32_t(b.size()))};
}

// A frame of the given codes, written as they are.
AseqFrame codedFrame(int w, int h, Bytes codes) {
    AseqFrame f;
    f.width = std::int16_t(w);
    f.height = std::int16_t(h);
    // Taking the codes unencoded lets a case hold some that aoEncodeRow does not write, such as a
    // skip of no pixels.
    f.codes = std::move(codes);
    return f;
}

// Random pixels: about a third transparent (255), runs of a few colours, literal noise.
std::vector<std::uint8_t> noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    for (auto& p : px) {
        const unsigned k = rng() % 10;
        p = static_cast<std::uint8_t>(k < 3 ? 255 : k < 7 ? 1 + rng() % 3 : rng() % 255);
    }
    return px;
}

// Rows of runs and literals of every length from 1 pixel to 250, between skips, coded by the
// reader's own row coder (whose counts stop at 250).
AseqFrame everyLength(int w, int h) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h), 255);
    for (int y = 0; y < h; ++y) {
        int x = y % 3;
        // The minimum holds a step such as 200 to 301 at 250, and after a length of 250 the next
        // one starts again at 1.
        for (int len = 1 + y; x < w; len = len >= 250 ? 1 : std::min(250, len * 3 / 2 + 1)) {
            const bool run = (len + y) % 2 == 0;
            const auto colour = static_cast<std::uint8_t>(rng() % 255);
            for (int i = 0; i < len && x < w; ++i, ++x)
                px[static_cast<std::size_t>(y * w + x)] =
                    run ? colour : static_cast<std::uint8_t>(rng() % 255);
            x += (len + y) % 4;
        }
    }
    // Two bytes a pixel cover the costliest row, one that alternates single skips with single
    // literals, each two bytes long. The buffer is reused from row to row, and only the n bytes
    // written for a row are kept.
    Bytes codes(static_cast<std::size_t>(w) * 2 + 2);
    Bytes all;
    for (int y = 0; y < h; ++y) {
        const std::int32_t n =
            aoEncodeRow(codes.data(), &px[static_cast<std::size_t>(y * w)], w, 255);
        all.insert(all.end(), codes.begin(), codes.begin() + n);
    }
    return codedFrame(w, h, all);
}

// An 8-bit target over memory of its own, top-down or bottom-up, with guard bytes around the
// pixels that no drawing may touch.
struct Memory {
    // Wider than the sixteen bytes that a draw may touch after a row's span, so a stray write of
    // that size still lands in memory the test can look at.
    static constexpr int kGuard = 64;
    int w, h;
    bool bottomUp;
    std::vector<std::uint8_t> bytes;
    // Points into bytes, so a copy of a Memory would still draw into the object it was copied
    // from.
    AODrawTarget target;

    Memory(int width, int height, bool up, std::uint8_t bg)
        : w(width), h(height), bottomUp(up),
          bytes(static_cast<std::size_t>(width * height + 2 * kGuard), 0xEE) {
        std::fill(bytes.begin() + kGuard, bytes.end() - kGuard, bg);
        std::uint8_t* first = bytes.data() + kGuard;
        // row0 is the top row of the picture and pitch the step down to the next row. For 4 x 3
        // pixels stored bottom-up, row0 is 8 bytes past the first pixel and pitch is -4, which
        // puts picture row 2 at the start of the pixels.
        target = AODrawTarget{
            up ? first + std::ptrdiff_t(h - 1) * w : first, up ? -w : w, w, h, 1, nullptr};
    }
    // Reads through row0 and pitch, top row first, so both memory orders give the same list for
    // the same picture.
    std::vector<int> pixels() const {
        std::vector<int> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(target.row0[std::ptrdiff_t(y) * target.pitch + x]);
        return out;
    }
    // Walks inwards from both ends at once. It sees only the state after drawing: a guard byte
    // that was changed and put back counts as kept.
    bool guardsKept() const {
        for (int i = 0; i < kGuard; ++i)
            if (bytes[static_cast<std::size_t>(i)] != 0xEE || bytes[bytes.size() - 1 - i] != 0xEE)
                return false;
        return true;
    }
};

TEST(AODecode, RowTablesDrawEveryFrameDirectionAndClipAsTheReference) {
    // A circle of radius 30 around (32, 32) in a transparent square. About a quarter of its pixels
    // are noise, the others form 8 x 8 blocks in colours 10 to 12; at (32, 32), for example, the
    // block colour is 10 + (4 + 4) % 3 = 12.
    std::vector<std::uint8_t> disc(64 * 64, 255);
    {
        std::mt19937 rng(1);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 900)
                    disc[std::size_t(y * 64 + x)] = rng() % 4
                                                        ? std::uint8_t(10 + (x / 8 + y / 8) % 3)
                                                        : std::uint8_t(rng() % 255);
    }
    struct Case {
        const char* name;
        AseqFrame frame;
    };
    // In "codes of no pixels", row 0 is an empty skip, an empty run of 7, the literal 1 2 3, an
    // empty run of 8 and a skip of 2, which adds up to the width of 5. Row 1 is an empty skip and
    // a literal of five. The last case is a skip of 2 and the single colour 200, so the literal's
    // only pixel is also the last byte of the codes.
    const std::vector<Case> cases = {
        {"mixed 11 x 7", aseqFrame(11, 7, noise(11, 7, 3), 255)},
        {"one pixel", aseqFrame(1, 1, {9}, 255)},
        {"a disc of 64 x 64 with noise", aseqFrame(64, 64, disc, 255)},
        {"wider than 64", aseqFrame(97, 5, noise(97, 5, 8), 255)},
        {"codes of every length up to 250", everyLength(300, 9)},
        {"the plain coder's codes up to 255",
         aseqFrame(600, 3, std::vector<std::uint8_t>(1800, 4))},
        {"codes of no pixels",
         codedFrame(5, 2, {0x00, 0x00, 0xFF, 7,    0x00, 0x03, 1, 2, 3, 0xFF, 8,
                           0x00, 0x00, 0x02, 0x00, 0x00, 0x05, 4, 5, 6, 7,    8})},
        {"a row ending in a literal of one pixel at the end of the bytes",
         codedFrame(3, 1, {0x00, 0x02, 0x01, 200})},
    };
    constexpr int kBack = 100;
    for (const Case& c : cases) {
        const Resource res = resourceOf({c.frame});
        ASSERT_TRUE(res.bytes->isValid()) << c.name;
        const std::uint8_t* f = res.frame(0);
        // With a null table the cases below would not exercise the drawing from row tables at all,
        // so a missing one ends the test.
        ASSERT_NE(res.rows(0), nullptr) << c.name;
        const animtest::Grid g = animtest::expand(f);
        // A square canvas with room around the frame in every direction.
        const int W = std::max(g.w, g.h) + 21, H = W;
        for (int dir = 0; dir < 8; ++dir) {
            std::int32_t dw, dh;
            // Directions 4 to 7 swap the sides, so 11 x 7 is drawn as 7 x 11; the places below are
            // worked out from the drawn size, not from the frame's own.
            aoDrawnSize(f, std::uint8_t(dir), dw, dh);
            const int x = (W - dw) / 2, y = (H - dh) / 2;
            struct Place {
                const char* name;
                int x, y;
                QZRect clip; // the empty rectangle: unclipped
            };
            // For 11 x 7 in direction 0 the canvas is 32 x 32. x is then -4 past the left edge and
            // 25 past the right one, and seven columns stay inside each time. The added 1 matters
            // for the frame of one pixel: it pushes that frame off the left and top edges, and
            // gives the middle clip an area of 1 x 1.
            const Place places[] = {
                {"inside", x, y, QZRect::emptyRect},
                {"at the canvas's last pixel", W - dw, H - dh, QZRect::emptyRect},
                {"past the left edge", -dw / 3 - 1, y, QZRect(0, 0, W, H)},
                {"past the right edge", W - dw * 2 / 3, y, QZRect(0, 0, W, H)},
                {"past the top edge", x, -dh / 2 - 1, QZRect(0, 0, W, H)},
                {"past the bottom edge", x, H - dh / 2, QZRect(0, 0, W, H)},
                {"clip through the middle", x, y,
                 QZRect(x + dw / 4, y + dh / 4, x + dw * 3 / 4 + 1, y + dh * 3 / 4 + 1)},
                {"clip of one column", x, y, QZRect(x + dw / 2, y, x + dw / 2 + 1, y + dh)},
                {"clip of one row", x, y, QZRect(x, y + dh / 2, x + dw, y + dh / 2 + 1)},
            };
            for (const Place& p : places) {
                for (bool up : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", direction " << dir << ", "
                                                    << p.name << (up ? ", bottom-up" : ""));
                    // New memory for each combination, so pixels left by one draw cannot stand in
                    // for pixels missing from the next.
                    Memory m(W, H, up, kBack);
                    const bool whole = p.clip.isEmptyRect();
                    // A null clip goes only with the two places where the frame lies wholly on the
                    // target; the places past an edge pass the canvas rectangle as their clip.
                    aoDecode(m.target, p.x, p.y, f, whole ? nullptr : &p.clip, std::uint8_t(dir),
                             res.rows(0));
                    const QZRect lim = whole ? QZRect(0, 0, W, H) : p.clip;
                    ASSERT_EQ(m.pixels(),
                              animtest::reference(g, dir, p.x, p.y, W, H, kBack, lim.left, lim.top,
                                                  lim.right, lim.bottom));
                    // The pixel comparison sees only the canvas itself; writes before its first
                    // byte or after its last show up here.
                    ASSERT_TRUE(m.guardsKept());
                }
            }
        }
    }
}

// Frames drawn whole with their tables go straight into the canvas and may touch the sixteen
// bytes after a row's span, giving them back; past the memory's last row there are none to
// touch. These canvases end where their memory ends, so that the address checks see any byte
// beyond.
TEST(AODecode, FramesAtTheEndOfTheCanvasMemoryStayInside) {
    const std::vector<AseqFrame> frames = {
        aseqFrame(11, 7, noise(11, 7, 5), 255),
        aseqFrame(11, 7, std::vector<std::uint8_t>(77, 4), 255),
    };
    for (const AseqFrame& frame : frames) {
        const Resource res = resourceOf({frame});
        const std::uint8_t* f = res.frame(0);
        const animtest::Grid g = animtest::expand(f);
        // The widths lie around 27, the frame's 11 columns plus the sixteen bytes a draw may
        // touch. With the frame at x = 0 they leave 0, 1, 15, 16, 17 and 29 bytes after its span.
        for (int W : {11, 12, 26, 27, 28, 40}) {
            const int H = 9;
            // Where the width allows it, the x values end the span 0, 16 or 17 bytes before the
            // end of the row. At y = H - 7 the frame reaches the bottom canvas row, which is last
            // in memory when stored top-down; stored bottom-up, the top row is last, and y = 0
            // reaches that.
            for (bool up : {false, true})
                for (int dir : {0, 1, 2, 3})
                    for (int x : {0, W - 11, std::max(0, W - 27), std::max(0, W - 28)})
                        for (int y : {0, 1, H - 7}) {
                            SCOPED_TRACE(testing::Message()
                                         << "width " << W << ", direction " << dir << " at " << x
                                         << ", " << y << (up ? ", bottom-up" : ""));
                            std::vector<std::uint8_t> bytes(std::size_t(W * H), 100);
                            const AODrawTarget t{
                                up ? bytes.data() + std::ptrdiff_t(H - 1) * W : bytes.data(),
                                up ? -W : W,
                                W,
                                H,
                                1,
                                nullptr};
                            aoDecode(t, x, y, f, nullptr, std::uint8_t(dir), res.rows(0));
                            std::vector<int> drawn;
                            for (int row = 0; row < H; ++row)
                                for (int col = 0; col < W; ++col)
                                    drawn.push_back(t.row0[std::ptrdiff_t(row) * t.pitch + col]);
                            // The comparison takes in whole canvas rows, so bytes touched after
                            // the span must hold their background of 100 again.
                            ASSERT_EQ(drawn,
                                      animtest::reference(g, dir, x, y, W, H, 100, 0, 0, W, H));
                        }
        }
    }
}

TEST(AOResourceView, RowTablesOnlyWhereTheBytesHaveTheirSlack) {
    AseqAnimation a;
    // The middle frame has five rows but no width, hence no pixels for a table to index.
    a.frames = {aseqFrame(4, 3, noise(4, 3, 2), 255), aseqFrame(0, 5, {}),
                aseqFrame(6, 2, noise(6, 2, 4), 255)};
    a.sequences.push_back({aseqShow(0), aseqShow(2), aseqCommand(kAseqEnd)});
    Bytes b = buildAseq(a);
    const Resource res{AOResourceBytes::make(b.data(), std::int32_t(b.size()))};
    ASSERT_TRUE(res.bytes->isValid());
    // The reported size is that of the source bytes; the slack behind them is not counted.
    EXPECT_EQ(res.bytes->size(), std::int32_t(b.size()));
    // Each row's start, then the end: the codes of a row add up to its width.
    for (int i : {0, 2}) {
        const std::uint32_t* rows = res.rows(i);
        ASSERT_NE(rows, nullptr);
        const animtest::Grid g = animtest::expand(res.frame(i));
        // Table entries are byte offsets from the start of the frame, so row 0 begins right behind
        // the header.
        EXPECT_EQ(rows[0], std::uint32_t(kAOFrameHeaderSize));
        for (int r = 0; r < g.h; ++r) {
            // Keeps the header with its width, sets the height to 1 and appends the bytes between
            // two neighbouring entries. If that expands to row r, the pair encloses that row's
            // codes; for r = 2 of the 4 x 3 frame the pixels compared start at index 8. The last
            // row reads rows[r + 1] too, so a table has one entry more than the frame has rows.
            Bytes one(res.frame(i), res.frame(i) + kAOFrameHeaderSize);
            one[4] = 1; // a frame of that row alone
            one[5] = 0;
            one.insert(one.end(), res.frame(i) + rows[r], res.frame(i) + rows[r + 1]);
            const animtest::Grid row = animtest::expand(one.data());
            EXPECT_TRUE(std::equal(row.px.begin(), row.px.end(), g.px.begin() + r * g.w)) << r;
        }
    }
    // A frame without pixels has no table; a view of bytes without the slack gives none.
    EXPECT_EQ(res.rows(1), nullptr);
    AOResourceView plain;
    ASSERT_TRUE(aoParseResource(b.data(), std::int32_t(b.size()), plain));
    EXPECT_EQ(plain.rowsOf(0), nullptr);
    // Indexes just outside the three frames give null, not a neighbour's table.
    EXPECT_EQ(res.rows(-1), nullptr);
    EXPECT_EQ(res.rows(3), nullptr);
    // Frames at one offset share one table.
    AseqAnimation shared;
    shared.frames = {a.frames[0], a.frames[0]};
    shared.frameOffsets = {0, 0};
    shared.sequences.push_back({aseqShow(1), aseqCommand(kAseqEnd)});
    const Bytes sb = buildAseq(shared);
    const Resource two{AOResourceBytes::make(sb.data(), std::int32_t(sb.size()))};
    ASSERT_TRUE(two.bytes->isValid());
    EXPECT_NE(two.rows(0), nullptr);
    // Compares the pointers, so two tables with equal contents would not do.
    EXPECT_EQ(two.rows(0), two.rows(1));
}

TEST(AOPixelFormat, ChannelsIntoTheirMasks) {
    // Colour channels have 16 bits. The red mask already ends at bit 15, so its shift is 0; green
    // ends at bit 10 and blue at bit 4, so they move down by 5 and 11. Red 0xFF00 keeps 0xF800
    // under its mask and green 0x8000 becomes 0x0400, together 0xFC00.
    const AOPixelFormat f565 = AOPixelFormat::fromMasks(0xF800, 0x07E0, 0x001F, 2);
    EXPECT_EQ(f565.shifts[0], 0);
    EXPECT_EQ(f565.shifts[1], 5);
    EXPECT_EQ(f565.shifts[2], 11);
    EXPECT_EQ(f565.pixelOf(QZColor(0xFF00, 0x8000, 0x0000)), 0xFC00u);
    // The red mask reaches bit 23, above a 16-bit channel, so here the value has to move up: 0x12
    // ends in bits 16 to 23.
    const AOPixelFormat f888 = AOPixelFormat::fromMasks(0xFF0000, 0xFF00, 0xFF, 4);
    EXPECT_EQ(f888.pixelOf(QZColor::fromRGB8(0x12, 0x34, 0x56)), 0x123456u);
    // An empty mask has no top bit to line a channel up with, and even full white must then add
    // nothing to the pixel.
    const AOPixelFormat none = AOPixelFormat::fromMasks(0, 0, 0, 2);
    EXPECT_EQ(none.pixelOf(QZColor(0xFFFF, 0xFFFF, 0xFFFF)), 0u);
}

TEST(AODecode, DeepCanvasesStoreThePaletteColours) {
    TestFrame tf = makeFrame(5, 4, 9);
    const animtest::Grid g = animtest::expand(tf.frame());
    QZColor colours[256];
    // Red alone differs for all 256 indexes, so at 24 and 32 bits a pixel drawn with the wrong
    // index cannot match by chance.
    for (int i = 0; i < 256; ++i)
        colours[i] = QZColor::fromRGB8(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2));
    // Creation counts as one use. The release at the end gives it back, which leaves the shared
    // list as it was for the tests that count its records.
    AOPaletteRecord* pal = new AOPaletteRecord(colours);
    struct Depth {
        int depth;
        AOPixelFormat format;
    };
    // The masks must agree with the way the canvas stores each depth; at 16 bits that means five
    // bits a channel.
    const Depth depths[] = {{16, AOPixelFormat::fromMasks(0x7C00, 0x03E0, 0x001F, 2)},
                            {24, AOPixelFormat::fromMasks(0xFF0000, 0xFF00, 0xFF, 3)},
                            {32, AOPixelFormat::fromMasks(0xFF0000, 0xFF00, 0xFF, 4)}};
    for (const Depth& d : depths) {
        for (int dir = 0; dir < 8; ++dir) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, direction " << dir);
            // The frame ends at the canvas's right edge: the row padding after it stays.
            const int w = dir < 4 ? 5 : 4, h = dir < 4 ? 4 : 5;
            QZMemCanvas c(w + 2, h, d.depth, 0);
            void* bits = nullptr;
            std::int32_t pitch = 0;
            ASSERT_TRUE(c.lock(bits, pitch));
            // Fills the whole pitch, padding included. At 24 bits a row of seven pixels takes 21
            // bytes, and alignment to four bytes leaves three more after them that drawing must
            // not change.
            std::memset(bits, 0xAB, static_cast<std::size_t>(pitch) * h);
            c.unlock();
            aoDecodeFrame(2, 0, tf.frame(), &c, std::uint8_t(dir), pal);
            // The background -1 is no colour index, so an undrawn pixel can be told from one drawn
            // with index 0.
            const std::vector<int> want =
                animtest::reference(g, dir, 2, 0, w + 2, h, -1, 0, 0, w + 2, h);
            ASSERT_TRUE(c.lock(bits, pitch));
            const int bpp = d.depth / 8;
            for (int y = 0; y < h; ++y) {
                // The canvas may store its bottom row first, while want counts rows from the top.
                const auto* row = static_cast<const std::uint8_t*>(bits) +
                                  (QZMemCanvas::isTopDown() ? y : h - 1 - y) * pitch;
                for (int x = 0; x < w + 2; ++x) {
                    // Puts the pixel together from single bytes, low byte first, because there is
                    // no integer type of three bytes to read it with.
                    std::uint32_t v = 0;
                    for (int k = 0; k < bpp; ++k)
                        v |= std::uint32_t(row[x * bpp + k]) << (8 * k);
                    const int idx = want[std::size_t(y * (w + 2) + x)];
                    const std::uint32_t expect = idx < 0 ? (bpp == 4   ? 0xABABABABu
                                                            : bpp == 3 ? 0xABABABu
                                                                       : 0xABABu)
                                                         : d.format.pixelOf(colours[idx]);
                    ASSERT_EQ(v, expect) << x << "," << y;
                }
                for (int k = (w + 2) * bpp; k < pitch; ++k)
                    ASSERT_EQ(row[k], 0xAB) << "padding byte " << k;
            }
            c.unlock();
        }
    }
    pal->release();
}

TEST(AOIsOpaqueAt, InverseOfEveryDirection) {
    TestFrame tf = makeFrame(9, 6, 21);
    const animtest::Grid g = animtest::expand(tf.frame());
    for (int dir = 0; dir < 8; ++dir) {
        SCOPED_TRACE(dir);
        // At the origin of a 12 x 12 area the 9 x 6 frame fits in either orientation, and the
        // pixels the reference draws are the ones that have to hit.
        const std::vector<int> drawn = animtest::reference(g, dir, 0, 0, 12, 12, -1, 0, 0, 12, 12);
        // Running from -1 to 11 asks for points beyond all four sides of the frame. The signs are
        // tested before drawn is indexed, since -1 has no place in it.
        for (int v = -1; v < 12; ++v)
            for (int u = -1; u < 12; ++u) {
                const bool want = u >= 0 && v >= 0 && drawn[std::size_t(v * 12 + u)] >= 0;
                ASSERT_EQ(aoIsOpaqueAt(tf.frame(), u, v, std::uint8_t(dir)), want) << u << "," << v;
            }
    }
    EXPECT_FALSE(aoIsOpaqueAt(tf.frame(), 0, 0, 8));
    // Index 0 in a literal hits; a skipped pixel does not.
    const Bytes f = {0, 0, 3, 0, 1, 0, 0x02, 0x00, 0x00, 0x00, 0x01};
    EXPECT_TRUE(aoIsOpaqueAt(f.data(), 0, 0, 0));
    EXPECT_TRUE(aoIsOpaqueAt(f.data(), 1, 0, 0));
    EXPECT_FALSE(aoIsOpaqueAt(f.data(), 2, 0, 0));
}

TEST(AOMapColorIndices, ReplaceSwapAndFirstMatch) {
    TestFrame tf = makeFrame(16, 8, 5);
    const Bytes original = tf.bytes;
    const animtest::Grid before = animtest::expand(tf.frame());
    // A swap exchanges 1 and 2 and, applied twice, restores the frame.
    const std::uint8_t from[] = {1, 2}, to[] = {2, 1};
    // Each pixel must be looked up once, by its old index. Applying the pairs one after the other
    // would turn 1 into 2 and then back into 1.
    aoMapColorIndices(tf.frame(), 2, from, to);
    const animtest::Grid swapped = animtest::expand(tf.frame());
    for (std::size_t i = 0; i < before.px.size(); ++i) {
        const int b = before.px[i];
        ASSERT_EQ(swapped.px[i], b == 1 ? 2 : b == 2 ? 1 : b);
    }
    aoMapColorIndices(tf.frame(), 2, from, to);
    // Compares the coded bytes and not just the pixels: mapping may change colour bytes, but
    // lengths and skips stay as they were.
    EXPECT_EQ(tf.bytes, original);
    // The first matching pair wins: 3 becomes 4, not 5.
    const std::uint8_t f2[] = {3, 3}, t2[] = {4, 5};
    aoMapColorIndices(tf.frame(), 2, f2, t2);
    const animtest::Grid mapped = animtest::expand(tf.frame());
    // The second swap restored the frame, so before still describes what this mapping started
    // from.
    for (std::size_t i = 0; i < before.px.size(); ++i)
        ASSERT_EQ(mapped.px[i], before.px[i] == 3 ? 4 : before.px[i]);
}

TEST(AOPaletteRecord, UseOrderFindAndRelease) {
    // A palette entry takes six bytes: red, green and blue at offsets 0, 2 and 4, with 16 bits
    // each and the high byte first. 200 in the first byte is therefore a red of 200 << 8.
    Bytes rrgb(256 * 6, 0);
    rrgb[6 * 7] = 200;     // entry 7 red
    rrgb[6 * 7 + 4] = 255; // entry 7 blue
    rrgb[6 * 8 + 2] = 44;  // entry 8 green
    AOPaletteRecord* a = new AOPaletteRecord(12, rrgb.data(), std::int32_t(rrgb.size()));
    EXPECT_EQ(a->colors[7], QZColor(200 << 8, 0, 255 << 8));
    EXPECT_EQ(a->colors[8], QZColor(0, 44 << 8, 0));
    QZColor screen[256];
    AOPaletteRecord* b = new AOPaletteRecord(screen);
    // The record made last counts as the last used, even though nothing has looked it up.
    EXPECT_EQ(AOPaletteRecord::current(), b);
    EXPECT_EQ(AOPaletteRecord::find(12), a);
    // find adds a use of its own to the one from creation, so a now needs two releases before it
    // leaves the list.
    EXPECT_EQ(a->useCount, 2u);
    EXPECT_EQ(AOPaletteRecord::current(), a) << "the record found is the last used";
    EXPECT_EQ(AOPaletteRecord::find(99), nullptr);
    a->release();
    EXPECT_EQ(AOPaletteRecord::list().getCount(), 2);
    a->release();
    EXPECT_EQ(AOPaletteRecord::list().getCount(), 1);
    // With a gone, the record used before it is current again.
    EXPECT_EQ(AOPaletteRecord::current(), b);
    b->release();
    EXPECT_EQ(AOPaletteRecord::current(), nullptr);
    // A short palette changes nothing.
    QZColor out[256];
    out[0] = QZColor(1, 2, 3);
    // A full palette is 256 * 6 = 1536 bytes; with only 100 the call returns false and the entry
    // set above has to survive.
    EXPECT_FALSE(aoConvertPalette(rrgb.data(), 100, out));
    EXPECT_EQ(out[0], QZColor(1, 2, 3));
}

// The fatal reports of drawing name their checks. (Canvases deeper than 32 bits cannot be
// made, so the report "bytesPerPixel > 4" is never reached.)
TEST(AODrawFatalDeathTest, ReportsNameTheirChecks) {
    TestFrame f = makeFrame(4, 4, 1);
    const std::uint8_t rrgb[256 * 6] = {};
    // Builds a regular expression in which the line after the expression may hold any text and the
    // line number any digits, so moving code about does not break the match.
    const auto report = [](const char* expression, const char* message) {
        return std::string("\nQZDebug Fatal Error!\n") + expression + "\n[^\n]*\nLine # [0-9]+\n" +
               message;
    };
    // EXPECT_EXIT runs its statement in a separate process, so the fatal exit does not end the
    // remaining tests. The source bytes have their full size here, which leaves the null output as
    // the reason for the report.
    EXPECT_EXIT(aoConvertPalette(rrgb, sizeof rrgb, nullptr), testing::ExitedWithCode(255),
                report("!palette", "no palette"));
    EXPECT_EXIT(QZAnimation::loadPalette(nullptr, nullptr), testing::ExitedWithCode(255),
                report("!palette", "no palette"));
    // A canvas whose memory could not be made (no such depth under GDI) cannot be locked.
    EXPECT_EXIT(
        {
            QZMemCanvas canvas(4, 4, 40, 0);
            aoDecodeFrame(0, 0, f.frame(), &canvas, 0, nullptr);
        },
        testing::ExitedWithCode(255), report("!ok", "Can't get a pointer to canvas memory"));
}

} // namespace
