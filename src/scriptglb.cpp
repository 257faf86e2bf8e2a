/*
 * Gives scripts their global functions for the screen, transitions, a text file and random
 * numbers, and launches the start-up script. Registration puts the keywords and hooks in place
 * first, then makes the thread; if that fails, a task asks the application to quit. The thread,
 * the quit task and the one open text file live in a single shared Globals object, which
 * unregistering empties again. Each script function takes its arguments from the shared list in
 * order and hands any result back through YThread.
 */
#include "scriptglb.h"

#include "app.h"
#include "deathint.h"
#include "efwindow.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gameutil.h"
#include "hooks.h"
#include "qzalert.h"
#include "qzanim.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "qzsys.h"
#include "qztask.h"
#include "resloc.h"
#include "rsmkmov.h"
#include "rsport.h"
#include "rthread.h"
#include "rvar.h"
#include "scriptfns.h"
#include "sndbyid.h"
#include "win/files.h"
#include "worldmem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Globals {
    std::unique_ptr<YThread> startup;
    // At most one text file is open at a time; INVALID_HANDLE_VALUE means none, and the writing
    // function relies on that.
    win::HANDLE textFile = win::INVALID_HANDLE_VALUE;
    std::unique_ptr<QZTask> quitTask; // the orderly quit when the start-up script cannot run
};

// Built at the first call, so its use does not depend on the order in which static objects are
// initialised.
Globals& globals() {
    static Globals g;
    return g;
}

void quitAtFirstTurn() {
    if (QZApp* app = QZApp::getApp())
        app->quit();
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The length test comes first, because with a shorter string the unsigned subtraction would
    // wrap round.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Tells whether one part of a path names a Windows device, with or without an extension. "Con
// .txt" is lowered, cut at its first dot to "con ", stripped of the trailing space and matches
// "con".
bool isDeviceName(std::string part) {
    part = lower(part);
    if (const std::size_t dot = part.find('.'); dot != std::string::npos)
        part.erase(dot);
    while (!part.empty() && (part.back() == ' '))
        part.pop_back();
    if (part == "con" || part == "prn" || part == "aux" || part == "nul" || part == "clock$")
        return true;
    // Exactly four characters with a digit from 1 to 9: "lpt1" matches, "com0" and "com10" do not.
    return part.size() == 4 && (part.compare(0, 3, "com") == 0 || part.compare(0, 3, "lpt") == 0) &&
           part[3] >= '1' && part[3] <= '9';
}

// May be called with nothing open; resetting the handle keeps a second call from closing it twice.
void closeTextFile() {
    Globals& g = globals();
    if (g.textFile != win::INVALID_HANDLE_VALUE) {
        win::CloseHandle(g.textFile);
        g.textFile = win::INVALID_HANDLE_VALUE;
    }
}

// Does not test the handle, so the caller must make sure that a file is open.
void writeText(const char* text, std::size_t n) {
    win::DWORD written = 0;
    if (n)
        win::WriteFile(globals().textFile, text, static_cast<win::DWORD>(n), &written, nullptr);
}

// ---- the sixteen functions of this module ----------------------------------------------

void fnDisplayScreen() {
    if (EffectsWindow* w = gameMainWindow())
        w->showScreen();
}

void fnFreezeScreen() {
    if (EffectsWindow* w = gameMainWindow())
        w->captureToBackground();
}

void fnGoToBlack() {
    if (EffectsWindow* w = gameMainWindow())
        w->blankScreen();
}

void fnIntersectTest() {
    const std::string a = QZScriptableObject::nextArg();
    const std::string b = QZScriptableObject::nextArg();
    // The cast gives null both for a name without a value and for a value that is no trinket;
    // either way the script gets 0.
    auto* ta = dynamic_cast<QZTrinket*>(YHeap::instance().valueOf(a.c_str()));
    auto* tb = dynamic_cast<QZTrinket*>(YHeap::instance().valueOf(b.c_str()));
    YThread::setResultInt(ta && tb && ta->intersects(tb) ? 1 : 0);
}

void fnMessageBox() {
    QZAlert(QZScriptableObject::nextArg(), kQZAlertStyle, "Alert");
}

void fnRestorePalette() {
    if (RSmackerMovie* movie = RSmackerMovie::currentMovie)
        movie->restorePalette();
}

void fnSetCorralTrinketNormalization() {
    QZTrinket::corralNormalization = parseScriptNumberWrapped(QZScriptableObject::nextArg());
}

void fnSetDoubleClicksEnabled() {
    const std::int32_t n = parseScriptNumberWrapped(QZScriptableObject::nextArg());
    // The script says "enabled" and the window stores "disabled", so the number is turned round: 0
    // disables, anything else enables.
    if (EffectsWindow* w = gameMainWindow())
        w->setDoubleClicksDisabled(n == 0 ? 1 : 0);
}

void fnSetUseEmbeddedAnimationCoordinates() {
    QZAnimation::useEmbeddedCoordinates = parseScriptNumberWrapped(QZScriptableObject::nextArg());
}

struct Entry {
    const char* name;
    void (*function)();
};

void addKeyword(const char* name, void (*function)()) {
    QZLinkToFct link([](void* f) { reinterpret_cast<void (*)()>(f)(); },
                     reinterpret_cast<void*>(function));
    YThread::addKeyword(name, &link);
}

} // namespace

bool isScriptWritableName(const char* name) {
    if (!name || !*name)
        return false;
    const std::string n = name;
    if (n.find(':') != std::string::npos || n[0] == '\\' || n[0] == '/')
        return false;
    // Every part of the path: no "..", no device name, nothing empty.
    std::size_t start = 0;
    std::string last;
    // The test is <= so that a trailing separator is noticed. For "saves/" the first turn takes
    // "saves" and sets start to 6, the length; the second finds an empty part and refuses the
    // name. For "saves/a.txt" start ends at 12, past the length of 11, and the loop stops.
    while (start <= n.size()) {
        std::size_t sep = n.find_first_of("\\/", start);
        if (sep == std::string::npos)
            sep = n.size();
        const std::string part = n.substr(start, sep - start);
        if (part.empty() || part == "." || part == ".." || isDeviceName(part))
            return false;
        last = part;
        start = sep + 1;
    }
    // Just the last part is compared with the reserved names, in lower case, so "Data.RSC" is
    // refused as well.
    const std::string file = lower(last);
    if (file == "brival.dat" || file == "brival.ini" || file == "brivalog.txt")
        return false;
    for (const char* tail : {".rsc", ".mps", ".map"})
        if (endsWith(file, tail))
            return false;
    return true;
}

void scriptCloseFile() {
    closeTextFile();
}

void scriptOpenFile() {
    // The earlier file is closed even when the new name is then refused, so later writes go
    // nowhere rather than into the old file.
    closeTextFile();
    const char* name = QZScriptableObject::nextArg();
    if (!isScriptWritableName(name))
        return;
    // An existing file is emptied, and the share mode of 0 keeps others from opening it meanwhile.
    // On failure the call returns INVALID_HANDLE_VALUE, the same value as for no open file.
    globals().textFile = win::CreateFileA(name, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                          win::FILE_ATTRIBUTE_NORMAL, nullptr);
}

void scriptWriteToFile() {
    const std::string text = QZScriptableObject::nextArg();
    const std::string newline = QZScriptableObject::nextArg();
    if (globals().textFile == win::INVALID_HANDLE_VALUE)
        return;
    writeText(text.data(), text.size());
    // Any text that is not empty asks for the line end, even "0".
    if (!newline.empty())
        writeText("\n", 1);
}

void scriptRandomNumber() {
    const std::int64_t a = parseScriptNumber64(QZScriptableObject::nextArg());
    const std::int64_t b = parseScriptNumber64(QZScriptableObject::nextArg());
    const std::string avoidText = QZScriptableObject::nextArg();
    // With a single possible number the avoided one is ignored.
    if (a == b) {
        YThread::setResultInt(static_cast<std::int32_t>(a));
        return;
    }
    const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
    // Computed in 64 bits: a range wider than the 32-bit numbers does not overflow.
    const std::int64_t n = static_cast<std::int64_t>(static_cast<std::uint64_t>(hi) -
                                                     static_cast<std::uint64_t>(lo) + 1u);
    // The avoided number is kept as an offset from lo, like r. For 3 to 7 avoiding 5, lo is 3, n
    // is 5 and avoid is 2.
    const std::int64_t avoid = avoidText.empty() ? -1 : parseScriptNumber64(avoidText.c_str()) - lo;
    // n is zero or negative only when the span does not fit a signed 64-bit number; then the raw
    // random number is the offset and nothing is avoided.
    std::int64_t r = n > 0 ? gameRand() % n : gameRand();
    if (n > 0 && r == avoid)
        r = (r + 1) % n;
    YThread::setResultInt(static_cast<std::int32_t>(lo + r));
}

void scriptScene() {
    const std::string bg = QZScriptableObject::nextArg();
    const std::string pal = QZScriptableObject::nextArg();
    EffectsWindow* w = gameMainWindow();
    if (!w)
        return;
    const std::int16_t id = parseScriptShort(bg.c_str());
    // An empty palette argument makes the background's number serve for both.
    w->setBackground(id, pal.empty() ? id : parseScriptShort(pal.c_str()));
}

// "CStatueDataset" as a port sees it: a global property or one of the current player's.
void logStatueDataset() {
    // A temporary port does the lookup. It lives to the end of the function, so the text that
    // getProperty returned is read while the port still exists.
    const std::unique_ptr<QZScriptableObject> port(
        QZScriptableObject::create("RWorldPort", QZScriptableObject::argsEnd));
    const char* value = nullptr;
    if (port) {
        // Property getters may read arguments of their own, so leftovers are cleared first. A
        // caller must therefore have taken its arguments before this call.
        QZScriptableObject::clearArgs();
        value = port->getProperty("CStatueDataset");
    }
    if (value == nullptr || value == QZScriptableObject::undefinedValue)
        logMessage(kLogMessage, "*** CStatueDataset is not defined ***");
    else if (parseScriptNumberWrapped(value) == 0)
        logMessage(kLogMessage, "\n**** CStatueDataset is now 0 ****\n");
}

// Leaves the wait cursor on and the music paused; scriptEndTransition has to follow to undo both.
void scriptStartTransition() {
    logFormat(kLogMessage, "\nStarting Transition, current ms: %d",
              static_cast<int>(QZSysMilliseconds()));
    showWaitCursor();
    if (EffectsWindow* w = gameMainWindow())
        w->blankScreen();
    RScenePort::pauseBackgroundMusic();
    logStatueDataset();
    // The transition goes on while the file reaches the disk.
    writeDataFileInBackground();
}

void scriptEndTransition() {
    const std::int32_t mode = parseScriptNumberWrapped(QZScriptableObject::nextArg());
    if (EffectsWindow* w = gameMainWindow()) {
        // Mode 0 has the window show the screen; any other mode just marks it as shown. The music
        // and the cursor come back even without a window.
        if (mode == 0)
            w->showScreen();
        else
            w->markScreenShown();
    }
    RScenePort::resumeBackgroundMusic();
    restoreCursor();
    logFormat(kLogMessage, "Ending Transition, current ms: %d\n",
              static_cast<int>(QZSysMilliseconds()));
}

// The caller owns the returned stream. A null name is accepted and logged as an empty one.
QZIStream* loadScriptStream(const char* name) {
    if (name && QZIStreamFile::getInfo(name).found)
        return new QZIStreamFile(name, kQZIStreamCache, nullptr);
    logFormat(kLogError, "Script %s not found!", name ? name : "");
    return nullptr;
}

bool registerScriptGlobals() {
    static const Entry kOwn[] = {
        {"CloseFile", scriptCloseFile},
        {"DisplayScreen", fnDisplayScreen},
        {"EndTransition", scriptEndTransition},
        {"FreezeScreen", fnFreezeScreen},
        {"GoToBlack", fnGoToBlack},
        {"IntersectTest", fnIntersectTest},
        {"MessageBox", fnMessageBox},
        {"OpenFile", scriptOpenFile},
        {"RandomNumber", scriptRandomNumber},
        {"RestorePalette", fnRestorePalette},
        {"Scene", scriptScene},
        {"SetCorralTrinketNormalization", fnSetCorralTrinketNormalization},
        {"SetDoubleClicksEnabled", fnSetDoubleClicksEnabled},
        {"SetUseEmbeddedAnimationCoordinates", fnSetUseEmbeddedAnimationCoordinates},
        {"StartTransition", scriptStartTransition},
        {"WriteToFile", scriptWriteToFile},
    };
    // The keywords, the hooks and the event mode are set before the thread is made, since making
    // it already loads the script.
    for (const Entry& e : kOwn)
        addKeyword(e.name, e.function);
    registerDLLScriptFunctions();
    registerSoundFunctions();
    registerLogFunctions();

    installDeleteHooks();
    YThread::setSynchronousEvents(1);

    Globals& g = globals();
    const bool found = QZIStreamFile::getInfo("Startup.mps").found != 0;
    if (found) {
        g.startup = std::make_unique<YThread>("Startup.mps", loadScriptStream);
        if (g.startup->loaded) {
            g.startup->start(); // it runs from the first turn of the main loop
            return true;
        }
        // The load or the compiler has shown why; nothing would ever run.
        logMessage(kLogError, "Script Startup.mps could not be loaded");
    } else {
        loadScriptStream("Startup.mps"); // the error line in the log
        QZAlert("Script Startup.mps not found!", kQZAlertStyle, "Alert");
    }
    QZLinkToFct quit([](void*) { quitAtFirstTurn(); });
    // The application gets a bare pointer while Globals keeps ownership, so the task must be
    // removed from the application before it is freed.
    g.quitTask = std::make_unique<QZTask>(&quit, 0);
    if (QZApp* app = QZApp::getApp())
        app->addTask(g.quitTask.get());
    return false;
}

void unregisterScriptGlobals() {
    Globals& g = globals();
    // The thread goes first, while the death interests and delete hooks are still in place. With
    // it gone, the file closed at the end is not opened again by the start-up script.
    g.startup.reset();
    clearDeathInterests();
    removeDeleteHooks();
    if (g.quitTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(g.quitTask.get());
        g.quitTask.reset();
    }
    closeTextFile();
}
