/*
 * Runs one script to rest on a virtual clock and returns what it wrote to debug.txt. Each pass
 * advances the host clock, runs the threads, ticks the mocks and then asks whether anything can
 * still happen. Message boxes are answered by default and logged instead of shown. The script's
 * folder is kept in a file-level variable, which must be set before the thread is created because
 * the stream lookup reads it.
 */
#include <cstdio>
#include <fstream>

#include "qzapp.h"
#include "qzistream.h"
#include "rthread.h"
#include "scripttools.h"
#include "win/headless.h"
#include "win/msgbox.h"

namespace scripttools {

// Defined with the mocks; scripttools.h does not declare it.
bool mocksPending();

namespace {

std::string gFolder;

QZIStream* besideTheScript(const char* name) {
    std::string path = gFolder.empty() ? std::string(name) : gFolder + "/" + name;
    if (!QZIStreamFile::getInfo(path.c_str()).found)
        return nullptr;
    return new QZIStreamFile(path.c_str(), kQZIStreamCache, nullptr);
}

// Keeps each alert on one line of the log: a line feed becomes a visible \n and carriage returns
// are dropped.
int alertToDebug(win::HWND, win::LPCSTR text, win::LPCSTR, win::UINT type) {
    std::string t = text ? text : "";
    std::string line;
    for (char c : t) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    YThread::writeDebug(("ALERT: " + line).c_str());
    return win::defaultMessageBoxAnswer(type);
}

// The order of the tests matters: handlers, pending mocks and interrupts can still wake a blocked
// thread, so they are ruled out before blocking counts as rest. A waiting thread is at rest only
// without a pause deadline, since time alone would end a timed pause.
bool quiescent(const YThread& t) {
    if (!t.running || !t.loaded)
        return true;
    if (t.idleHandler || t.scheduleHandler || mocksPending() || t.inInterrupt)
        return false;
    if (t.blockedForCompletion)
        return true; // nothing left that could complete it
    if (t.flow.waiting)
        return t.flow.pauseDeadline == 0;
    return t.flow.pc >= 0 && t.flow.pc < static_cast<std::int32_t>(t.code.size()) &&
           t.code[static_cast<std::size_t>(t.flow.pc)].op == kOpEnd;
}

} // namespace

HeadlessApp::HeadlessApp() {
    win::useHeadlessHost();
    // An existing application is left alone; made then stays null and the destructor deletes
    // nothing.
    if (QZApp::getApp())
        return;
    QZApp::setInitialized(true);
    QZApp::useGDI();
    made = new QZApp(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
}

HeadlessApp::~HeadlessApp() {
    delete made;
}

RunResult runScript(const std::string& script, const RunOptions& options) {
    RunResult result;
    HeadlessApp app;
    auto& host = static_cast<win::HeadlessHost&>(win::host());
    host.now = 1;
    win::MessageBoxHandler old = win::setMessageBoxHandler(alertToDebug);
    // Removes the log of an earlier run, so that its lines are not returned as this run's.
    std::remove("debug.txt");
    registerMocks();
    YThread::resetModule();
    YThread::setSynchronousEvents(1);
    if (options.budget > 0)
        YThread::setInstructionBudget(options.budget);
    std::size_t slash = script.find_last_of('/');
    gFolder = slash == std::string::npos ? std::string() : script.substr(0, slash);
    std::string name = slash == std::string::npos ? script : script.substr(slash + 1);
    auto* thread = new YThread(name.c_str(), besideTheScript);
    result.loaded = thread->loaded != 0;
    if (result.loaded) {
        thread->start();
        // The limit is tested before each pass, so the last may overshoot: a maxMs of 25 with
        // steps of 10 ends at 30.
        while (result.elapsedMs < options.maxMs) {
            host.advance(options.stepMs);
            result.elapsedMs += options.stepMs;
            YThread::runAll();
            tickMocks(host.now);
            if (quiescent(*thread))
                break;
        }
    }
    // Deleted while the alert handler is still installed and before the log is read, so output
    // from its destruction can still be captured.
    delete thread;
    win::setMessageBoxHandler(old);
    std::ifstream in("debug.txt");
    for (std::string line; std::getline(in, line);)
        result.lines.push_back(line);
    return result;
}

} // namespace scripttools
