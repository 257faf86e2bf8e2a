/*
 * Drives the debug window through its free functions on a headless window host and reads back what
 * it holds. The window and its lines are state shared behind those functions: the first print
 * creates the window, later ones append a line, and a full window drops lines from the top.
 * Resizing and the close box go through window calls and messages, after which capacity and lines
 * are read again. Destroying clears both window and lines, so the next print starts afresh.
 */
#include <gtest/gtest.h>

#include <string>

#include "apptest.h"
#include "qzapp.h"
#include "qzdebugwin.h"
#include "win/headless.h"
#include "win/user.h"

namespace {

class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::freshHost();
        app = apptest::makeApp();
    }
    void TearDown() override {
        // The debug window goes before the application, whose window owns it. One test has
        // destroyed it already by this point, so the call must also work with no window.
        QZDebugWindowDestroy();
        app.reset();
    }
    std::unique_ptr<QZApp> app;
};

TEST_F(DebugWindowTest, FirstPrintCreatesTheWindowWithItsLine) {
    EXPECT_EQ(QZDebugWindowHandle(), nullptr);
    QZDebugWindowPrint("first");
    win::HWND w = QZDebugWindowHandle();
    ASSERT_NE(w, nullptr);
    std::int32_t x, y, width, height;
    QZDebugWindowGetRect(&x, &y, &width, &height);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 400);
    char title[32] = {};
    win::GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "QZDebug");
    EXPECT_TRUE(win::IsWindowVisible(w));
    EXPECT_NE(win::GetActiveWindow(), w);
    EXPECT_EQ(win::GetWindow(w, win::GW_OWNER), app->getWindow());
    ASSERT_EQ(QZDebugWindowLineCount(), 1);
    EXPECT_EQ(QZDebugWindowLine(0), "first");
    // A null text repaints only.
    QZDebugWindowPrint(nullptr);
    EXPECT_EQ(QZDebugWindowLineCount(), 1);
}

TEST_F(DebugWindowTest, StaysAboveTheApplicationWindowWhileItLives) {
    win::HeadlessHost& host = static_cast<win::HeadlessHost&>(win::host());
    QZDebugWindowPrint("first");
    win::HWND w = QZDebugWindowHandle();
    EXPECT_TRUE(win::GetWindowLongA(w, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    EXPECT_TRUE(host.alwaysOnTop);
    // Even an explicit raise of the application window leaves the debug window as the desktop's
    // first child, which is the top of the z-order.
    win::BringWindowToTop(app->getWindow());
    EXPECT_EQ(win::GetWindow(win::GetDesktopWindow(), win::GW_CHILD), w);
    QZDebugWindowDestroy();
    EXPECT_FALSE(host.alwaysOnTop);
}

TEST_F(DebugWindowTest, OldestLineScrollsAwayWhenFull) {
    QZDebugWindowPrint("line 0");
    std::int32_t capacity = QZDebugWindowCapacity();
    ASSERT_GT(capacity, 1);
    win::RECT client{};
    win::GetClientRect(QZDebugWindowHandle(), &client);
    // Only whole lines count: the division drops a partly visible line at the bottom.
    EXPECT_EQ(capacity, (client.bottom - client.top) / QZDebugWindowLineHeight());
    for (int i = 1; i <= capacity; ++i)
        QZDebugWindowPrint(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(QZDebugWindowLineCount(), capacity);
    EXPECT_EQ(QZDebugWindowLine(0), "line 1");
    EXPECT_EQ(QZDebugWindowLine(capacity - 1), "line " + std::to_string(capacity));
}

TEST_F(DebugWindowTest, ResizingKeepsTheNewestLinesThatFit) {
    QZDebugWindowPrint(nullptr);
    win::HWND w = QZDebugWindowHandle();
    std::int32_t h = QZDebugWindowLineHeight();
    for (int i = 0; i < 6; ++i)
        QZDebugWindowPrint(std::to_string(i).c_str());
    win::RECT outer{}, client{};
    win::GetWindowRect(w, &outer);
    win::GetClientRect(w, &client);
    // MoveWindow takes outer sizes, so the height of caption and borders is measured here and
    // added to get a client area of an exact number of lines.
    std::int32_t frame = (outer.bottom - outer.top) - (client.bottom - client.top);
    // Room for three lines: the newest three stay, in order.
    win::MoveWindow(w, 50, 50, 300, frame + 3 * h, win::TRUE);
    EXPECT_EQ(QZDebugWindowCapacity(), 3);
    ASSERT_EQ(QZDebugWindowLineCount(), 3);
    EXPECT_EQ(QZDebugWindowLine(0), "3");
    EXPECT_EQ(QZDebugWindowLine(2), "5");
    // Taller again: all lines stay and there is room for more.
    win::MoveWindow(w, 50, 50, 300, frame + 10 * h, win::TRUE);
    EXPECT_EQ(QZDebugWindowCapacity(), 10);
    EXPECT_EQ(QZDebugWindowLineCount(), 3);
    QZDebugWindowPrint("6");
    EXPECT_EQ(QZDebugWindowLine(3), "6");
    // No room for a line: the text is not kept, nothing fails.
    win::MoveWindow(w, 50, 50, 300, frame + h / 2 + 1, win::TRUE);
    // With a line height of 16 the client area is 9 high, and 9 / 16 gives a capacity of 0. The
    // four lines held before are gone as well.
    QZDebugWindowPrint("lost");
    EXPECT_EQ(QZDebugWindowCapacity(), 0);
    EXPECT_EQ(QZDebugWindowLineCount(), 0);
}

TEST_F(DebugWindowTest, CloseBoxLeavesItOpenAndTheClosingFunctionDestroysIt) {
    QZDebugWindowPrint("kept");
    win::HWND w = QZDebugWindowHandle();
    win::SendMessageA(w, win::WM_CLOSE, 0, 0);
    EXPECT_EQ(QZDebugWindowHandle(), w);
    EXPECT_TRUE(win::IsWindow(w));
    QZDebugWindowMoveTo(120, 80);
    std::int32_t x, y, width, height;
    QZDebugWindowGetRect(&x, &y, &width, &height);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(width, 300);

    // The module's closing function is in the start-up list at order 7.
    const QZAppInitTerm* record = nullptr;
    for (const QZListElement<QZAppInitTerm>* e = QZAppGetInitTermList()->getHead(); e; e = e->next)
        if (e->data->term == &QZDebugWindowDestroy)
            record = e->data;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->order, 7);
    EXPECT_EQ(record->init, nullptr);
    record->term();
    EXPECT_EQ(QZDebugWindowHandle(), nullptr);
    EXPECT_FALSE(win::IsWindow(w));
    EXPECT_EQ(QZDebugWindowLineCount(), 0);
    // The variables still hold 120, 80 and the old size, so the sum is zero only if the call
    // writes its outputs without a window too.
    QZDebugWindowGetRect(&x, &y, &width, &height);
    EXPECT_EQ(x + y + width + height, 0);
    // A later print makes a new, empty window.
    QZDebugWindowPrint("again");
    EXPECT_EQ(QZDebugWindowLineCount(), 1);
}

} // namespace
