// The animation resource format: row coding, the registration point, byte order, the checks of
// bad resources, the first frame and packing a canvas area into a resource.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "anim_support.h"
#include "aseqfix.h"
#include "qzaodraw.h"
#include "qzaseq.h"

using namespace fixtures;

namespace {

// Checks the resource bytes themselves. Rows go through aoEncodeRow and back through a reference
// expander, and whole resources, many of them built from sample(), go through aoParseResource,
// which works on the block it is given. Parsing turns big-endian data into the native layout in
// place and clears the flag at byte 5, so a later reader finds converted bytes. A refused block
// has to leave an empty view. The last tests go the other way and pack canvas pixels into a
// one-frame resource. gtest owns the environment registered here.
testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new animtest::AppEnvironment);

// A pixel costs at most two bytes, as in a row of single skips and single literals in turn. The
// buffer is made for that case and then cut to the length aoEncodeRow returns.
Bytes encode(const std::vector<std::uint8_t>& row, std::uint8_t t) {
    Bytes out(row.size() * 2 + 2);
    out.resize(static_cast<std::size_t>(
        aoEncodeRow(out.data(), row.data(), static_cast<std::int32_t>(row.size()), t)));
    return out;
}

TEST(AOEncodeRow, GoldenRows) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> row;
        Bytes want;
    };
    // The mixed row splits into a skip of 2 (00 02), a run of four 7s (FF 07 04), the literal 5
    // (01 05), a skip of 1 (00 01) and the literal 3 3 (02 03 03). Counts stop at 250, so 300
    // transparent pixels become 250 + 50 and 600 equal ones 250 + 250 + 100.
    std::vector<Case> cases = {
        {"mixed",
         {0, 0, 7, 7, 7, 7, 5, 0, 3, 3},
         {0x00, 0x02, 0xFF, 0x07, 0x04, 0x01, 0x05, 0x00, 0x01, 0x02, 0x03, 0x03}},
        {"300 transparent", std::vector<std::uint8_t>(300, 0), {0x00, 0xFA, 0x00, 0x32}},
        {"600 equal",
         std::vector<std::uint8_t>(600, 9),
         {0xFF, 9, 0xFA, 0xFF, 9, 0xFA, 0xFF, 9, 0x64}},
        {"three equal at the end stay literal", {1, 2, 2, 2}, {0x04, 1, 2, 2, 2}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.row, 0), c.want);
    }
}

TEST(AOEncodeRow, RandomRowsExpandBackWithCountsOfAtMost250) {
    std::mt19937 rng(7);
    for (int iter = 0; iter < 400; ++iter) {
        const int w = static_cast<int>(rng() % 700);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
        // With one colour, rng() % colours can only be 0 and most of the row is transparent; with
        // four, short runs mix with skips.
        const int colours = 1 + static_cast<int>(rng() % 4);
        // Mostly a few colours (0 transparent), so that runs and skips happen.
        for (auto& p : row)
            p = static_cast<std::uint8_t>(rng() % 8 < 5 ? rng() % colours : rng() % 256);
        const Bytes codes = encode(row, 0);
        Bytes frame = {0, 0, std::uint8_t(w), std::uint8_t(w >> 8), 1, 0};
        frame.insert(frame.end(), codes.begin(), codes.end());
        const animtest::Grid g = animtest::expand(frame.data());
        ASSERT_EQ(g.px.size(), row.size());
        for (int i = 0; i < w; ++i)
            ASSERT_EQ(g.px[i], row[i] == 0 ? -1 : row[i]) << i;
        for (std::size_t i = 0; i < codes.size();) {
            const std::uint8_t k = codes[i];
            // The count is the second byte of a skip, the third of a run, and the code byte itself
            // of a literal. A literal of 255 pixels would therefore read as the start of a run,
            // which the limit of 250 rules out.
            const std::uint8_t n = k == 0 ? codes[i + 1] : k == 0xFF ? codes[i + 2] : k;
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 250);
            // A skip takes two bytes, a run three, and a literal its count byte plus one byte for
            // each pixel.
            i += k == 0 ? 2 : k == 0xFF ? 3 : 1 + k;
        }
    }
}

TEST(AORegistration, TwelveBitsWithNegatives) {
    struct Case {
        std::uint8_t rec[4];
        std::int32_t x, y, z;
    };
    // x and y have their low eight bits in bytes 0 and 1 and their top four in the low and high
    // half of byte 2. The topmost bit is a sign and the other eleven a magnitude: 0xF01 is -0x701
    // = -1793. A sign with no magnitude, 0x800, reads as 2048. z is byte 3, unsigned.
    const Case cases[] = {
        {{0x01, 0x02, 0xFF, 0x05}, -1793, -1794, 5}, {{0x00, 0x00, 0x80, 0x00}, 0, 2048, 0},
        {{0x00, 0x08, 0x80, 0x00}, 0, -8, 0},        {{0x01, 0x08, 0x00, 0xFF}, 1, 8, 255},
        {{0xFF, 0xFF, 0xFF, 0x00}, -2047, -2047, 0},
    };
    for (const Case& c : cases) {
        std::int32_t x, y, z;
        aoRegistration(c.rec, x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
    }
    // The writer's record round-trips through the reader.
    for (int v : {-2047, -1, 0, 1, 100, 2047, 2048}) {
        // 2048 fits because it takes the pattern that would be minus zero, while the lowest value
        // is -2047.
        AseqAnimation a;
        setAseqRegistration(a, v, v, 7);
        std::int32_t x, y, z;
        aoRegistration(a.registration, x, y, z);
        EXPECT_EQ(x, v);
        EXPECT_EQ(y, v);
        EXPECT_EQ(z, 7);
    }
}

// Two sequences, three frames (one of them empty), commands of every kind.
AseqAnimation sample(bool bigEndian) {
    AseqAnimation a;
    a.bigEndian = bigEndian;
    a.framesPerSecond = 12;
    setAseqRegistration(a, -3, 40, 9);
    a.frames.push_back(aseqFrame(3, 2, {0, 1, 2, 5, 5, 5}));
    a.frames.push_back(aseqFrame(0, 0, {}));
    a.frames.push_back(aseqFrame(4, 3, {0, 0, 0, 0, 7, 8, 9, 7, 0, 6, 6, 6}));
    a.sequences.push_back({aseqShow(0, 1, 2, 30), aseqCommand(kAseqSound, 77), aseqShow(2, -1, -2),
                           aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    // The entry after the end command must not show up when the sequence is read, and -600 stands
    // for a command that has to pass through unchanged.
    a.sequences.push_back({aseqCommand(kAseqPause), aseqShow(1), aseqCommand(-600),
                           aseqCommand(kAseqEnd), aseqShow(2)});
    return a;
}

std::vector<std::vector<std::int16_t>> entriesOf(const AOResourceView& v) {
    std::vector<std::vector<std::int16_t>> out;
    for (AOEntry* e : v.sequences) {
        out.emplace_back();
        // Relies on the end entry for its stop. That holds for views from a successful parse,
        // which refuses a sequence without one.
        for (;; ++e) {
            out.back().insert(out.back().end(), {e->dx, e->dy, e->frame, e->delay});
            if (e->frame == kAOEnd)
                break;
        }
    }
    return out;
}

TEST(AOParseResource, BothByteOrdersGiveTheSameView) {
    Bytes little = buildAseq(sample(false));
    Bytes big = buildAseq(sample(true));
    ASSERT_EQ(little.size(), big.size());
    // Makes sure that the two blocks really differ in byte order; otherwise the comparisons below
    // would prove nothing about conversion.
    ASSERT_NE(little, big);
    AOResourceView lv, bv;
    ASSERT_TRUE(aoParseResource(little.data(), std::int32_t(little.size()), lv));
    ASSERT_TRUE(aoParseResource(big.data(), std::int32_t(big.size()), bv));
    EXPECT_EQ(big[5], 0) << "the flag is cleared";
    EXPECT_EQ(big, little) << "converted in place to the native layout";
    EXPECT_EQ(lv.sequenceCount, 2);
    EXPECT_EQ(lv.frameCount, 3);
    EXPECT_EQ(lv.framesPerSecond, 12);
    EXPECT_EQ(lv.regX, -3);
    EXPECT_EQ(lv.regY, 40);
    EXPECT_EQ(lv.regZ, 9);
    // Four numbers an entry: dx, dy, frame, delay. A command has a negative number in place of the
    // frame, and the sound command carries its 77 in the delay.
    const std::vector<std::vector<std::int16_t>> want = {
        {1, 2, 0, 30, 0, 0, -101, 77, -1, -2, 2, 0, 0, 0, -2, 0, 0, 0, -1, 0},
        {0, 0, -4, 0, 0, 0, 1, 0, 0, 0, -600, 0, 0, 0, -1, 0}};
    EXPECT_EQ(entriesOf(lv), want);
    EXPECT_EQ(entriesOf(bv), want);
    EXPECT_EQ(aoFrameWidth(bv.frame(2)), 4);
    EXPECT_EQ(aoFrameHeight(bv.frame(2)), 3);
    EXPECT_EQ(bv.frame(3), nullptr);
    // A second reader of the converted bytes converts nothing again.
    AOResourceView again;
    // The flag cleared by the first parse is what stops this one: swapping again would turn the
    // width 3 into 768.
    ASSERT_TRUE(aoParseResource(big.data(), std::int32_t(big.size()), again));
    EXPECT_EQ(big, little);
}

TEST(AOParseResource, SharedFramesAreConvertedOnce) {
    AseqAnimation a = sample(true);
    // Three frame numbers lead to the same bytes, so conversion has to go by place and not by
    // number. A second swap would undo the first.
    a.frameOffsets = {0, 0, 0}; // every frame number names the first frame
    a.frames.resize(1);
    a.frames.resize(3, a.frames[0]);
    Bytes b = buildAseq(a);
    AOResourceView v;
    ASSERT_TRUE(aoParseResource(b.data(), std::int32_t(b.size()), v));
    EXPECT_EQ(aoFrameWidth(v.frame(2)), 3);
    EXPECT_EQ(aoFrameHeight(v.frame(2)), 2);
}

TEST(AOParseResource, BadResourcesAreRefused) {
    AseqLayout layout;
    const Bytes good = buildAseq(sample(false), &layout);
    const AseqMutation all[] = {AseqMutation::NoEndEntry,         AseqMutation::FrameOutOfRange,
                                AseqMutation::ShortRow,           AseqMutation::LongRow,
                                AseqMutation::FrameOffsetPastEnd, AseqMutation::HugeSequenceCount,
                                AseqMutation::HugeFrameCount,     AseqMutation::NegativeCounts,
                                AseqMutation::ZeroSequences,      AseqMutation::HugeEntryCount,
                                AseqMutation::NegativeSize};
    for (AseqMutation m : all) {
        SCOPED_TRACE(static_cast<int>(m));
        // Starts from the intact bytes each time, so a refusal comes from this one mutation.
        Bytes b = good;
        ASSERT_TRUE(mutateAseq(b, layout, m));
        AOResourceView v;
        EXPECT_FALSE(aoParseResource(b.data(), std::int32_t(b.size()), v));
        EXPECT_TRUE(v.sequences.empty());
        EXPECT_EQ(aoFirstFrameOfResource(b.data(), std::int32_t(b.size())), nullptr);
    }
    // Every block cut short is refused, the empty one included.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        AOResourceView v;
        ASSERT_FALSE(aoParseResource(b.data(), std::int32_t(n), v)) << n;
    }
    // Overlapping frames.
    AseqAnimation a = sample(false);
    // Frames may share an offset, as the test above shows, but one that begins partway into
    // another is refused.
    a.frameOffsets = {0, 0, 2};
    Bytes b = buildAseq(a);
    AOResourceView v;
    EXPECT_FALSE(aoParseResource(b.data(), std::int32_t(b.size()), v));
}

TEST(AOFirstFrameOfResource, WalksEverySequenceAndConverts) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        AseqLayout layout;
        Bytes b = buildAseq(sample(big), &layout);
        std::uint8_t* f = aoFirstFrameOfResource(b.data(), std::int32_t(b.size()));
        // The result points into the caller's own block, so there is nothing to free and it is
        // gone when b is.
        ASSERT_EQ(f, b.data() + layout.frames[0]);
        EXPECT_EQ(aoFrameWidth(f), 3);
        EXPECT_EQ(aoFrameHeight(f), 2);
        EXPECT_EQ(b[5], 0);
    }
    AseqAnimation none;
    // A valid sequence that shows no frame: the search runs to its end and finds nothing.
    none.sequences.push_back({aseqCommand(kAseqEnd)});
    Bytes b = buildAseq(none);
    EXPECT_EQ(aoFirstFrameOfResource(b.data(), std::int32_t(b.size())), nullptr);
}

TEST(AOResourceBytes, PrivateCopyLeavesTheSourceAlone) {
    const Bytes source = buildAseq(sample(true));
    auto block = AOResourceBytes::make(source.data(), std::int32_t(source.size()));
    ASSERT_TRUE(block->isValid());
    // The source still has its big-endian flag, while the copy has been converted and its flag
    // cleared.
    EXPECT_EQ(source[5], 1);
    EXPECT_EQ(block->data()[5], 0);
    auto bad = AOResourceBytes::make(source.data(), 9);
    EXPECT_FALSE(bad->isValid());
    EXPECT_TRUE(bad->getView().sequences.empty());
}

TEST(AOPackFrame, OneFrameResource) {
    QZMemCanvas c(2, 1, 8, 0);
    void* bits = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(c.lock(bits, pitch));
    static_cast<std::uint8_t*>(bits)[0] = 0;
    static_cast<std::uint8_t*>(bits)[1] = 9;
    c.unlock();
    std::int32_t size = -1;
    // The empty rectangle selects the whole canvas, and 0 is the transparent index. The caller
    // owns the returned array and frees it with delete[].
    std::uint8_t* r = aoPackFrame(size, &c, QZRect::emptyRect, 0);
    ASSERT_NE(r, nullptr);
    // 52 bytes come before the frame, then its 6-byte header and 4 bytes of codes: a skip of one
    // pixel and the literal 9.
    ASSERT_EQ(size, 52 + 6 + 4);
    const Bytes got(r, r + size);
    delete[] r;
    const Bytes frame = {0, 0, 2, 0, 1, 0, 0x00, 0x01, 0x01, 0x09};
    EXPECT_EQ(Bytes(got.end() - 10, got.end()), frame);
    Bytes copy = got;
    AOResourceView v;
    ASSERT_TRUE(aoParseResource(copy.data(), size, v));
    EXPECT_EQ(v.framesPerSecond, 8);
    EXPECT_EQ(entriesOf(v), (std::vector<std::vector<std::int16_t>>{
                                {0, 0, -4, 0, 0, 0, 0, 0, 0, 0, -2, 0, 0, 0, -1, 0}}));

    // A rectangle of a bigger canvas, rows read top row first.
    QZMemCanvas big(5, 4, 8, 0);
    animtest::fill8(big, 0);
    ASSERT_TRUE(big.lock(bits, pitch));
    auto* px = static_cast<std::uint8_t*>(bits);
    // Row 1 of four is row 1 in memory when stored top-down and row 4 - 1 - 1 = 2 when stored
    // bottom-up.
    const int top = QZMemCanvas::isTopDown() ? 1 : 2;
    px[top * pitch + 2] = 4; // (2, 1)
    big.unlock();
    r = aoPackFrame(size, &big, QZRect(1, 1, 4, 3), 0);
    ASSERT_NE(r, nullptr);
    // Canvas pixel (2, 1) lies at column 1, row 0 of a rectangle that starts at (1, 1), so the 4
    // is expected at index 1.
    const animtest::Grid g = animtest::expand(r + 52);
    delete[] r;
    EXPECT_EQ(g.w, 3);
    EXPECT_EQ(g.h, 2);
    EXPECT_EQ(g.px, (std::vector<int>{-1, 4, -1, -1, -1, -1}));
}

TEST(AOPackFrame, DeepCanvasIsRefusedWithAnAlert) {
    win::HeadlessHost& host = static_cast<win::HeadlessHost&>(win::host());
    // Boxes recorded by earlier tests would spoil the count of one below.
    host.boxes.clear();
    QZMemCanvas c(4, 4, 16, 0);
    // Starts at a value the call must replace, so the 0 below shows that a refusal also sets the
    // size.
    std::int32_t size = -1;
    EXPECT_EQ(aoPackFrame(size, &c, QZRect::emptyRect, 0), nullptr);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Can't pack from a 16-bit canvas.");
}

} // namespace
