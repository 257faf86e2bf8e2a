// Framework windows: lists, the current and the modal window, activation,
// capture, mouse dispatch and the window procedure.
#include "qzwindow.h"

#include <cstring>

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzdebug.h"
#include "qzlink.h"
#include "qzndlg.h"
#include "qzpupmnu.h"
#include "qzsys.h"
#include "win/gdi.h"
#include "win/menu.h"

using namespace win;

// The window that mouse messages are routed to and whose caption restackAll draws as active. It is
// null before the first activation, and again after the current window is hidden with no other
// visible window to take over.
QZWindow* QZWindow::current = nullptr;
// While this is set, activateWindow returns without changing the current window, so code that
// hands activation on must clear it first.
QZWindow* QZWindow::modal = nullptr;
// True between setCapture and releaseCapture. A button release that arrives while it is false is
// dropped by dispatchMouse.
bool QZWindow::captureFlag = false;
// When true, the right and middle buttons are handled as if they were the left one; when false,
// dispatchMouse ignores them.
bool QZWindow::rightMiddleSwitch = false;
// Set while a minimised window is being restored or maximised by a system command. The activation
// changes in between then skip the activate and deactivate calls and leave the cursor as it is.
bool QZWindow::iconRestore = false;
bool QZWindow::iconMaximize = false;
// Set for the length of a size, move, maximise or restore command, during which
// WM_WINDOWPOSCHANGING refuses changes of stacking order.
bool QZWindow::sysCommand = false;
// Under DirectDraw this stops a second window from being constructed; the destructor clears it so
// that a replacement can be made.
bool gQZWindowCreated = false;

namespace {

// Drawn for a minimised window that has no icon of its own. Loaded together with the window class.
HICON gQuestionIcon = nullptr;
HCURSOR gArrow = nullptr;

// Stacking order of the framework's windows. Every window in front lies above every window in
// back, and within a list the tail is the topmost, which is the order restackAll walks.
struct WindowLists {
    QZList<QZWindow> front;
    QZList<QZWindow> back;
    ~WindowLists() {
        front.flush(false);
        back.flush(false);
    }
};
WindowLists gLists;

// The windows are children of the application window, so their captions are drawn active or
// inactive by hand. Passing WM_NCACTIVATE to the default procedure repaints the caption without
// moving activation or focus.
void captionInactive(HWND hwnd) {
    DefWindowProcA(hwnd, WM_NCACTIVATE, FALSE, 0);
}

HWND appWindow() {
    return QZApp::getApp() ? QZApp::getApp()->getWindow() : nullptr;
}

void realize(QZWndCanvas* c) {
    if (!c)
        return;
    PALETTEENTRY e[256];
    GetPaletteEntries(c->getPaletteHandle(), 0, 256, e);
    c->realizePalette(e);
}

// The brush belongs to this call and is deleted after the fill, otherwise each erase would leak a
// GDI object.
void fillClient(HWND hwnd, HDC dc, COLORREF color) {
    RECT r{0, 0, 0, 0};
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The canvas does its own conversion when there is one. Without it, an indexed colour becomes a
// palette index and any other colour a palette-relative RGB, which GDI matches to the nearest
// entry of the selected palette.
COLORREF gdiColor(QZWndCanvas* c, const QZColor& color) {
    if (c)
        return c->colorRef(color);
    return color.isIndex() ? PALETTEINDEX(static_cast<WORD>(color.index & 0xFFFF))
                           : PALETTERGB(color.red8(), color.green8(), color.blue8());
}

// The background under the paint handling: the canvas's colour in the palette on the
// screen (that of the current window); a minimised window its icon's background.
void eraseBackground(QZWindow* w, QZWindow* current, HWND hwnd, HDC dc) {
    QZWndCanvas* own = w->getCanvas();
    if (IsIconic(hwnd)) {
        const QZWindowIcon* icon = w->getIcon();
        // With no icon set the question mark will be drawn, and it gets white behind it. An icon
        // whose background is none leaves the area untouched.
        if (!icon)
            fillClient(hwnd, dc, RGB(255, 255, 255));
        else if (!icon->background.isNone())
            fillClient(hwnd, dc, gdiColor(own, icon->background));
        return;
    }
    if (!own)
        return;
    // The current window's palette is the one on the screen, so its handle is selected even when
    // another window is being erased. The window's own palette serves when there is no current
    // canvas.
    QZWndCanvas* shown = current && current->getCanvas() ? current->getCanvas() : own;
    HPALETTE palette = shown->getPaletteHandle();
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    const QZColor color = own->getBkgdColor();
    if (!color.isNone())
        fillClient(hwnd, dc, gdiColor(own, color));
    // The window class keeps one device context per window, so a palette left selected here would
    // stay in it for later drawing.
    if (old)
        SelectPalette(dc, old, FALSE);
}

} // namespace

QZList<QZWindow>& QZWindow::frontList() {
    return gLists.front;
}
QZList<QZWindow>& QZWindow::backList() {
    return gLists.back;
}

// The pointer in the extra bytes is used only after the signature matches. Windows of other
// classes, and a window whose destructor has cleared the signature, therefore give null.
QZWindow* QZWindow::fromHandle(HWND hwnd) {
    if (!hwnd || static_cast<std::uint32_t>(GetWindowLongA(hwnd, 4)) != kSignature)
        return nullptr;
    return reinterpret_cast<QZWindow*>(GetWindowLongPtrA(hwnd, 0));
}

QZWindow::QZWindow(const QZRect& rect, std::int32_t k, bool clientRect) {
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZWindow::QZWindow - global instances of QZWindow are not allowed!");
    QZ_FATAL_IF(QZApp::getApp() == NULL,
                "QZWindow::QZWindow - must have an QZApp instance before creating an QZWindow!");
    if (QZApp::usingDirectDraw())
        QZ_FATAL_IF(gQZWindowCreated,
                    "QZWindow::QZWindow - only one QZWindow can be created with DirectDraw!");
    gQZWindowCreated = true;
    // The first window registers the class, and the destructor unregisters it once both lists are
    // empty again, so the lists act as the class's use count.
    if (gLists.front.isEmpty() && gLists.back.isEmpty()) {
        gQuestionIcon = LoadIconA(nullptr, IDI_QUESTION);
        WNDCLASSA wc{};
        wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = QZWindow::windowProc;
        wc.cbWndExtra = 8;
        wc.hInstance = getInstanceHandle();
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc);
    }
    QZApp* app = QZApp::getApp();
    kind = QZApp::usingDirectDraw() ? kQZWindowPlain : k;
    QZRect r = rect;
    bool client = clientRect;
    // With DirectDraw the passed rectangle and kind are ignored: the single window is frameless
    // and covers the application's width and height from 0,0.
    if (QZApp::usingDirectDraw()) {
        r = QZRect(0, 0, app->getRect().width(), app->getRect().height());
        client = true;
    }
    // WS_VISIBLE is left out, so the window stays hidden until activateWindow or select shows it.
    // WS_CLIPSIBLINGS keeps it from painting over overlapping sibling windows.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    switch (kind) {
    case kQZWindowBorder:
        style |= WS_BORDER;
        break;
    case kQZWindowCaption:
        style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        break;
    case kQZWindowSizeable:
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    default:
        break;
    }
    // A client rectangle is grown by the frame and caption of the chosen style, so the style has
    // to be settled before this point.
    RECT wr{r.left, r.top, r.right, r.bottom};
    if (client)
        AdjustWindowRect(&wr, style, FALSE);
    windowRef = CreateWindowExA(0, kClassName, nullptr, style, wr.left, wr.top, wr.right - wr.left,
                                wr.bottom - wr.top, app->getWindow(), nullptr, getInstanceHandle(),
                                nullptr);
    // Long 0 holds the window (pointer-sized here), long 4 the signature.
    SetWindowLongPtrA(windowRef, 0, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongA(windowRef, 4, static_cast<LONG>(kSignature));
    if (kind == kQZWindowCaption || kind == kQZWindowSizeable) {
        // The call with TRUE puts back the default menu; the second call fetches the window's own
        // copy, which can then be changed. Items are deleted from the last position down, so the
        // positions still to be deleted don't shift: with seven items, 6 to 0.
        GetSystemMenu(windowRef, TRUE);
        HMENU m = GetSystemMenu(windowRef, FALSE);
        for (int n = GetMenuItemCount(m); n > 0; --n)
            DeleteMenu(m, static_cast<UINT>(n - 1), MF_BYPOSITION);
        struct Item {
            UINT cmd;
            const char* text;
            bool grayed;
        };
        // A caption window has no sizing frame, and its Move, Size and Maximize entries start
        // grayed. The entry with null text becomes the separator.
        const Item items[] = {{SC_RESTORE, "&Restore", true},
                              {SC_MOVE, "&Move", kind == kQZWindowCaption},
                              {SC_SIZE, "&Size", kind == kQZWindowCaption},
                              {SC_MINIMIZE, "Mi&nimize", false},
                              {SC_MAXIMIZE, "Ma&ximize", kind == kQZWindowCaption},
                              {0, nullptr, false},
                              {SC_CLOSE, "&Close           Ctrl-F4", false}};
        UINT pos = 0;
        for (const Item& it : items) {
            if (!it.text)
                InsertMenuA(m, pos, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            else
                InsertMenuA(m, pos, MF_BYPOSITION | MF_STRING | (it.grayed ? MF_GRAYED : 0), it.cmd,
                            it.text);
            ++pos;
        }
    }
    canvas = new QZWndCanvas(this);
    // A new window starts at the bottom of the back list. It is moved to the front list only by
    // showModal.
    gLists.back.addFromHead(this);
}

QZWindow::~QZWindow() {
    if (QZApp::getApp()) {
        // Leaving the lists comes first, so that the restacking and activation below no longer
        // meet this window.
        gLists.front.remove(this);
        gLists.back.remove(this);
        // The application's caption was drawn inactive by showModal and is drawn active again.
        // Clearing modal here also lets the successor's activateWindow take effect further down.
        if (modal == this) {
            DefWindowProcA(appWindow(), WM_NCACTIVATE, TRUE, 0);
            modal = nullptr;
        }
        delete canvas;
        canvas = nullptr;
        if (controls) {
            while (controls->getHead())
                delete controls->getHead()->data; // each leaves the list
            delete controls;
            controls = nullptr;
        }
        // With the signature cleared, messages sent during DestroyWindow find no window object and
        // go to the default procedure instead of a half-destroyed one.
        SetWindowLongA(windowRef, 4, 0);
        DestroyWindow(windowRef);
        if (current == this) {
            // Cleared before the search so that the successor's activateWindow does not call
            // loseActivation on the window being destroyed.
            current = nullptr;
            current = topWindow();
            if (current)
                current->activateWindow();
        } else {
            restackAll(true);
        }
        delete[] title;
        title = nullptr;
        for (QZLink*& l : links) {
            delete l;
            l = nullptr;
        }
        if (gLists.front.isEmpty() && gLists.back.isEmpty())
            UnregisterClassA(kClassName, getInstanceHandle());
        if (QZApp::usingDirectDraw())
            gQZWindowCreated = false;
    } else {
        // The application went first: its window took this one with it. Free what
        // the window owns and leave the lists.
        gLists.front.remove(this);
        gLists.back.remove(this);
        if (modal == this)
            modal = nullptr;
        // No successor is activated here, since there is no application window left whose children
        // could be searched.
        if (current == this)
            current = nullptr;
        delete canvas;
        canvas = nullptr;
        // The handle may name a newer window by now: only this window's own is destroyed.
        if (fromHandle(windowRef) == this) {
            SetWindowLongA(windowRef, 4, 0);
            DestroyWindow(windowRef);
        }
        delete[] title;
        for (QZLink*& l : links) {
            delete l;
            l = nullptr;
        }
        if (gLists.front.isEmpty() && gLists.back.isEmpty())
            UnregisterClassA(kClassName, getInstanceHandle());
        gQZWindowCreated = false;
    }
}

// The slot is used directly as an index, so it must be one of the kQZLink values.
void QZWindow::setLink(int slot, const QZLink* link) {
    QZLinkReplace(links[slot], link);
}

// An empty slot does nothing. A link may delete the window that calls it, so callers that go on
// using the window afterwards hold a QZGuard.
void QZWindow::callLink(int slot) {
    if (links[slot])
        links[slot]->call();
}

// This and the following handlers pass their event to the link in the matching slot. The four
// mouse ones are also handed to dispatchMouse as member pointers.
void QZWindow::activate() {
    callLink(kQZLinkActivate);
}
void QZWindow::close() {
    callLink(kQZLinkClose);
}
void QZWindow::deactivate() {
    callLink(kQZLinkDeactivate);
}
void QZWindow::paint() {
    callLink(kQZLinkPaint);
}
void QZWindow::keyDown() {
    callLink(kQZLinkKeyDown);
}
void QZWindow::keyUp() {
    callLink(kQZLinkKeyUp);
}
void QZWindow::maximize() {
    callLink(kQZLinkMaximize);
}
void QZWindow::minimize() {
    callLink(kQZLinkMinimize);
}
void QZWindow::doubleClick() {
    callLink(kQZLinkDoubleClick);
}
void QZWindow::mouseDown() {
    callLink(kQZLinkMouseDown);
}
void QZWindow::mouseMove() {
    callLink(kQZLinkMouseMove);
}
void QZWindow::mouseUp() {
    callLink(kQZLinkMouseUp);
}
void QZWindow::move() {
    callLink(kQZLinkMove);
}
void QZWindow::restore() {
    callLink(kQZLinkRestore);
}
void QZWindow::size() {
    callLink(kQZLinkSize);
}
void QZWindow::update() {}

// A window that is in neither list is reported as belonging to the back list.
QZList<QZWindow>& QZWindow::ownList() {
    return gLists.front.contains(this) ? gLists.front : gLists.back;
}

// The title under a minimised window can be a separate child of the application window that is
// owned by the minimised one. It must be shown, hidden and restacked along with it; null means
// there is none.
HWND QZWindow::iconTitleWindow() const {
    HWND app = appWindow();
    for (HWND c = GetWindow(app, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindow(c, GW_OWNER) == windowRef)
            return c;
    return nullptr;
}

// The activate link runs once per activation, because active stays set until loseActivation. A
// window that isn't visible stays inactive, and dispatchMouse then drops its mouse messages. The
// restacking at the end also draws the current caption as active.
void QZWindow::gainActivation() {
    realize(canvas);
    if (!active && IsWindowVisible(windowRef)) {
        if (!iconRestore && !iconMaximize) {
            QZCursor::current()->activate();
            QZGuard guard(*this);
            activate();
            if (!guard)
                return; // its activate link deleted it
        }
        active = true;
    }
    restackAll(true);
}

// The window still counts as active while its deactivate link runs. The restacking at the end
// leaves every caption inactive, and the window that takes over draws its own through
// gainActivation.
void QZWindow::loseActivation() {
    if (canvas)
        canvas->unrealizePalette();
    if (active) {
        if (!iconRestore && !iconMaximize) {
            QZGuard guard(*this);
            deactivate();
            QZCursor::current()->deactivate();
            if (!guard)
                return; // its deactivate link deleted it
        }
        active = false;
    }
    restackAll(false);
}

void QZWindow::activateWindow() {
    // Cleared even when a modal window blocks the activation, so sendToBack can consider this
    // window again.
    hidden = false;
    if (modal)
        return;
    // The old window loses activation before current changes, so its deactivate link still sees it
    // as the current window.
    if (current && current != this) {
        QZGuard guard(*this);
        current->loseActivation();
        if (!guard)
            return; // the other window's deactivate link deleted this one
    }
    current = this;
    if (IsIconic(windowRef))
        if (HWND t = iconTitleWindow())
            ShowWindow(t, SW_SHOWNA);
    realize(canvas);
    ShowWindow(windowRef, SW_SHOWNA);
    // Taking the window out and adding it again makes it the topmost of its own list. A window of
    // the back list still stays below all front ones; gainActivation then carries the order to the
    // screen.
    QZList<QZWindow>& l = ownList();
    l.remove(this);
    l.add(this);
    gainActivation();
}

// Shows the window without taking activation from another one. Only if there is no current window,
// or this is it, does the call become a full activation.
void QZWindow::select() {
    hidden = false;
    if (current && current != this) {
        // The current window's palette is realized last, so it is the one left in effect after
        // this window's palette.
        realize(canvas);
        realize(current->canvas);
        captionInactive(windowRef);
        ShowWindow(windowRef, SW_SHOWNA);
        if (IsIconic(windowRef))
            if (HWND t = iconTitleWindow())
                ShowWindow(t, SW_SHOWNA);
        return;
    }
    activateWindow();
}

// Does nothing while another modal window is up, so modal windows don't nest. Being in the front
// list keeps the window above all ordinary ones.
void QZWindow::showModal() {
    if (modal)
        return;
    if (!gLists.front.contains(this)) {
        gLists.back.remove(this);
        gLists.front.add(this);
        activateWindow();
    }
    activateWindow();
    // Set only after the activation, because activateWindow returns at once while modal is set.
    // The application's caption is drawn inactive for as long as the window stays modal.
    modal = this;
    captionInactive(appWindow());
}

// Hiding a window that isn't current changes nothing else. The current one passes activation to
// the topmost visible window, looking in the front list first.
void QZWindow::hide() {
    hidden = true;
    if (IsIconic(windowRef))
        if (HWND t = iconTitleWindow())
            ShowWindow(t, SW_HIDE);
    ShowWindow(windowRef, SW_HIDE);
    if (current != this)
        return;
    QZWindow* next = nullptr;
    for (QZList<QZWindow>* l : {&gLists.front, &gLists.back}) {
        for (const QZListElement<QZWindow>* e = l->getTail(); e && !next; e = e->prev)
            if (e->data != this && IsWindowVisible(e->data->windowRef))
                next = e->data;
        if (next)
            break;
    }
    {
        QZGuard guard(*this);
        // The successor was picked before the deactivate link runs, and that link may delete it,
        // so it is held by a weak reference meanwhile.
        const QZWeak<QZWindow> nextAlive(next);
        loseActivation();
        next = nextAlive.get(); // null when the deactivate link deleted it
        if (!guard)
            return; // deleted by its deactivate link, which made the next window current
    }
    // The modal state ends before the successor is activated; activateWindow would otherwise
    // return without doing anything.
    if (modal == this) {
        DefWindowProcA(appWindow(), WM_NCACTIVATE, TRUE, 0);
        modal = nullptr;
    }
    current = nullptr;
    if (next)
        next->activateWindow();
}

// Puts the window at the bottom of its own list and, if it was current, activates another. Nothing
// happens under a modal window or when there is just one window.
void QZWindow::sendToBack() {
    if (modal || gLists.front.getCount() + gLists.back.getCount() <= 1)
        return;
    QZList<QZWindow>& own = ownList();
    QZList<QZWindow>& other = &own == &gLists.front ? gLists.back : gLists.front;
    own.remove(this);
    own.addFromHead(this);
    QZWindow* found = nullptr;
    QZWindow* minimised = nullptr;
    // The window's own list is searched first, from the top. A window that isn't minimised wins;
    // the topmost minimised one is only the fallback. With A on top, then B minimised and C
    // normal, sending A back activates C.
    for (QZList<QZWindow>* l : {&own, &other}) {
        for (const QZListElement<QZWindow>* e = l->getTail(); e && !found; e = e->prev) {
            QZWindow* w = e->data;
            if (w == this || w->hidden)
                continue;
            if (IsIconic(w->windowRef)) {
                if (!minimised)
                    minimised = w;
                continue;
            }
            found = w;
        }
        if (found)
            break;
    }
    // If another window is current, only the list order changes here, and the next restackAll
    // applies it.
    if (current != this)
        return;
    if (found)
        found->activateWindow();
    else if (minimised)
        minimised->activateWindow();
    else
        restackAll(true);
}

// The position is in the application window's client coordinates, and the size, frame included, is
// kept. Minimised and maximised windows are left alone, as in offset and setRect.
void QZWindow::moveTo(std::int32_t x, std::int32_t y) {
    if (IsIconic(windowRef) || IsZoomed(windowRef))
        return;
    QZRect r = getRect();
    MoveWindow(windowRef, x, y, r.width(), r.height(), TRUE);
}

void QZWindow::offset(std::int32_t dx, std::int32_t dy) {
    if (IsIconic(windowRef) || IsZoomed(windowRef))
        return;
    QZRect r = getRect();
    MoveWindow(windowRef, r.left + dx, r.top + dy, r.width(), r.height(), TRUE);
}

void QZWindow::setRect(const QZRect& rect, bool clientRect) {
    if (IsIconic(windowRef) || IsZoomed(windowRef) || QZApp::usingDirectDraw())
        return;
    // A client rectangle is widened by the frame of the window's present style, so the client area
    // ends up with the requested size.
    RECT r{rect.left, rect.top, rect.right, rect.bottom};
    if (clientRect)
        AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLongA(windowRef, GWL_STYLE)), FALSE);
    MoveWindow(windowRef, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Converted from screen to application client coordinates, the system MoveWindow expects for a
// child window, so the result can be passed straight back to setRect without clientRect.
QZRect QZWindow::getRect() const {
    RECT r;
    GetWindowRect(windowRef, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(appWindow(), &a);
    ScreenToClient(appWindow(), &b);
    return QZRect(a.x, a.y, b.x, b.y);
}

QZPoint QZWindow::screenToClient(const QZPoint& p) const {
    POINT q{p.x, p.y};
    ScreenToClient(windowRef, &q);
    return QZPoint(q.x, q.y);
}

// Keeps a private copy, terminator included. Null drops the copy but leaves the text in the
// caption as it was.
void QZWindow::setTitle(const char* text) {
    delete[] title;
    title = nullptr;
    if (!text)
        return;
    std::size_t n = std::strlen(text);
    title = new char[n + 1];
    std::memcpy(title, text, n + 1);
    SetWindowTextA(windowRef, title);
}

QZFrameMetrics QZWindow::frameMetrics() const {
    switch (kind) {
    case kQZWindowBorder:
        return {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), 0};
    case kQZWindowCaption:
        return {GetSystemMetrics(SM_CXBORDER) + 2, GetSystemMetrics(SM_CYBORDER) + 2,
                GetSystemMetrics(SM_CYCAPTION)};
    case kQZWindowSizeable:
        return {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME),
                GetSystemMetrics(SM_CYCAPTION)};
    default:
        return {0, 0, 0};
    }
}

void QZWindow::dispatchKey() {
    // No native control is ever the default control in this program.
    keyDown();
}

// GetWindow walks the children from the top of the stacking order down, so the first visible one
// is the topmost. If it isn't a framework window, the result is null.
QZWindow* QZWindow::topWindow() {
    HWND app = appWindow();
    for (HWND c = GetWindow(app, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        return fromHandle(c);
    }
    return nullptr;
}

// Takes the cursor out of every canvas in both lists that still refers to it, so none of them
// keeps the pointer.
void QZWindow::releaseCanvases(QZCursor* cursor) {
    for (QZList<QZWindow>* l : {&gLists.front, &gLists.back})
        for (const QZListElement<QZWindow>* e = l->getHead(); e; e = e->next)
            if (e->data->canvas && e->data->canvas->getCursor() == cursor)
                e->data->canvas->storeCursor(nullptr);
}

void QZWindow::setCapture(QZWindow* window) {
    if (!window)
        return;
    captureFlag = true;
    SetCapture(window->windowRef);
}

// Releases only a capture taken through setCapture; one taken elsewhere is left alone.
void QZWindow::releaseCapture() {
    if (!captureFlag)
        return;
    captureFlag = false;
    ReleaseCapture();
}

void QZWindow::restackAll(bool drawActive) {
    int n = gLists.front.getCount() + gLists.back.getCount();
    if (n == 0)
        return;
    // Up to two entries per window: the window itself and, when minimised, its icon title.
    HDWP dwp = BeginDeferWindowPos(2 * n);
    // Each window is placed directly below the one handled before it. Walking front and then back,
    // each from the tail, yields the order on the screen, with an icon title just under its
    // window.
    HWND above = HWND_TOP;
    for (QZList<QZWindow>* l : {&gLists.front, &gLists.back}) {
        for (const QZListElement<QZWindow>* e = l->getTail(); e; e = e->prev) {
            HWND h = e->data->windowRef;
            captionInactive(h);
            dwp =
                DeferWindowPos(dwp, h, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            above = h;
            if (IsIconic(h))
                if (HWND t = e->data->iconTitleWindow()) {
                    dwp = DeferWindowPos(dwp, t, above, 0, 0, 0, 0,
                                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    above = t;
                }
        }
    }
    EndDeferWindowPos(dwp);
    // All captions were drawn inactive in the loop, so at most the current window's is active
    // afterwards.
    if (drawActive && current)
        DefWindowProcA(current->windowRef, WM_NCACTIVATE, TRUE, 0);
}

// Calls event on the current window alone, and only while the application and that window are
// active.
void QZWindow::dispatchMouse(UINT message, WPARAM wParam, LPARAM lParam,
                             void (QZWindow::*event)()) {
    QZApp* app = QZApp::getApp();
    if (!app || !app->isActive() || !current || !current->active)
        return;
    // A message for another window is posted on to the current one with its point converted. The
    // current window so gets the mouse outside its area too, with coordinates that may be
    // negative: -5 is packed as 0xFFFB and read back as -5.
    if (current != this) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(windowRef, current->windowRef, &p, 1);
        PostMessageA(current->windowRef, message, wParam,
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return;
    }
    UINT m = message;
    if (m >= WM_RBUTTONDOWN && m <= WM_MBUTTONDBLCLK) {
        if (!rightMiddleSwitch)
            return;
        // The button messages come in threes of down, up and double click, starting at
        // WM_LBUTTONDOWN (0x201). WM_RBUTTONUP is 0x205: (0x205 - 0x201) % 3 = 1, which gives
        // 0x202, WM_LBUTTONUP.
        m = WM_LBUTTONDOWN + (m - WM_LBUTTONDOWN) % 3;
    }
    switch (m) {
    case WM_MOUSEMOVE:
        (this->*event)();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Capture is taken before the handler runs, so the release reaches this window even if the
        // button is let go elsewhere.
        setCapture(this);
        (this->*event)();
        break;
    case WM_LBUTTONUP:
        if (captureFlag) {
            (this->*event)();
            // Being static, this works even if the handler has just deleted the window.
            releaseCapture();
        }
        break;
    default:
        break;
    }
}

LRESULT QZWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QZApp* app = QZApp::getApp();
    // Messages that arrive during CreateWindowExA, before the signature is stored, or after the
    // application is gone take the default path.
    QZWindow* w = app ? fromHandle(hwnd) : nullptr;
    if (!w)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_MOVE: {
        // The default handling comes first and its result is kept, because the link may delete the
        // window and w isn't touched after it. WM_SIZE follows the same order.
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        w->move();
        return r;
    }
    case WM_SIZE: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        w->size();
        return r;
    }
    case WM_SETFOCUS:
        w->activateWindow();
        // The focus goes back to the application window, so a framework window doesn't hold it
        // after being activated.
        SetFocus(app->getWindow());
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // With DirectDraw the GDI paint is closed before the paint link runs; otherwise the link
        // draws between BeginPaint and EndPaint.
        if (QZApp::usingDirectDraw()) {
            EndPaint(hwnd, &ps);
            w->paint();
            return 0;
        }
        if (!IsIconic(hwnd))
            w->paint();
        else
            DrawIcon(ps.hdc, 0, 0, w->icon ? w->icon->icon : gQuestionIcon);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The default procedure would destroy the window, so the message stops here and the close link
    // decides. Kinds without a caption ignore it.
    case WM_CLOSE:
        if (w->kind == kQZWindowCaption || w->kind == kQZWindowSizeable)
            w->close();
        return 0;
    case WM_ERASEBKGND:
        eraseBackground(w, current, hwnd, reinterpret_cast<HDC>(wParam));
        UpdateWindow(hwnd);
        return 1;
    case WM_SETCURSOR: {
        // Over the frame the default procedure picks the cursor, such as the sizing arrows.
        if (IsIconic(hwnd) || LOWORD(static_cast<DWORD_PTR>(lParam)) != HTCLIENT)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        if (!gArrow)
            gArrow = LoadCursorA(nullptr, IDC_ARROW);
        // The current window's cursor is used even over another window, in keeping with
        // dispatchMouse, which sends the mouse to the current window.
        QZCursor* c = current && current->canvas ? current->canvas->getCursor() : nullptr;
        SetCursor(c ? c->getHandle() : gArrow);
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        std::int32_t buttons = 0;
        QZSysGetMouse(&buttons);
        if (app->isActive() && ((buttons & 4) || (rightMiddleSwitch && (buttons & 3))))
            w->activateWindow();
        return 0;
    }
    // Fits a maximised window to the application's client area with its frame just outside. With a
    // client width of 800 and a proposed left position of -4, the width becomes 800 + 8 = 808.
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT c;
        GetClientRect(app->getWindow(), &c);
        if (mm) {
            mm->ptMaxSize.x = c.right - 2 * mm->ptMaxPosition.x;
            mm->ptMaxSize.y = c.bottom - 2 * mm->ptMaxPosition.y;
        }
        return 0;
    }
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(w->icon ? w->icon->icon : gQuestionIcon);
    case WM_WINDOWPOSCHANGING:
        if (sysCommand)
            if (auto* wp = reinterpret_cast<WINDOWPOS*>(lParam))
                wp->flags |= SWP_NOZORDER;
        return 0;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        // Each client message number is the non-client one plus 0x160: WM_NCLBUTTONUP 0xA2 becomes
        // WM_LBUTTONUP 0x202. A drag that ends over the frame so still gets its release, in client
        // coordinates.
        PostMessageA(hwnd, message + 0x160, wParam,
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_NCLBUTTONDOWN: {
        // Under a modal window, a press on another window's frame must not move or activate it. It
        // is posted as a client press, which dispatchMouse passes on to the current window.
        if (modal && modal != w) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd, &p);
            PostMessageA(hwnd, WM_LBUTTONDOWN, wParam,
                         MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            return 0;
        }
        // The default procedure may run its own loop until a drag ends, so the application is
        // suspended around it. It is fetched again before resuming because it may be gone by then.
        app->suspend();
        if (current != w)
            w->activateWindow();
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (QZApp::getApp())
            QZApp::getApp()->resume();
        return r;
    }
    case WM_SYSCOMMAND: {
        if (modal && modal != w)
            return 0;
        app->suspend();
        // Windows uses the low four bits of the command internally, so they are masked off before
        // comparing: 0xF012 becomes 0xF010, SC_MOVE.
        UINT cmd = static_cast<UINT>(wParam) & 0xFFF0u;
        bool minimised = IsIconic(hwnd) != FALSE;
        if (cmd == SC_SIZE || cmd == SC_MOVE) {
            sysCommand = true;
        } else if (cmd == SC_MAXIMIZE) {
            sysCommand = true;
            iconMaximize = minimised;
            w->maximize();
        } else if (cmd == SC_RESTORE) {
            sysCommand = true;
            iconRestore = minimised;
            w->restore();
        }
        LRESULT r = 0;
        // Alt with the minus key would open the window menu, which kinds below kQZWindowCaption
        // don't have. The handle is looked up again because the maximize or restore link may have
        // deleted the window.
        if (!(cmd == SC_KEYMENU && LOWORD(static_cast<DWORD_PTR>(lParam)) == '-' &&
              w->kind < kQZWindowCaption) &&
            QZWindow::fromHandle(hwnd))
            r = DefWindowProcA(hwnd, message, wParam, lParam);
        // The minimize link runs after the default handling, unlike those for maximize and
        // restore. The window then goes to the bottom and another is activated, unless a modal
        // window holds the activation.
        if (cmd == SC_MINIMIZE && QZWindow::fromHandle(hwnd)) {
            w->minimize();
            if (!modal)
                w->sendToBack();
            else
                restackAll(true);
        }
        sysCommand = iconRestore = iconMaximize = false;
        if (QZApp::getApp())
            QZApp::getApp()->resume();
        return r;
    }
    case WM_MOUSEMOVE:
        w->dispatchMouse(message, wParam, lParam, &QZWindow::mouseMove);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        w->dispatchMouse(message, wParam, lParam, &QZWindow::mouseDown);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        w->dispatchMouse(message, wParam, lParam, &QZWindow::mouseUp);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        w->dispatchMouse(message, wParam, lParam, &QZWindow::doubleClick);
        return 0;
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_PARENTNOTIFY:
        // A menu command comes without a control: the current pop-up menu's item.
        if (message == WM_COMMAND && lParam == 0) {
            QZPopUpMenuDispatch(LOWORD(wParam));
            return 0;
        }
        return w->controlMessage(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Handles messages about native controls. For most of them lParam carries the control's handle;
// for WM_PARENTNOTIFY it carries the mouse position, so that case searches the controls by their
// bounds instead.
LRESULT QZWindow::controlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QZNControl* c = lParam ? QZNControl::fromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
    switch (message) {
    case WM_COMMAND:
        if (!c)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        c->command(wParam, lParam);
        return 0;
    case WM_VKEYTOITEM:
        if (!c || LOWORD(wParam) != VK_RETURN)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        c->command(13, 13);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (c)
            c->command(wParam, lParam);
        return 0;
    case WM_PARENTNOTIFY: {
        const UINT button = LOWORD(wParam);
        if ((button != WM_LBUTTONDOWN && button != WM_RBUTTONDOWN && button != WM_MBUTTONDOWN) ||
            !controls)
            return 0;
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // The first control in list order that contains the point gets the command. Right and
        // bottom edges are excluded: bounds from 10 to 20 take x = 10 but not x = 20, and empty
        // bounds match nothing.
        for (QZListLocator<QZNControl> at(*controls); at.current(); at.next()) {
            const QZRect r = at.current()->getBounds();
            if (r.right > r.left && r.bottom > r.top && x >= r.left && x < r.right && y >= r.top &&
                y < r.bottom) {
                at.current()->command(0x4000210, static_cast<LPARAM>(button | 0x4000000));
                break;
            }
        }
        return 0;
    }
    default: // WM_CTLCOLOR...
        return c ? reinterpret_cast<LRESULT>(c->onColor(reinterpret_cast<HDC>(wParam))) : 0;
    }
}

// Window procedure of the native controls. It steps in for focus loss, Enter and Tab and leaves
// the rest to the control's original procedure.
LRESULT QZWindow::childProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QZWindow* w = fromHandle(GetParent(hwnd));
    QZNControl* c = w ? QZNControl::fromHandle(hwnd) : nullptr;
    if (!c)
        return 0;
    if (message == WM_KILLFOCUS)
        c->lostFocus();
    // Enter reaches the default control as a space, the key that presses a button. Both key down
    // and key up are translated, so the press is also completed.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_RETURN &&
        w->defaultControl) {
        QZNControl* d = w->defaultControl;
        return CallWindowProcA(d->getDefaultProc(), d->getHandle(), message, VK_SPACE, lParam);
    }
    // A control of tab kind 2 receives the tab character itself.
    if (message == WM_CHAR && wParam == '\t' && c->getTabKind() != 2) {
        // The next control after this one, wrapping, that takes the focus.
        QZListLocator<QZNControl> at(*w->controls);
        at.find(c);
        // Runs one time fewer than there are controls, so each other control is tried once. With
        // three controls and the focus on the last, the first and then the second are tried; if
        // none qualifies, the focus stays.
        for (int n = w->controls->getCount(); n > 1; --n) {
            at.next();
            if (!at.current())
                at.first();
            QZNControl* next = at.current();
            if (next != c && next->getTabKind() != 0 && next->isEnabled() && next->isVisible()) {
                next->setFocus();
                break;
            }
        }
        return 0;
    }
    return CallWindowProcA(c->getDefaultProc(), hwnd, message, wParam, lParam);
}
