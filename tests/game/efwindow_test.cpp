// The effects window: palettes through their hook and the filter, backgrounds that are missing,
// the black screen, double clicks as presses and the two transitions.
#include "efwindow.h"

#include "qzistream.h"
#include "qzsys.h"
#include "trinkets/support/trinketfix.h"
#include "win/headless.h"
#include "win/user.h"

#include <vector>

using namespace trinkettest;

namespace {

std::vector<std::uint8_t> gPalette; // the bytes the palette hook answers with
QZColor gFiltered[256];
int gFilterCalls = 0;

// Only id 5 has a palette; any other id, or an empty gPalette, gets null, which stands for a
// missing resource.
QZIStream* paletteHook(std::int16_t id) {
    if (id != 5 || gPalette.empty())
        return nullptr;
    return new QZIStreamMem(gPalette.data(), static_cast<std::int32_t>(gPalette.size()));
}
QZIStream* noBackground(std::int16_t) {
    return nullptr;
}
void recordFilter(QZColor* palette, std::int32_t) {
    ++gFilterCalls;
    std::copy(palette, palette + 256, gFiltered);
}

// Builds 256 colours of three two-byte components, high byte first, 1536 bytes in all. Entry 12 is
// 255 in each component and the rest are value, so a test can tell a position in the palette from
// the fill.
std::vector<std::uint8_t> rrgb(std::uint8_t value) {
    std::vector<std::uint8_t> b;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            b.push_back(i == 12 ? 255 : value);
            b.push_back(0);
        }
    return b;
}

class EffectsWindowTest : public TrinketTest {
protected:
    // The base set-up comes first because the window needs the application it provides. The hooks
    // are static, so they are installed anew for each test.
    void SetUp() override {
        TrinketTest::SetUp();
        gPalette = rrgb(40);
        gFilterCalls = 0;
        EffectsWindow::setPaletteURL(paletteHook);
        EffectsWindow::setBackgroundURL(noBackground);
        EffectsWindow::setPaletteFilter(recordFilter);
        window = std::make_unique<EffectsWindow>(QZRect(0, 0, 640, 480));
    }
    void TearDown() override {
        // The window has to go while the application of the base fixture still exists.
        window.reset();
        TrinketTest::TearDown();
    }
    std::unique_ptr<EffectsWindow> window;
};

TEST_F(EffectsWindowTest, PaletteGoesThroughTheFilterOntoTheWindow) {
    ASSERT_EQ(window->setPalette(5), 1);
    EXPECT_EQ(gFilterCalls, 1);
    // The high byte comes first: 255 followed by 0 reads as 0xFF00, just as 40 followed by 0 reads
    // as 40 << 8 in the next check.
    EXPECT_EQ(gFiltered[12], QZColor(0xFF00, 0xFF00, 0xFF00, kQZColorRGB));
    EXPECT_EQ(gFiltered[100], QZColor(40 << 8, 40 << 8, 40 << 8, kQZColorRGB));
    EXPECT_EQ(window->getBackBuffer()->getPaletteEntry(100).red, 40 << 8);

    EXPECT_EQ(window->setPalette(6), 0); // no such palette
    // One byte less than the 1536 of a full palette, so the last component can't be read.
    gPalette.resize(1535);               // cut short
    EXPECT_EQ(window->setPalette(5), 0);
    // Neither failure got as far as the filter, and the back buffer keeps the colours of the first
    // load.
    EXPECT_EQ(gFilterCalls, 1);
    EXPECT_EQ(window->getBackBuffer()->getPaletteEntry(100).red, 40 << 8);
}

TEST_F(EffectsWindowTest, MissingBackgroundChangesNothing) {
    ASSERT_EQ(window->setPalette(5), 1);
    // Palette 5 would load if it were asked for, so the unchanged filter count shows that the
    // background is tried first and its failure ends the call.
    EXPECT_EQ(window->setBackground(7, 5), 0);
    EXPECT_EQ(window->getBackground(), nullptr);
    EXPECT_EQ(gFilterCalls, 1); // the palette was not loaded either
}

TEST_F(EffectsWindowTest, BlankAndShowTheScreen) {
    window->setBackground(new QZTBackground());
    Box box(window.get(), QZRect(10, 10, 50, 50), 77);
    window->update();
    EXPECT_EQ(at(*window, 20, 20), 77);
    window->blankScreen();
    EXPECT_FALSE(window->isScreenShown());
    EXPECT_EQ(at(*window, 20, 20), 0);
    // At x 100 the box covers the point (110, 20), which the checks below read both on the screen
    // and in the back buffer.
    box.setX(100);
    window->update(); // drawn into the back buffer, not shown
    EXPECT_EQ(at(*window, 110, 20), 0);
    EXPECT_EQ(back(*window, 110, 20), 77);
    window->showScreen();
    EXPECT_TRUE(window->isScreenShown());
    EXPECT_EQ(at(*window, 110, 20), 77);
}

TEST_F(EffectsWindowTest, DoubleClickCountsAsAPressWhenDisabled) {
    Box box(window.get(), QZRect(10, 10, 50, 50), 77);
    for (std::int32_t disabled : {0, 1}) {
        journal().clear();
        window->setDoubleClicksDisabled(disabled);
        win::MSG m{};
        m.hwnd = window->getWindowRef();
        m.message = win::WM_LBUTTONDBLCLK;
        // A mouse message packs y into the upper 16 bits and x into the lower, so this is the
        // point (20, 20), inside the box.
        m.lParam = (20 << 16) | 20;
        QZEventSetCurrent(m);
        window->doubleClick();
        ASSERT_FALSE(journal().empty()) << disabled;
        EXPECT_EQ(journal()[0], disabled ? "down:0" : "dbl:0");
        // Ends the press, so that the second pass starts with no button held.
        window->mouseUp();
    }
}

int gFinished = 0;
void countFinish(void*) {
    ++gFinished;
}

TEST_F(EffectsWindowTest, TransitionsRunOnTheTickClockAndEnd) {
    gFinished = 0;
    QZLinkToFct finish(countFinish);
    // Duration 0 finishes at once.
    window->startWipe(0, 0, 0, &finish);
    EXPECT_EQ(gFinished, 1);
    EXPECT_EQ(window->getTransitionKind(), 0);

    // A closing wipe over 30 ticks: half way, half the screen is black.
    fillScreen(9);
    window->startWipe(1, 30, 1, &finish);
    EXPECT_EQ(window->getTransitionKind(), 2);
    host->advance(250); // 15 ticks
    // Drops any wait left from earlier, so the value read after the tasks have run belongs to this
    // step.
    win::takeYieldWait();
    app->getTaskList().apply(QZTask::runIfActive);
    // At 60 ticks a second a tick lasts 16.7 ms, hence at most 17.
    EXPECT_LE(win::takeYieldWait(), 17u) << "the loop wakes for the next tick's step";
    // After 15 of 30 ticks the black reaches the middle, x 320: x 100 is covered and x 600 still
    // shows the fill.
    EXPECT_EQ(at(*window, 100, 100), 0);
    EXPECT_EQ(at(*window, 600, 100), 9);
    EXPECT_EQ(gFinished, 1);
    // 550 ms in all make 33 ticks, past the 30 of the wipe, so this step completes it and calls
    // the link.
    host->advance(300);
    app->getTaskList().apply(QZTask::runIfActive);
    EXPECT_EQ(gFinished, 2);
    EXPECT_EQ(at(*window, 600, 100), 0);
    EXPECT_EQ(window->getTransitionKind(), 0);

    // An iris closing on the centre; the black screen ends it without its finish link.
    window->blankScreen();
    fillScreen(9);
    window->startIris(60, QZPoint(320, 240), 0, &finish);
    EXPECT_EQ(window->getTransitionKind(), 1);
    // 500 ms are 30 of the 60 ticks: the corner is already black while the centre is still open.
    host->advance(500);
    app->getTaskList().apply(QZTask::runIfActive);
    EXPECT_EQ(at(*window, 2, 2), 0);
    EXPECT_EQ(at(*window, 320, 240), 9);
    window->blankScreen();
    EXPECT_EQ(window->getTransitionKind(), 0);
    // Well past the end the iris would have had, so a transition that was still alive would have
    // raised the count to 3.
    host->advance(2000);
    app->getTaskList().apply(QZTask::runIfActive);
    EXPECT_EQ(gFinished, 2);
}

TEST(EffectsWindowHooks, MissingHooksAreFatal) {
    EffectsWindow::setPaletteURL(nullptr);
    EffectsWindow::setBackgroundURL(nullptr);
    // The statement runs in a child process, so the application and window made there leave
    // nothing behind in this one. The pattern leaves the source file and line number open, and the
    // message text is matched as it stands.
    EXPECT_DEATH(
        {
            QZApp::setInitialized(true);
            win::useHeadlessHost();
            QZApp app(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
            EffectsWindow w(QZRect(0, 0, 640, 480));
            w.setPalette(1);
        },
        "\nQZDebug Fatal Error!\npaletteURL == NULL\n[^\n]*\nLine # [0-9]+\n"
        "Palette URL is not installed in EffectsWindow");
    EXPECT_DEATH(
        {
            QZApp::setInitialized(true);
            win::useHeadlessHost();
            QZApp app(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
            EffectsWindow w(QZRect(0, 0, 640, 480));
            w.setBackground(1, 1);
        },
        "\nQZDebug Fatal Error!\nbackgroundURL == NULL\n[^\n]*\nLine # [0-9]+\n"
        "Background URL is not installed in EffectsWindow");
}

} // namespace
