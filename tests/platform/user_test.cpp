// Windows, the message queue and input on the headless host.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image.h"
#include "pump.h"
#include "win/ddraw.h"
#include "win/gdi.h"
#include "win/headless.h"
#include "win/instance.h"
#include "win/kernel.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// One message as a window procedure got it. Keeping the window lets a test tell apart messages for
// the parent and the child.
struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// Filled by recProc for the windows that use it, in order of arrival. It is global because a
// window procedure has no other way to reach the test, so tests clear it before the input they
// examine.
std::vector<Rec> gRecs;
bool gRecordAll = false;

bool interesting(UINT m) {
    if (gRecordAll)
        return true;
    // The two ranges take in the button messages of the left, right and middle buttons, and the
    // key and character messages with their system forms. Leaving out the rest keeps the expected
    // lists short.
    return m == WM_MOUSEMOVE || (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) ||
           m == WM_SETCURSOR || m == WM_ACTIVATEAPP || (m >= WM_KEYDOWN && m <= WM_SYSCHAR) ||
           m == WM_PAINT || m == WM_ERASEBKGND || m == WM_CLOSE || m == WM_ENDSESSION ||
           m == WM_USER || m == WM_USER + 1 || m == WM_SYSCOMMAND;
}

LRESULT recProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Recorded before it is handled, so messages sent from inside the handling come later in the
    // list. That is why WM_PAINT stands before the WM_ERASEBKGND that BeginPaint sends.
    if (interesting(m))
        gRecs.push_back({h, m, w, l});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint mark the area as painted. Without them the window would stay
        // invalid and WM_PAINT would keep coming.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    // TRUE says the message is dealt with. On Windows, passing WM_SETCURSOR to DefWindowProc would
    // offer it to the parent as well, adding a record.
    if (m == WM_SETCURSOR || m == WM_ERASEBKGND)
        return TRUE;
    return DefWindowProcA(h, m, w, l);
}

// With no window given, the messages of all recorded windows are returned in one list.
std::vector<UINT> messages(HWND only = nullptr) {
    std::vector<UINT> v;
    for (const Rec& r : gRecs)
        if (!only || r.hwnd == only)
            v.push_back(r.msg);
    return v;
}

// Each test starts with a shown 640 × 480 top window at the origin and a child at (100, 50), 200 ×
// 100 in size, both recording through recProc. Screen positions in the tests become child
// positions by taking off 100 and 50.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &useHeadlessHost();
        gRecs.clear();
        gRecordAll = false;
        for (const char* name : {"UserTestTop", "UserTestChild", "UserTestPlain"}) {
            WNDCLASSA wc{};
            // The plain class goes without CS_DBLCLKS, so the double-click test can show that its
            // windows get a second button-down instead.
            wc.style = std::string(name) == "UserTestPlain" ? 0 : CS_DBLCLKS;
            wc.lpfnWndProc = recProc;
            wc.cbWndExtra = 8;
            wc.lpszClassName = name;
            RegisterClassA(&wc);
        }
        top = CreateWindowExA(0, "UserTestTop", "top", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480,
                              nullptr, nullptr, nullptr, nullptr);
        child = CreateWindowExA(0, "UserTestChild", nullptr, WS_CHILD | WS_CLIPSIBLINGS, 100, 50,
                                200, 100, top, nullptr, nullptr, nullptr);
        ShowWindow(top, SW_SHOW);
        ShowWindow(child, SW_SHOWNA);
        SetFocus(top);
        // Creating, showing and focusing the windows sends messages of its own. They are handled
        // and then dropped, so the test sees only what it causes.
        pumpMessages();
        gRecs.clear();
    }
    void TearDown() override {
        // The windows go before their classes, as Windows refuses to unregister a class still in
        // use; destroying the parent takes the child with it.
        DestroyWindow(top);
        UnregisterClassA("UserTestTop", nullptr);
        UnregisterClassA("UserTestChild", nullptr);
        UnregisterClassA("UserTestPlain", nullptr);
    }
    // Gets activation out of the way, for tests in which WM_ACTIVATEAPP would only be in the way
    // of the input they look at.
    void activate() {
        host->activate(true);
        pumpMessages();
        gRecs.clear();
    }
    HeadlessHost* host = nullptr;
    HWND top = nullptr;
    HWND child = nullptr;
};

} // namespace

// Paints its client area in the colour its user data holds.
LRESULT fillProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The colour is read at each paint, so one procedure serves windows of several colours and
        // a change of user data shows at the next repaint.
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// A top-most window, as the trace window is made: above every other top-level window whatever
// comes to the front, on the screen too, and the host above the other programs meanwhile.
TEST_F(UserTest, ATopMostWindowStaysAboveTheOthers) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = fillProc;
    wc.lpszClassName = "UserTestFill";
    RegisterClassA(&wc);
    // Replaces recProc for the top window, so that it is filled with a colour which can be checked
    // on the screen. Its messages are no longer recorded.
    SetWindowLongPtrA(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(fillProc));
    SetWindowLongA(top, GWL_USERDATA, static_cast<LONG_PTR>(RGB(0, 128, 0)));
    // The windows are made hidden, as WS_VISIBLE is missing, and all start at y = 50, so only x
    // decides where they overlap.
    const auto make = [](COLORREF c, int x) {
        HWND h = CreateWindowExA(0, "UserTestFill", nullptr, WS_POPUP, x, 50, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(c));
        return h;
    };
    const HWND trace = make(RGB(255, 0, 0), 50);
    // The desktop's children are linked from front to back, so the vector's first entry is the
    // front window.
    const auto order = [] {
        std::vector<HWND> v;
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            v.push_back(h);
        return v;
    };
    EXPECT_FALSE(host->alwaysOnTop);
    SetWindowPos(trace, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_TRUE(GetWindowLongA(trace, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(host->alwaysOnTop);
    // What comes to the front, and what is made later, stays under it.
    BringWindowToTop(top);
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const HWND later = make(RGB(0, 0, 255), 150);
    ShowWindow(later, SW_SHOW);
    EXPECT_EQ(order(), (std::vector<HWND>{trace, later, top}));
    // Asks for the places the windows already have, each just behind the one named, so the order
    // must not change.
    SetWindowPos(top, later, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(later, trace, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{trace, later, top}));
    InvalidateRect(top, nullptr, TRUE);
    InvalidateRect(later, nullptr, TRUE);
    pumpMessages();
    // The trace window covers columns 50 to 249, the later one 150 to 349 and the first the whole
    // screen. The points read at x = 100, 300 and 500 therefore each have a different window in
    // front. The values are palette indexes.
    const PixelGrid grid = screenPixels();
    EXPECT_EQ(grid.at(100, 100), 249) << "the top-most window, red, is drawn over the others";
    EXPECT_EQ(grid.at(300, 100), 252) << "the later window, blue, over the first";
    EXPECT_EQ(grid.at(500, 100), 2) << "the first window, green";
    // Its state: not changed by SetWindowLongA, given up by HWND_NOTOPMOST and HWND_BOTTOM.
    SetWindowLongA(trace, GWL_EXSTYLE, 0);
    EXPECT_TRUE(GetWindowLongA(trace, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ShowWindow(trace, SW_HIDE);
    EXPECT_FALSE(host->alwaysOnTop) << "no top-most window shown";
    ShowWindow(trace, SW_SHOWNA);
    EXPECT_TRUE(host->alwaysOnTop);
    SetWindowPos(trace, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongA(trace, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(host->alwaysOnTop);
    // Without its top-most state, trace can be passed by another window again.
    BringWindowToTop(top);
    EXPECT_EQ(order(), (std::vector<HWND>{top, trace, later}));
    SetWindowPos(trace, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{top, trace, later})) << "already not top-most: stays";
    SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{later, top, trace}));
    // Sending a window to the bottom also takes the top-most state from it; otherwise it would
    // have to stay above the rest.
    SetWindowPos(later, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongA(later, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(order(), (std::vector<HWND>{top, trace, later}));
    // Made top-most once more so that the host's flag is up when the window is destroyed: the flag
    // must fall with the window, with no call to hide it first.
    SetWindowPos(trace, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(host->alwaysOnTop);
    DestroyWindow(trace);
    EXPECT_FALSE(host->alwaysOnTop) << "the top-most window is gone";
    DestroyWindow(later);
    UnregisterClassA("UserTestFill", nullptr);
}

TEST_F(UserTest, PostedMessagesWaitForTheQueueInOrderSentOnesRunAtOnce) {
    PostMessageA(child, WM_USER, 1, 0);
    PostMessageA(top, WM_USER, 2, 0);
    // Sent last but handled first, before SendMessageA returns. The posted ones wait for the pump
    // and keep their order although they go to different windows; the numbers in wParam tell them
    // apart.
    SendMessageA(child, WM_USER + 1, 3, 0);
    ASSERT_EQ(gRecs.size(), 1u);
    EXPECT_EQ(gRecs[0].msg, WM_USER + 1u);
    pumpMessages();
    ASSERT_EQ(gRecs.size(), 3u);
    EXPECT_EQ(gRecs[1].wp, 1u);
    EXPECT_EQ(gRecs[2].wp, 2u);
}

TEST_F(UserTest, TranslateMessageMakesCharactersWithTheKeyDownsScanCode) {
    activate();
    // Keys that make a character are checked with its code, letters with and without shift, and
    // function and movement keys are expected to make none.
    struct Case {
        UINT vk;
        bool shift;
        int ch; // -1: no character
    } cases[] = {{VK_BACK, false, 8},    {VK_TAB, false, 9},     {VK_RETURN, false, 13},
                 {VK_ESCAPE, false, 27}, {'A', false, 'a'},      {'A', true, 'A'},
                 {'1', true, '!'},       {VK_SPACE, false, ' '}, {VK_F5, false, -1},
                 {VK_F12, false, -1},    {VK_LEFT, false, -1},   {VK_DELETE, false, -1},
                 {VK_HOME, false, -1},   {VK_PAUSE, false, -1}};
    for (const Case& c : cases) {
        gRecs.clear();
        // Shift is held around the key press, as the character depends on the shift state when the
        // key's message is translated.
        if (c.shift)
            host->key(VK_SHIFT, true);
        host->keyPress(c.vk);
        if (c.shift)
            host->key(VK_SHIFT, false);
        pumpMessages();
        const Rec* down = nullptr;
        const Rec* chr = nullptr;
        for (const Rec& r : gRecs) {
            // Matching the key code keeps shift's own key-down out of it.
            if (r.msg == WM_KEYDOWN && r.wp == c.vk)
                down = &r;
            if (r.msg == WM_CHAR)
                chr = &r;
        }
        ASSERT_NE(down, nullptr) << c.vk;
        if (c.ch < 0) {
            EXPECT_EQ(chr, nullptr) << c.vk;
            continue;
        }
        ASSERT_NE(chr, nullptr) << c.vk;
        EXPECT_EQ(chr->wp, static_cast<WPARAM>(c.ch)) << c.vk;
        // Bits 16 to 23 of lParam hold the scan code. It must be carried from the key-down to the
        // character, and must not be 0, or the comparison would prove nothing.
        EXPECT_EQ(chr->lp & 0xFF0000, down->lp & 0xFF0000) << c.vk;
        EXPECT_NE(down->lp & 0xFF0000, 0) << c.vk;
    }
}

TEST_F(UserTest, AltAndF10AreSystemKeys) {
    activate();
    host->key(VK_MENU, true);
    host->keyPress('X');
    host->key(VK_MENU, false);
    host->keyPress(VK_F10);
    pumpMessages();
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const Rec& r : gRecs)
        if (r.msg >= WM_KEYDOWN && r.msg <= WM_SYSCHAR)
            keys.push_back({r.msg, r.wp});
    // While Alt is down, X comes as system messages with a system character, in lower case as
    // shift is up. F10 is a system key without Alt and makes no character.
    std::vector<std::pair<UINT, WPARAM>> want{
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'},    {WM_SYSCHAR, 'x'},    {WM_SYSKEYUP, 'X'},
        {WM_SYSKEYUP, VK_MENU},   {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}};
    EXPECT_EQ(keys, want);
}

TEST_F(UserTest, DoubleClicksAsWindowsDeliversThem) {
    activate();
    HWND plain = CreateWindowExA(0, "UserTestPlain", nullptr, WS_CHILD | WS_VISIBLE, 400, 300, 100,
                                 100, top, nullptr, nullptr, nullptr);
    struct Case {
        HWND target;
        int x, y;
        DWORD gapMs;
        bool dbl;
    } cases[] = {
        {child, 150, 80, 100, true}, {child, 150, 80, 600, false}, {plain, 450, 350, 100, false}};
    for (const Case& c : cases) {
        gRecs.clear();
        host->click(c.x, c.y);
        pumpMessages();
        host->advance(c.gapMs);
        // One pixel away from the first click, as a small movement must still count as a double
        // click.
        host->click(c.x + 1, c.y);
        pumpMessages();
        // Lets the double-click time run out. The next case clicks at the same place, and its
        // first click could otherwise pair with this one.
        host->advance(1000);
        std::vector<UINT> buttons;
        for (const Rec& r : gRecs)
            if (r.msg >= WM_LBUTTONDOWN && r.msg <= WM_LBUTTONDBLCLK && r.hwnd == c.target)
                buttons.push_back(r.msg);
        std::vector<UINT> want{WM_LBUTTONDOWN, WM_LBUTTONUP,
                               c.dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, WM_LBUTTONUP};
        EXPECT_EQ(buttons, want) << c.gapMs;
    }
    DestroyWindow(plain);
}

TEST_F(UserTest, ActivationComesBeforeTheClickAndTheCursorQueryBeforeEachMouseMessage) {
    // The application is not activated first, so the click itself has to do it.
    host->click(150, 80);
    pumpMessages();
    std::vector<UINT> want{WM_ACTIVATEAPP, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETCURSOR,
                           WM_LBUTTONUP};
    std::vector<UINT> got;
    // Activation is looked for at the top window and the rest at the child, which lies under the
    // pointer. Records of the other window are left out so that the list is one sequence.
    for (const Rec& r : gRecs)
        if (r.msg == WM_ACTIVATEAPP ? r.hwnd == top : r.hwnd == child)
            got.push_back(r.msg);
    // Each cursor query is sent as its input is converted, before its message is taken.
    EXPECT_EQ(got, want);
    for (const Rec& r : gRecs) {
        if (r.msg == WM_SETCURSOR) {
            EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(r.lp)), HTCLIENT);
        } else if (r.msg == WM_LBUTTONDOWN) {
            // Positions are relative to the window's client area: 150 - 100 = 50 and 80 - 50 = 30.
            EXPECT_EQ(GET_X_LPARAM(r.lp), 50);
            EXPECT_EQ(GET_Y_LPARAM(r.lp), 30);
        }
    }
}

TEST_F(UserTest, CaptureSendsTheMouseToOneWindowInItsCoordinates) {
    activate();
    SetCapture(child);
    // This point is outside the child, yet the captured move goes to it as (10 - 100, 20 - 50) =
    // (-90, -30). Negative positions are why the coordinates must be read as signed numbers. Once
    // released, the next move goes to the window under the pointer.
    host->mouseMove(10, 20);
    pumpMessages();
    ReleaseCapture();
    host->mouseMove(11, 20);
    pumpMessages();
    std::vector<Rec> moves;
    for (const Rec& r : gRecs)
        if (r.msg == WM_MOUSEMOVE)
            moves.push_back(r);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lp), -90);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lp), -30);
    EXPECT_EQ(moves[1].hwnd, top);
}

TEST_F(UserTest, KeyStateFollowsTheMessagesTakenAsyncStateTheInput) {
    activate();
    host->key(VK_SHIFT, true);
    host->key('B', true);
    MSG m;
    // Takes a single message, the shift key-down, while B's is still waiting, so GetKeyState must
    // already know the one and not yet the other.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, VK_SHIFT);
    // The B key-down is converted only when the queue needs it.
    EXPECT_LT(GetKeyState(static_cast<int>(VK_SHIFT)), 0);
    EXPECT_GE(GetKeyState('B'), 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState('B'), 0);
    EXPECT_LT(GetAsyncKeyState('B'), 0);
    host->key('B', false);
    host->key(VK_SHIFT, false);
    pumpMessages();
    EXPECT_GE(GetKeyState('B'), 0);
    EXPECT_GE(GetAsyncKeyState(static_cast<int>(VK_SHIFT)), 0);
}

TEST_F(UserTest, PeekMessageFiltersByRange) {
    activate();
    host->keyPress('K');
    host->click(150, 80);
    MSG m;
    int mouse = 0, keys = 0;
    // The key went in first but is passed over: a filtered peek takes what matches and leaves the
    // rest queued. The click gives a down and an up, and the key does the same; no character is
    // made as nothing is translated here.
    while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE | PM_NOYIELD))
        ++mouse;
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD))
        ++keys;
    EXPECT_EQ(mouse, 2);
    EXPECT_EQ(keys, 2);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD));
}

TEST_F(UserTest, RedrawNowPaintsSynchronouslyEraseFirstChildrenAfter) {
    gRecordAll = false;
    // With RDW_UPDATENOW the painting is done before the call returns, so the records can be read
    // without pumping.
    RedrawWindow(top, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<std::pair<HWND, UINT>> got;
    for (const Rec& r : gRecs)
        got.push_back({r.hwnd, r.msg});
    std::vector<std::pair<HWND, UINT>> want{
        {top, WM_PAINT}, {top, WM_ERASEBKGND}, {child, WM_PAINT}, {child, WM_ERASEBKGND}};
    EXPECT_EQ(got, want);
    gRecs.clear();
    // Nothing is left to paint, as the windows were validated by the synchronous painting.
    pumpMessages();
    EXPECT_TRUE(gRecs.empty());
    // Invalidated without erasing, so BeginPaint sends no WM_ERASEBKGND and only the paint is
    // recorded.
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    EXPECT_EQ(messages(), std::vector<UINT>{WM_PAINT});
}

TEST_F(UserTest, ExtraBytesHoldAPointerAtLongZeroBesideLongFour) {
    int object = 0;
    // A pointer takes 8 bytes on a 64-bit host, so in plain bytes the long at offset 4 would
    // overwrite its upper half. Both values have to be kept whole in an area declared with the 8
    // bytes that 32-bit code would ask for.
    SetWindowLongPtrA(child, 0, reinterpret_cast<LONG_PTR>(&object));
    SetWindowLongA(child, 4, 0x2B2B5A51);
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(child, 0)), &object);
    EXPECT_EQ(GetWindowLongA(child, 4), 0x2B2B5A51);
    EXPECT_EQ(GetWindowLongA(child, 8), 0); // past the 8 bytes
}

TEST_F(UserTest, CursorDisplayCounterAndShownCursor) {
    // The counter starts at 0 and the cursor is shown while it is not negative. After two hides, a
    // single show is not enough: -2 goes to -1, then to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(host->cursorVisible);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    // Loading the same system cursor again gives the same handle, so handles can be compared.
    EXPECT_EQ(wait, LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_NE(wait, LoadCursorA(nullptr, IDC_ARROW));
    SetCursor(wait);
    EXPECT_TRUE(host->cursorVisible);
    EXPECT_EQ(host->cursor, HostCursor::Wait);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(7)), nullptr);
}

TEST_F(UserTest, CloseButtonEndSessionAndQuit) {
    activate();
    host->endSession();
    host->closeButton();
    pumpMessages();
    // The close button comes as a system command, which DefWindowProc turns into WM_CLOSE. The end
    // of the session, requested first, arrives first.
    std::vector<UINT> want{WM_ENDSESSION, WM_SYSCOMMAND, WM_CLOSE};
    EXPECT_EQ(messages(top), want);
    // DefWindowProc destroyed the window on WM_CLOSE.
    EXPECT_FALSE(IsWindow(top));
    // Keeps TearDown from destroying a window that no longer exists.
    top = nullptr;
    PostQuitMessage(3);
    MSG m;
    // GetMessageA returns false for WM_QUIT, which is how a message loop ends; the code given to
    // PostQuitMessage comes in wParam.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// A pipe whose ends close when it goes, so that a side that stops early ends the other's wait.
struct Pipe {
    // -1 marks an end that is closed or was never opened.
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe(fd) != 0)
            fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    bool ok() const { return fd[0] >= 0; }
    // May be called more than once for the same end. Setting -1 matters because the system gives
    // freed numbers out again, and a second close could hit another file.
    void closeEnd(int i) {
        if (fd[i] >= 0)
            close(fd[i]);
        fd[i] = -1;
    }
};

// A child process reaped when it goes (after the pipes declared later have closed).
struct Child {
    pid_t pid = -1;
    int status = 0;
    // Returns the exit code, or 128 plus the signal number, so a child ended by signal 9 gives
    // 137. Once reaped, pid is -1 and a further call answers from the saved status.
    int wait() {
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Child() {
        if (pid > 0)
            wait();
    }
};

TEST(SingleInstance, AnotherUsersSocketIsNeitherFoundNorReplaced) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    useHeadlessHost();
    setSingleInstanceEnabled(true);
    // The process number in the class name, and so in the socket's path, keeps test runs going on
    // at the same time apart.
    std::string cls = "UserTestForeign " + std::to_string(getpid());
    std::string path = singleInstanceSocketPath(cls.c_str());
    unlink(path.c_str());
    Child child;
    Pipe ready, done;
    ASSERT_TRUE(ready.ok() && done.ok());
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        // Another user's program listening where a copy of ours would.
        ready.closeEnd(0);
        done.closeEnd(1);
        // The group is changed first: after setuid the process is no longer root and may not
        // change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        // Code 2 is kept for a failure to listen, which the parent treats as a reason to skip; the
        // other codes fail the test.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4))
            _exit(2);
        char c = 1;
        // The byte is sent only once the socket is listening, so the parent never looks too early.
        // The read then keeps the child alive until the parent is done, or until its end of the
        // pipe closes.
        if (write(ready.fd[1], &c, 1) != 1 || read(done.fd[0], &c, 1) < 0)
            _exit(3);
        // _exit leaves out the exit handlers and buffers copied from the parent by fork, which
        // belong to the test program.
        _exit(0);
    }
    // The parent has to give up its own writing end, or its read would wait for ever if the child
    // died without sending its byte.
    ready.closeEnd(1);
    done.closeEnd(0);
    char c = 0;
    if (read(ready.fd[0], &c, 1) != 1) {
        // The child ended without listening: its end of the pipe closed with it.
        const int code = child.wait();
        setSingleInstanceEnabled(false);
        if (code == 2)
            GTEST_SKIP() << "another user cannot listen at " << path;
        FAIL() << "the other user's program ended with " << code;
    }
    EXPECT_EQ(findWindowOfOtherCopy(cls.c_str()), nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    // Creating our own window of the class must work although the path is taken. The owner checked
    // below shows that the other user's socket file is still the one there.
    HWND mine = CreateWindowExA(0, cls.c_str(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(mine, nullptr);
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    DestroyWindow(mine);
    UnregisterClassA(cls.c_str(), nullptr);
    // Lets the child's read return so that it can end normally.
    EXPECT_EQ(write(done.fd[1], &c, 1), 1);
    done.closeEnd(1);
    EXPECT_EQ(child.wait(), 0);
    unlink(path.c_str());
    setSingleInstanceEnabled(false);
}

TEST(EndSession, ARequestBeforeAnyWindowWaitsForTheFirstOne) {
    useHeadlessHost();
    gRecs.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = recProc;
    wc.lpszClassName = "EndSessionLate";
    RegisterClassA(&wc);
    // The test means something only if no window of an earlier test is left to take the request.
    ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), nullptr);
    requestEndSession();
    // Pumping with no window must not lose the request. After the window is made, two pumps show
    // that it is delivered, and only once.
    pumpMessages();
    HWND late = CreateWindowExA(0, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    pumpMessages();
    pumpMessages();
    EXPECT_EQ(messages(late), std::vector<UINT>{WM_ENDSESSION});
    DestroyWindow(late);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

TEST_F(UserTest, HeadlessScreenDumpsAsPng) {
    // Writes a palette index straight into the screen, at x = 20, y = 10. The file holds colours,
    // so the comparison below also checks the lookup in the palette; the pixel beside it shows
    // that the columns are not shifted.
    screen().row(10)[20] = 249; // static red
    std::string path = ::testing::TempDir() + "/user_test_screen.png";
    ASSERT_TRUE(HeadlessHost::dumpPng(screen(), path.c_str()));
    RgbImage shot;
    ASSERT_TRUE(readPng(path, shot));
    ASSERT_EQ(shot.width, screen().width);
    ASSERT_EQ(shot.height, screen().height);
    EXPECT_EQ(shot.at(20, 10)[0], 255);
    EXPECT_EQ(shot.at(20, 10)[1], 0);
    EXPECT_EQ(shot.at(21, 10)[0], screen().palette[screen().row(10)[21]].peRed);
    EXPECT_EQ(screen().palette[249].peRed, 255);
    EXPECT_EQ(screen().palette[9].peBlue, 240);
}

TEST(DirectDrawDevice, ModesCooperativeLevelAndLostSurfaces) {
    useHeadlessHost();
    // The fault settings are global, so they are put back to their defaults before anything is
    // created.
    directDrawFaults() = DirectDrawFaults{};
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    void* p = nullptr;
    // The second interface holds a reference of its own. Both dd2 and dd are released at the end,
    // or the count of live objects would not reach 0.
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw2, &p), DD_OK);
    auto* dd2 = static_cast<IDirectDraw2*>(p);
    DDSURFACEDESC want{};
    want.dwSize = sizeof want;
    // The flags say which fields of the description count, so the search is for 640 × 480 at 8
    // bits. The callback counts through the pointer passed in.
    want.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    want.dwWidth = 640;
    want.dwHeight = 480;
    want.ddpfPixelFormat.dwRGBBitCount = 8;
    int found = 0;
    dd2->EnumDisplayModes(0, &want, &found, [](DDSURFACEDESC*, LPVOID c) -> HRESULT {
        ++*static_cast<int*>(c);
        return DDENUMRET_OK;
    });
    EXPECT_EQ(found, 1);
    // Tried before any cooperative level is set: changing the mode needs exclusive use of the
    // screen.
    EXPECT_EQ(dd2->SetDisplayMode(800, 600, 8, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(dd2->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC primary{};
    primary.dwSize = sizeof primary;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd2->CreateSurface(&primary, &s, nullptr), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    // Stands for what happens when another program takes the screen. The surface object lives on
    // but reports itself lost until Restore.
    directDrawLoseSurfaces();
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    s->Release();
    dd2->Release();
    dd->Release();
    EXPECT_EQ(directDrawLiveObjects(), 0);
}

TEST(SingleInstance, ASecondCopyFindsTheFirstAndBringsItToTheFront) {
    HeadlessHost& host = useHeadlessHost();
    setSingleInstanceEnabled(true);
    std::string cls = "UserTestInstance " + std::to_string(getpid());
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    HWND first = CreateWindowExA(0, cls.c_str(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second copy: the socket leads to the first.
        HWND other = findWindowOfOtherCopy(cls.c_str());
        // The child is a copy of the process that owns the window. A handle that is valid here
        // would be the inherited window, so the result must be one that IsWindow does not know.
        int code = other && !IsWindow(other) ? 0 : 1;
        if (other)
            SetForegroundWindow(GetLastActivePopup(other));
        _exit(code);
    }
    int status = 0;
    // The parent does not pump while it waits, so the child must be able to finish without an
    // answer from this message loop.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    MSG m;
    // The request to come forward is taken up while peeking at messages. The loop gives it about
    // 50 × 2 ms and stops as soon as the host has been raised.
    for (int i = 0; i < 50 && host.raises == 0; ++i) {
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD);
        usleep(2000);
    }
    EXPECT_EQ(host.raises, 1);
    DestroyWindow(first);
    UnregisterClassA(cls.c_str(), nullptr);
    setSingleInstanceEnabled(false);
    EXPECT_EQ(FindWindowA(cls.c_str(), nullptr), nullptr);
}

namespace {

// Collects monitors into the vector passed as data. Returning FALSE at the second one lets a test
// check that the walk ends there.
BOOL collectMonitor(HMONITOR m, HDC, LPRECT r, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<std::pair<HMONITOR, RECT>>*>(data);
    out->push_back({m, *r});
    return out->size() < 2; // stops after the second
}

} // namespace

TEST(Monitors, TheScreenFirstThenTheHostsOtherDisplays) {
    HeadlessHost& host = useHeadlessHost();
    std::vector<std::pair<HMONITOR, RECT>> seen;
    EXPECT_TRUE(
        EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    // The setting of the headless backend: displays placed after the screen.
    setenv("BRIVAL_HEADLESS_DISPLAYS", "800x600,1024x768,junk", 1);
    // Opening again makes the host read the setting, so the variable can be removed directly
    // afterwards. Its third entry is not a size and is passed over: the screen and two displays
    // make three.
    host.open(screen(), false);
    unsetenv("BRIVAL_HEADLESS_DISPLAYS");
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 3);
    seen.clear();
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 2u); // the callback's FALSE ends the walk
    // The displays are placed side by side with the screen at the left, so the 800 × 600 one runs
    // from the screen's width to that width plus 800. The third is never reported, as the callback
    // has stopped.
    EXPECT_EQ(seen[0].second.right, screen().width);
    EXPECT_EQ(seen[1].second.left, screen().width);
    EXPECT_EQ(seen[1].second.right, screen().width + 800);
    EXPECT_EQ(seen[1].second.bottom, 600);
    EXPECT_NE(seen[0].first, seen[1].first);
    // Display DCs by name, for the monitors there are.
    for (const char* name : {"DISPLAY", "\\\\.\\DISPLAY1", "\\\\.\\Display3"}) {
        // Names match without regard to case and are numbered from 1. With three monitors,
        // Display3 is the last that exists; 0, 4, a missing number and a trailing letter are
        // refused below.
        HDC dc = CreateDCA(name, nullptr, nullptr, nullptr);
        ASSERT_NE(dc, nullptr) << name;
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), screen().reportedBitsPerPixel);
        EXPECT_TRUE(DeleteDC(dc));
    }
    // The device may also be named in the second argument, with no driver given.
    EXPECT_NE(CreateDCA(nullptr, "\\\\.\\Display2", nullptr, nullptr), nullptr);
    for (const char* name :
         {"\\\\.\\Display4", "\\\\.\\Display0", "\\\\.\\Display", "\\\\.\\Display2x", "PRINTER"})
        EXPECT_EQ(CreateDCA(name, nullptr, nullptr, nullptr), nullptr) << name;
    // The window layer's entry point by name.
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("user32.dll"), "EnumDisplayMonitors"),
              reinterpret_cast<FARPROC>(&EnumDisplayMonitors));
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("USER32"), "MonitorFromPoint"), nullptr);
    EXPECT_EQ(GetModuleHandleA("GDI32"), nullptr);
    // The variable is gone by now, so starting the host again leaves a single display for the
    // tests that follow.
    useHeadlessHost();
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}
