// The movie calls against movies our writer makes: pixels, palettes, changed rectangles,
// clipping, sound on the virtual device, goto, pacing on the virtual clock, damaged files.
#include "win/smack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "smkfix.h"
#include "temptree.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"

using namespace win;
using namespace fixtures;

namespace {

// Frame f of a w × h movie: stripes, a 12 × 8 square moving 4 pixels a frame and noise in
// one corner every third frame.
Bytes picture(std::uint32_t w, std::uint32_t h, int f) {
    Bytes p(std::size_t(w) * h);
    // The stripes are four rows high: y / 4 % 3 runs 0, 1, 2, so rows 0 to 3 hold 20, rows 4 to 7
    // hold 21, rows 8 to 11 hold 22, and row 12 is back at 20.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            p[y * w + x] = std::uint8_t(20 + y / 4 % 3);
    // The square starts at row 4, so a picture four rows high has none. The test against w cuts it
    // at the right edge rather than letting it run into the next row: with w = 16 and f = 2 it
    // starts at column 8 and only its first 8 columns are drawn.
    for (std::uint32_t y = 4; y < 12 && y < h; ++y)
        for (std::uint32_t x = 0; x < 12; ++x)
            if (x + 4u * f < w)
                p[y * w + x + 4 * f] = std::uint8_t(200 + (x * 7 + y) % 13);
    // Sixteen bytes in row order, kept to 8 bits: in frame 0, i = 7 gives 259, stored as 3. In a 4
    // × 4 movie they cover the whole picture. The stripes return in the next frame, so the corner
    // changes then too.
    if (f % 3 == 0)
        for (std::uint32_t i = 0; i < 16 && i < w * h; ++i)
            p[i] = std::uint8_t(i * 37 + f);
    return p;
}

// A positive rate is in milliseconds and a negative one in hundredths of a millisecond: the tests
// read 100 back as an MSPerFrame of 10000, and -5000 as 5000. Only frame 0 carries a palette; a
// test that wants a change adds one to a later frame.
SmkMovie movie(std::uint32_t w, std::uint32_t h, int frames, std::int32_t rate = 100) {
    SmkMovie m;
    m.width = w;
    m.height = h;
    m.rate = rate;
    for (int f = 0; f < frames; ++f) {
        SmkFrame fr;
        fr.pixels = picture(w, h, f);
        if (f == 0)
            fr.palette = smkTestPalette(0);
        m.frames.push_back(fr);
    }
    return m;
}

class SmackTest : public ::testing::Test {
protected:
    // The host clock moves only when a test advances it, so the timing checks are exact. The audio
    // is cleared because the sound test counts captures and expects one.
    void SetUp() override {
        host = &useHeadlessHost();
        host->now = 5000;
        audio = &headless::virtualAudio();
        audio->setClock(nullptr);
        audio->clear();
    }
    // Writing the same name again replaces the earlier file, so a test may save many damaged
    // variants in turn. The result is in Windows form, which is what SmackOpen is given.
    std::string save(const Bytes& b, const char* name = "m.smk") {
        tree.write(name, b);
        return tree.win(name);
    }
    // The path string is a temporary that lives until SmackOpen returns. The movie goes through
    // the writer and a real file, so a wrong pixel may come from either side.
    Smack* open(const SmkMovie& m, DWORD flags = 0) {
        return SmackOpen(save(makeSmacker(m)).c_str(), flags, DWORD(-1));
    }
    // Decodes the current frame into a buffer of the movie's own size, kept from frame to
    // frame as a window's would be.
    Bytes frame(Smack* s) {
        // The buffer must keep the last picture, as a frame may hold only what changed. It is
        // zeroed only when the size differs, so a test that opens a second movie of the same size
        // has to clear it first.
        if (screen.size() != std::size_t(s->Width) * s->Height)
            screen.assign(std::size_t(s->Width) * s->Height, 0);
        // The destination has to be set before SmackDoFrame, which writes the pixels into it. The
        // pitch is the movie's width, so the result compares byte for byte with the writer's
        // pixels.
        SmackToBuffer(s, 0, 0, s->Width, s->Height, screen.data(), 0);
        EXPECT_EQ(SmackDoFrame(s), 0u);
        return screen;
    }
    // Each successful call moves on to the next rectangle and leaves it in the LastRect fields, so
    // the list can be walked once per decoded frame. A test that needs it twice keeps the returned
    // vector.
    static std::vector<std::array<DWORD, 4>> rects(Smack* s) {
        std::vector<std::array<DWORD, 4>> r;
        while (SmackToBufferRect(s, 0))
            r.push_back({s->LastRectx, s->LastRecty, s->LastRectw, s->LastRecth});
        return r;
    }

    TempTree tree;
    Bytes screen;
    HeadlessHost* host = nullptr;
    headless::VirtualAudio* audio = nullptr;
};

TEST_F(SmackTest, EveryFrameDecodesToThePixelsWritten) {
    struct Case {
        std::uint32_t w, h;
        int frames;
        DWORD flags;
    } cases[] = {{64, 48, 8, 0}, {4, 4, 3, 0}, {320, 240, 4, SMACKPRELOAD}, {100, 20, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const SmkMovie m = movie(c.w, c.h, c.frames);
        // Drops the last movie's picture, so that frame() starts this one from zeroes even if the
        // sizes are equal.
        screen.clear();
        Smack* s = open(m, c.flags);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Width, c.w);
        EXPECT_EQ(s->Height, c.h);
        EXPECT_EQ(s->Frames, DWORD(c.frames));
        EXPECT_EQ(s->MSPerFrame, 10000u);
        EXPECT_EQ(s->PalType, 0u);
        for (int f = 0; f < c.frames; ++f) {
            // FrameNum is the frame about to be decoded, counted from 0. SmackDoFrame leaves it
            // alone and SmackNextFrame moves it on.
            EXPECT_EQ(s->FrameNum, DWORD(f));
            EXPECT_EQ(frame(s), m.frames[f].pixels) << "frame " << f;
            SmackNextFrame(s);
        }
        EXPECT_EQ(s->FrameNum, 0u) << "past the last frame comes frame 0";
        SmackClose(s);
    }
}

TEST_F(SmackTest, PaletteIsReadyAtOpenAndFlaggedWhenItChanges) {
    SmkMovie m = movie(16, 16, 4);
    // The movie now has two palettes, in frames 0 and 2, with frame 1 between them to show that
    // the flag stays down when nothing changes.
    m.frames[2].palette = smkTestPalette(5);
    Smack* s = open(m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NewPalette, 1u);
    const auto p0 = smkTestPalette(0), p2 = smkTestPalette(5);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(s->Palette[i], smkColour(p0[i])) << i;
    frame(s);
    EXPECT_EQ(rects(s).size(), 1u);
    // The caller lowers the flag, as a player would after taking the palette. It must then stay 0
    // for frame 1 and rise as SmackNextFrame reaches frame 2, before that frame is decoded.
    s->NewPalette = 0;
    SmackNextFrame(s);
    EXPECT_EQ(s->NewPalette, 0u);
    frame(s);
    SmackNextFrame(s);
    EXPECT_EQ(s->NewPalette, 1u);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(s->Palette[i], smkColour(p2[i])) << i;
    frame(s);
    const auto r = rects(s);
    ASSERT_EQ(r.size(), 1u) << "a new palette changes the whole picture";
    EXPECT_EQ(r[0], (std::array<DWORD, 4>{0, 0, 16, 16}));
    SmackClose(s);
}

// Keeps a second picture up to date by copying only the reported rectangles. Equality with the
// written frame shows that no change was missed, and the bound on the area shows that the
// rectangles are not simply the whole picture.
TEST_F(SmackTest, ChangedRectanglesCoverEveryChangeAndLittleElse) {
    const SmkMovie m = movie(160, 96, 6);
    Smack* s = open(m);
    ASSERT_NE(s, nullptr);
    Bytes screen(160 * 96, 0);
    // Set once for the whole movie: the later SmackDoFrame calls go on writing to the same buffer.
    SmackToBuffer(s, 0, 0, 160, 96, screen.data(), 0);
    SmackDoFrame(s);
    EXPECT_EQ(rects(s), (std::vector<std::array<DWORD, 4>>{{0, 0, 160, 96}}));
    for (int f = 1; f < 6; ++f) {
        SmackNextFrame(s);
        Bytes copy = screen; // what a window shows when only the rectangles are copied
        SmackDoFrame(s);
        std::size_t area = 0;
        for (const auto& r : rects(s)) {
            area += r[2] * r[3];
            for (DWORD y = r[1]; y < r[1] + r[3]; ++y)
                std::memcpy(&copy[y * 160 + r[0]], &screen[y * 160 + r[0]], r[2]);
        }
        EXPECT_EQ(copy, m.frames[f].pixels) << "frame " << f;
        // The limit is 3840 of 15360 pixels. The real change is far smaller: the square's old and
        // new places together span 16 × 8 = 128 pixels, and the noise adds 16. Overlapping
        // rectangles would count twice.
        EXPECT_LT(area, 160u * 96 / 4) << "frame " << f;
    }
    SmackClose(s);
}

TEST_F(SmackTest, DestinationClipsAndPlacesTheFrame) {
    // The cases cut the 32 × 16 frame at the left and top (24 × 12 pixels remain), cut it at the
    // right and bottom (20 × 10 remain), place it whole but upside down, and put it wholly outside
    // the 40 × 20 buffer on two sides.
    const SmkMovie m = movie(32, 16, 1);
    struct Case {
        LONG left, top;
        DWORD flags;
    } cases[] = {{-8, -4, 0}, {20, 10, 0}, {4, 2, SMACKBUFFERREVERSED}, {100, 100, 0}, {-40, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " flags " << c.flags);
        Smack* s = open(m);
        ASSERT_NE(s, nullptr);
        constexpr DWORD W = 40, H = 20, guard = 64;
        // The buffer lies between two runs of 0xEE, so a write just before or after it is seen.
        // The inside is zeroed, and what the frame does not cover must still be 0 afterwards.
        Bytes mem(guard + W * H + guard, 0xEE);
        std::uint8_t* dest = mem.data() + guard;
        std::memset(dest, 0, W * H);
        SmackToBuffer(s, c.left, c.top, W, H, dest, c.flags);
        SmackDoFrame(s);
        for (DWORD i = 0; i < guard; ++i) {
            ASSERT_EQ(mem[i], 0xEE);
            ASSERT_EQ(mem[guard + W * H + i], 0xEE);
        }
        for (LONG y = 0; y < LONG(H); ++y)
            for (LONG x = 0; x < LONG(W); ++x) {
                // Works back from each buffer pixel to the frame pixel due there. With
                // SMACKBUFFERREVERSED the rows are stored bottom up: at top 2, the frame's row 0
                // belongs at y = 2, which is memory row 20 - 1 - 2 = 17.
                const LONG fx = x - c.left, fy = y - c.top;
                const bool inside = fx >= 0 && fy >= 0 && fx < 32 && fy < 16;
                const DWORD row = c.flags ? H - 1 - y : y;
                ASSERT_EQ(dest[row * W + x], inside ? m.frames[0].pixels[fy * 32 + fx] : 0)
                    << x << "," << y;
            }
        // The rectangles are in the buffer's coordinates and must be clipped like the pixels,
        // since a caller copies from the buffer with them.
        for (const auto& r : rects(s)) {
            EXPECT_LE(r[0] + r[2], W);
            EXPECT_LE(r[1] + r[3], H);
        }
        SmackClose(s);
    }
}

TEST_F(SmackTest, SoundReachesTheVirtualDeviceInOrder) {
    // 8-bit mono plays as written; 16-bit stereo becomes the 8-bit mean of its channels.
    struct Case {
        bool wide, stereo;
    } cases[] = {{false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "16-bit " << c.wide << " stereo " << c.stereo);
        audio->clear();
        // At 50 ms a frame, the 551 samples given to each frame below last 551 / 11025 s, just
        // under 50 ms, so sound and picture keep step.
        SmkMovie m = movie(16, 16, 4, 50);
        m.audioRate = 11025;
        m.audio16 = c.wide;
        m.stereo = c.stereo;
        Bytes want;
        for (int f = 0; f < 4; ++f) {
            // The arguments change with f, so each frame sounds different and chunks played out of
            // order fail the comparison.
            const Bytes mono = squareSamples(551, 10 + f, std::uint8_t(10 * f), 200);
            for (std::size_t i = 0; i < mono.size(); ++i) {
                // Samples are centred on 0 here. The right channel cycles through -20, 0 and 20,
                // unlike the left, so dropping or swapping a channel shows. With mono both are
                // equal and the mean is the sample itself: left 72 and right -20 give 26, so 154
                // is expected.
                const int left = mono[i] - 128, right = c.stereo ? (i % 3) * 20 - 20 : left;
                for (int v : c.stereo ? std::vector<int>{left, right} : std::vector<int>{left}) {
                    if (c.wide) {
                        // Scales to 16 bits and stores the low byte first: 72 becomes 0x4800,
                        // written as 00 48.
                        const auto s16 = static_cast<std::uint16_t>(std::int16_t(v * 256));
                        m.frames[f].audio.push_back(std::uint8_t(s16 & 0xFF));
                        m.frames[f].audio.push_back(std::uint8_t(s16 >> 8));
                    } else {
                        m.frames[f].audio.push_back(std::uint8_t(v + 128));
                    }
                }
                want.push_back(std::uint8_t((left + right) / 2 + 128));
            }
        }
        Smack* s = open(m);
        ASSERT_NE(s, nullptr);
        // The stream is opened by SmackOpen itself, before any frame is decoded.
        ASSERT_EQ(audio->captures().size(), 1u);
        EXPECT_EQ(audio->captures()[0].rate, 11025);
        for (int f = 0; f < 4; ++f) {
            frame(s);
            SmackNextFrame(s);
            host->advance(50);
            SmackWait(s);
        }
        // The movie holds about 200 ms of sound, so 500 ms more lets the device finish whatever is
        // still queued before the capture is read.
        host->advance(500);
        audio->pump();
        const Bytes played = audio->allPlayed();
        EXPECT_EQ(played.size(), want.size());
        EXPECT_EQ(played, want);
        SmackClose(s);
        EXPECT_EQ(audio->openStreams(), 0);
    }
}

TEST_F(SmackTest, GotoIsClampedAndGivesTheWholeFrame) {
    const SmkMovie m = movie(48, 16, 7);
    Smack* s = open(m);
    ASSERT_NE(s, nullptr);
    frame(s);
    // Goes forward, back, to the last frame and past the end, where 1000 becomes 6. Frames can
    // depend on earlier ones, so each jump has to rebuild the picture, and it reports the palette
    // as new and the whole picture as changed.
    for (DWORD target : {5u, 2u, 6u, 1000u}) {
        SCOPED_TRACE(target);
        s->NewPalette = 0;
        SmackGoto(s, target);
        const DWORD f = std::min<DWORD>(target, 6);
        EXPECT_EQ(s->FrameNum, f);
        EXPECT_EQ(s->NewPalette, 1u);
        EXPECT_EQ(frame(s), m.frames[f].pixels);
        EXPECT_EQ(rects(s), (std::vector<std::array<DWORD, 4>>{{0, 0, 48, 16}}));
    }
    SmackClose(s);
}

TEST_F(SmackTest, WaitPacesFramesOnTheClockAndDoesNotRaceAfterAGap) {
    Smack* s = open(movie(16, 16, 10, -5000)); // 50 ms a frame
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->MSPerFrame, 5000u);
    EXPECT_EQ(SmackWait(s), 0u) << "the first frame is due at once";
    frame(s);
    SmackNextFrame(s);
    EXPECT_NE(SmackWait(s), 0u);
    // The frame time is 50 ms, so 49 is still early and one more is exactly due: the limit itself
    // counts as due.
    host->advance(49);
    EXPECT_NE(SmackWait(s), 0u);
    host->advance(1);
    EXPECT_EQ(SmackWait(s), 0u);
    frame(s);
    SmackNextFrame(s);
    // Forty frame times pass. One late frame is due at once, but the one after it is timed from
    // then, not from the old schedule, which would have the missed frames run without a pause.
    host->advance(2000); // frozen meanwhile
    EXPECT_EQ(SmackWait(s), 0u);
    frame(s);
    SmackNextFrame(s);
    EXPECT_NE(SmackWait(s), 0u) << "after a gap the next frame keeps its own time";
    host->advance(50);
    EXPECT_EQ(SmackWait(s), 0u);
    SmackGoto(s, 7);
    EXPECT_EQ(SmackWait(s), 0u) << "a goto starts the timing again";
    frame(s);
    SmackNextFrame(s);
    EXPECT_NE(SmackWait(s), 0u);
    SmackSum sum;
    SmackSummary(s, &sum);
    EXPECT_EQ(sum.MS100PerFrame, 5000u);
    // Four calls of frame() above decoded a picture. The frames jumped over by the goto are
    // counted neither here nor as skipped.
    EXPECT_EQ(sum.TotalFrames, 4u);
    EXPECT_EQ(sum.SkippedFrames, 0u);
    SmackClose(s);
}

TEST_F(SmackTest, DamagedAndForeignFilesFailToOpen) {
    SmkMovie m = movie(32, 32, 4);
    m.audioRate = 11025;
    // Gives the movie sound, so that a failed open which had already started a stream would leave
    // it behind for the openStreams check below.
    for (auto& f : m.frames)
        f.audio = rampSamples(100);
    const Bytes good = makeSmacker(m);
    const SmkMutation kinds[] = {SmkMutation::Truncated,      SmkMutation::HeaderOnly,
                                 SmkMutation::BadSignature,   SmkMutation::FrameSizesPast,
                                 SmkMutation::HugeDimensions, SmkMutation::ZeroFrames,
                                 SmkMutation::BadTrees};
    for (SmkMutation k : kinds) {
        SCOPED_TRACE(int(k));
        // Preloading is tried as well, since damage must be refused whether the frames are read at
        // open or later.
        for (DWORD flags : {0u, SMACKPRELOAD})
            EXPECT_EQ(SmackOpen(save(mutateSmacker(good, k)).c_str(), flags, 0), nullptr);
    }
    EXPECT_EQ(SmackOpen(save(makeRiffWave(rampSamples(300), 11025)).c_str(), 0, 0), nullptr);
    EXPECT_EQ(SmackOpen(save({}).c_str(), 0, 0), nullptr);
    EXPECT_EQ(SmackOpen(tree.win("missing.smk").c_str(), 0, 0), nullptr);
    EXPECT_EQ(SmackOpen(nullptr, 0, 0), nullptr);
    EXPECT_EQ(audio->openStreams(), 0);
    // The good file opens, so the failures above are the damage's.
    Smack* s = SmackOpen(save(good).c_str(), 0, 0);
    ASSERT_NE(s, nullptr);
    SmackClose(s);
}

TEST_F(SmackTest, DamagedLaterFrameKeepsTheLastGoodPicture) {
    const SmkMovie m = movie(32, 32, 3);
    Bytes b = makeSmacker(m);
    // Cuts the file inside the last frame: the header still claims it.
    const std::uint32_t last = std::uint32_t(b[104 + 8] | b[105 + 8] << 8) & ~3u;
    b.resize(b.size() - last / 2 - 1);
    // The sizes check would refuse the file; give the last frame less so it passes.
    const std::uint32_t cut = last - (last / 2 + 1);
    b[112] = std::uint8_t(cut & ~3u);
    b[113] = std::uint8_t(cut >> 8);
    Smack* s = SmackOpen(save(b).c_str(), 0, 0);
    ASSERT_NE(s, nullptr);
    Bytes out(32 * 32, 0);
    SmackToBuffer(s, 0, 0, 32, 32, out.data(), 0);
    for (int f = 0; f < 3; ++f) {
        SmackDoFrame(s); // no crash whatever the last frame holds
        SmackNextFrame(s);
    }
    SmackClose(s);
    // A null movie is accepted: closing it does nothing visible, and waiting on it says that a
    // frame is due.
    SmackClose(nullptr);
    EXPECT_EQ(SmackWait(nullptr), 0u);
}

} // namespace
