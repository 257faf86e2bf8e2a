// The application object, the program entry and the main loop.
#include "qzapp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qzalert.h"
#include "qzcursor.h"
#include "qzdebug.h"
#include "qzlink.h"
#include "qzmenu.h"
#include "qzsys.h"
#include "qzwindow.h"
#include "win/entry.h"
#include "win/kernel.h"
#include "win/menu.h"

using namespace win;

// Set early in the constructor and nulled in the destructor, so code that runs outside the
// application's life can test it.
QZApp* QZApp::theApp = nullptr;
bool QZApp::initialized = false;

namespace {

char* gCommandLine = nullptr;
char* gClassName = nullptr;
// A pointer made on first use, because static objects in several files add records and their order
// of construction is not fixed.
QZList<QZAppInitTerm>* gInitTerms = nullptr;
QZGameMain gGameMain = nullptr;
QZMenubar* gDefaultMenubar = nullptr;

// The request flags are what the game asked for before creating the application; the two flags
// after them tell what the constructor obtained.
bool gDirectDrawRequest = false;
bool gGDIRequest = true;
bool gDirectDrawInUse = false;
bool gGDIInUse = true;

HMODULE gDDrawLibrary = nullptr;
// True once loading has been tried, even if it failed, so a missing library is not searched for on
// each call.
bool gDDrawLoaded = false;
PFN_DirectDrawCreate gDirectDrawCreate = nullptr;
PFN_DirectDrawEnumerateA gDirectDrawEnumerateA = nullptr;
PFN_DirectDrawEnumerateExA gDirectDrawEnumerateExA = nullptr;

// Display state kept around the fatal report's box.
DWORD gSavedWidth = 0, gSavedHeight = 0, gSavedBits = 0;
bool gSavedHidden = false;

// Null gives an empty string, so the result can be used without a test. The caller frees it with
// delete[].
char* copyText(const char* s) {
    std::size_t n = s ? std::strlen(s) : 0;
    char* c = new char[n + 1];
    if (n)
        std::memcpy(c, s, n);
    c[n] = 0;
    return c;
}

// Device choice for a monitor number above 1.
struct DeviceSearch {
    std::int32_t wanted;
    std::int32_t count;
    bool found;
    GUID guid;
};

BOOL chooseDeviceEx(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR) {
    auto* s = static_cast<DeviceSearch*>(context);
    // Entries are counted from 0, so a wanted number of 2 lets two calls pass and takes the third.
    // Returning FALSE ends the enumeration.
    if (s->count++ == s->wanted) {
        s->found = true;
        s->guid = guid ? *guid : GUID{};
        return FALSE;
    }
    return TRUE;
}

// The older enumerator passes no monitor handle; this adapter lets both share one search.
BOOL chooseDevice(GUID* guid, LPSTR d, LPSTR n, LPVOID context) {
    return chooseDeviceEx(guid, d, n, context, nullptr);
}

bool findDevice(std::int32_t monitor, GUID* out) {
    DeviceSearch s{monitor, 0, false, {}};
    // The newer enumerator is preferred because it can also list attached secondary devices.
    if (gDirectDrawEnumerateExA)
        gDirectDrawEnumerateExA(chooseDeviceEx, &s, DDENUM_ATTACHEDSECONDARYDEVICES);
    else if (gDirectDrawEnumerateA)
        gDirectDrawEnumerateA(chooseDevice, &s);
    if (s.found && out)
        *out = s.guid;
    return s.found;
}

bool directDrawEntriesPresent() {
    return gDirectDrawCreate && (gDirectDrawEnumerateA || gDirectDrawEnumerateExA);
}

// DirectDraw calls this only for modes that fit the description given, so being called at all is
// the answer.
HRESULT matchMode(DDSURFACEDESC*, LPVOID context) {
    *static_cast<bool*>(context) = true;
    return DDENUMRET_CANCEL;
}

// Gives the desktop back so that a message box can be seen over a full-screen game. The mode and
// cursor state are saved first, as the calls below change both.
void leaveDisplay() {
    QZApp* app = QZApp::getApp();
    if (!app || !app->getDirectDraw2())
        return;
    IDirectDraw2* dd = app->getDirectDraw2();
    DDSURFACEDESC d{};
    // DirectDraw rejects a description whose size field is not filled in.
    d.dwSize = sizeof d;
    dd->GetDisplayMode(&d);
    gSavedWidth = d.dwWidth;
    gSavedHeight = d.dwHeight;
    gSavedBits = d.ddpfPixelFormat.dwRGBBitCount;
    dd->SetCooperativeLevel(app->getWindow(), DDSCL_NORMAL);
    dd->RestoreDisplayMode();
    gSavedHidden = QZCursor::isHidden();
    QZSysShowCursor(true);
}

void returnDisplay() {
    QZApp* app = QZApp::getApp();
    if (!app || !app->getDirectDraw2())
        return;
    IDirectDraw2* dd = app->getDirectDraw2();
    if (gSavedHidden)
        QZSysShowCursor(false);
    // The exclusive level is taken again before the mode is set, the reverse of the order used
    // when leaving.
    dd->SetCooperativeLevel(app->getWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    dd->SetDisplayMode(gSavedWidth, gSavedHeight, gSavedBits, 0, 0);
}

// Order 9 sorts after lower positive orders, so their closing functions run before the library is
// unloaded.
QZAppInitTerm gAppRecord{nullptr, QZAppFreeDirectDraw, 9};
struct AppModule {
    AppModule() { QZAppAddInitTerm(&gAppRecord); }
} gAppModule;

} // namespace

// ---- start-up list -------------------------------------------------------------

void QZAppAddInitTerm(QZAppInitTerm* record) {
    if (!record)
        return;
    if (!gInitTerms)
        gInitTerms = new QZList<QZAppInitTerm>();
    // Orders of zero or less count as the largest number and go last: 0, 9 and 1 are sorted as 1,
    // 9, 0.
    auto rank = [](const QZAppInitTerm* r) { return r->order > 0 ? r->order : 0x7FFFFFFF; };
    QZListLocator<QZAppInitTerm> at(*gInitTerms);
    // Passing equal ranks too keeps records of the same order in the order they were added.
    while (at.current() && rank(at.current()) <= rank(record))
        at.advance(1);
    if (at.current())
        at.insertBefore(record);
    else
        gInitTerms->add(record);
}

QZList<QZAppInitTerm>* QZAppGetInitTermList() {
    return gInitTerms;
}

// ---- program entry -------------------------------------------------------------

void QZAppSetGameMain(QZGameMain function) {
    gGameMain = function;
}

const char* QZAppGetClassName() {
    return gClassName;
}

void QZAppGetNameVersion(HINSTANCE instance, char** productName, char** version) {
    char* name = nullptr;
    char* ver = nullptr;
    char path[261];
    DWORD n = GetModuleFileNameA(instance, path, 260);
    // The call is given 260 of the 261 bytes, so there is room for this terminator even when the
    // path is cut short.
    path[n < 260 ? n : 260] = 0;
    DWORD handle = 0;
    DWORD size = n ? GetFileVersionInfoSizeA(path, &handle) : 0;
    if (size) {
        char* block = new char[size];
        if (GetFileVersionInfoA(path, handle, size, block)) {
            void* pn = nullptr;
            void* pv = nullptr;
            UINT ln = 0, lv = 0;
            // Both strings must be found; with only one, or no version block at all, both results
            // are empty strings.
            if (VerQueryValueA(block, "\\StringFileInfo\\040904E4\\ProductName", &pn, &ln) &&
                VerQueryValueA(block, "\\StringFileInfo\\040904E4\\ProductVersion", &pv, &lv)) {
                // The strings are copied because the pointers lead into the block, which is freed
                // below.
                name = new char[ln + 1];
                std::memcpy(name, pn, ln);
                name[ln] = 0;
                ver = new char[lv + 1];
                std::memcpy(ver, pv, lv);
                ver[lv] = 0;
            }
        }
        delete[] block;
    }
    if (!name) {
        delete[] ver;
        name = copyText("");
        ver = copyText("");
    }
    // The caller owns what it receives and frees it with delete[]; a result it did not ask for is
    // freed here.
    if (productName)
        *productName = name;
    else
        delete[] name;
    if (version)
        *version = ver;
    else
        delete[] ver;
}

bool QZAppSingleInstance(HINSTANCE instance) {
    char* name = nullptr;
    char* ver = nullptr;
    QZAppGetNameVersion(instance, &name, &ver);
    // The window class name carries product and version, so another version of the game does not
    // count as a running copy. It stays in gClassName for the constructor to register.
    std::string cls = std::string("MVR: ") + name + " " + ver;
    delete[] name;
    delete[] ver;
    delete[] gClassName;
    gClassName = copyText(cls.c_str());
    HWND other = FindWindowA(gClassName, nullptr);
    if (!other)
        return false;
    // The running copy may have a dialog open; its last active popup is brought forward, not the
    // main window behind it.
    HWND popup = GetLastActivePopup(other);
    if (IsIconic(popup))
        SendMessageA(popup, WM_SYSCOMMAND, SC_RESTORE, 0);
    BringWindowToTop(popup);
    SetForegroundWindow(popup);
    return true;
}

void QZAppLoadDirectDraw() {
    if (gDDrawLoaded)
        return;
    // Set before the outcome is known. Only QZAppFreeDirectDraw() allows another attempt.
    gDDrawLoaded = true;
    gDDrawLibrary = directDrawLoadLibrary();
    if (!gDDrawLibrary)
        return;
    gDirectDrawCreate = reinterpret_cast<PFN_DirectDrawCreate>(
        directDrawGetProcAddress(gDDrawLibrary, "DirectDrawCreate"));
    gDirectDrawEnumerateA = reinterpret_cast<PFN_DirectDrawEnumerateA>(
        directDrawGetProcAddress(gDDrawLibrary, "DirectDrawEnumerateA"));
    gDirectDrawEnumerateExA = reinterpret_cast<PFN_DirectDrawEnumerateExA>(
        directDrawGetProcAddress(gDDrawLibrary, "DirectDrawEnumerateExA"));
}

void QZAppFreeDirectDraw() {
    if (gDDrawLibrary)
        directDrawFreeLibrary(gDDrawLibrary);
    // The function pointers lead into the unloaded library, so they are nulled with it and
    // directDrawEntriesPresent() then reports false.
    gDDrawLibrary = nullptr;
    gDirectDrawCreate = nullptr;
    gDirectDrawEnumerateA = nullptr;
    gDirectDrawEnumerateExA = nullptr;
    gDDrawLoaded = false;
}

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    // The count is compared in bits: 8 bits a pixel give the 256 colors named in the message.
    if (QZSysNumColors(0) < 8)
        QZDebugFatal("QZSysNumColors() < 8", "Video must be 256 colors or more!", __FILE__,
                     __LINE__);
    delete[] gCommandLine;
    gCommandLine = copyText(commandLine);
    QZSysSetInstanceHandle(instance);
    delete[] gClassName;
    gClassName = nullptr;
    // Tested before the start-up functions, so a second copy leaves without running them or the
    // game.
    if (QZAppSingleInstance(instance)) {
        delete[] gClassName;
        gClassName = nullptr;
        return 0;
    }
    // Must precede the start-up functions and the game, since the constructors of the application
    // and of tasks treat a false flag as fatal.
    QZApp::setInitialized(true);
    if (gInitTerms)
        for (const QZListElement<QZAppInitTerm>* e = gInitTerms->getHead(); e; e = e->next)
            if (e->data->init)
                e->data->init();
    if (gGameMain)
        gGameMain();
    // Closing functions run in the same order as the start-up ones, not in reverse.
    if (gInitTerms)
        for (const QZListElement<QZAppInitTerm>* e = gInitTerms->getHead(); e; e = e->next)
            if (e->data->term)
                e->data->term();
    if (gInitTerms) {
        // The records are static objects of their modules, so the list is emptied without deleting
        // them.
        gInitTerms->flush(false);
        delete gInitTerms;
        gInitTerms = nullptr;
    }
    delete[] gClassName;
    gClassName = nullptr;
    return 0;
}

int QZAppEntry(int argc, char** argv) {
    return RunWinMain(argc, argv, WinMain);
}

// ---- QZApp -------------------------------------------------------------------------

QZApp::QZApp(std::int32_t mode, const QZRect& requested, const QZColor& background,
             std::int32_t depth, std::int32_t monitorNumber) {
    backgroundColor = QZColor(0, 0, 0, kQZColorRGB);
    // Set before a task can be added, because the list uses it to place tasks by priority.
    tasks.compare = QZTask::compare;
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZApp::QZApp - global instances of QZApp are not allowed!");
    // Set before the window is created, since CreateWindowExA already sends messages to the window
    // procedure.
    theApp = this;
    displayMode = mode;
    bitDepth = depth;
    std::int32_t mon = monitorNumber;
    // DirectDraw without exclusive mode is always a popup on the default monitor, whatever the
    // caller passed.
    if (gDirectDrawRequest && displayMode != kQZDisplayExclusive) {
        displayMode = kQZDisplayPopup;
        mon = 0;
    }
    // An empty color is accepted only when DirectDraw was requested; otherwise the black set above
    // remains.
    if (!(background.isNone() && !gDirectDrawRequest))
        backgroundColor = background;
    gDefaultMenubar = new QZMenubar();
    menubar = gDefaultMenubar;

    HINSTANCE inst = getInstanceHandle();
    // WinMain has normally built the name already; it is built here in the same form if not.
    if (!gClassName) {
        char* n = nullptr;
        char* v = nullptr;
        QZAppGetNameVersion(inst, &n, &v);
        std::string cls = std::string("MVR: ") + n + " " + v;
        delete[] n;
        delete[] v;
        gClassName = copyText(cls.c_str());
    }
    windowClass = WNDCLASSEXA{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = QZAppWndProc;
    windowClass.hInstance = inst;
    windowClass.hIcon = LoadIconA(inst, "QZ_APP_ICON");
    // Without an icon of its own the program uses the stock one, which the destructor must tell
    // apart.
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = gClassName;
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(inst, "QZ_APP_ICON_SMALL", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExA(&windowClass);

    QZAppGetNameVersion(inst, &productName, &version);
    title = copyText(productName);

    DWORD style = 0;
    QZRect r = requested;
    // The caption and minimizable popup modes cover the whole screen and ignore the requested
    // rectangle. A plain popup does so only without DirectDraw; the overlapped and exclusive modes
    // keep it.
    switch (displayMode) {
    case kQZDisplayOverlapped:
        style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        break;
    case kQZDisplayCaption:
        style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
        r = QZSysGetScreenRect(0);
        break;
    case kQZDisplayPopupMinimizable:
        style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
        r = QZSysGetScreenRect(0);
        break;
    case kQZDisplayPopup:
        style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN;
        if (!gDirectDrawRequest)
            r = QZSysGetScreenRect(0);
        break;
    default: // kQZDisplayExclusive
        style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN;
        break;
    }
    rect = r;
    window = CreateWindowExA(0, gClassName, title, style, r.left, r.top, r.width(), r.height(),
                             nullptr, nullptr, inst, nullptr);
    if (gDirectDrawRequest) {
        // setUpDirectDraw() reads this member and may reset it to 0 when the device is not found,
        // so it is stored before and read back after.
        monitor = mon;
        if (!setUpDirectDraw(requested)) {
            // A failed set-up falls back to a popup window without DirectDraw, after whatever was
            // already created is released.
            displayMode = kQZDisplayPopup;
            releaseDirectDraw();
        }
        mon = monitor;
    }
    gDirectDrawInUse = directDraw2 != nullptr;
    // False only if DirectDraw came up and GDI was not asked for, so a failed set-up leaves GDI in
    // use.
    gGDIInUse = !(gDirectDrawInUse && !gGDIRequest);
    if (gDirectDrawInUse) {
        // The fatal report calls these around its box; they are needed only when DirectDraw may
        // hold the display.
        gQZDebugLeaveDisplay = leaveDisplay;
        gQZDebugReturnDisplay = returnDisplay;
    }
    monitor = mon;
    QZAppSetSystemMenu(IsIconic(window) != FALSE);
    BringWindowToTop(window);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    setRectFromWindow();
}

// Each failure returns at once and leaves partly created objects in the members; the caller must
// then call releaseDirectDraw().
bool QZApp::setUpDirectDraw(const QZRect& requested) {
    QZAppLoadDirectDraw();
    if (!directDrawEntriesPresent())
        return false;
    // Numbers up to 1 mean the default device, passed to DirectDraw as null. A higher number with
    // no device falls back to monitor 0.
    if (monitor > 1) {
        GUID g{};
        if (findDevice(monitor, &g)) {
            monitorDevice = new GUID(g);
        } else {
            monitor = 0;
        }
    }
    if (FAILED(gDirectDrawCreate(monitorDevice, &directDraw, nullptr)) || !directDraw)
        return false;
    void* dd2 = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirectDraw2, &dd2)) || !dd2)
        return false;
    directDraw2 = static_cast<IDirectDraw2*>(dd2);
    DWORD level =
        displayMode == kQZDisplayExclusive ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
    if (FAILED(directDraw2->SetCooperativeLevel(window, level)))
        return false;
    // The display mode may be changed only after the exclusive level has been granted above.
    if (displayMode == kQZDisplayExclusive) {
        if (FAILED(directDraw2->SetDisplayMode(static_cast<DWORD>(requested.width()),
                                               static_cast<DWORD>(requested.height()),
                                               static_cast<DWORD>(bitDepth), 0, 0)))
            return false;
        // The screen's size has just changed, so the rectangle is read again and the window
        // stretched over it.
        rect = QZSysGetScreenRect(monitor);
        MoveWindow(window, rect.left, rect.top, rect.width(), rect.height(), FALSE);
    }
    return true;
}

void QZApp::releaseDirectDraw() {
    if (directDraw2) {
        // Exclusive control is given up while the window and the interface still exist.
        if (directDrawCooperativeLevel() & DDSCL_EXCLUSIVE)
            directDraw2->SetCooperativeLevel(window, DDSCL_NORMAL);
        directDraw2->Release();
    }
    if (directDraw)
        directDraw->Release();
    // Nulled so that the destructor, which releases the same members, does not release them twice.
    directDraw2 = nullptr;
    directDraw = nullptr;
    delete monitorDevice;
    monitorDevice = nullptr;
}

QZApp::~QZApp() {
    menubar = nullptr;
    QZMenubar* old = gDefaultMenubar;
    // Both menubar pointers are cleared before the deletion, so code run by the menubar's
    // destructor does not find it through them.
    gDefaultMenubar = nullptr;
    delete old;
    // From here getApp() returns null, and a task deleted later does not look for this
    // application's list.
    theApp = nullptr;
    delete[] title;
    delete[] productName;
    delete[] version;
    title = productName = version = nullptr;
    for (QZLink** l : {&aboutLink, &activateLink, &deactivateLink, &closeLink, &idleLink,
                       &maximizeLink, &minimizeLink, &preEventLink, &postEventLink, &moveLink,
                       &resumeLink, &restoreLink, &sizeLink, &suspendLink}) {
        delete *l;
        *l = nullptr;
    }
    // The window goes before its class is unregistered, as Windows refuses to unregister a class
    // that still has windows.
    DestroyWindow(window);
    window = nullptr;
    if (gClassName)
        UnregisterClassA(gClassName, getInstanceHandle());
    // The stock icon is shared by the system and must not be destroyed, so only the program's own
    // icon is.
    if (windowClass.hIcon && windowClass.hIcon != LoadIconA(nullptr, IDI_APPLICATION))
        DestroyIcon(windowClass.hIcon);
    delete monitorDevice;
    monitorDevice = nullptr;
    if (directDraw)
        directDraw->Release();
    if (directDraw2)
        directDraw2->Release();
    directDraw = nullptr;
    directDraw2 = nullptr;
    if (windowClass.hIconSm)
        DestroyIcon(windowClass.hIconSm);
    // The hooks are removed only if they are still this file's own.
    if (gQZDebugLeaveDisplay == leaveDisplay) {
        gQZDebugLeaveDisplay = nullptr;
        gQZDebugReturnDisplay = nullptr;
    }
    // The application does not own its tasks: the list is emptied and the tasks live on.
    tasks.flush(false);
}

QZMenubar* QZApp::getDefaultMenubar() const {
    return gDefaultMenubar;
}

void QZApp::setHook(QZLink*& slot, const QZLink* link) {
    QZLinkReplace(slot, link);
}

namespace {
void fire(QZLink* l) {
    if (l)
        l->call();
}
} // namespace

void QZApp::about() {
    if (aboutLink) {
        aboutLink->call();
        return;
    }
    std::string text = std::string(productName ? productName : "") + " " + (version ? version : "");
    QZAlert(text.c_str(), kQZAlertStyle, "About");
}
void QZApp::onActivate() {
    fire(activateLink);
}
// A close link replaces the default, so the program goes on unless the link itself calls quit().
void QZApp::onClose() {
    if (closeLink)
        closeLink->call();
    else
        quit();
}
void QZApp::onDeactivate() {
    fire(deactivateLink);
}
void QZApp::onIdle() {
    fire(idleLink);
}
void QZApp::onMaximize() {
    fire(maximizeLink);
}
void QZApp::onMinimize() {
    fire(minimizeLink);
}
void QZApp::onPreEvent() {
    fire(preEventLink);
}
void QZApp::onPostEvent() {
    fire(postEventLink);
}
void QZApp::onMove() {
    fire(moveLink);
}
void QZApp::onResume() {
    fire(resumeLink);
}
void QZApp::onRestore() {
    fire(restoreLink);
}
void QZApp::onSize() {
    fire(sizeLink);
}
void QZApp::onSuspend() {
    fire(suspendLink);
}

void QZApp::run() {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Drops input that piled up before the loop, so the game does not react to old keys or clicks.
    QZSysFlushInput();
    setMenubar(menubar);
    running = true;
    // The tasks have not said yet when they are due: the first turn does not wait.
    yieldNoWait();
    while (running) {
        MSG msg;
        bool got;
        // While inactive the loop sleeps in GetMessageA and uses no processor time; while active
        // it polls, so idle work and tasks run on every turn.
        if (waitForMessages) {
            GetMessageA(&msg, nullptr, 0, 0);
            got = msg.message != WM_QUIT;
        } else {
            got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
        }
        if (got) {
            // The message is published, then read back after the hook, so a handler can alter it.
            // Setting its number to 0 drops it, though the post-event hook still runs.
            QZEventSetCurrent(msg);
            onPreEvent();
            QZEventGetCurrent(&msg);
            if (msg.message != 0) {
                // Accelerators come first; a key they consume is not dispatched to a window as
                // well.
                if (!accelerators || !TranslateAcceleratorA(window, accelerators, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            onPostEvent();
        }
        // Tested again because the message just handled may have activated or deactivated the
        // application.
        if (!waitForMessages) {
            onIdle();
            tasks.apply(QZTask::runIfActive);
        }
    }
}

void QZApp::quit() {
    // The loop tests this at its top, so the rest of the current turn still runs.
    running = false;
}

void QZApp::activate() {
    if (!active) {
        // ShowCursor keeps a count, so this call must be matched by the one in deactivate(); the
        // active flag keeps them in pairs.
        if (QZCursor::isHidden())
            ShowCursor(FALSE);
        waitForMessages = false;
        active = true;
        // The tasks run again from the next turn, which does not wait for them to say when.
        yieldNoWait();
        QZCursor::current()->activate();
        onActivate();
    }
    // Runs even if the application was already active, so the current window gets its activation
    // again.
    if (QZWindow* cur = QZWindow::getCurrent()) {
        if (displayMode == kQZDisplayExclusive) {
            cur->paint();
        }
        if (QZAppCancelModePending()) {
            // Asks for the current window anew in the other branch, because painting or a link may
            // have changed it.
            suspend();
        } else if ((cur = QZWindow::getCurrent()) != nullptr) {
            QZWindow* saved = QZWindow::getModal();
            // The modal window is set aside so that it does not stand in the way of activating the
            // current one, and is put back right after.
            QZWindow::setModal(nullptr);
            cur->activateWindow();
            QZWindow::setModal(saved);
            // With a modal window open, the main window's frame is drawn as inactive.
            if (saved)
                DefWindowProcA(window, WM_NCACTIVATE, FALSE, 0);
        }
    }
    SetFocus(window);
}

void QZApp::deactivate() {
    // Ends a suspension first, so that each suspend notice gets its resume notice before the
    // deactivate one.
    resume();
    if (QZWindow* cur = QZWindow::getCurrent())
        cur->loseActivation();
    if (active) {
        if (QZCursor::isHidden())
            ShowCursor(TRUE);
        active = false;
        // Makes the main loop block for messages, which also stops idle calls and tasks until
        // activate().
        waitForMessages = true;
        onDeactivate();
        QZCursor::current()->deactivate();
    }
    QZWindow::releaseCapture();
}

// Repeated calls do nothing, so the links and the cursor see suspend and resume strictly in turn.
void QZApp::suspend() {
    if (suspended)
        return;
    suspended = true;
    onSuspend();
    QZCursor::current()->deactivate();
}

void QZApp::resume() {
    if (!suspended)
        return;
    suspended = false;
    QZCursor::current()->activate();
    onResume();
}

void QZApp::setBkgdColor(const QZColor& color) {
    // Without DirectDraw there must be a color to erase the window with, so an empty one is
    // ignored.
    if (color.isNone() && !gDirectDrawInUse)
        return;
    backgroundColor = color;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

void QZApp::setTitle(const char* text) {
    if (!text)
        return;
    // The old text is freed only after the copy, so the current title may itself be passed in.
    char* old = title;
    title = copyText(text);
    delete[] old;
    SetWindowTextA(window, title);
}

void QZApp::setMenubar(QZMenubar* m) {
    menubar = m;
    // Popup and exclusive windows show no menu, but the menubar is still remembered and updated.
    if (displayMode == kQZDisplayPopup || displayMode == kQZDisplayExclusive || !m)
        SetMenu(window, nullptr);
    else
        SetMenu(window, m->getHandle());
    if (m)
        m->update();
}

void QZApp::resetMenubar() {
    SetMenu(window, nullptr);
    if (menubar == gDefaultMenubar)
        gDefaultMenubar = new QZMenubar();
    setMenubar(gDefaultMenubar);
}

bool QZApp::setDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
    // Only an exclusive application may change the mode. On failure the stored rectangle and the
    // window stay as they were.
    if (displayMode != kQZDisplayExclusive || !directDraw2)
        return false;
    if (FAILED(directDraw2->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                           static_cast<DWORD>(depth), 0, 0)))
        return false;
    rect = QZSysGetScreenRect(monitor);
    MoveWindow(window, rect.left, rect.top, rect.width(), rect.height(), FALSE);
    return true;
}

bool QZApp::isDisplayModeSupported(std::int32_t width, std::int32_t height, std::int32_t depth,
                                   std::int32_t monitorNumber) {
    QZAppLoadDirectDraw();
    if (!directDrawEntriesPresent())
        return false;
    GUID device{};
    bool haveDevice = false;
    if (monitorNumber > 1) {
        if (!findDevice(monitorNumber, &device))
            return false;
        haveDevice = true;
    }
    IDirectDraw* dd = nullptr;
    IDirectDraw2* dd2 = nullptr;
    bool temporary = false;
    // A living application's DirectDraw object is borrowed; otherwise a temporary one is made, and
    // only that one is released at the end.
    if (theApp && theApp->directDraw2) {
        dd2 = theApp->directDraw2;
    } else {
        temporary = true;
        if (FAILED(gDirectDrawCreate(haveDevice ? &device : nullptr, &dd, nullptr)) || !dd)
            return false;
        void* p = nullptr;
        if (FAILED(dd->QueryInterface(IID_IDirectDraw2, &p)) || !p) {
            dd->Release();
            return false;
        }
        dd2 = static_cast<IDirectDraw2*>(p);
        // The temporary object is tried out by creating a primary surface, which is released at
        // once. If that fails, no mode is reported as supported.
        bool ok = SUCCEEDED(dd2->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
        if (ok) {
            DDSURFACEDESC d{};
            d.dwSize = sizeof d;
            d.dwFlags = DDSD_CAPS;
            d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
            IDirectDrawSurface* s = nullptr;
            ok = SUCCEEDED(dd2->CreateSurface(&d, &s, nullptr)) && s;
            if (s)
                s->Release();
        }
        if (!ok) {
            dd2->Release();
            dd->Release();
            return false;
        }
    }
    DDSURFACEDESC want{};
    want.dwSize = sizeof want;
    // These flags make width, height and pixel format the filter, so matchMode is called only for
    // a mode that fits all three.
    want.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    want.dwWidth = static_cast<DWORD>(width);
    want.dwHeight = static_cast<DWORD>(height);
    want.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    want.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(depth);
    bool match = false;
    dd2->EnumDisplayModes(0, &want, &match, matchMode);
    if (temporary) {
        dd2->Release();
        dd->Release();
    }
    return match;
}

// Takes effect only if called before the application is created, because the constructor reads the
// request.
void QZApp::useDirectDraw() {
    gDirectDrawRequest = true;
    gGDIRequest = false;
}

void QZApp::useGDI() {
    gGDIRequest = true;
    gDirectDrawRequest = false;
}

bool QZApp::usingDirectDraw() {
    return gDirectDrawInUse;
}
bool QZApp::usingGDI() {
    return gGDIInUse;
}

void QZApp::setRectFromWindow() {
    RECT r;
    // If the window cannot be measured, the last known rectangle is kept.
    if (GetWindowRect(window, &r))
        rect.set(r.left, r.top, r.right, r.bottom);
}

// Moves only the stored rectangle and keeps its size: 100, 100, 740, 580 moved to 0, 0 becomes 0,
// 0, 640, 480. The window itself is not moved.
void QZApp::setRectPosition(std::int32_t x, std::int32_t y) {
    std::int32_t w = rect.width(), h = rect.height();
    rect.set(x, y, x + w, y + h);
}
