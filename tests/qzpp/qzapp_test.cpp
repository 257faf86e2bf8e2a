// The application object, the program entry and the main loop.
#include <csignal>
#include <string>
#include <vector>

#include "apptest.h"
#include "qzalert.h"
#include "qzcursor.h"
#include "qzdebug.h"
#include "qzmenu.h"
#include "qzsys.h"
#include "win/host.h"
#include "win/kernel.h"
#include "win/menu.h"
#include "win/msgbox.h"

using namespace apptest;
using namespace win;

namespace {

// Carries the status out of a fatal end as an exception, so that a test can catch it and go on
// instead of losing the process.
struct FatalExit {
    int status;
};
// Given to QZDebugSetFatalExitHook. Because it throws, control leaves the failing call at once and
// nothing after the fatal report in that call is executed.
void throwOnExit(int status) {
    throw FatalExit{status};
}

// Shared trace of the startup function, the closing function and the game main. They are passed as
// plain function pointers and cannot capture anything, so they write to this one vector, which
// SetUp empties before each test.
std::vector<std::string> gLog;
void logInit() {
    gLog.push_back("init");
}
void logTerm() {
    gLog.push_back("term");
}
int logGameMain() {
    gLog.push_back("gameMain");
    return 0;
}

// Each test starts on a new headless host with no version information. The version, the game main,
// the fatal hook and the GDI or DirectDraw choice belong to the process and not to an application
// object, so TearDown sets them back; otherwise one test's setting would reach the next.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &freshHost();
        gLog.clear();
        setVersionInfoForTesting(nullptr, nullptr);
    }
    void TearDown() override {
        setVersionInfoForTesting(nullptr, nullptr);
        QZAppSetGameMain(nullptr);
        QZDebugSetFatalExitHook(nullptr);
        QZApp::useGDI();
    }
    HeadlessHost* host = nullptr;
};

} // namespace

// Rows are planes and bits per pixel. The product alone does not decide: 2 planes of 8 bits make
// 16 and are still refused, while the three accepted rows have one plane with 8, 16 or 32 bits.
TEST_F(AppTest, EntryRefusesDisplaysOfFewerThan256Colours) {
    struct Case {
        int planes, bits;
        bool refused;
    } cases[] = {{1, 4, true},  {4, 1, true},   {2, 8, true},
                 {1, 8, false}, {1, 16, false}, {1, 32, false}};
    // Static because the list is handed a pointer to the record, not a copy; the record has to
    // stay alive for as long as it is linked in.
    static QZAppInitTerm record{logInit, logTerm, 0};
    QZDebugSetFatalExitHook(throwOnExit);
    QZAppSetGameMain(logGameMain);
    for (const Case& c : cases) {
        gLog.clear();
        host->boxes.clear();
        screen().reportedPlanes = c.planes;
        screen().reportedBitsPerPixel = c.bits;
        QZAppAddInitTerm(&record);
        // An array and not a literal, since WinMain takes a pointer to writable characters.
        char cmd[] = "";
        // Keeps 0 unless the hook throws. What WinMain itself returns is not looked at here.
        int status = 0;
        try {
            WinMain(nullptr, nullptr, cmd, SW_SHOW);
        } catch (const FatalExit& e) {
            status = e.status;
        }
        if (c.refused) {
            EXPECT_EQ(status, -1);
            ASSERT_EQ(host->boxes.size(), 1u);
            EXPECT_EQ(host->boxes[0].caption, "QZDebug Fatal Error!");
            EXPECT_NE(host->boxes[0].text.find("QZSysNumColors() < 8\n"), std::string::npos);
            EXPECT_NE(host->boxes[0].text.find("Video must be 256 colors or more!"),
                      std::string::npos);
            // An empty log shows that the colour check comes before the startup functions: neither
            // they, the game main nor the closing functions ran.
            EXPECT_TRUE(gLog.empty()) << c.planes << "x" << c.bits;
            // The desktop has no child, so the refusal happened without leaving a top-level window
            // behind.
            EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), nullptr);
            // The list stays for the next entry.
            QZAppGetInitTermList()->remove(&record);
        } else {
            // One record supplies both ends of the trace, with the game main between them.
            EXPECT_EQ(gLog, (std::vector<std::string>{"init", "gameMain", "term"}));
        }
    }
}

TEST_F(AppTest, ASecondCopyBringsTheFirstToTheFrontAndEndsAtOnce) {
    setVersionInfoForTesting("Jogo", "1.2");
    std::vector<UINT> seen;
    // A window procedure must be a plain function pointer, so the lambda cannot capture seen. It
    // reaches the local vector through this static pointer, which is set again on each run.
    static std::vector<UINT>* sSeen;
    sSeen = &seen;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SYSCOMMAND)
            sSeen->push_back(static_cast<UINT>(w));
        return DefWindowProcA(h, m, w, l);
    };
    // Has to equal the class name the entry builds from the version information set above: "MVR:
    // ", then "Jogo", a space and "1.2". With any other name this window would not pass for a
    // running first copy.
    wc.lpszClassName = "MVR: Jogo 1.2";
    RegisterClassA(&wc);
    HWND first = CreateWindowExA(0, wc.lpszClassName, "first", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
    // Minimised beforehand so that bringing it to the front needs a restore, which is checked
    // below both as a system command and as a window that is no longer iconic.
    ShowWindow(first, SW_MINIMIZE);
    static QZAppInitTerm record{logInit, logTerm, 0};
    QZAppAddInitTerm(&record);
    QZAppSetGameMain(logGameMain);
    char cmd[] = "";
    // The second entry returns 0 although logGameMain is set and a record is linked; the empty log
    // proves that it left before using either.
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, cmd, SW_SHOW), 0);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(seen, std::vector<UINT>{SC_RESTORE});
    EXPECT_FALSE(IsIconic(first));
    EXPECT_EQ(host->raises, 1);
    // The entry ended before the closing functions, so the test unlinks the static record itself
    // and keeps it out of later tests.
    QZAppGetInitTermList()->remove(&record);
    DestroyWindow(first);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

// Records are sorted by their last number and equal numbers keep the order of adding. Added as
// c(3), b(3), d(2), a(1), they stand as a, d, c, b. Both passes go in that same direction: closing
// is not the reverse of startup, so "term a" comes before "term b".
TEST_F(AppTest, StartupAndClosingFunctionsRunHeadToTailInTheirModulesOrder) {
    static std::vector<std::string>* log = &gLog;
    static QZAppInitTerm a{[] { log->push_back("init a"); }, [] { log->push_back("term a"); }, 1};
    static QZAppInitTerm b{nullptr, [] { log->push_back("term b"); }, 3};
    static QZAppInitTerm c{[] { log->push_back("init c"); }, nullptr, 3};
    // Neither function is set. Together with b and c, which have one each, it shows that a null
    // entry is passed over and not called.
    static QZAppInitTerm d{nullptr, nullptr, 2};
    QZAppAddInitTerm(&c);
    QZAppAddInitTerm(&b);
    QZAppAddInitTerm(&d);
    QZAppAddInitTerm(&a);
    QZAppSetGameMain(logGameMain);
    char cmd[] = "";
    WinMain(nullptr, nullptr, cmd, SW_SHOW);
    // c was added before b with the same order, so it stands before b.
    EXPECT_EQ(gLog, (std::vector<std::string>{"init a", "init c", "gameMain", "term a", "term b"}));
}

// Name and version count only as a pair. With "Jogo" but no version the class name is "MVR:  ",
// the prefix's space followed by the separator between two empty halves, and the about text is the
// lone separator " ".
TEST_F(AppTest, NameAndVersionRules) {
    struct Case {
        const char* name;
        const char* version;
        bool present;
        const char* className;
        const char* about;
    } cases[] = {{"Jogo", "1.2", true, "MVR: Jogo 1.2", "Jogo 1.2"},
                 {nullptr, "1.2", true, "MVR:  ", " "},
                 {"Jogo", nullptr, true, "MVR:  ", " "},
                 {nullptr, nullptr, false, "MVR:  ", " "}};
    for (const Case& c : cases) {
        // The third argument is passed just for the row where both strings are null; that row
        // covers version information that is not present at all.
        if (!c.name && !c.version)
            setVersionInfoForTesting(nullptr, nullptr, c.present);
        else
            setVersionInfoForTesting(c.name, c.version);
        EXPECT_FALSE(QZAppSingleInstance(GetModuleHandleA(nullptr)));
        EXPECT_STREQ(QZAppGetClassName(), c.className);
        // Made inside the loop so that it starts from the strings set in this round, and destroyed
        // at the end of the round, before the next application is made.
        auto app = makeApp();
        // The title takes the name without the version, yet still needs both: a name on its own
        // gives an empty title.
        EXPECT_STREQ(app->getTitle(), c.name && c.version ? c.name : "");
        host->boxes.clear();
        app->about();
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_EQ(host->boxes[0].text, c.about);
        EXPECT_EQ(host->boxes[0].caption, "About");
        EXPECT_EQ(host->boxes[0].type, 0x3000u);
    }
}

TEST_F(AppTest, DisplayModesAndDirectDrawFallBacks) {
    // Points at which setting up DirectDraw can break. At most one is active in a row, and each of
    // them must lead to the same fallback.
    enum Fault {
        None,
        NoLibrary,
        NoCreate,
        NoEnumeration,
        CreateFails,
        QueryFails,
        CoopFails,
        ModeFails
    };
    // Pairs a requested mode with what the application ends up with. GDI keeps the requested mode.
    // DirectDraw turns the caption mode into the popup mode, and a failed exclusive setup ends as
    // a popup under GDI. That fallback window is still 640 by 480, while a popup asked for under
    // GDI covers the whole 800 by 600 display.
    struct Case {
        bool directDraw;
        int mode;
        Fault fault;
        int finalMode;
        bool usingDD;
        RECT rect;
        DWORD style;
    } cases[] = {
        {false,
         kQZDisplayPopup,
         None,
         kQZDisplayPopup,
         false,
         {0, 0, 800, 600},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {false,
         kQZDisplayOverlapped,
         None,
         kQZDisplayOverlapped,
         false,
         {0, 0, 640, 480},
         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN},
        {false,
         kQZDisplayCaption,
         None,
         kQZDisplayCaption,
         false,
         {0, 0, 800, 600},
         WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN},
        {false,
         kQZDisplayPopupMinimizable,
         None,
         kQZDisplayPopupMinimizable,
         false,
         {0, 0, 800, 600},
         WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN},
        {true,
         kQZDisplayPopup,
         None,
         kQZDisplayPopup,
         true,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayCaption,
         None,
         kQZDisplayPopup,
         true,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         None,
         kQZDisplayExclusive,
         true,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         ModeFails,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         CoopFails,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         QueryFails,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         CreateFails,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         NoLibrary,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         NoCreate,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
        {true,
         kQZDisplayExclusive,
         NoEnumeration,
         kQZDisplayPopup,
         false,
         {0, 0, 640, 480},
         WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.directDraw ? " directdraw " : " gdi ") +
                     std::to_string(c.fault));
        freshHost();
        // Larger than 640 by 480, so a window that fills the display and a switched display can
        // each be told from the game's own size.
        screen().resize(800, 600);
        DirectDrawFaults& f = directDrawFaults();
        // Every flag is assigned in every round, not just the one wanted, so no fault carries over
        // from the row before.
        f.noLibrary = c.fault == NoLibrary;
        f.noCreateEntry = c.fault == NoCreate;
        f.noEnumerateEntries = c.fault == NoEnumeration;
        f.createFails = c.fault == CreateFails;
        f.queryFails = c.fault == QueryFails;
        f.cooperativeFails = c.fault == CoopFails;
        f.displayModeFails = c.fault == ModeFails;
        // The choice is static and is made before the application exists. After a failed setup
        // usingDirectDraw gives false even though DirectDraw was chosen here.
        if (c.directDraw)
            QZApp::useDirectDraw();
        else
            QZApp::useGDI();
        {
            // The enclosing block ends the application's life before the two checks behind it,
            // which need DirectDraw already released.
            auto app = makeApp(c.mode, 3);
            EXPECT_EQ(app->getDisplayMode(), c.finalMode);
            EXPECT_EQ(QZApp::usingDirectDraw(), c.usingDD);
            EXPECT_EQ(QZApp::usingGDI(), !c.usingDD);
            RECT r;
            GetWindowRect(app->getWindow(), &r);
            EXPECT_EQ(r.left, c.rect.left);
            EXPECT_EQ(r.right, c.rect.right);
            EXPECT_EQ(r.bottom, c.rect.bottom);
            EXPECT_EQ(app->getRect().width(), c.rect.right - c.rect.left);
            // The window is shown by now, so the visible bit is masked out of the comparison with
            // the table and checked by itself just below.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->getWindow(), GWL_STYLE)) & ~WS_VISIBLE,
                      c.style);
            EXPECT_TRUE(IsWindowVisible(app->getWindow()));
            // Mode 4 switched the display; the others left it alone.
            EXPECT_EQ(screen().width, c.finalMode == kQZDisplayExclusive ? 640 : 800);
            if (c.directDraw && c.mode != kQZDisplayExclusive) {
                EXPECT_EQ(app->getMonitor(), 0);
            }
            // Succeeds in exclusive mode and is refused in the others. In the exclusive row the
            // window follows the new mode, from 640 to 800 wide.
            EXPECT_EQ(app->setDisplayMode(800, 600, 8), c.finalMode == kQZDisplayExclusive);
            if (c.finalMode == kQZDisplayExclusive) {
                RECT after;
                GetWindowRect(app->getWindow(), &after);
                EXPECT_EQ(after.right, 800);
            }
        }
        EXPECT_EQ(directDrawLiveObjects(), 0);
        EXPECT_EQ(screen().width, 800) << "the display comes back when DirectDraw is released";
    }
    // The screen is reached through a global function and shared between tests, so the usual size
    // is put back.
    screen().resize(640, 480);
}

// The probe is static and runs here without any application. The first row is the supported case
// and the others depart from it. Monitors count from 0: number 3 is out of range with one device,
// but is the last valid one with four.
TEST_F(AppTest, DisplayModeSupportProbe) {
    struct Case {
        int w, h, bits, monitor, devices;
        bool surfaceFails, noLibrary;
        bool supported;
    } cases[] = {{640, 480, 8, 0, 1, false, false, true}, {640, 480, 16, 0, 1, false, false, false},
                 {123, 45, 8, 0, 1, false, false, false}, {640, 480, 8, 3, 1, false, false, false},
                 {640, 480, 8, 3, 4, false, false, true}, {640, 480, 8, 0, 1, true, false, false},
                 {640, 480, 8, 1, 1, false, true, false}};
    for (const Case& c : cases) {
        freshHost();
        directDrawFaults().devices = c.devices;
        directDrawFaults().surfaceFails = c.surfaceFails;
        directDrawFaults().noLibrary = c.noLibrary;
        EXPECT_EQ(QZApp::isDisplayModeSupported(c.w, c.h, c.bits, c.monitor), c.supported)
            << c.w << "x" << c.h << "x" << c.bits << " monitor " << c.monitor;
        // Holds for the failing rows as well: whatever the probe had created before it gave up has
        // been released.
        EXPECT_EQ(directDrawLiveObjects(), 0);
    }
}

TEST_F(AppTest, TasksRunInPriorityThenInsertionOrder) {
    auto app = makeApp();
    std::vector<std::string> order;
    std::vector<std::unique_ptr<FnLink>> fns;
    // Locals are destroyed in reverse order, so the tasks go first, then the functions their links
    // call, and the application last.
    std::vector<std::unique_ptr<QZTask>> tasks;
    QZTask* late = nullptr;
    // Each FnLink lives on the heap so that its address stays the same when the vector grows. The
    // link l ends with this call, so the test relies on the task keeping a link of its own.
    auto make = [&](const std::string& name, std::uint32_t priority) {
        fns.push_back(std::make_unique<FnLink>());
        FnLink* f = fns.back().get();
        f->fn = [&order, name] { order.push_back(name); };
        QZLinkToFct l = f->link();
        tasks.push_back(std::make_unique<QZTask>(&l, priority));
        return tasks.back().get();
    };
    QZTask* a = make("a", 5);
    QZTask* b = make("b", 5);
    // The greatest unsigned value runs last. Compared as signed it would be -1 and would run
    // before all the others.
    QZTask* big = make("big", 0xFFFFFFFFu);
    QZTask* low = make("low", 1);
    QZTask* paused = make("paused", 5);
    for (QZTask* t : {a, b, big, low, paused})
        app->addTask(t);
    // Suspended after being added: the task stays in the list, but the pass skips it, so its name
    // is missing from the expected order.
    paused->suspended = true;
    // A task that adds another during the pass: priority 5 puts it behind the running one.
    fns.push_back(std::make_unique<FnLink>());
    FnLink* adder = fns.back().get();
    adder->fn = [&] {
        order.push_back("adder");
        // Makes the addition happen once, however often the task runs.
        if (!late) {
            late = make("late", 5);
            app->addTask(late);
        }
    };
    QZLinkToFct al = adder->link();
    QZTask adderTask(&al, 5);
    app->addTask(&adderTask);
    // Returning false ends the loop after a single turn, so the order below is that of one pass:
    // 1, then the fives as they were added, then the late one, which the same pass still reaches,
    // then the greatest value.
    runLoop(*app, [&](int) { return false; });
    EXPECT_EQ(order, (std::vector<std::string>{"low", "a", "b", "adder", "late", "big"}));
    // Changing the priority of a task that was never added must not put it into the list. For a
    // listed task the same call moves it at once: big goes from the tail to the head.
    QZTask outside(nullptr, 3);
    outside.setPriority(0);
    EXPECT_FALSE(app->getTaskList().contains(&outside));
    big->setPriority(0);
    EXPECT_EQ(app->getTaskList().getHead()->data, big);
    app->removeTask(&adderTask);
}

TEST_F(AppTest, QuitFinishesTheTurnInWhichItWasCalled) {
    auto app = makeApp();
    std::vector<std::string> log;
    FnLink post{[&] { log.push_back("post"); }}, idle{[&] { log.push_back("idle"); }},
        taskFn{[&] { log.push_back("task"); }};
    QZLinkToFct pl = post.link(), il = idle.link(), tl = taskFn.link();
    app->setPostEventLink(&pl);
    app->setIdleLink(&il);
    QZTask t(&tl, 0);
    app->addTask(&t);
    // A message handler quits.
    static QZApp* sApp;
    static std::vector<std::string>* sLog;
    sApp = app.get();
    sLog = &log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER) {
            sLog->push_back("handler");
            sApp->quit();
        }
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "QuitTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "QuitTestWindow", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    // Posted before the loop starts. WM_USER is not an input message, so the flush of pending
    // input at the loop's start leaves it in the queue.
    PostMessageA(w, WM_USER, 0, 0);
    app->run();
    // Gives the order within a turn: message, post-event hook, idle hook, tasks. Each appears
    // once, so quit lets the current turn finish and prevents the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"handler", "post", "idle", "task"}));
    EXPECT_FALSE(app->isRunning());
    DestroyWindow(w);
    UnregisterClassA("QuitTestWindow", nullptr);
}

// The passes go 1, 2, 3, then four waits, then 4 and 5. The counting task has the lower number and
// runs before the step task, so it stands at 3 when the first wait begins and must still stand at
// 3 at the fourth.
TEST_F(AppTest, InactiveMeansBlockingAndNoTasks) {
    auto app = makeApp();
    int taskRuns = 0, blocks = 0;
    std::vector<int> runsAtBlock;
    FnLink taskFn{[&] { ++taskRuns; }};
    QZLinkToFct tl = taskFn.link();
    QZTask t(&tl, 0);
    app->addTask(&t);
    // Called when the loop has nothing to read and would wait. It has to produce a message in the
    // end, or the wait would not finish.
    host->onBlock = [&] {
        // Each wait: one message arrives; the third brings the activation back.
        ++blocks;
        runsAtBlock.push_back(taskRuns);
        // After the reactivation the wait goes on until a message comes.
        if (blocks == 3)
            host->activate(true);
        else
            PostMessageA(app->getWindow(), WM_USER, 0, 0);
    };
    int turn = 0;
    // Counts passes over the task list and not waits, so the number stands still while the
    // application is inactive. Activation changed in one pass is checked in the next, after the
    // loop has had a turn to deliver it.
    FnLink stepFn{[&] {
        ++turn;
        if (turn == 2) {
            host->activate(true);
        } else if (turn == 3) {
            EXPECT_TRUE(app->isActive());
            host->activate(false);
        } else if (turn == 5) {
            app->quit();
        }
    }};
    QZLinkToFct sl = stepFn.link();
    QZTask step(&sl, 1);
    app->addTask(&step);
    app->run();
    // Three waits while inactive plus the one that goes on after the reactivation, because
    // activating alone brings no message that ends it.
    EXPECT_EQ(blocks, 4);
    // While inactive no task ran: the count stood still across the waits.
    ASSERT_EQ(runsAtBlock.size(), 4u);
    EXPECT_EQ(runsAtBlock[0], runsAtBlock[3]);
    EXPECT_TRUE(app->isActive());
    EXPECT_FALSE(app->isWaitingForMessages());
    app->removeTask(&step);
}

TEST_F(AppTest, PreEventHookCanSwallowTheMessage) {
    auto app = makeApp();
    int dispatched = 0, posts = 0;
    static int* sDispatched;
    sDispatched = &dispatched;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            ++*sDispatched;
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "PreEventTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    // Works on a copy: the changed message counts only once it is stored with QZEventSetCurrent.
    // Message number 0 is WM_NULL, so the window no longer receives WM_USER.
    FnLink pre{[&] {
        MSG m;
        QZEventGetCurrent(&m);
        if (m.message == WM_USER) {
            m.message = 0;
            QZEventSetCurrent(m);
        }
    }};
    FnLink post{[&] { ++posts; }};
    QZLinkToFct prl = pre.link(), pol = post.link();
    app->setPreEventLink(&prl);
    app->setPostEventLink(&pol);
    PostMessageA(w, WM_USER, 0, 0);
    runLoop(*app, [&](int turn) { return turn < 3; });
    EXPECT_EQ(dispatched, 0);
    // The post-event hook still runs for the swallowed message; the pre-event hook changes what is
    // dispatched and does not cut the turn short.
    EXPECT_GE(posts, 1);
    DestroyWindow(w);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

TEST_F(AppTest, QuitMessageEndsNothingAndTheSystemsEndQuitsWithoutTheCloseHook) {
    auto app = makeApp();
    int closes = 0;
    FnLink close{[&] { ++closes; }};
    QZLinkToFct cl = close.link();
    app->setCloseLink(&cl);
    // Turn 0 posts WM_QUIT, which the loop survives. The close button at turn 3 calls the hook,
    // and as the hook does not quit, the loop goes on. The session's end at turn 6 stops it
    // without a second call. The limit of 50 keeps a failure from looping forever.
    int turns = runLoop(*app, [&](int turn) {
        if (turn == 0)
            PostQuitMessage(0);
        if (turn == 3)
            host->closeButton();
        if (turn == 6)
            host->endSession();
        return turn < 50;
    });
    EXPECT_EQ(closes, 1);
    EXPECT_LT(turns, 50);
    EXPECT_GT(turns, 6);
}

TEST_F(AppTest, TitleBackgroundAndMenubar) {
    setVersionInfoForTesting("Jogo", "1.2");
    auto app = makeApp();
    // The display shows the product name from the start.
    EXPECT_EQ(host->title, "Jogo");
    app->setTitle("Brivalos");
    // A null title is ignored, so the earlier one stays. The colour none is ignored in the same
    // way further down.
    app->setTitle(nullptr);
    EXPECT_STREQ(app->getTitle(), "Brivalos");
    EXPECT_EQ(host->title, "Brivalos");
    char text[32];
    GetWindowTextA(app->getWindow(), text, sizeof text);
    EXPECT_STREQ(text, "Brivalos");
    app->setBkgdColor(QZColor::none());
    EXPECT_FALSE(app->getBkgdColor().isNone());
    app->setBkgdColor(QZColor::fromRGB8(255, 0, 0));
    EXPECT_EQ(app->getBkgdColor().red8(), 255);
    // The application window paints itself in its colour (the nearest palette entry).
    EXPECT_EQ(screen().row(10)[10], 249);
    ASSERT_NE(app->getMenubar(), nullptr);
    EXPECT_EQ(app->getMenubar(), app->getDefaultMenubar());
    // The application has a menubar object from the start, but its window carries no Windows menu.
    EXPECT_EQ(GetMenu(app->getWindow()), nullptr);
    // The caller may destroy the menubar through the returned pointer; the application does not go
    // on holding the dead one.
    delete app->getMenubar();
    ASSERT_NE(app->getMenubar(), nullptr) << "a new default menubar replaces the destroyed one";
    EXPECT_EQ(app->getMenubar(), app->getDefaultMenubar());
}

TEST_F(AppTest, AlertsAndHooks) {
    // Queued answer for the next message box. No application exists yet, so this also shows that
    // an alert works without one.
    host->answers.push_back(IDCANCEL);
    EXPECT_EQ(QZAlert("no app", 1, nullptr), IDCANCEL);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].caption, "Alert");
    // The alert hook hears of every box before it shows: alerts and the fatal report.
    static std::vector<std::string> told;
    static const std::vector<HeadlessHost::Box>* boxes = &host->boxes;
    told.clear();
    // Setting a hook returns the previous one, null here. The box count noted by the hook proves
    // the timing: it is 1 for the first alert, the box from before, and would be 2 if the hook ran
    // after the new box was shown.
    EXPECT_EQ(QZAlertSetHook([](const char* text, const char* caption) {
                  told.push_back(std::string(caption) + "|" + text + "|" +
                                 std::to_string(boxes->size()));
              }),
              nullptr);
    QZAlert("told", 0x3000, nullptr);
    // Reports and returns, without ending the program, so the test can go on from here.
    QZDebugReport("QZDebug Fatal Error!", "x", "why", "f.cpp", 3);
    QZAlertSetHook(nullptr);
    QZAlert("not told");
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Alert|told|1",
                        "QZDebug Fatal Error!|QZDebug Fatal Error!\nx\nf.cpp\nLine # 3\nwhy|2"}));
    // The alert without a hook is shown too. The four boxes are "no app", "told", the fatal report
    // and "not told".
    EXPECT_EQ(host->boxes.size(), 4u);
    auto app = makeApp();
    std::vector<std::string> log;
    FnLink act{[&] { log.push_back("activate"); }}, deact{[&] { log.push_back("deactivate"); }},
        sus{[&] { log.push_back("suspend"); }}, res{[&] { log.push_back("resume"); }};
    QZLinkToFct al = act.link(), dl = deact.link(), sl = sus.link(), rl = res.link();
    app->setActivateLink(&al);
    app->setDeactivateLink(&dl);
    app->setSuspendLink(&sl);
    app->setResumeLink(&rl);
    EXPECT_NE(app->getActivateLink(), &al) << "the application keeps its own clone";
    app->activate();
    app->activate();
    app->suspend();
    app->suspend();
    app->deactivate();
    app->deactivate();
    // Repeated calls do nothing, so eight possible entries shrink to four. Deactivating a
    // suspended application resumes it first, which is why "resume" appears although the test
    // never calls it.
    EXPECT_EQ(log, (std::vector<std::string>{"activate", "suspend", "resume", "deactivate"}));
    // Null takes the hook away again.
    app->setActivateLink(nullptr);
    EXPECT_EQ(app->getActivateLink(), nullptr);
}

TEST_F(AppTest, TasksAndWindowsOutlivingTheApplicationLeaveCleanly) {
    auto app = makeApp();
    FnLink f{[] {}};
    QZLinkToFct l = f.link();
    auto* task = new QZTask(&l, 0);
    app->addTask(task);
    auto* w = new QZWindow(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
    w->select();
    w->activateWindow();
    // Read while the application's window still exists. That window takes this one's handle down
    // with it, but the QZWindow object lives on and remains the current window.
    HWND stale = w->getWindowRef();
    app.reset();
    EXPECT_EQ(QZWindow::getCurrent(), w);
    // New windows may take the handle the application's window took with it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Outliving";
    RegisterClassA(&wc);
    std::vector<HWND> others;
    // Windows may give a freed handle value out again. The loop stops once a new window has the
    // old value, or after 8 tries. Deleting w must not destroy that stranger through the number it
    // remembers.
    for (int i = 0; i < 8 && (others.empty() || others.back() != stale); ++i)
        others.push_back(CreateWindowExA(0, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 10, 10,
                                         nullptr, nullptr, nullptr, nullptr));
    delete task;
    delete w;
    for (HWND h : others)
        EXPECT_TRUE(IsWindow(h));
    for (HWND h : others)
        DestroyWindow(h);
    UnregisterClassA(wc.lpszClassName, nullptr);
    // Deleting the survivors clears the process-wide state they left: no current window and an
    // empty back list.
    EXPECT_EQ(QZWindow::getCurrent(), nullptr);
    EXPECT_TRUE(QZWindow::backList().isEmpty());
    // A new application starts from clean lists.
    auto again = makeApp();
    QZWindow w2(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
    w2.activateWindow();
    EXPECT_EQ(QZWindow::getCurrent(), &w2);
}

// No application exists in either row. The first one still gets the message about global
// instances, so the initialised flag is checked before the application is looked for.
TEST_F(AppTest, GlobalInstancesAndMissingApplicationAreFatal) {
    QZDebugSetFatalExitHook(throwOnExit);
    struct Case {
        bool initialized;
        const char* message;
    } cases[] = {{false, "QZTask::QZTask - global instances of QZTask are not allowed!"},
                 {true, "QZTask::QZTask - must have an QZApp instance before creating an QZTask!"}};
    for (const Case& c : cases) {
        host->boxes.clear();
        // False stands for construction before the program entry, as with a global object.
        QZApp::setInitialized(c.initialized);
        EXPECT_THROW(QZTask t(nullptr, 0), FatalExit);
        ASSERT_EQ(host->boxes.size(), 1u);
        EXPECT_NE(host->boxes[0].text.find(c.message), std::string::npos);
    }
    host->boxes.clear();
    QZApp::setInitialized(false);
    EXPECT_THROW(makeApp(), FatalExit);
    EXPECT_NE(
        host->boxes.at(0).text.find("QZApp::QZApp - global instances of QZApp are not allowed!"),
        std::string::npos);
    // The flag belongs to the process and TearDown does not touch it. Left false, it would make
    // the next test that creates an application end fatally.
    QZApp::setInitialized(true);
}

TEST_F(AppTest, ATerminationSignalRunsAnOrderlyQuit) {
    auto app = makeApp();
    int closes = 0;
    FnLink close{[&] { ++closes; }};
    QZLinkToFct cl = close.link();
    app->setCloseLink(&cl);
    enableEndSessionSignals();
    // The same application runs a new loop for each signal, so a loop ended by a signal can be
    // started again.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        int turns = runLoop(*app, [&](int turn) {
            // raise returns after the handler has run, so the request is in place before turn 2
            // ends. The loop has to stop below 10 turns, well short of its limit of 50.
            if (turn == 2)
                std::raise(sig);
            return turn < 50;
        });
        EXPECT_LT(turns, 10) << sig;
    }
    // A signal follows the rule for the session's end: it quits without asking the close hook.
    EXPECT_EQ(closes, 0);
    // Signal handlers belong to the process, so the default ones are put back for the tests that
    // follow.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}
