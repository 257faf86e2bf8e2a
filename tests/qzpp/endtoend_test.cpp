// The program from its entry to its end, on the headless host.
#include <string>
#include <vector>

#include "apptest.h"
#include "qzsys.h"

using namespace apptest;

namespace {

// Runs WinMain from start to finish on the headless host and checks the order of what it calls.
// The init and term functions, the game main and the window's recorded events each add a line to
// gLog, which the test compares with the expected sequence. The test sets gHost before WinMain
// runs, because the game main takes no arguments and sends its input through it.
std::vector<std::string> gLog;
win::HeadlessHost* gHost = nullptr;

void init1() {
    gLog.push_back("init1");
}
void term1() {
    gLog.push_back("term1");
}
void term2() {
    gLog.push_back("term2");
}
QZAppInitTerm gFirst{init1, term1, 1};
// Has no init function, so just one init line is expected. It is added before gFirst, yet its term
// function must run last: the order of adding doesn't decide.
QZAppInitTerm gSecond{nullptr, term2, 2};

int testGameMain() {
    gLog.push_back("gameMain");
    auto app = std::make_unique<QZApp>(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    auto* w = new RecordingWindow(centredGameRect(), kQZWindowPlain, true);
    w->select();
    w->activateWindow();
    int tasksRun = 0;
    // Input is spread over the turns, and returning false at turn 30 ends the loop. Turns 0 to 30
    // make 31 tasks.
    runLoop(*app, [&](int turn) {
        ++tasksRun;
        switch (turn) {
        case 0:
            gHost->activate(true);
            break;
        case 2:
            gHost->key('A', true);
            gHost->key('A', false);
            gHost->keyPress(win::VK_F5);
            break;
        case 10:
            // The click is given in screen coordinates, so the window's corner is added; the
            // window reports it as 100,50.
            gHost->click(100 + w->getRect().left, 50 + w->getRect().top);
            break;
        case 30:
            return false;
        default:
            break;
        }
        return true;
    });
    gLog.push_back("tasks:" + std::to_string(tasksRun));
    for (const auto& e : w->events) {
        std::string s = e.name;
        if (s == "keyDown" || s == "keyUp")
            s += ":" + std::to_string(e.param);
        if (s == "mouseDown" || s == "mouseUp")
            s += ":" + std::to_string(e.at.x) + "," + std::to_string(e.at.y);
        // Moves and paints are left out, so the expected list doesn't depend on how many occur.
        if (s != "mouseMove" && s != "paint")
            gLog.push_back(s);
    }
    // The events were read from the window above, so it can go now, ahead of the application.
    delete w;
    app.reset();
    return 0;
}

} // namespace

TEST(EndToEnd, EntryRunsTheGameAndTheClosingFunctions) {
    gHost = &freshHost();
    QZApp::setInitialized(false);
    QZAppAddInitTerm(&gSecond);
    QZAppAddInitTerm(&gFirst);
    QZAppSetGameMain(testGameMain);
    // A writable array, since WinMain takes a non-const command line.
    char cmd[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, cmd, win::SW_SHOW), 0);
    std::vector<std::string> want{"init1",          "gameMain",    "tasks:31",
                                  "activate",       "keyDown:97",  "keyUp:97",
                                  "keyDown:59411",  "keyUp:59411", "mouseDown:100,50",
                                  "mouseUp:100,50", "term1",       "term2"};
    // The application's and the system helpers' records close after the test's.
    ASSERT_GE(gLog.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(gLog.begin(), gLog.begin() + static_cast<long>(want.size())),
              want);
    EXPECT_EQ(QZApp::getApp(), nullptr);
    EXPECT_EQ(QZAppGetInitTermList(), nullptr);
}
