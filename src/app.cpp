/*
 * Sets up, runs and takes down the program's application object and main window, and handles its
 * cursors and the quit question. One AppState, reached through state(), holds what these functions
 * share. appInit() fills it and links window and application events to the handlers here, appRun()
 * enters the main loop, and appTerm() clears borrowed pointers before freeing what they point to.
 * Escape and a close request both lead to confirmQuit(), and the answer comes back through
 * quitDialogDone(), which ends the program or undoes what opening the dialog changed.
 */
#include "app.h"

#include "efwindow.h"
#include "gamelog.h"
#include "hooks.h"
#include "qzalert.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzguard.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsound.h"
#include "qzsys.h"
#include "qztcrsr.h"
#include "ranim.h"
#include "ranswer.h"
#include "rcharctr.h"
#include "rdialog.h"
#include "resloc.h"
#include "rkbdinp.h"
#include "rmap.h"
#include "rpbutton.h"
#include "rquibbit.h"
#include "rsmkmov.h"
#include "rsport.h"
#include "rtrigger.h"
#include "syscheck.h"
#include "win/msgbox.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A click point inside a cursor's picture, in x and y from its corner, kept per cursor id.
struct HotSpot {
    std::int16_t id;
    std::int32_t x, y;
};

// Searched in order up to the end marker.
const HotSpot kHotSpots[] = {
    {25, 1, 2},   {26, 1, 1},   {27, 7, 1},  {28, 14, 5},  {29, 14, 11},
    {30, 16, 1},  {34, 3, 1},   {32, 1, 13}, {36, 1, 28},  {33, 17, 31},
    {37, 30, 28}, {31, 30, 13}, {35, 28, 1}, {38, 15, 15}, {-1, 0, 0},
};

// Owns one loaded cursor. Growing the vector moves the owner and not the cursor, so pointers given
// out by getCursor() hold until appTerm() empties the cache.
struct CachedCursor {
    std::int16_t id;
    std::unique_ptr<QZAnimCursor> cursor;
};

// The quit dialog: its layer, the exit background (an animation and a palette of one id), the
// dialog's background and graphic, and the two buttons (each answering its own id).
constexpr std::int32_t kQuitDialogLayer = 20000;
constexpr std::int16_t kExitBackground = 2;
constexpr std::int16_t kQuitDialogBackground = 30566;
constexpr std::int16_t kQuitDialogGraphic = 30561;

// Members are destroyed in reverse order, so the application and the window, declared first,
// outlast the dialog and the cursors that depend on them.
struct AppState {
    std::unique_ptr<QZApp> app;
    std::unique_ptr<EffectsWindow> window;
    // Kept apart from quitDialog: it is also set while the message box asks, and it stays set
    // after a quit answer, when the dialog is already gone.
    std::int32_t quitDialogOpen = 0;
    std::unique_ptr<RDialog> quitDialog;
    std::unique_ptr<QZAnimation> exitBackground;
    // The movie on the screen when the dialog opened (borrowed); null once it is gone.
    QZWeak<RSmackerMovie> movie;
    // Holds meaningful colours just while paletteSaved is true.
    QZColor savedPalette[256];
    // The exit background replaced the screen's palette, which savedPalette holds.
    bool paletteSaved = false;
    bool waitShown = false;
    // The cursor to put back, meaningful while waitShown is true; null when the canvas had none or
    // there was no canvas.
    QZCursor* savedCursor = nullptr; // borrowed
    std::unique_ptr<QZCursor> waitCursor;
    std::vector<CachedCursor> cursors;
};

AppState& state() {
    static AppState s;
    return s;
}

// A QZLinkToFct calls a function with one pointer value. Here that value is itself a plain
// function's address, cast back and called, so handlers without parameters can serve as link
// targets.
void call(void* function) {
    reinterpret_cast<void (*)()>(function)();
}

QZLinkToFct linkTo(void (*function)()) {
    return QZLinkToFct(call, reinterpret_cast<void*>(function));
}

// The pointer carries the button's number and not an address. Both numbers, 30563 and 30564, fit
// in 16 bits.
void quitDialogAnswer(void* value) {
    quitDialogDone(static_cast<std::int16_t>(reinterpret_cast<std::intptr_t>(value)));
}

bool mouseButtonDown() {
    std::int32_t buttons = 0;
    QZSysGetMouse(&buttons);
    return buttons != 0;
}

} // namespace

EffectsWindow* gameMainWindow() {
    return state().window.get();
}

QZApp* gameApp() {
    return state().app.get();
}

// The outputs stay untouched when the id is not found. The end marker is tested first, so asking
// for -1 gives false and not the marker's 0, 0.
bool cursorHotSpot(std::int16_t id, std::int32_t& x, std::int32_t& y) {
    for (const HotSpot& h : kHotSpots) {
        if (h.id == -1)
            break;
        if (h.id == id) {
            x = h.x;
            y = h.y;
            return true;
        }
    }
    return false;
}

// The cache is searched by id before anything is loaded. A failure is not remembered, so a missing
// id is looked up and logged again on the next request.
QZCursor* getCursor(std::int16_t id) {
    AppState& s = state();
    for (const CachedCursor& c : s.cursors)
        if (c.id == id)
            return c.cursor.get();
    QZIStream* stream = loadCursorStream(id);
    if (!stream) {
        logFormat(kLogError, "Cursor with id %d not found.", id);
        return nullptr;
    }
    // A cursor needs the window. Without one no cursor is made to take the stream, so it is freed
    // here.
    if (!s.window) {
        delete stream;
        return nullptr;
    }
    auto cursor = std::make_unique<QZAnimCursor>(stream, s.window.get());
    std::int32_t x = 0, y = 0;
    if (cursorHotSpot(id, x, y))
        cursor->setHotSpot(QZPoint(x, y));
    // Taken before the move, which leaves the local owner empty.
    QZCursor* shown = cursor.get();
    s.cursors.push_back({id, std::move(cursor)});
    return shown;
}

// Calls do not nest: a second one returns early, as otherwise the wait cursor would be saved as
// the one to restore. One restoreCursor() undoes any number of calls.
void showWaitCursor() {
    AppState& s = state();
    if (s.waitShown || !s.app)
        return;
    QZWndCanvas* canvas = s.window ? s.window->getCanvas() : nullptr;
    s.savedCursor = canvas ? canvas->getCursor() : nullptr;
    s.waitCursor = std::make_unique<QZCursor>(kQZCursorWait, nullptr);
    if (canvas)
        canvas->setCursor(s.waitCursor.get());
    s.waitShown = true;
}

void restoreCursor() {
    AppState& s = state();
    if (!s.waitShown)
        return;
    // The canvas gets its former cursor back before the wait cursor is freed, so it does not keep
    // a pointer to a destroyed one.
    if (QZWndCanvas* canvas = s.window ? s.window->getCanvas() : nullptr)
        canvas->setCursor(s.savedCursor);
    s.waitCursor.reset();
    s.savedCursor = nullptr;
    s.waitShown = false;
}

bool isWaitCursorShown() {
    return state().waitShown;
}

namespace {

// The press and hover cursors later trinkets of each class take, by the set-up's numbers
// (cursor answers none to clear them).
void setClassCursors(QZCursor* (*cursor)(std::int16_t)) {
    // appInit() passes getCursor and appTerm() a function that answers null, so one list both sets
    // and clears. A class given a cached cursor elsewhere would keep a dangling pointer after the
    // cache is emptied.
    QZTrinket::defaultPressCursor = cursor(27);
    QZTrinket::defaultHoverCursor = cursor(27);
    RAnimation::setDefaultPressCursor(cursor(25));
    RAnimation::setDefaultHoverCursor(cursor(25));
    RAnswer::setDefaultPressCursor(cursor(29));
    RAnswer::setDefaultHoverCursor(cursor(28));
    RCharacter::setDefaultPressCursor(cursor(26));
    RCharacter::setDefaultHoverCursor(cursor(26));
    RQuibbit::setCursor(cursor(25));
    RMap::setCursor(cursor(25));
    RPButton::setDefaultPressCursor(cursor(26));
    RPButton::setDefaultHoverCursor(cursor(26));
    RTrigger::setDefaultPressCursor(cursor(29));
    RTrigger::setDefaultHoverCursor(cursor(28));
}

} // namespace

// The order matters: the window follows the application object, and the cursors come after the
// window, since getCursor() gives null without one.
void appInit(std::int32_t displayMode) {
    AppState& s = state();
    s.app = std::make_unique<QZApp>(displayMode, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0),
                                    8, 0);
    // Centres a 640 by 480 window: on a 1024 by 768 screen it spans 192 to 832 across and 144 to
    // 624 down. A smaller screen gives negative left and top edges.
    const QZRect screen = QZSysGetScreenRect(0);
    const std::int32_t w = screen.right - screen.left;
    const std::int32_t h = screen.bottom - screen.top;
    s.window = std::make_unique<EffectsWindow>(
        QZRect((w - 640) / 2, (h - 480) / 2, (w + 640) / 2, (h + 480) / 2));
    RKbdInp::setTargetWindow(s.window.get());
    RScenePort::setTrinketWindow(s.window.get());

    const QZLinkToFct keys = linkTo(appKeyHandler);
    s.window->setEventLink5(&keys);
    const QZLinkToFct close = linkTo(confirmQuit);
    const QZLinkToFct on = linkTo(appActivated);
    const QZLinkToFct off = linkTo(appDeactivated);
    // Suspending acts like losing activation and resuming like gaining it, so each pair shares a
    // link.
    s.app->setCloseLink(&close);
    s.app->setActivateLink(&on);
    s.app->setDeactivateLink(&off);
    s.app->setResumeLink(&on);
    s.app->setSuspendLink(&off);

    // Cursors: the window's default, then every later trinket's press and hover cursor.
    QZCursor* pointer = getCursor(25);
    // The default reaches trinkets made later; the window already exists, so its canvas is given
    // the pointer directly.
    QZTrinket::defaultCursor = pointer;
    if (pointer && s.window->managesCursors && s.window->getCanvas())
        s.window->getCanvas()->setCursor(pointer);
    setClassCursors(getCursor);
    // getCursor, for the classes whose scripts name cursors by id.
    installCursorHooks();

    // Comes after the pointer is set, so that pointer is what gets saved. The wait cursor stays up
    // on return, until restoreCursor() is called.
    showWaitCursor();
    RQuibbit::setExitLink(&close);
}

void appRun() {
    if (QZApp* app = state().app.get())
        app->run();
}

// Takes things down from users to owners: class defaults, hooks and the canvas drop their cursors
// before the cache is cleared, other classes forget the window before it is freed, and the
// application object goes last. restoreCursor() runs first because it needs the window's canvas.
void appTerm() {
    AppState& s = state();
    restoreCursor();
    RQuibbit::setExitLink(nullptr);
    s.quitDialog.reset();
    s.exitBackground.reset();
    s.movie = nullptr;
    s.paletteSaved = false;
    s.quitDialogOpen = 0;
    QZTrinket::defaultCursor = nullptr;
    setClassCursors([](std::int16_t) -> QZCursor* { return nullptr; });
    removeCursorHooks();
    if (s.window && s.window->getCanvas())
        s.window->getCanvas()->setCursor(nullptr);
    s.cursors.clear(); // trinkets of the window: they go first
    RKbdInp::setTargetWindow(nullptr);
    RScenePort::setTrinketWindow(nullptr);
    s.window.reset();
    // Keys still held when the loop ended (Esc that quit, say) are not released any more.
    QZAppKeyDownList().flush(true);
    s.app.reset();
}

bool isQuitDialogOpen() {
    return state().quitDialogOpen != 0;
}

namespace {

// The quit question without its art: a message box, which can always be answered.
void askQuitInABox() {
    AppState& s = state();
    s.quitDialogOpen = 1; // Esc and the close request ask nothing more while it is up
    logMessage(kLogWarning, "Quit dialog cannot be shown: asking in a message box");
    const std::string question = loadTextResource(kTextQuitQuestion);
    const std::int32_t answer = QZAlert(
        question.c_str(), win::MB_YESNO | win::MB_ICONQUESTION | win::MB_TASKMODAL, kGameCaption);
    // Any result other than yes counts as staying. No movie has been hidden on this path, so
    // staying just sends the resume broadcast and clears the flag.
    quitDialogDone(answer == win::IDYES ? kQuitButton : kStayButton);
}

} // namespace

void confirmQuit() {
    AppState& s = state();
    // The flag stops a second question while one is open, and also after a quit answer, when it is
    // left set.
    if (s.quitDialogOpen || !s.window)
        return;
    if (mouseButtonDown())
        s.window->mouseUp(); // a drag in progress ends
    // Sent before either form of the question; quitDialogDone() answers it with a resumed or an
    // exiting broadcast.
    RScenePort::broadcastPaused();
    const QZLinkToFct done(quitDialogAnswer);
    // Held locally until its buttons are known to exist, so the shared state does not hold a
    // dialog that cannot be answered.
    auto dialog =
        std::make_unique<RDialog>(kQuitDialogBackground, kQuitDialogLayer, &done, s.window.get());
    dialog->addGraphic(kQuitDialogGraphic);
    dialog->addButton(kQuitButton, kQuitButton);
    dialog->addButton(kStayButton, kStayButton);
    if (dialog->getButtonCount() < 2) {
        // Without both buttons the dialog could not be answered.
        dialog.reset();
        askQuitInABox();
        return;
    }
    s.quitDialog = std::move(dialog);

    // The movie is taken off the screen, stopped and hidden, and quitDialogDone() reverses these
    // steps. The weak pointer covers a movie destroyed while the question is open.
    RSmackerMovie* movie = RSmackerMovie::currentMovie;
    s.movie = movie;
    if (movie) {
        movie->goOffscreen();
        movie->playing = 0;
        movie->setVisible(0);
        QZIStream* stream =
            QZAnimation::sourceURL ? QZAnimation::sourceURL(kExitBackground) : nullptr;
        // Without the background the dialog still opens and the movie stays hidden; paletteSaved
        // remains false, so no palette is put back later.
        if (!stream) {
            logMessage(kLogWarning, "Error loading exit background");
        } else {
            s.exitBackground = std::make_unique<QZAnimation>(stream, kQZEmbeddedCoordinate,
                                                             kQZEmbeddedCoordinate, s.window.get());
            s.exitBackground->setZ(kQuitDialogLayer - 1);
            if (QZWndCanvas* canvas = s.window->getCanvas()) {
                // The colours must be read before setPalette() below replaces them.
                canvas->getPalette(s.savedPalette);
                s.paletteSaved = true;
            }
            // The palette changes while the screen is blank, so the picture is not seen in the
            // wrong colours.
            s.window->blankScreen();
            s.window->setPalette(kExitBackground);
            s.window->showScreen();
        }
    }
    s.quitDialogOpen = 1;
}

// Any value but kQuitButton means stay. The dialog and its background are freed first for both
// answers.
void quitDialogDone(std::int16_t buttonValue) {
    AppState& s = state();
    // Called from inside the dialog's own completion: the dialog copes with going here.
    s.quitDialog.reset();
    s.exitBackground.reset();
    if (buttonValue == kQuitButton) {
        // Scene ports hear of the exit before the application is told to quit.
        RScenePort::broadcastExittingGame();
        if (s.app)
            s.app->quit();
        return; // the flag stays set: the program is ending
    }
    RScenePort::broadcastResumed();
    RSmackerMovie* movie = s.movie.get();
    s.movie = nullptr;
    // Skipped when no movie was playing or it has since been destroyed. The saved palette goes
    // back under a blank screen before the movie returns to it.
    if (movie && s.window) {
        movie->setVisible(1);
        movie->playing = 1;
        // Without the exit background the palette was never changed.
        if (s.paletteSaved) {
            s.window->blankScreen();
            // The qualified call takes an array of colours, unlike the call by palette id made
            // when the dialog opened.
            s.window->QZTrinketWindow::setPalette(s.savedPalette, 0);
            s.window->showScreen();
        }
        movie->goOnscreen();
    }
    s.paletteSaved = false;
    s.quitDialogOpen = 0;
}

void appActivated() {
    QZSound::resumeDevice();
}

void appDeactivated() {
    QZSound::pauseDevice();
    AppState& s = state();
    // A button held while the program loses activation may be released over another window, so the
    // press is ended here.
    if (s.window && mouseButtonDown())
        s.window->mouseUp();
}

// Keys pass down in order: the debug level command, then the scene ports, and what neither takes
// reaches the quit and delay keys below.
void appKeyHandler() {
    if (onDebugLevelCommand())
        return;
    const win::WPARAM key = QZEventGetParam();
    if (RScenePort::handleKey())
        return;
    if (key == kQZKeyEscape) {
        confirmQuit();
        return;
    }
    if (key == kQZKeyF1 + 4) {
        // Switches between two values that add up to 10: 0 becomes 10 and then 0 again, 3 becomes
        // 7. A value above 10, such as 50, would give -40 and is raised to 0.
        if (EffectsWindow* w = gameMainWindow())
            w->debugDelay = std::clamp(10 - w->debugDelay, 0, 100);
    }
}
