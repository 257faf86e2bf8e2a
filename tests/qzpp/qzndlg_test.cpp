// Native controls of a framework window: clicks reach their links through the window, Tab
// moves the focus along the window's controls, Return presses the default push button.
#include <deque>
#include <string>
#include <vector>

#include "apptest.h"
#include "image.h"
#include "qzndlg.h"
#include "win/dialog.h"
#include "win/scrollbar.h"
#include "win/user.h"

using namespace apptest;
using namespace win;

namespace {

class QZNControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &freshHost();
        app = makeApp();
        window = std::make_unique<RecordingWindow>(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
        window->select();
        window->activateWindow();
        host->activate(true);
        runLoop(*app, [](int t) { return t < 2; });
    }
    void TearDown() override {
        window.reset();
        app.reset();
    }
    // Runs a few turns; input queued before is injected on the first (the loop's start
    // flushes pending input).
    void pump() {
        std::deque<HostEvent> queued;
        queued.swap(host->events);
        runLoop(*app, [&](int t) {
            if (t == 0)
                for (const HostEvent& e : queued)
                    host->push(e);
            return t < 4;
        });
    }
    FnLink noted(const char* name) {
        return FnLink{[this, name] { seen.push_back(name); }};
    }

    HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    std::unique_ptr<RecordingWindow> window;
    std::vector<std::string> seen;
};

TEST_F(QZNControlTest, ClicksCallTheLinksAndCheckBoxesKeepTheirState) {
    auto* ok = new QZNPushButton(window.get(), QZRect(20, 20, 100, 44), "OK", QZColor(0, 0, 0),
                                 QZColor(0xC000, 0xC000, 0xC000));
    auto* box = new QZNCheckBox(window.get(), QZRect(20, 60, 160, 80), "Som", QZColor(0, 0, 0),
                                QZColor(0xC000, 0xC000, 0xC000));
    FnLink a = noted("ok"), b = noted("box");
    QZLinkToFct la = a.link(), lb = b.link();
    ok->setLink(&la);
    box->setLink(&lb);
    EXPECT_STREQ(ok->className(), "QZNPushButton");
    EXPECT_STREQ(ok->getText(), "OK");
    EXPECT_EQ(QZNControl::fromHandle(box->getHandle()), box);
    host->click(60, 32);
    host->click(30, 70);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"ok", "box"}));
    EXPECT_EQ(box->getCheck(), 1);
    box->setCheck(0);
    EXPECT_EQ(box->getCheck(), 0);
    // Disabled, a button ignores the click.
    ok->enable(false);
    EXPECT_FALSE(ok->isEnabled());
    host->click(60, 32);
    pump();
    EXPECT_EQ(seen.size(), 2u);
    // The window deletes its controls with itself.
    const HWND h = ok->getHandle();
    window.reset();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(QZNControlTest, TabMovesTheFocusAndReturnPressesTheDefaultButton) {
    const QZColor ink(0, 0, 0), face(0xC000, 0xC000, 0xC000);
    auto* first = new QZNPushButton(window.get(), QZRect(10, 10, 90, 30), "Um", ink, face);
    auto* skipped = new QZNCheckBox(window.get(), QZRect(10, 40, 90, 60), "Dois", ink, face);
    auto* third = new QZNPushButton(window.get(), QZRect(10, 70, 90, 90), "Tres", ink, face);
    skipped->tabKind = 0;
    FnLink g = noted("third got the focus"), d = noted("default pressed");
    QZLinkToFct lg = g.link(), ld = d.link();
    third->setGotFocusLink(&lg);
    third->setLink(&ld);
    first->setFocus();
    SendMessageA(first->getHandle(), WM_CHAR, '\t', 0);
    EXPECT_TRUE(third->hasFocus());
    SendMessageA(third->getHandle(), WM_CHAR, '\t', 0);
    EXPECT_TRUE(first->hasFocus()) << "wraps to the head, past the skipped control";
    third->setDefault(true);
    EXPECT_TRUE(third->isDefault());
    SendMessageA(first->getHandle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(first->getHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"third got the focus", "default pressed"}));
    // Without a default button Return stays with the control.
    third->setDefault(false);
    EXPECT_FALSE(third->isDefault());
    SendMessageA(first->getHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(QZNControlTest, ScrollBarsMoveByTheirCodesAndClicks) {
    auto* bar = new QZNScrollBar(window.get(), QZRect(300, 20, 320, 220), 50, 10);
    EXPECT_NE(GetWindowLongA(bar->getHandle(), GWL_STYLE) & SBS_VERT, 0);
    int changes = 0;
    FnLink c{[&] { ++changes; }};
    QZLinkToFct lc = c.link();
    bar->setChangeLink(&lc);
    const HWND parent = window->getWindowRef();
    auto send = [&](WORD code, WORD thumb = 0) {
        SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(code, thumb),
                     reinterpret_cast<LPARAM>(bar->getHandle()));
        return bar->getPosition();
    };
    struct Step {
        WORD code, thumb;
        int want;
    } steps[] = {{SB_LINEDOWN, 0, 1},        {SB_PAGEDOWN, 0, 11},    {SB_LINEUP, 0, 10},
                 {SB_PAGEUP, 0, 0},          {SB_PAGEUP, 0, 0},       {SB_BOTTOM, 0, 50},
                 {SB_PAGEDOWN, 0, 50},       {SB_THUMBTRACK, 20, 20}, {SB_TOP, 0, 0},
                 {SB_THUMBPOSITION, 30, 30}, {SB_ENDSCROLL, 0, 30}};
    for (const Step& st : steps)
        EXPECT_EQ(send(st.code, st.thumb), st.want) << st.code;
    EXPECT_EQ(changes, 8) << "only real moves are reported";
    // Clicks: the lower arrow steps one, the track below the thumb a page.
    bar->setPosition(0);
    host->click(310, 215);
    host->click(310, 150);
    pump();
    EXPECT_EQ(bar->getPosition(), 11);
    bar->setRange(5);
    EXPECT_EQ(bar->getRangeMax(), 5);
    EXPECT_EQ(bar->getPosition(), 5);
}

TEST_F(QZNControlTest, ButtonsAreDrawnOnTheScreen) {
    const PixelGrid grid = screenPixels();
    const std::uint8_t before = grid.at(50, 120);
    auto* ok = new QZNPushButton(window.get(), QZRect(20, 100, 100, 140), "Continuar",
                                 QZColor(0, 0, 0), QZColor(0xC000, 0xC000, 0xC000));
    UpdateWindow(ok->getHandle());
    const std::uint8_t frameColour = grid.at(20, 100), faceColour = grid.at(22, 102);
    EXPECT_NE(frameColour, faceColour);
    EXPECT_NE(faceColour, before);
    int ink = 0;
    for (int y = 104; y < 136; ++y)
        for (int x = 24; x < 96; ++x)
            ink += grid.at(x, y) != faceColour;
    EXPECT_GT(ink, 20) << "the caption is drawn";
    // A horizontal scroll bar: the thumb (at the start) on a lighter track.
    auto* bar = new QZNScrollBar(window.get(), QZRect(200, 100, 400, 120), 10, 2);
    UpdateWindow(bar->getHandle());
    const std::uint8_t thumb = grid.at(230, 110), track = grid.at(300, 110);
    EXPECT_NE(thumb, track);
    bar->setPosition(10);
    UpdateWindow(bar->getHandle());
    EXPECT_EQ(grid.at(300, 110), track);
    EXPECT_NE(grid.at(370, 110), track) << "the thumb moved to the end";
    ok->show(false);
    pump();
    EXPECT_FALSE(ok->isVisible());
}

} // namespace
