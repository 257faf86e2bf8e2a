// The application object, the program entry, the main loop, the application
// window's procedure, the key codes and the current message.
#pragma once

#include <cstdint>

#include "qzcolor.h"
#include "qzlist.h"
#include "qzrect.h"
#include "qztask.h"
#include "win/ddraw.h"
#include "win/user.h"

class QZLink;
class QZMenubar;

// Display modes: the application's first argument and getDisplayMode.
inline constexpr std::int32_t kQZDisplayOverlapped = 0; // an overlapped window of the rectangle
inline constexpr std::int32_t kQZDisplayCaption = 1;    // a captioned window on the screen
inline constexpr std::int32_t kQZDisplayPopup = 2;      // a popup window (the game in a window)
inline constexpr std::int32_t kQZDisplayPopupMinimizable = 3; // a popup that can be minimised
inline constexpr std::int32_t kQZDisplayExclusive = 4;        // DirectDraw's exclusive full screen

// ---- start-up and closing functions ---------------------------------------------

// One record per framework module with start-up or closing work. The order is
// the module's place in the list, so that the list does not depend on the order
// in which static initialisers run: 1 wave sound, 2 resource files, 3 search
// paths, 4 menus, 5 file streams, 6 16-bit resource libraries, 7 debug trace
// window, 8 cached files, 9 application, 10 system helpers; 0 goes last.
struct QZAppInitTerm {
    void (*init)();
    void (*term)();
    std::int32_t order = 0;
};

// Adds a module's record to the start-up list (made on first use), before the
// first record of a higher order, after those of the same order. Modules call it
// from their static initialisers.
void QZAppAddInitTerm(QZAppInitTerm* record);
// The start-up list, or null when no record was added (or after the entry ended).
QZList<QZAppInitTerm>* QZAppGetInitTermList();

// ---- program entry -------------------------------------------------------------

// The game's main function. The program entry calls the function set here (the
// game's main() sets it to its gameMain; tests set their own). Its result is ignored.
using QZGameMain = int (*)();
void QZAppSetGameMain(QZGameMain function);

// The program entry: depth refusal, single instance, start-up functions, the game's
// main function, closing functions. Returns 0 whenever it returns.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, char* commandLine, int show);

// Chooses the display backend (BRIVAL_BACKEND, "sdl" unless set), opens the
// display, turns SIGTERM, SIGINT and SIGHUP into the system's request to end, and
// calls WinMain with the program's instance and the arguments joined by blanks.
// Answers 1, after a message on standard error, when no display can be opened.
int QZAppEntry(int argc, char** argv);

bool QZAppSingleInstance(win::HINSTANCE instance);
// Both outputs are new texts (delete[]), empty when the version information lacks them.
void QZAppGetNameVersion(win::HINSTANCE instance, char** productName, char** version);
void QZAppLoadDirectDraw();
void QZAppFreeDirectDraw();
// The single-instance class name ("MVR: " + product name + " " + version), or null.
const char* QZAppGetClassName();

// ---- the application -------------------------------------------------------------

class QZApp {
public:
    QZApp(std::int32_t displayMode, const QZRect& rect, const QZColor& background,
          std::int32_t bitDepth, std::int32_t monitor);
    QZApp(const QZApp&) = delete;
    QZApp& operator=(const QZApp&) = delete;
    virtual ~QZApp();

    virtual void about();
    virtual void onActivate();
    virtual void onClose();
    virtual void onDeactivate();
    virtual void onIdle();
    virtual void onMaximize();
    virtual void onMinimize();
    virtual void onPreEvent();
    virtual void onPostEvent();
    virtual void onMove();
    virtual void onResume();
    virtual void onRestore();
    virtual void onSize();
    virtual void onSuspend();

    void run();
    void quit();
    void activate();
    void deactivate();
    void suspend();
    void resume();

    void setBkgdColor(const QZColor& color);
    void setTitle(const char* text);
    void setMenubar(QZMenubar* menubar);
    void resetMenubar();
    bool setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitDepth);

    static bool isDisplayModeSupported(std::int32_t width, std::int32_t height,
                                       std::int32_t bitDepth, std::int32_t monitor);
    static QZApp* getApp() { return theApp; }
    static void useDirectDraw();
    static void useGDI();
    static bool usingDirectDraw();
    static bool usingGDI();
    static bool isInitialized() { return initialized; }
    // Set by the program entry before the start-up functions; tests that make an
    // application without the entry set it themselves.
    static void setInitialized(bool on) { initialized = on; }

    // The hooks: each setter stores a clone (null clears), each getter answers the stored link.
    void setAboutLink(const QZLink* link) { setHook(aboutLink, link); }
    void setActivateLink(const QZLink* link) { setHook(activateLink, link); }
    void setDeactivateLink(const QZLink* link) { setHook(deactivateLink, link); }
    void setCloseLink(const QZLink* link) { setHook(closeLink, link); }
    void setIdleLink(const QZLink* link) { setHook(idleLink, link); }
    void setMaximizeLink(const QZLink* link) { setHook(maximizeLink, link); }
    void setMinimizeLink(const QZLink* link) { setHook(minimizeLink, link); }
    void setPreEventLink(const QZLink* link) { setHook(preEventLink, link); }
    void setPostEventLink(const QZLink* link) { setHook(postEventLink, link); }
    void setMoveLink(const QZLink* link) { setHook(moveLink, link); }
    void setResumeLink(const QZLink* link) { setHook(resumeLink, link); }
    void setRestoreLink(const QZLink* link) { setHook(restoreLink, link); }
    void setSizeLink(const QZLink* link) { setHook(sizeLink, link); }
    void setSuspendLink(const QZLink* link) { setHook(suspendLink, link); }
    QZLink* getAboutLink() const { return aboutLink; }
    QZLink* getActivateLink() const { return activateLink; }
    QZLink* getDeactivateLink() const { return deactivateLink; }
    QZLink* getCloseLink() const { return closeLink; }
    QZLink* getIdleLink() const { return idleLink; }
    QZLink* getMaximizeLink() const { return maximizeLink; }
    QZLink* getMinimizeLink() const { return minimizeLink; }
    QZLink* getPreEventLink() const { return preEventLink; }
    QZLink* getPostEventLink() const { return postEventLink; }
    QZLink* getMoveLink() const { return moveLink; }
    QZLink* getResumeLink() const { return resumeLink; }
    QZLink* getRestoreLink() const { return restoreLink; }
    QZLink* getSizeLink() const { return sizeLink; }
    QZLink* getSuspendLink() const { return suspendLink; }

    // The task list (sorted by ascending priority). Owners enter a task by removing
    // and adding it; the application never deletes tasks.
    QZList<QZTask>& getTaskList() { return tasks; }
    void addTask(QZTask* task) { tasks.add(task); }
    void removeTask(QZTask* task) { tasks.remove(task); }

    win::HWND getWindow() const { return window; }
    std::int32_t getDisplayMode() const { return displayMode; }
    std::int32_t getMonitor() const { return monitor; }
    std::int32_t getBitDepth() const { return bitDepth; }
    const QZRect& getRect() const { return rect; }
    const QZColor& getBkgdColor() const { return backgroundColor; }
    const char* getTitle() const { return title; }
    const char* getProductName() const { return productName; }
    const char* getVersion() const { return version; }
    QZMenubar* getMenubar() const { return menubar; }
    QZMenubar* getDefaultMenubar() const;
    bool isRunning() const { return running; }
    bool isActive() const { return active; }
    bool isSuspended() const { return suspended; }
    bool isWaitingForMessages() const { return waitForMessages; }
    win::IDirectDraw2* getDirectDraw2() const { return directDraw2; }
    win::IDirectDraw* getDirectDraw() const { return directDraw; }

    // Used by the window procedure.
    void setRectFromWindow();
    void setRectPosition(std::int32_t x, std::int32_t y);
    void setBitDepth(std::int32_t depth) { bitDepth = depth; }

private:
    static void setHook(QZLink*& slot, const QZLink* link);
    bool setUpDirectDraw(const QZRect& requested);
    void releaseDirectDraw();

    static QZApp* theApp;
    static bool initialized;

    char* productName = nullptr;
    char* version = nullptr;
    bool running = false;
    QZMenubar* menubar = nullptr;
    QZColor backgroundColor;
    QZRect rect;
    char* title = nullptr;
    std::int32_t displayMode = 0;
    std::int32_t monitor = 0;
    std::int32_t bitDepth = 8;
    QZList<QZTask> tasks;
    QZLink* aboutLink = nullptr;
    QZLink* activateLink = nullptr;
    QZLink* deactivateLink = nullptr;
    QZLink* closeLink = nullptr;
    QZLink* idleLink = nullptr;
    QZLink* maximizeLink = nullptr;
    QZLink* minimizeLink = nullptr;
    QZLink* preEventLink = nullptr;
    QZLink* postEventLink = nullptr;
    QZLink* moveLink = nullptr;
    QZLink* resumeLink = nullptr;
    QZLink* restoreLink = nullptr;
    QZLink* sizeLink = nullptr;
    QZLink* suspendLink = nullptr;
    bool active = false;
    bool suspended = false;
    bool waitForMessages = false;
    win::HWND window = nullptr;
    win::HACCEL accelerators = nullptr;
    win::WNDCLASSEXA windowClass{};
    win::IDirectDraw* directDraw = nullptr;
    win::IDirectDraw2* directDraw2 = nullptr;
    win::GUID* monitorDevice = nullptr;
};

// ---- the application window's procedure, keys and the current message ---------------

win::LRESULT QZAppWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                          win::LPARAM lParam);

class QZWindow;
void QZAppDispatchKey(QZWindow* window, bool special);
void QZAppSetSystemMenu(bool minimised);

// Framework key codes of the special keys.
inline constexpr std::uint32_t kQZKeyBackspace = 0xE800;
inline constexpr std::uint32_t kQZKeyTab = 0xE801;
inline constexpr std::uint32_t kQZKeyEnter = 0xE802;
inline constexpr std::uint32_t kQZKeyPause = 0xE803;
inline constexpr std::uint32_t kQZKeyEscape = 0xE804;
inline constexpr std::uint32_t kQZKeyPageUp = 0xE805;
inline constexpr std::uint32_t kQZKeyPageDown = 0xE806;
inline constexpr std::uint32_t kQZKeyEnd = 0xE807;
inline constexpr std::uint32_t kQZKeyHome = 0xE808;
inline constexpr std::uint32_t kQZKeyLeft = 0xE809;
inline constexpr std::uint32_t kQZKeyUp = 0xE80A;
inline constexpr std::uint32_t kQZKeyRight = 0xE80B;
inline constexpr std::uint32_t kQZKeyDown = 0xE80C;
inline constexpr std::uint32_t kQZKeyInsert = 0xE80D;
inline constexpr std::uint32_t kQZKeyDelete = 0xE80E;
inline constexpr std::uint32_t kQZKeyF1 = 0xE80F; // F1 to F12: 0xE80F to 0xE81A

// The special-key table: {framework code, virtual key}, ended by {0, 0}.
struct QZSpecialKey {
    std::uint32_t code;
    std::uint32_t virtualKey;
};
extern const QZSpecialKey kQZSpecialKeys[];

// A key delivered to a framework window and not yet released.
struct QZKeyDownSent {
    std::uint32_t keyCode;
    std::uint32_t scanCode; // lParam & 0xFF0000
};
QZList<QZKeyDownSent>& QZAppKeyDownList();

win::MSG QZEventGetCurrent(win::MSG* out);
void QZEventSetCurrent(const win::MSG& msg);
win::WPARAM QZEventGetParam();
QZPoint QZEventGetLocation();
bool QZSysAltDown();
bool QZSysShiftDown();
bool QZSysControlDown();
void QZSysFlushInput();

// The cancel-mode flag of the application window's procedure.
bool QZAppCancelModePending();
