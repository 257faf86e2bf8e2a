// System helpers.
#include <string>

#include "apptest.h"
#include "qzsys.h"
#include "wavefix.h"
#include "win/resources.h"

using namespace apptest;
using namespace win;

// Ticks are whole sixtieths of a second, rounded down: 16 ms gives 960 / 1000 = 0 and 17 ms gives
// 1020 / 1000 = 1. A 32-bit product ms * 60 would overflow for the largest input, so the last row
// guards the full range.
TEST(QZSys, TicksAreSixtiethsOfTheMillisecondClock) {
    struct Case {
        std::uint32_t ms, ticks;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {1000, 60}, {0xFFFFFFFFu, 257698037u}};
    for (const Case& c : cases)
        EXPECT_EQ(QZSysTicksOf(c.ms), c.ticks) << c.ms;
    HeadlessHost& h = freshHost();
    h.now = 0xFFFFFFFFu - 5;
    EXPECT_EQ(QZSysMilliseconds(), 0xFFFFFFFFu - 5);
    // The clock stands 6 below 2^32, so 10 more leaves 4, and the ticks fall back to 0 with it
    // instead of carrying on.
    h.advance(10); // wraps
    EXPECT_EQ(QZSysMilliseconds(), 4u);
    EXPECT_EQ(QZSysTicks(), 0u);
}

TEST(QZSys, ScreenRectAndColourDepth) {
    freshHost();
    // Monitors 0 and 1 both mean the primary display. Higher numbers mean further displays, so 3
    // finds none here and gives an empty rectangle.
    QZRect r0 = QZSysGetScreenRect(0), r1 = QZSysGetScreenRect(1), r3 = QZSysGetScreenRect(3);
    EXPECT_TRUE(r0.equals(QZRect(0, 0, 640, 480)));
    EXPECT_TRUE(r1.equals(r0));
    EXPECT_TRUE(r3.isEmptyRect());
    struct Case {
        int planes, bits, colors;
    } cases[] = {{1, 8, 8}, {1, 16, 16}, {1, 32, 32}, {4, 1, 4}, {2, 4, 0}};
    // One plane gives its bit count and four one-bit planes give 4. Two planes of four bits give 0
    // although their product is 8, so the result is not simply planes times bits.
    for (const Case& c : cases) {
        screen().reportedPlanes = c.planes;
        screen().reportedBitsPerPixel = c.bits;
        EXPECT_EQ(QZSysNumColors(0), c.colors);
        EXPECT_EQ(QZSysIs8BitDisplay(1), c.colors == 8);
    }
    EXPECT_EQ(QZSysNumColors(2), 0);
    // The screen object is shared, so the two-plane setting of the last row is replaced by a plain
    // 8-bit one.
    screen().reportedPlanes = 1;
    screen().reportedBitsPerPixel = 8;
    EXPECT_STREQ(QZSysGetVersionString(), "3.0 - 3/30/98 12:00");
    EXPECT_EQ(QZSysAlwaysTrue(), 1);
}

TEST(QZSys, FurtherMonitorsHaveTheirRectanglesAndDepth) {
    HeadlessHost& h = freshHost();
    // Monitor 2 is the first entry and monitor 3 the second, which lies left of the primary and so
    // has a negative left edge. Monitor 4 is past the end and gives the rectangle (0, 0, -1, -1)
    // with 0 colours.
    h.moreDisplays = {RECT{640, 0, 1920, 1024}, RECT{-800, 0, 0, 600}};
    screen().reportedBitsPerPixel = 16;
    struct Case {
        int monitor;
        QZRect rect;
        int colors;
    } cases[] = {{0, QZRect(0, 0, 640, 480), 16},
                 {1, QZRect(0, 0, 640, 480), 16},
                 {2, QZRect(640, 0, 1920, 1024), 16},
                 {3, QZRect(-800, 0, 0, 600), 16},
                 {4, QZRect(0, 0, -1, -1), 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(QZSysGetScreenRect(c.monitor).equals(c.rect)) << c.monitor;
        EXPECT_EQ(QZSysNumColors(c.monitor), c.colors) << c.monitor;
    }
    screen().reportedBitsPerPixel = 8;
    EXPECT_TRUE(QZSysIs8BitDisplay(3));
    h.moreDisplays.clear();
}

TEST(QZSys, KeyDownHonoursShiftAndControlForCharactersOnly) {
    HeadlessHost& h = freshHost();
    auto app = makeApp();
    h.activate(true);
    // Drains the message queue; each batch of key changes is pumped before the key state is asked
    // for.
    auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
            DispatchMessageA(&m);
    };
    pump();
    h.key('A', true);
    pump();
    // The argument is a character, not a key: with the A key down and Shift up, 'a' is down and
    // 'A' is not. Pressing Shift swaps the two answers.
    EXPECT_FALSE(QZSysKeyDown('A'));
    EXPECT_TRUE(QZSysKeyDown('a'));
    h.key(VK_SHIFT, true);
    pump();
    EXPECT_TRUE(QZSysKeyDown('A'));
    EXPECT_FALSE(QZSysKeyDown('a'));
    EXPECT_TRUE(QZSysAsyncShiftDown());
    h.key(VK_LEFT, true);
    h.key(VK_CONTROL, true);
    pump();
    EXPECT_TRUE(QZSysKeyDown(0xE809)) << "a special key ignores Shift and Control";
    EXPECT_TRUE(QZSysAsyncControlDown());
    EXPECT_FALSE(QZSysKeyDown(0xE80A));
    h.key(VK_SHIFT, false);
    h.key(VK_CONTROL, false);
    h.key(VK_LEFT, false);
    h.key('A', false);
    pump();
    EXPECT_FALSE(QZSysKeyDown('a'));
}

TEST(QZSys, MouseReportsPositionAndButtons) {
    HeadlessHost& h = freshHost();
    auto app = makeApp();
    h.mouseMove(12, 34);
    h.mouseButton(12, 34, true, 0);
    h.mouseButton(12, 34, true, 1);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        DispatchMessageA(&m);
    QZPoint p = QZSysGetMouse();
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    // Starting at -1 shows that the call writes the value; the two held buttons together give 4 |
    // 1 = 5.
    std::int32_t buttons = -1;
    QZSysGetMouse(&buttons);
    EXPECT_EQ(buttons, 4 | 1);
    h.mouseButton(12, 34, false, 0);
    h.mouseButton(12, 34, false, 1);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        DispatchMessageA(&m);
}

TEST(QZSys, AFailedSoundResourceLeavesNothingBehind) {
    freshHost();
    auto app = makeApp();
    // The result is 1 on failure and 0 on success. Stopping still returns 0 when no sound is held.
    EXPECT_EQ(QZSysPlaySoundResource(4242, 1), 1);
    EXPECT_FALSE(QZSysHoldsSoundResource());
    EXPECT_EQ(QZSysStopSound(), 0);
}

TEST(QZSys, ASoundResourceWhoseHeaderOverrunsItIsRefused) {
    freshHost();
    auto app = makeApp();
    const fixtures::Bytes whole =
        fixtures::makeRiffWave(fixtures::constantSamples(200, 200), 11025);
    // The same image cut short: its header still claims the full length.
    const fixtures::Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    // The entries point into whole and cut, so both buffers must outlive the registration, which
    // ends with unregisterResources. Entry 503 has the four-byte tag and nothing after it.
    const ResourceEntry table[] = {
        {"WAVE", MAKEINTRESOURCEA(501), whole.data(), static_cast<DWORD>(whole.size())},
        {"WAVE", MAKEINTRESOURCEA(502), cut.data(), static_cast<DWORD>(cut.size())},
        {"WAVE", MAKEINTRESOURCEA(503), "RIFF", 4},
    };
    const int id = registerResources(table, std::size(table));
    EXPECT_EQ(QZSysPlaySoundResource(501, 1), 0);
    EXPECT_TRUE(QZSysHoldsSoundResource());
    // 501 is still held when 502 is tried, so a refused sound must also let go of the one before
    // it.
    for (std::int32_t bad : {502, 503}) {
        EXPECT_EQ(QZSysPlaySoundResource(bad, 1), 1) << bad;
        EXPECT_FALSE(QZSysHoldsSoundResource()) << bad;
    }
    EXPECT_EQ(QZSysStopSound(), 0);
    unregisterResources(id);
}
