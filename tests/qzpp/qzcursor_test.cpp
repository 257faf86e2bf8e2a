// Cursors: system cursors, cursor resources, the current cursor, hiding and the display counter.
#include "apptest.h"
#include "cursorfix.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzdebug.h"
#include "qzres.h"
#include "qzsys.h"
#include "rsclib.h"
#include "temptree.h"
#include "win/kernel.h"
#include "win/resources.h"

using namespace apptest;
using namespace win;

namespace {

// Thrown by the exit hook below, so a fatal check unwinds into the test that provoked it instead
// of ending the test process.
struct FatalExit {};
void throwOnExit(int) {
    throw FatalExit{};
}

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture only borrows the host; app and window are owned and are made in this order,
        // then destroyed in reverse by TearDown.
        host = &freshHost();
        app = makeApp();
        window = std::make_unique<QZWindow>(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
        window->select();
        window->activateWindow();
        // A fatal failure here makes googletest skip the test body, so tests may use the canvas
        // without checking it again. TearDown still runs.
        ASSERT_NE(window->getCanvas(), nullptr) << "the window canvas module is linked";
    }
    void TearDown() override {
        // The hidden state and the current cursor live outside the fixture, so a test that leaves
        // either one changed would affect the next. They are reset while the window and its canvas
        // still exist.
        QZCursorShow();
        QZCursor::setCurrent(nullptr);
        window.reset();
        app.reset();
        QZDebugSetFatalExitHook(nullptr);
    }
    void show(QZCursor* c) { QZCursor::makeCurrentOn(c, window->getCanvas()); }
    // ShowCursor reports the count only after changing it, so the counter is raised and lowered
    // again. At -1 the first call gives 0 and the second returns -1, the value found at the start.
    int counter() {
        ShowCursor(TRUE);
        return ShowCursor(FALSE);
    }
    HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    std::unique_ptr<QZWindow> window;
};

} // namespace

TEST_F(CursorTest, IdsSelectSystemCursorsAndMissingResourcesGiveTheArrow) {
    // Id -9 gets the arrow but keeps its own id, while 5, a resource id that isn't found, also has
    // its id replaced by -1.
    struct Case {
        std::int16_t id;
        LPCSTR system;
        std::int16_t finalId;
    } cases[] = {{-1, IDC_ARROW, -1}, {-2, IDC_WAIT, -2},  {-3, IDC_IBEAM, -3},
                 {-4, IDC_CROSS, -4}, {-9, IDC_ARROW, -9}, {5, IDC_ARROW, -1}};
    for (const Case& c : cases) {
        QZCursor cur(c.id, nullptr);
        EXPECT_EQ(cur.getHandle(), LoadCursorA(nullptr, c.system)) << c.id;
        EXPECT_EQ(cur.getId(), c.finalId) << c.id;
        EXPECT_EQ(cur.resource, nullptr);
    }
}

TEST_F(CursorTest, ShowingOverTheCurrentWindowSetsTheSystemCursor) {
    QZCursor wait(kQZCursorWait, nullptr);
    show(&wait);
    EXPECT_EQ(QZCursor::getCurrent(), &wait);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(host->cursor, HostCursor::Wait);
    // The window's cursor query answers with the canvas's cursor.
    SetCursor(nullptr);
    // The system cursor was just cleared, so the wait cursor can only come back through the
    // window's handling of this message. The low word carries the hit-test code, the high word the
    // mouse message.
    SendMessageA(window->getWindowRef(), WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(CursorTest, DestroyingTheShownCursorLeavesTheCanvasWithNone) {
    {
        // The inner scope runs the cursor's destructor before the checks. Afterwards getCurrent
        // gives null, whereas current falls back to defaultSysCursor.
        QZCursor wait(kQZCursorWait, nullptr);
        show(&wait);
        ASSERT_EQ(window->getCanvas()->getCursor(), &wait);
    }
    EXPECT_EQ(window->getCanvas()->getCursor(), nullptr);
    EXPECT_EQ(QZCursor::getCurrent(), nullptr);
    EXPECT_EQ(QZCursor::current(), &defaultSysCursor);
}

TEST_F(CursorTest, HidingTwiceNeedsOneShowAndTheCounterEndsExactly) {
    // Hiding is a state, not a count: two hides leave the counter at -1, not -2. The two foreign
    // calls then take it to -3, and a single show must still bring it to 0.
    QZCursorHide();
    QZCursorHide();
    EXPECT_EQ(counter(), -1);
    EXPECT_FALSE(host->cursorVisible);
    // Other code moves the counter.
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    QZCursorShow();
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(host->cursorVisible);
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    // The same holds from above: the counter stands at 2 here and must drop straight to -1, not to
    // 1.
    QZSysShowCursor(false);
    EXPECT_EQ(counter(), -1);
    QZSysShowCursor(true);
    EXPECT_EQ(counter(), 0);
}

TEST_F(CursorTest, DeactivationShowsAHiddenCursorReactivationHidesItAgain) {
    app->activate();
    QZCursorHide();
    EXPECT_EQ(counter(), -1);
    // Deactivation brings the counter back to 0 but keeps the request to hide, which the next
    // activation applies again.
    app->deactivate();
    EXPECT_EQ(counter(), 0);
    app->activate();
    EXPECT_EQ(counter(), -1);
    QZCursorShow();
    EXPECT_EQ(counter(), 0);
}

TEST_F(CursorTest, InstallingOverAnotherWindowsCanvasChangesNothing) {
    QZWindow other(QZRect(0, 0, 10, 10), kQZWindowPlain, true);
    other.select(); // shown, not current
    ASSERT_EQ(QZWindow::getCurrent(), window.get());
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Moves the counter to -1, so an install that wrongly touched it would show in the check
    // below.
    ShowCursor(FALSE);
    QZCursor cross(kQZCursorCross, nullptr);
    cross.install(other.getCanvas());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(counter(), -1);
    // The counter was lowered directly, not through QZCursorHide, so it is raised directly too.
    ShowCursor(TRUE);
    // With the throwing hook in place the fatal check for a null canvas can be caught, and its
    // message is read from the host's recorded boxes.
    QZDebugSetFatalExitHook(throwOnExit);
    EXPECT_THROW(cross.install(nullptr), FatalExit);
    ASSERT_FALSE(host->boxes.empty());
    EXPECT_NE(
        host->boxes.back().text.find("System cursor can only be installed in valid QZWndCanvas"),
        std::string::npos);
}

TEST_F(CursorTest, CurrentCursorChangesUninstallTheOldOne) {
    // The overrides only count and don't call the base class, so the totals show exactly which
    // notifications reached the current cursor.
    struct Tracking : QZCursor {
        Tracking() : QZCursor(kQZCursorCross, nullptr) {}
        int uninstalls = 0, activates = 0, deactivates = 0;
        void uninstall() override { ++uninstalls; }
        void activate() override { ++activates; }
        void deactivate() override { ++deactivates; }
    } t;
    QZCursor::makeCurrentOn(&t, window->getCanvas());
    // Making the same cursor current again must not uninstall it; the single uninstall expected
    // below comes from setCurrent(nullptr).
    QZCursor::makeCurrentOn(&t, window->getCanvas());
    app->activate();
    app->suspend();
    app->resume();
    QZCursor::setCurrent(nullptr);
    EXPECT_EQ(t.uninstalls, 1);
    // Only a lower bound, covering activate and resume. The one deactivation comes from suspend.
    EXPECT_GE(t.activates, 2);
    EXPECT_EQ(t.deactivates, 1);
    EXPECT_EQ(QZCursor::current(), &defaultSysCursor);
}

TEST_F(CursorTest, CursorResourcesShowTheirOwnPicture) {
    const fixtures::CursorImage sample = fixtures::sampleCursor();
    const fixtures::Bytes cursor = fixtures::writeCursor(sample);
    // The 3 is the id under which the library below stores the cursor, which is how group 7 leads
    // to its picture.
    const fixtures::Bytes group = fixtures::writeCursorGroup(sample, 3);
    // The program's own table, under the type the cursor keeps.
    const ResourceEntry own[] = {
        {"CURSOR", MAKEINTRESOURCE(40), cursor.data(), static_cast<DWORD>(cursor.size())}};
    const int table = registerResources(own, 1);
    // Kept so that the end of the test can put the earlier instance handle back.
    const HINSTANCE before = getInstanceHandle();
    QZSysSetInstanceHandle(GetModuleHandleA(nullptr)); // as the program's entry sets it
    // A resource library with a cursor group naming its cursor.
    fixtures::RscLibrary lib;
    lib.types.push_back({12, "", {{7, "", group}}});
    lib.types.push_back({1, "", {{3, "", cursor}}});
    fixtures::Bytes image;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image));
    FileTree tree;
    tree.write("cursors.dll", image);
    QZResFile file(tree.win("cursors.dll").c_str());
    ASSERT_NE(file.module, nullptr);
    struct Case {
        std::int16_t id;
        QZResFile* from;
    };
    // Id 40 is found in the program's own table, with no file given; id 7 goes through the group
    // in the library file.
    for (const Case& c : {Case{40, nullptr}, Case{7, &file}}) {
        SCOPED_TRACE(c.id);
        auto cur = std::make_unique<QZCursor>(c.id, c.from);
        EXPECT_EQ(cur->getId(), c.id);
        // A cursor that isn't found falls back to the arrow, so a different handle shows that the
        // resource was really loaded.
        EXPECT_NE(cur->getHandle(), LoadCursorA(nullptr, IDC_ARROW));
        show(cur.get());
        ASSERT_EQ(host->cursor, HostCursor::Image);
        const HostCursorImage& shown = host->cursorImage;
        EXPECT_EQ(shown.width, 16);
        EXPECT_EQ(shown.height, 16);
        EXPECT_EQ(shown.hotX, 1);
        EXPECT_EQ(shown.hotY, 1);
        // Black frame, white inside, transparent outside, inverted in the corner block.
        EXPECT_EQ(shown.argb[0], 0xFF000000u);
        // Pixels are indexed as row * 16 + column: this is row 2, column 1, just inside the frame.
        // Index 15 is the end of the first row, and 12 * 16 + 10 lies in the inverted block.
        EXPECT_EQ(shown.argb[2 * 16 + 1], 0xFFFFFFFFu);
        EXPECT_EQ(shown.argb[15], 0u);
        EXPECT_TRUE(shown.inverted[12 * 16 + 10]);
        EXPECT_FALSE(shown.inverted[2 * 16 + 1]);
        // Destroyed while shown: the arrow comes back.
        cur.reset();
        EXPECT_EQ(host->cursor, HostCursor::Arrow);
    }
    QZSysSetInstanceHandle(before);
    unregisterResources(table);
}
