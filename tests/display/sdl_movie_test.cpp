// A short movie played in the sdl window under a real X display (Xvfb in CI): frames paced
// on the real clock, its sound on the sdl audio host, and a screenshot showing its last frame.
// ctest-label: display
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "image.h"
#include "sdltest.h"
#include "smkfix.h"
#include "temptree.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"
#include "win/screen.h"
#include "win/sdl_audio.h"
#include "win/sdl_host.h"
#include "win/smack.h"

namespace {

// Builds ten 96x64 frames of colour 40 with a 32x32 square of colour 150 that moves 6 pixels right
// per frame. In frame 9 it spans x 54 to 85, still inside the row, so the fill needs no clipping.
fixtures::SmkMovie shortMovie() {
    fixtures::SmkMovie m;
    m.width = 96;
    m.height = 64;
    m.rate = 40;
    m.audioRate = 11025;
    for (int f = 0; f < 10; ++f) {
        fixtures::SmkFrame fr;
        fr.pixels.assign(96 * 64, std::uint8_t(40));
        for (int y = 16; y < 48; ++y)
            for (int x = 0; x < 32; ++x)
                fr.pixels[y * 96 + x + 6 * f] = std::uint8_t(150);
        // Only the first frame carries a palette; the later ones rely on it staying in force.
        if (f == 0)
            fr.palette = fixtures::smkTestPalette(0);
        // 441 samples at 11025 Hz last 40 ms, exactly one frame at this rate, so sound and picture
        // stay in step.
        fr.audio = fixtures::squareSamples(441, 50, 64, 192);
        m.frames.push_back(std::move(fr));
    }
    return m;
}

} // namespace

TEST(SdlMovie, ShortMoviePlaysInTheWindow) {
    std::string why;
    win::Host* host = sdltest::openHost(why);
    if (!host)
        GTEST_SKIP() << why;
    // The earlier audio host is kept so that the end of the test can put it back for later tests.
    auto previousAudio = win::setAudioHost(win::sdl::makeAudioHost());

    TempTree tree;
    const fixtures::SmkMovie m = shortMovie();
    tree.write("short.smk", fixtures::makeSmacker(m));
    win::Smack* smk = win::SmackOpen(tree.win("short.smk").c_str(), 0, 0);
    ASSERT_NE(smk, nullptr);

    win::Screen& screen = win::screen();
    const int left = 200, top = 150;
    win::PALETTEENTRY pal[256];
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    // The ten-second limit ends the loop if frames stop coming due; the count check below then
    // fails instead of the test hanging.
    while (shown < int(smk->Frames) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        if (win::SmackWait(smk)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The flag is cleared by hand once the colours are copied, so the screen's palette is set
        // only when a frame brings a new one.
        if (smk->NewPalette) {
            for (int i = 0; i < 256; ++i)
                pal[i] = win::PALETTEENTRY{smk->Palette[3 * i], smk->Palette[3 * i + 1],
                                           smk->Palette[3 * i + 2], 0};
            screen.setPalette(0, 256, pal);
            smk->NewPalette = 0;
        }
        // The destination has to be set before the frame is decoded, since SmackDoFrame draws into
        // it.
        win::SmackToBuffer(smk, left, top, win::DWORD(screen.pitch), win::DWORD(screen.height),
                           screen.pixels.data(), 0);
        win::SmackDoFrame(smk);
        // Each call yields one changed rectangle until none is left; its width and height are
        // added to the corner because a RECT holds right and bottom edges.
        while (win::SmackToBufferRect(smk, 0))
            screen.markDirty(win::RECT{win::LONG(smk->LastRectx), win::LONG(smk->LastRecty),
                                       win::LONG(smk->LastRectx + smk->LastRectw),
                                       win::LONG(smk->LastRecty + smk->LastRecth)});
        host->present(screen);
        // There is no advance after the last frame, so its picture and palette stay current for
        // the checks below.
        if (++shown < int(smk->Frames))
            win::SmackNextFrame(smk);
    }
    // Measured before the screenshot, whose file work would lengthen the time and could hide
    // frames shown too early.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shown, 10);
    // Ten frames of 40 ms: the last is due 360 ms after the first.
    EXPECT_GE(took, std::chrono::milliseconds(340));

    const std::string shot = std::string(::testing::TempDir()) + "/sdl_movie.png";
    ASSERT_TRUE(win::sdl::hostScreenshot(*host, shot.c_str()));
    RgbImage img;
    ASSERT_TRUE(readPng(shot, img));
    const int scale = win::sdl::hostScale(*host);
    const auto colour = [&](int x, int y) {
        // One game pixel covers scale by scale pixels of the picture; this reads the top left one.
        const std::uint8_t* p = img.at(x * scale, y * scale);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto entry = [&](int i) {
        return std::array<int, 3>{smk->Palette[3 * i], smk->Palette[3 * i + 1],
                                  smk->Palette[3 * i + 2]};
    };
    EXPECT_EQ(colour(left + 2, top + 2), entry(40));
    // Game x 64, y 30 is inside the last square (x 54 to 85, y 16 to 47).
    EXPECT_EQ(colour(left + 54 + 10, top + 30), entry(150)) << "the square of the last frame";
    // Closed only now because entry reads the palette through smk.
    win::SmackClose(smk);
    win::setAudioHost(std::move(previousAudio));
    win::useHeadlessHost();
}
