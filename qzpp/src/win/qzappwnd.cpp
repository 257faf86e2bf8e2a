// The application window's procedure, the key codes and the current message.
#include <string>

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzmenu.h"
#include "qzwindow.h"
#include "win/gdi.h"
#include "win/menu.h"

using namespace win;

// Routes the messages of the application window: keyboard and mouse input goes on to the current
// window, while activation, sizing, painting and system commands turn into calls on the
// application object. The handlers take gCurrent as already describing the message at hand and
// rewrite it before a key is dispatched, so QZEventGetParam then yields the translated code. A
// press leaves a record by scan code, which the later release looks up. Hooks and nested message
// loops can end the application object, so handlers fetch it again before a closing resume.
const QZSpecialKey kQZSpecialKeys[] = {
    {0xE800, VK_BACK},   {0xE801, VK_TAB},    {0xE802, VK_RETURN}, {0xE803, VK_PAUSE},
    {0xE804, VK_ESCAPE}, {0xE805, VK_PRIOR},  {0xE806, VK_NEXT},   {0xE807, VK_END},
    {0xE808, VK_HOME},   {0xE809, VK_LEFT},   {0xE80A, VK_UP},     {0xE80B, VK_RIGHT},
    {0xE80C, VK_DOWN},   {0xE80D, VK_INSERT}, {0xE80E, VK_DELETE}, {0xE80F, 0x70},
    {0xE810, 0x71},      {0xE811, 0x72},      {0xE812, 0x73},      {0xE813, 0x74},
    {0xE814, 0x75},      {0xE815, 0x76},      {0xE816, 0x77},      {0xE817, 0x78},
    {0xE818, 0x79},      {0xE819, 0x7A},      {0xE81A, 0x7B},      {0, 0},
};

namespace {

MSG gCurrent{};
bool gCancelMode = false;
bool gNcDoubleClick = false;
// Set around a restore so that WM_WINDOWPOSCHANGING lets the new position and size through;
// gDisplayChanging does the same for a resize after a display change.
bool gRestoring = false;
bool gDisplayChanging = false;
HCURSOR gArrow = nullptr;

// Owns one heap record per scan code held down: QZAppDispatchKey adds it and keyUpMatching removes
// and deletes it.
struct KeyDownList {
    QZList<QZKeyDownSent> list;
    // Records of keys never released stay until exit; the list is emptied without freeing.
    ~KeyDownList() { list.flush(false); }
};
KeyDownList gKeyDowns;

// Keys that are delivered on their key-down; Backspace, Tab, Enter and Esc come
// from their characters only.
std::uint32_t codeForKeyDown(WPARAM vk) {
    // The row with code 0 ends the table, so no real row may use 0. VK_LEFT gives 0xE809; a key
    // without a row gives 0, meaning nothing to dispatch.
    for (const QZSpecialKey* k = kQZSpecialKeys; k->code; ++k) {
        if (k->virtualKey != vk)
            continue;
        if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
            return 0;
        return k->code;
    }
    return 0;
}

// Fills the update area of the application window in its background colour, in the palette
// of the current window's canvas (the window clips its children).
void paintBackground(HDC dc, const RECT& update, const QZColor& color) {
    QZWindow* cur = QZWindow::getCurrent();
    QZWndCanvas* canvas = cur ? cur->getCanvas() : nullptr;
    HPALETTE palette = canvas ? canvas->getPaletteHandle() : nullptr;
    // A null result means nothing was selected, so the palette is put back only when old is set.
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    COLORREF ref = 0;
    if (canvas)
        ref = canvas->colorRef(color);
    else if (color.isIndex())
        ref = PALETTEINDEX(static_cast<WORD>(color.index & 0xFFFF));
    else
        ref = PALETTERGB(color.red8(), color.green8(), color.blue8());
    HBRUSH brush = CreateSolidBrush(ref);
    FillRect(dc, &update, brush);
    if (old)
        SelectPalette(dc, old, FALSE);
    // FillRect takes the brush without selecting it into the device context, so it can be deleted
    // at once.
    DeleteObject(brush);
}

// Calls the default procedure directly, so the caption is drawn inactive without entering
// QZAppWndProc again or changing the real activation.
void drawCaptionInactive(HWND hwnd) {
    DefWindowProcA(hwnd, WM_NCACTIVATE, FALSE, 0);
}

void keyUpMatching(LPARAM lParam) {
    // Bits 16 to 23 hold the scan code: 0xC01E0001 gives 0x1E0000. QZAppDispatchKey must use the
    // same mask, or releases would find no record.
    std::uint32_t scan = static_cast<std::uint32_t>(lParam) & 0xFF0000u;
    QZListLocator<QZKeyDownSent> at(gKeyDowns.list);
    while (at.current() && at.current()->scanCode != scan)
        at.advance(1);
    QZKeyDownSent* rec = at.current();
    // Keys that were never dispatched, such as Shift alone, have no record and cause no keyUp.
    if (!rec)
        return;
    MSG m = gCurrent;
    // A key-up message carries a virtual key; this replaces it with the code sent on the press, so
    // both report the same value.
    m.wParam = rec->keyCode;
    QZEventSetCurrent(m);
    // The record is gone before keyUp runs, so a handler that pumps messages can't find it a
    // second time.
    gKeyDowns.list.remove(rec);
    delete rec;
    if (QZWindow* cur = QZWindow::getCurrent())
        cur->keyUp();
}

LRESULT systemCommand(QZApp* app, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits internally: 0xF012 becomes 0xF010, which is SC_MOVE.
    UINT cmd = static_cast<UINT>(wParam) & 0xFFF0u;
    bool taskSwitch = cmd == SC_TASKLIST || cmd == SC_NEXTWINDOW || cmd == SC_PREVWINDOW;
    if (QZWindow::getModal() && !taskSwitch)
        return 0;
    std::int32_t mode = app->getDisplayMode();
    if (cmd == SC_KEYMENU && (mode == kQZDisplayPopup || mode == kQZDisplayExclusive))
        return 0;
    if (!taskSwitch)
        app->suspend();
    LRESULT result = 0;
    // 0x200 is the id that QZAppSetSystemMenu gives the About item; its low four bits are zero, so
    // the mask leaves it intact.
    if ((static_cast<UINT>(wParam) & 0xFFF0u) == 0x200 || static_cast<UINT>(wParam) == 0x200) {
        app->about();
    } else {
        if (cmd == SC_MINIMIZE) {
            QZAppSetSystemMenu(true);
            app->onMinimize();
        } else if (cmd == SC_MAXIMIZE) {
            QZAppSetSystemMenu(false);
            app->onMaximize();
        } else if (cmd == SC_RESTORE) {
            // Must be set before the default procedure runs, since the restore sends
            // WM_WINDOWPOSCHANGING from inside that call.
            gRestoring = true;
            QZAppSetSystemMenu(false);
            app->onRestore();
        }
        result = DefWindowProcA(hwnd, WM_SYSCOMMAND, wParam, lParam);
        gRestoring = false;
    }
    if (QZApp::getApp())
        QZApp::getApp()->resume();
    return result;
}

} // namespace

QZList<QZKeyDownSent>& QZAppKeyDownList() {
    return gKeyDowns.list;
}
// True from WM_CANCELMODE until the focus returns while there is a current window.
bool QZAppCancelModePending() {
    return gCancelMode;
}

MSG QZEventGetCurrent(MSG* out) {
    if (out)
        *out = gCurrent;
    return gCurrent;
}

void QZEventSetCurrent(const MSG& msg) {
    gCurrent = msg;
}

WPARAM QZEventGetParam() {
    return gCurrent.wParam;
}

QZPoint QZEventGetLocation() {
    // The range stops before the wheel message, whose lParam holds screen coordinates. Other
    // messages give (0, 0).
    if (gCurrent.message >= WM_MOUSEFIRST && gCurrent.message <= WM_MBUTTONDBLCLK)
        return QZPoint(GET_X_LPARAM(gCurrent.lParam), GET_Y_LPARAM(gCurrent.lParam));
    return QZPoint(0, 0);
}

bool QZSysAltDown() {
    // The high bit marks a held key and makes the SHORT negative. The state is that of the last
    // message taken from the queue, not of this instant.
    return GetKeyState(static_cast<int>(VK_MENU)) < 0;
}
bool QZSysShiftDown() {
    return GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
}
bool QZSysControlDown() {
    return GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
}

void QZSysFlushInput() {
    MSG m;
    // Three separate ranges are drained so that paint, timer and posted application messages stay
    // queued.
    while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE | PM_NOYIELD)) {
    }
    while (PeekMessageA(&m, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_REMOVE | PM_NOYIELD)) {
    }
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD)) {
    }
    QZWindow::releaseCapture();
}

void QZAppDispatchKey(QZWindow* window, bool special) {
    MSG m = gCurrent;
    if (!special) {
        // Control characters become key codes, 13 for instance kQZKeyEnter. Ctrl+H also arrives as
        // 8 and so counts as Backspace.
        switch (m.wParam) {
        case 8:
            m.wParam = kQZKeyBackspace;
            break;
        case 9:
            m.wParam = kQZKeyTab;
            break;
        case 13:
            m.wParam = kQZKeyEnter;
            break;
        case 27:
            m.wParam = kQZKeyEscape;
            break;
        default:
            break;
        }
    }
    QZEventSetCurrent(m);
    // The current message is already rewritten here, but without an active window no record is
    // made, so the release stays silent too.
    if (!window || !window->isActive())
        return;
    std::uint32_t scan = static_cast<std::uint32_t>(m.lParam) & 0xFF0000u;
    bool known = false;
    for (const QZListElement<QZKeyDownSent>* e = gKeyDowns.list.getHead(); e && !known; e = e->next)
        known = e->data->scanCode == scan;
    // Auto-repeat sends many presses for one release, so only the first is recorded. If Shift goes
    // down while "a" repeats, "A" is dispatched but the release still reports "a".
    if (!known)
        gKeyDowns.list.add(new QZKeyDownSent{static_cast<std::uint32_t>(m.wParam), scan});
    window->dispatchKey();
}

void QZAppSetSystemMenu(bool minimised) {
    QZApp* app = QZApp::getApp();
    if (!app)
        return;
    HWND hwnd = app->getWindow();
    // TRUE discards the modified copy and the next call makes a fresh one; without this, repeated
    // calls would pile up separators and About items.
    GetSystemMenu(hwnd, TRUE);
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    std::int32_t mode = app->getDisplayMode();
    if (mode >= 2) {
        // Deleting position 0 moves the rest up, so the loop empties the menu and stops when the
        // deletion fails.
        while (DeleteMenu(menu, 0, MF_BYPOSITION)) {
        }
        return;
    }
    if (mode == kQZDisplayCaption && !minimised)
        DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // A null product name is replaced by an empty string, giving "&About ...".
    std::string about =
        std::string("&About ") + (app->getProductName() ? app->getProductName() : "") + "...";
    AppendMenuA(menu, MF_STRING, 0x200, about.c_str());
    // Queued mouse and key input is dropped and the capture released whenever the menu is rebuilt
    // this far.
    QZSysFlushInput();
}

LRESULT QZAppWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QZApp* app = QZApp::getApp();
    if (!app)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    QZWindow* cur = QZWindow::getCurrent();
    std::int32_t mode = app->getDisplayMode();
    switch (message) {
    case WM_MOVE: {
        if (mode == kQZDisplayExclusive)
            return 0;
        // The casts keep the sign: a low word of 0xFFF6 is -10, a window left of the primary
        // screen's origin.
        app->setRectPosition(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                             static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))));
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        app->onMove();
        return r;
    }
    case WM_SIZE: {
        if (mode == kQZDisplayExclusive)
            return 0;
        app->setRectFromWindow();
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        app->onSize();
        // A maximised current window is sized so that its client area fills this one: with a
        // client area of 800 by 600 and frame insets of 4, it becomes 808 by 608.
        if (cur && IsZoomed(cur->getWindowRef())) {
            RECT client, wr, cr;
            GetClientRect(hwnd, &client);
            HWND ch = cur->getWindowRef();
            GetWindowRect(ch, &wr);
            GetClientRect(ch, &cr);
            POINT o{0, 0};
            ClientToScreen(ch, &o);
            LONG dx = o.x - wr.left, dy = o.y - wr.top;
            SetWindowPos(ch, nullptr, 0, 0, client.right + 2 * dx, client.bottom + 2 * dy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return r;
    }
    case WM_ACTIVATE:
    case WM_NCACTIVATE: {
        if (wParam != 0)
            SetFocus(hwnd);
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        // The default procedure has just drawn the caption as active; it is redrawn inactive while
        // a modal window is open.
        if (QZWindow::getModal())
            drawCaptionInactive(hwnd);
        return r;
    }
    case WM_NCPAINT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (QZWindow::getModal())
            drawCaptionInactive(hwnd);
        return r;
    }
    case WM_SETFOCUS:
        if (!cur)
            return 0;
        {
            // The modal window is set aside just for activateWindow and must be put back, because
            // the other handlers test getModal to block input.
            QZWindow* saved = QZWindow::getModal();
            QZWindow::setModal(nullptr);
            cur->activateWindow();
            QZWindow::setModal(saved);
            if (saved)
                drawCaptionInactive(hwnd);
        }
        app->resume();
        gCancelMode = false;
        return 0;
    case WM_KILLFOCUS:
        if (cur)
            cur->loseActivation();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update area, so it is needed even with no background colour;
        // otherwise WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        if (!app->getBkgdColor().isNone())
            paintBackground(ps.hdc, ps.rcPaint, app->getBkgdColor());
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        // Returning 0 without the default procedure keeps the window from being destroyed here;
        // the hook decides.
        app->onClose();
        return 0;
    case WM_QUERYENDSESSION:
        app->onClose();
        return QZApp::getApp() && !QZApp::getApp()->isRunning() ? TRUE : FALSE;
    case WM_ENDSESSION:
        // The system ends the program: an orderly quit, without the close hook's question.
        if (wParam)
            app->quit();
        return 0;
    case WM_ERASEBKGND:
        // Erasing is turned into an immediate WM_PAINT, and 1 tells the system that the background
        // is done.
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        return 1;
    case WM_ACTIVATEAPP:
        if (LOWORD(wParam) != 0)
            app->activate();
        else
            app->deactivate();
        return 0;
    case WM_CANCELMODE:
        gCancelMode = true;
        // The matching resume comes with WM_SETFOCUS.
        app->suspend();
        return 0;
    case WM_SETCURSOR: {
        // Outside the client area the default procedure picks the cursor, such as the sizing
        // arrows; an open modal window forces the plain arrow instead.
        if (IsIconic(hwnd) || LOWORD(static_cast<DWORD_PTR>(lParam)) != HTCLIENT) {
            if (!QZWindow::getModal())
                return DefWindowProcA(hwnd, message, wParam, lParam);
            if (!gArrow)
                gArrow = LoadCursorA(nullptr, IDC_ARROW);
            SetCursor(gArrow);
            return TRUE;
        }
        if (!gArrow)
            gArrow = LoadCursorA(nullptr, IDC_ARROW);
        QZCursor* c = cur && cur->getCanvas() ? cur->getCanvas()->getCursor() : nullptr;
        SetCursor(c ? c->getHandle() : gArrow);
        return TRUE;
    }
    case WM_WINDOWPOSCHANGING: {
        if (mode == kQZDisplayOverlapped || mode == kQZDisplayExclusive)
            return 0;
        if (IsIconic(hwnd) || gRestoring || gDisplayChanging)
            return 0;
        // In the remaining modes the window is pinned: the flags cancel a move or resize unless it
        // is iconic, restoring or adapting to a new display size.
        if (auto* wp = reinterpret_cast<WINDOWPOS*>(lParam))
            wp->flags |= SWP_NOMOVE | SWP_NOSIZE;
        return 0;
    }
    case WM_DISPLAYCHANGE: {
        if (mode == kQZDisplayExclusive)
            return 0;
        std::int32_t old = app->getBitDepth();
        app->setBitDepth(static_cast<std::int32_t>(wParam));
        if (mode == kQZDisplayOverlapped) {
            if (old != static_cast<std::int32_t>(wParam))
                app->onSize();
        } else {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            LONG w = LOWORD(static_cast<DWORD_PTR>(lParam)),
                 h = HIWORD(static_cast<DWORD_PTR>(lParam));
            // An unchanged size would bring no WM_SIZE, so onSize is called directly. Going from
            // 1024 by 768 to 800 by 600, MoveWindow sends WM_SIZE and the hook runs from there.
            if (w == wr.right - wr.left && h == wr.bottom - wr.top) {
                app->onSize();
            } else {
                gDisplayChanging = true;
                MoveWindow(hwnd, 0, 0, w, h, FALSE);
                gDisplayChanging = false;
            }
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        return 0;
    }
    case WM_NCMOUSEMOVE:
        if (app->isActive() && cur)
            PostMessageA(cur->getWindowRef(), message, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN: {
        if (QZWindow::getModal())
            return 0;
        // The default procedure may run its own loop until the button is released, for moving or
        // sizing, so the application is suspended meanwhile.
        app->suspend();
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (QZApp::getApp())
            QZApp::getApp()->resume();
        return r;
    }
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: {
        if (!QZWindow::rightMiddleButtons() || QZWindow::getModal())
            return 0;
        app->suspend();
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (QZApp::getApp())
            QZApp::getApp()->resume();
        return r;
    }
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP: {
        if (message != WM_NCLBUTTONUP && !QZWindow::rightMiddleButtons())
            return 0;
        // The flag serves one release: the one that ends a double click goes to the default
        // procedure, while others are posted to the current window.
        bool after = gNcDoubleClick;
        gNcDoubleClick = false;
        if (after)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        if (app->isActive() && cur)
            PostMessageA(cur->getWindowRef(), message, wParam, lParam);
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK:
        if (message != WM_NCLBUTTONDBLCLK && !QZWindow::rightMiddleButtons())
            return 0;
        gNcDoubleClick = true;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYDOWN: {
        // Ctrl+F4 closes the current window only if the application window has a system menu, but
        // the key is consumed either way.
        if (wParam == VK_F4 && GetKeyState(static_cast<int>(VK_CONTROL)) < 0) {
            if ((GetWindowLongA(hwnd, GWL_STYLE) & static_cast<LONG>(WS_SYSMENU)) && cur)
                cur->close();
            if (QZApp::getApp())
                QZApp::getApp()->resume();
            return 0;
        }
        std::uint32_t code = codeForKeyDown(wParam);
        if (code && cur && cur->isActive()) {
            // The copy keeps lParam, and with it the scan code the release needs; VK_LEFT goes out
            // as a WM_CHAR with 0xE809.
            MSG m = gCurrent;
            m.message = WM_CHAR;
            m.wParam = code;
            QZEventSetCurrent(m);
            QZAppDispatchKey(cur, true);
        }
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Releasing Alt ends the suspension that Alt+Tab began in WM_SYSKEYDOWN.
        if (wParam == VK_MENU)
            app->resume();
        keyUpMatching(lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_CHAR:
        QZAppDispatchKey(cur, false);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_TAB)
            app->suspend();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCHAR:
        if ((mode == kQZDisplayPopup || mode == kQZDisplayExclusive) &&
            (!cur || cur->getKind() < kQZWindowCaption))
            QZAppDispatchKey(cur, false);
        // Alt+minus opens the system menu of the current window, so that window's handle is
        // passed. It is asked for again because the dispatch above may have changed it.
        if (wParam == '-' && QZWindow::getCurrent())
            return DefWindowProcA(QZWindow::getCurrent()->getWindowRef(), message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_COMMAND:
        if (app->getMenubar() && app->getMenubar()->dispatch(LOWORD(wParam)))
            return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND:
        return systemCommand(app, hwnd, wParam, lParam);
    case WM_INITMENU:
        // Runs before a menu opens, so the items can be brought up to date.
        if (app->getMenubar())
            app->getMenubar()->prepareMenus();
        return 0;
    default:
        break;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
        if (app->isActive() && cur) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The receiver expects its own client coordinates: with its origin at (10, 30), the
            // point (15, 50) becomes (5, 20). Negative results survive the WORD casts, since
            // readers extend the sign.
            MapWindowPoints(hwnd, cur->getWindowRef(), &p, 1);
            PostMessageA(cur->getWindowRef(), message, wParam,
                         MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
