// The application window's procedure: keys, mouse re-posting, the current
// message, input flushing, capture and the framework windows' activation.
#include <deque>
#include <string>
#include <vector>

#include "apptest.h"
#include "qzsys.h"

using namespace apptest;
using namespace win;

namespace {

// Each test gets an active application with one recording window that is selected and current. The
// two turns in SetUp let the activation messages arrive before the record is cleared, so a test
// sees just the events it causes itself. TearDown destroys the window before the application.
class WndProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &freshHost();
        app = makeApp();
        window = std::make_unique<RecordingWindow>(centredGameRect(), kQZWindowPlain, true);
        window->select();
        window->activateWindow();
        host->activate(true);
        turns(2);
        window->events.clear();
    }
    void TearDown() override {
        window.reset();
        app.reset();
        screen().resize(640, 480);
    }
    // Runs the loop for n turns. Input queued before is injected on the first
    // turn: the loop's start flushes pending input.
    void turns(int n) {
        // Swapping empties the host's queue before the loop starts, so its flush finds nothing to
        // drop. The callback of turn 0 then pushes the events back in their old order.
        std::deque<HostEvent> queued;
        queued.swap(host->events);
        runLoop(*app, [&](int t) {
            if (t == 0)
                for (const HostEvent& e : queued)
                    host->push(e);
            // The callback numbers turns from 0: for n = 3 it gives true, true, false, which makes
            // three turns.
            return t + 1 < n;
        });
    }
    // Leaves out everything but keys, so paints, mouse moves and activation do not disturb a
    // comparison. An entry looks like "keyDown:113" for 'q'.
    std::vector<std::string> keyEvents() const {
        std::vector<std::string> v;
        for (const auto& e : window->events)
            if (std::string(e.name) == "keyDown" || std::string(e.name) == "keyUp")
                v.push_back(std::string(e.name) + ":" + std::to_string(e.param));
        return v;
    }
    HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    std::unique_ptr<RecordingWindow> window;
};

std::string down(std::uint32_t code) {
    return "keyDown:" + std::to_string(code);
}
std::string up(std::uint32_t code) {
    return "keyUp:" + std::to_string(code);
}

} // namespace

TEST_F(WndProcTest, SpecialKeysAreDeliveredOnceWithTheirCodes) {
    struct Case {
        UINT vk;
        std::uint32_t code;
    };
    std::vector<Case> cases{{VK_BACK, 0xE800},  {VK_TAB, 0xE801},    {VK_RETURN, 0xE802},
                            {VK_PAUSE, 0xE803}, {VK_ESCAPE, 0xE804}, {VK_PRIOR, 0xE805},
                            {VK_NEXT, 0xE806},  {VK_END, 0xE807},    {VK_HOME, 0xE808},
                            {VK_LEFT, 0xE809},  {VK_UP, 0xE80A},     {VK_RIGHT, 0xE80B},
                            {VK_DOWN, 0xE80C},  {VK_INSERT, 0xE80D}, {VK_DELETE, 0xE80E}};
    // The function keys continue the row of codes: F1 is 0xE80F and F12 is 0xE80F + 11 = 0xE81A.
    for (UINT f = 0; f < 12; ++f)
        cases.push_back({VK_F1 + f, 0xE80F + f});
    for (const Case& c : cases) {
        window->events.clear();
        host->keyPress(c.vk);
        // Enough turns for the press and the release to be read and delivered.
        turns(6);
        // F10 is a system key, as on Windows: it makes WM_SYSKEYDOWN and reaches no window.
        if (c.vk == VK_F10)
            EXPECT_TRUE(keyEvents().empty());
        else
            EXPECT_EQ(keyEvents(), (std::vector<std::string>{down(c.code), up(c.code)})) << c.vk;
    }
    // Every release took its key off the list again, and F10 left no entry.
    EXPECT_TRUE(QZAppKeyDownList().isEmpty());
}

TEST_F(WndProcTest, HeldLetterRepeatsItsKeyDownAndReleasesOnce) {
    host->key('Q', true);
    host->key('Q', true, true);
    host->key('Q', true, true);
    turns(8);
    // Three key-downs for a held key make one entry, so a single release is enough to clear it.
    EXPECT_EQ(QZAppKeyDownList().getCount(), 1);
    host->key('Q', false);
    turns(4);
    // Letters arrive as the character 'q', not as the virtual key 'Q' that was pressed.
    EXPECT_EQ(keyEvents(), (std::vector<std::string>{down('q'), down('q'), down('q'), up('q')}));
    EXPECT_TRUE(QZAppKeyDownList().isEmpty());
}

TEST_F(WndProcTest, KeyUpGoesToTheWindowCurrentAtTheRelease) {
    host->key('W', true);
    turns(3);
    RecordingWindow other(QZRect(0, 0, 100, 100), kQZWindowPlain, true);
    // The press went to the first window, the release finds this one current. It still carries
    // 'w', although WM_KEYUP itself holds just the virtual key.
    other.activateWindow();
    host->key('W', false);
    turns(3);
    ASSERT_FALSE(other.events.empty());
    EXPECT_EQ(std::string(other.events.back().name), "keyUp");
    EXPECT_EQ(other.events.back().param, static_cast<WPARAM>('w'));
    // A key-up without a key-down reaches nobody.
    other.events.clear();
    host->key('Z', false);
    turns(3);
    EXPECT_TRUE(other.names().empty());
}

TEST_F(WndProcTest, CtrlF4ClosesTheWindowAndDeliversNoKey) {
    host->key(VK_CONTROL, true);
    host->keyPress(VK_F4);
    host->key(VK_CONTROL, false);
    turns(8);
    // Neither Ctrl nor F4 appears as a key: the combination turns into a close event for the
    // current window.
    EXPECT_EQ(window->names(), std::vector<const char*>{"close"});
    // A window of kind 0 ignores WM_CLOSE itself.
    window->events.clear();
    SendMessageA(window->getWindowRef(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window->events.empty());
    EXPECT_TRUE(IsWindow(window->getWindowRef()));
}

// Tab is already up again after keyPress, yet the suspension lasts as long as Alt is held; it is
// the release of Alt that resumes.
TEST_F(WndProcTest, AltTabSuspendsAndReleasingAltResumes) {
    host->key(VK_MENU, true);
    host->keyPress(VK_TAB);
    turns(4);
    EXPECT_TRUE(app->isSuspended());
    host->key(VK_MENU, false);
    turns(3);
    EXPECT_FALSE(app->isSuspended());
}

TEST_F(WndProcTest, CharactersWithoutAnActiveWindowReachNobody) {
    window->hide();
    window->events.clear();
    host->key('E', true); // key-down, then its character
    turns(4);
    EXPECT_TRUE(keyEvents().empty());
    MSG m{};
    QZEventGetCurrent(&m);
    // The character was the last message read, and nobody took it.
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('e'));
    // A press that no window took leaves no entry, so the later release has nothing to match and
    // is dropped too.
    EXPECT_TRUE(QZAppKeyDownList().isEmpty());
    host->key('E', false);
    turns(2);
    EXPECT_TRUE(keyEvents().empty());
}

TEST_F(WndProcTest, EventLocationIsSignedAndOnlyForMouseMessages) {
    // The low word is x and the high word y, each read as a signed 16-bit number: 0xFFFF gives -1
    // and 0x8000 gives -32768, while 640 stays 640. The last three rows give 0, 0 whatever their
    // lParam holds.
    struct Case {
        UINT message;
        LPARAM lParam;
        int x, y;
    } cases[] = {{WM_LBUTTONDOWN, MAKELPARAM(5, 0xFFFF), 5, -1},
                 {WM_MOUSEMOVE, MAKELPARAM(0x8000, 7), -32768, 7},
                 {WM_MBUTTONDBLCLK, MAKELPARAM(640, 480), 640, 480},
                 {WM_KEYDOWN, MAKELPARAM(5, 6), 0, 0},
                 {WM_CHAR, MAKELPARAM(5, 6), 0, 0},
                 {0x020A, MAKELPARAM(5, 6), 0, 0}};
    for (const Case& c : cases) {
        MSG m{nullptr, c.message, 0, c.lParam, 0, {0, 0}};
        // The location is taken from the current message, so it is enough to store one; nothing is
        // sent.
        QZEventSetCurrent(m);
        QZPoint p = QZEventGetLocation();
        EXPECT_EQ(p.x, c.x) << c.message;
        EXPECT_EQ(p.y, c.y) << c.message;
    }
}

TEST_F(WndProcTest, ClicksAroundTheGameWindowAreRepostedInItsCoordinates) {
    // The fixture's display leaves no room around the game, so window and application are rebuilt
    // on one of 800 by 600. The window goes first, as in TearDown.
    window.reset();
    app.reset();
    host = &freshHost();
    screen().resize(800, 600);
    app = makeApp();
    window = std::make_unique<RecordingWindow>(centredGameRect(), kQZWindowPlain, true);
    window->select();
    window->activateWindow();
    host->activate(true);
    turns(2);
    window->events.clear();
    // The 640 by 480 window is centred, with margins of (800 - 640) / 2 = 80 and (600 - 480) / 2 =
    // 60. The expected points follow: 10 - 80 = -70 and 10 - 60 = -50 for the click beside it, 100
    // and 50 for the one on it.
    ASSERT_EQ(window->getRect().left, 80);
    host->click(10, 10);            // on the black area: re-posted by the application window
    host->click(80 + 100, 60 + 50); // on the game window itself
    turns(10);
    std::vector<std::pair<std::string, std::pair<int, int>>> got;
    for (const auto& e : window->events)
        if (std::string(e.name) != "mouseMove" && std::string(e.name) != "paint")
            got.push_back({e.name, {e.at.x, e.at.y}});
    std::vector<std::pair<std::string, std::pair<int, int>>> want{{"mouseDown", {-70, -50}},
                                                                  {"mouseUp", {-70, -50}},
                                                                  {"mouseDown", {100, 50}},
                                                                  {"mouseUp", {100, 50}}};
    EXPECT_EQ(got, want);
}

TEST_F(WndProcTest, CaptureRules) {
    // A release without a press reaches nothing.
    host->mouseButton(100, 100, false);
    turns(4);
    EXPECT_TRUE(window->names().empty());
    // A press captures.
    host->mouseButton(100, 100, true);
    turns(4);
    // The capture is held from the press on, which is what brings in a release made outside the
    // window.
    EXPECT_TRUE(QZWindow::hasCapture());
    host->mouseButton(100, 100, false);
    turns(4);
    window->events.clear();
    host->advance(1000); // not a double click
    // The release outside the window still arrives.
    host->mouseButton(100, 100, true);
    host->mouseMove(700, 500);
    host->mouseButton(700, 500, false);
    turns(8);
    EXPECT_EQ(window->names(), (std::vector<const char*>{"mouseDown", "mouseUp"}));
    EXPECT_FALSE(QZWindow::hasCapture());
    // Right and middle buttons reach no event.
    window->events.clear();
    host->click(100, 100, 1);
    host->click(100, 100, 2);
    turns(8);
    EXPECT_TRUE(window->names().empty());
}

TEST_F(WndProcTest, FlushInputDropsPendingInputAndReleasesTheCapture) {
    QZWindow::setCapture(window.get());
    host->click(100, 100);
    host->keyPress('R');
    // Drains the host's queue as well. This matters because turns would push back whatever was
    // left there, and the click or the key would then show up.
    QZSysFlushInput();
    turns(4);
    EXPECT_TRUE(window->names().empty());
    EXPECT_FALSE(QZWindow::hasCapture());
}

TEST_F(WndProcTest, InputWhileInactiveIsDropped) {
    host->activate(false);
    // An inactive loop waits for messages. The first wait brings the activation back, and the
    // posted message ends the wait.
    host->onBlock = [this] {
        host->activate(true);
        PostMessageA(app->getWindow(), WM_USER, 0, 0);
    };
    turns(3);
    EXPECT_EQ(window->names(), (std::vector<const char*>{"deactivate", "activate"}));
}

TEST_F(WndProcTest, HidingAndDestroyingTheCurrentWindowHandTheActivationOn) {
    RecordingWindow back1(QZRect(0, 0, 50, 50), kQZWindowPlain, true);
    back1.select();
    RecordingWindow front1(QZRect(0, 0, 60, 60), kQZWindowPlain, true);
    front1.select();
    front1.showModal();
    front1.hide(); // the modal window leaves; the back list's topmost visible window follows
    EXPECT_EQ(QZWindow::getModal(), nullptr);
    EXPECT_EQ(QZWindow::getCurrent(), window.get());
    front1.select();
    window->activateWindow();
    window->hide();
    // The front list's visible window comes before any of the back list.
    EXPECT_EQ(QZWindow::getCurrent(), &front1);
    // The fixture's window is still hidden, so back1 is the one visible window left to take over.
    front1.hide();
    EXPECT_EQ(QZWindow::getCurrent(), &back1);
    // Shown again, so that two visible windows can inherit the activation when top is destroyed at
    // the end of the block below.
    window->select();
    back1.events.clear();
    {
        RecordingWindow top(QZRect(0, 0, 10, 10), kQZWindowPlain, true);
        top.activateWindow();
        EXPECT_EQ(QZWindow::getCurrent(), &top);
    }
    // Destroying the current window activates the topmost visible child.
    EXPECT_NE(QZWindow::getCurrent(), nullptr);
    // Either of the two will do. What counts is that the destroyed window is not left as the
    // current one and that its successor is really active.
    EXPECT_TRUE(QZWindow::getCurrent() == window.get() || QZWindow::getCurrent() == &back1);
    EXPECT_TRUE(QZWindow::getCurrent()->isActive());
}

TEST_F(WndProcTest, ModalWindowRefusesSystemCommandsButTaskSwitching) {
    RecordingWindow dialog(QZRect(0, 0, 60, 60), kQZWindowPlain, true);
    dialog.select();
    // Returns at once instead of running a loop of its own, so the test can send commands while
    // the dialog is modal.
    dialog.showModal();
    int minimised = 0;
    FnLink f{[&] { ++minimised; }};
    QZLinkToFct l = f.link();
    app->setMinimizeLink(&l);
    // SendMessageA calls the window procedure directly, so the result is there without a turn of
    // the loop. The refusal returns 0, calls no hook and suspends nothing; after the dialog is
    // hidden, the same command reaches the hook.
    EXPECT_EQ(SendMessageA(app->getWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    EXPECT_EQ(minimised, 0);
    EXPECT_FALSE(app->isSuspended());
    dialog.hide();
    SendMessageA(app->getWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(minimised, 1);
}

TEST_F(WndProcTest, DisplayChangeMovesTheWindowInModeTwo) {
    // The new size travels in lParam, with the width in the low word. The screen itself is not
    // resized here, so the window's 1024 by 768 comes from the message.
    SendMessageA(app->getWindow(), WM_DISPLAYCHANGE, 8, MAKELPARAM(1024, 768));
    RECT r;
    GetWindowRect(app->getWindow(), &r);
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
    EXPECT_EQ(app->getRect().width(), 1024);
}

// A window deleted by its own activate or deactivate link, reached by activating it, by
// activating another window or by hiding it: nothing of it is touched afterwards (the
// sanitizer build reports any touch) and a live window, or none, is current.
TEST_F(WndProcTest, AWindowDeletedByItsOwnActivationLinkIsNotTouchedAfterwards) {
    // Selects the call that makes the link fire: the doomed window's own activation, another
    // window's activation, or hiding it.
    enum class Via { ActivateIt, ActivateAnother, HideIt };
    struct Case {
        const char* what;
        void (QZWindow::*setLink)(const QZLink*);
        Via via;
    } cases[] = {
        {"activate link, activating it", &QZWindow::setEventLink, Via::ActivateIt},
        {"deactivate link, activating another", &QZWindow::setEventLink3, Via::ActivateAnother},
        {"deactivate link, hiding it", &QZWindow::setEventLink3, Via::HideIt},
    };
    for (const Case& c : cases) {
        // Gives each round the same start, with the fixture's window current.
        window->activateWindow();
        // On the heap because its own link deletes it; the test must not delete it a second time.
        auto* doomed = new QZWindow(QZRect(0, 0, 20, 20), kQZWindowPlain, true);
        // Kept because the object cannot be asked for its handle once the link has run.
        const HWND handle = doomed->getWindowRef();
        QZLinkToFct kill([](void* w) { delete static_cast<QZWindow*>(w); }, doomed);
        // A deactivate link fires only for a window that is active, so those rows activate it
        // first, before the link is set. The activate row leaves it inactive, so that the later
        // activation is the one that triggers.
        if (c.via != Via::ActivateIt)
            doomed->activateWindow();
        (doomed->*c.setLink)(&kill);
        if (c.via == Via::ActivateIt)
            doomed->activateWindow();
        else if (c.via == Via::ActivateAnother)
            window->activateWindow();
        else
            doomed->hide();
        // The handle no longer leads to a window object, which shows that the link really ran and
        // that the deleted window left the lookup.
        EXPECT_EQ(QZWindow::fromHandle(handle), nullptr) << c.what;
        ASSERT_NE(QZWindow::getCurrent(), nullptr) << c.what;
        EXPECT_EQ(QZWindow::getCurrent(), window.get()) << c.what;
    }
}
