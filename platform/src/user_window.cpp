// Window classes and windows: creation, geometry, stacking, visibility, texts and longs.
#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_set>

#include "controls_internal.h"
#include "user_internal.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/screen.h"

namespace win {
namespace detail {

namespace {

// Orders class names without regard to case, so "Button" and "BUTTON" are the same key and lookups
// and duplicate checks treat them as one class.
struct ClassKey {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::map<std::string, std::unique_ptr<WindowClass>, ClassKey>& classes() {
    static auto* c = new std::map<std::string, std::unique_ptr<WindowClass>, ClassKey>();
    return *c;
}

std::unordered_set<Window*>& liveWindows() {
    static auto* s = new std::unordered_set<Window*>();
    return *s;
}

} // namespace

// The desktop is the root of the window tree and the parent of each top-level window. It is not in
// liveWindows(), so callers test for it by pointer. Its rectangle is refreshed on every call, so
// it follows a change of the screen's bounds.
Window* desktop() {
    static Window* d = [] {
        auto* w = new Window();
        w->style = WS_VISIBLE;
        return w;
    }();
    d->rect = screen().bounds();
    return d;
}

// A handle is the address of its Window. The address is looked up in the live set before anything
// reads through it, so a stale or made-up handle gives null instead of touching freed memory. Code
// that sends a message calls this again afterwards, because the handler may have destroyed the
// window.
Window* windowOf(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    auto* w = reinterpret_cast<Window*>(hwnd);
    if (w == desktop())
        return w;
    if (!liveWindows().count(w))
        return nullptr;
    return w;
}

bool rectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// An empty rectangle adds nothing: without the two early returns, a {0,0,0,0} operand would
// stretch the result to the origin.
RECT rectUnion(const RECT& a, const RECT& b) {
    if (rectEmpty(a))
        return b;
    if (rectEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT rectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that only touch or lie apart collapse to zeros: {0,0,10,10} with {10,0,20,10}
    // gives left 10 and right 10, which counts as empty.
    if (rectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

// Gives the thickness of the frame on each side, not a rectangle; the top also holds the caption.
// The styles are tested from the thickest frame down, and the first match decides.
RECT frameInsets(DWORD style) {
    int sx = 0, sy = 0;
    if (style & WS_THICKFRAME) {
        sx = GetSystemMetrics(SM_CXFRAME);
        sy = GetSystemMetrics(SM_CYFRAME);
    } else if (style & WS_DLGFRAME) {
        sx = GetSystemMetrics(SM_CXDLGFRAME);
        sy = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (style & WS_BORDER) {
        sx = GetSystemMetrics(SM_CXBORDER);
        sy = GetSystemMetrics(SM_CYBORDER);
    }
    // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain
    // bit test would give a caption to a window that only has a border.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    return RECT{sx, sy + caption, sx, sy};
}

int menuBarHeight(const Window* w) {
    // An empty menu bar takes no room.
    if (!w || w->isChild() || !w->menu || GetMenuItemCount(w->menu) <= 0)
        return 0;
    return GetSystemMetrics(SM_CYCAPTION);
}

// The client area in its own coordinates, so left and top are 0. With insets of 4 at the sides and
// bottom and 24 at the top, a 200 by 100 window without a menu has a client area of 192 by 72. A
// frame larger than the window gives 0, not a negative size.
RECT clientRect(const Window* w) {
    if (w == desktop())
        return screen().bounds();
    if (w->style & WS_MINIMIZE)
        return RECT{0, 0, 0, 0};
    RECT in = frameInsets(w->style);
    in.top += menuBarHeight(w);
    int cw = std::max<LONG>(0, (w->rect.right - w->rect.left) - in.left - in.right);
    int ch = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - in.top - in.bottom);
    return RECT{0, 0, cw, ch};
}

// A window's rect is relative to its parent's client area, so the origin is summed up the parent
// chain until the desktop at 0,0. A top-level window at 100,50 with insets 4 and 24 puts a
// frameless child at 10,10 on the screen at 114,84.
POINT clientOriginOnScreen(const Window* w) {
    if (!w || w == desktop())
        return POINT{0, 0};
    POINT p = clientOriginOnScreen(w->parent);
    RECT in = frameInsets(w->style);
    return POINT{p.x + w->rect.left + in.left, p.y + w->rect.top + in.top + menuBarHeight(w)};
}

RECT windowRectOnScreen(const Window* w) {
    if (w == desktop())
        return screen().bounds();
    POINT p = clientOriginOnScreen(w->parent);
    return RECT{w->rect.left + p.x, w->rect.top + p.y, w->rect.right + p.x, w->rect.bottom + p.y};
}

// A window shows only if it and each of its ancestors have the visible style. The walk must end at
// the desktop; a null start or a broken chain counts as not visible.
bool reallyVisible(const Window* w) {
    for (; w && w != desktop(); w = w->parent)
        if (!w->visible())
            return false;
    return w != nullptr;
}

namespace {

// Finds the deepest visible window under a screen point. Children are stored front first, so the
// first one that holds the point wins and the siblings behind it are not tried. Right and bottom
// edges are outside, so neighbours that share an edge don't both claim a point.
Window* childAt(Window* parent, POINT screenPt, int* hit) {
    for (Window* c : parent->children) {
        if (!c->visible())
            continue;
        RECT r = windowRectOnScreen(c);
        if (screenPt.x < r.left || screenPt.x >= r.right || screenPt.y < r.top ||
            screenPt.y >= r.bottom)
            continue;
        POINT o = clientOriginOnScreen(c);
        RECT cr = clientRect(c);
        if (screenPt.x >= o.x && screenPt.x < o.x + cr.right && screenPt.y >= o.y &&
            screenPt.y < o.y + cr.bottom) {
            // The recursion sets the hit code itself when it finds a window; HTCLIENT is only for
            // a point on this window's own client area.
            Window* deeper = childAt(c, screenPt, hit);
            if (deeper)
                return deeper;
            *hit = HTCLIENT;
        } else {
            // Outside the client area the menu bar is the strip of this height directly above the
            // client origin; what lies above that strip belongs to the caption if the window has
            // one, and the rest is border.
            const int bar = menuBarHeight(c);
            if (bar && screenPt.y < o.y && screenPt.y >= o.y - bar && screenPt.x >= o.x &&
                screenPt.x < o.x + cr.right)
                *hit = HTMENU;
            else
                *hit = (c->style & WS_CAPTION) == WS_CAPTION && screenPt.y < o.y - bar ? HTCAPTION
                                                                                       : HTBORDER;
        }
        return c;
    }
    return nullptr;
}

} // namespace

Window* windowAt(POINT screenPt, int* hit) {
    *hit = HTNOWHERE;
    // The desktop itself is not reported: a point over no top-level window gives null and leaves
    // HTNOWHERE in place.
    return childAt(desktop(), screenPt, hit);
}

} // namespace detail

using namespace detail;

namespace {

WindowClass* findClass(LPCSTR name) {
    if (!name)
        return nullptr;
    auto it = classes().find(name);
    // The system's control classes exist from their first use.
    if (it == classes().end() && controls::isSystemClass(name)) {
        controls::registerClasses();
        it = classes().find(name);
    }
    return it == classes().end() ? nullptr : it->second.get();
}

// The atom is only a non-zero sign of success for the caller. It is not stored with the class, and
// windows are created by class name.
ATOM nextAtom() {
    static ATOM atom = 0xC000;
    return atom++;
}

// A child's rect is already in its parent's client coordinates, so callers can pass it here
// unchanged.
void invalidateArea(Window* parent, const RECT& parentClient) {
    if (!parent)
        return;
    InvalidateRect(parent->handle(), &parentClient, TRUE);
}

bool isTopmost(const Window* w) {
    return w->parent == desktop() && (w->exStyle & WS_EX_TOPMOST);
}

// Puts a window (not in its parent's list) at an index of the list, front first; a top-level
// window stays in its band: the top-most windows before all others.
void insertAt(Window* w, std::size_t at) {
    // The band is chosen by the window's current extended style, so WS_EX_TOPMOST must be set or
    // cleared before this call. With two top-most windows in a list of four, an ordinary window
    // asked to go to 0 lands at 2, and a top-most one asked to go to 4 also lands at 2.
    auto& v = w->parent->children;
    std::size_t first = 0, last = v.size();
    if (w->parent == desktop()) {
        std::size_t topmost = 0;
        while (topmost < v.size() && isTopmost(v[topmost]))
            ++topmost;
        (isTopmost(w) ? last : first) = topmost;
    }
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::clamp(at, first, last)), w);
}

// The host keeps its window above the others while a top-most window is shown.
void tellHostOfTopmost() {
    bool any = false;
    for (const Window* t : desktop()->children)
        any = any || (isTopmost(t) && t->visible());
    host().setAlwaysOnTop(any);
}

// Repaints the part of a top-level window (and its children) that lies in an area of the
// screen.
void repaintTopLevel(Window* w, const RECT& screenArea) {
    const RECT r = rectIntersect(screenArea, windowRectOnScreen(w));
    if (!w->visible() || rectEmpty(r))
        return;
    // RedrawWindow takes client coordinates, so the screen area is shifted by the client origin;
    // parts over the frame come out negative.
    const POINT o = clientOriginOnScreen(w);
    const RECT c{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
    RedrawWindow(w->handle(), &c, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A top-level window that leaves an area of the screen (hidden, destroyed or moved away)
// uncovers the top-level windows behind it there.
void exposeBelow(Window* w, const RECT& screenArea) {
    // The window must still be in the desktop's list, because its place there tells which windows
    // are behind it. Call this before unlinking; for a child window it does nothing.
    auto& tops = desktop()->children;
    const auto at = std::find(tops.begin(), tops.end(), w);
    if (w->parent != desktop() || at == tops.end() || rectEmpty(screenArea))
        return;
    for (auto it = at + 1; it != tops.end(); ++it)
        repaintTopLevel(*it, screenArea);
}

// Reports the window's present geometry, so the rect and the style must be updated before the
// call. WM_SIZE goes first and carries the client size, not the outer size.
void sendSizeMove(Window* w, bool moved, bool sized) {
    HWND h = w->handle();
    if (sized) {
        RECT c = clientRect(w);
        // These are the Win32 values of the WM_SIZE parameter: 1 for minimized, 2 for maximized, 0
        // for any other size change.
        WPARAM kind = (w->style & WS_MINIMIZE) ? 1 : (w->style & WS_MAXIMIZE) ? 2 : 0;
        SendMessageA(h, WM_SIZE, kind,
                     MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    }
    // The WM_SIZE handler may have destroyed the window, so its handle is looked up again before w
    // is used.
    if (moved && windowOf(h)) {
        POINT o = clientOriginOnScreen(w);
        POINT po = clientOriginOnScreen(w->parent);
        // WM_MOVE carries the client area's origin relative to the parent's client area, so it
        // includes the window's own frame insets.
        SendMessageA(h, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(o.x - po.x), static_cast<WORD>(o.y - po.y)));
    }
}

// Only the list entry goes; w->parent stays set, and DestroyWindow still reads it afterwards.
void unlinkFromParent(Window* w) {
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

} // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // A name that is already taken, in any mix of case, is refused, and so is the name of a system
    // control class, since findClass registers those on demand.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || findClass(wc->lpszClassName))
        return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->wndExtra = std::max(0, wc->cbWndExtra);
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    classes()[c->name] = std::move(c);
    return nextAtom();
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc)
        return 0;
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* c = findClass(className);
    // Each window keeps a raw pointer to its class, so a class with windows left must not be
    // erased.
    if (!c || c->windows > 0)
        return FALSE;
    classes().erase(className);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID) {
    WindowClass* c = findClass(className);
    if (!c)
        return nullptr;
    // No parent means the desktop, but a parent handle that is not a live window makes the
    // creation fail rather than fall back to it.
    Window* p = parent ? windowOf(parent) : desktop();
    if (!p)
        return nullptr;
    if ((style & WS_CHILD) && p == desktop())
        return nullptr;
    auto* w = new Window();
    w->cls = c;
    ++c->windows;
    // The visible style is held back until the creation messages are done. ShowWindow at the end
    // then sees a real change from hidden to shown and sends WM_SHOWWINDOW and repaints.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (style & WS_CHILD) {
        w->parent = p;
        // For a child the menu argument is its control id, which is why menuBarHeight and
        // DestroyWindow leave the menus of children alone.
        w->id = static_cast<LONG>(reinterpret_cast<ULONG_PTR>(menu));
    } else {
        w->parent = desktop();
        // A window without WS_CHILD hangs under the desktop whatever parent was given; that parent
        // only becomes its owner, and DestroyWindow takes owned windows along with their owner.
        w->owner = parent ? p : nullptr;
        w->menu = menu;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    w->text = windowName ? windowName : "";
    w->proc = c->proc;
    // One slot for each whole 4 bytes asked for: 8 bytes give two slots, reached at index 0 and 4.
    w->extra.assign(static_cast<std::size_t>(c->wndExtra / 4), 0);
    w->instance = instance;
    // From here on windowOf knows the handle; this has to come before the first message, as the
    // checks below would otherwise take the new window for a destroyed one.
    liveWindows().insert(w);
    insertAt(w, 0);
    HWND h = w->handle();
    SendMessageA(h, WM_NCCREATE, 0, 0);
    // A handler may destroy the window during any creation message, and w is then freed, so the
    // handle is checked after each one.
    if (!windowOf(h))
        return nullptr;
    SendMessageA(h, WM_CREATE, 0, 0);
    if (!windowOf(h))
        return nullptr;
    // A new window is told its first size and position although nothing has changed yet.
    sendSizeMove(w, true, true);
    if (!windowOf(h))
        return nullptr;
    if (!(style & WS_CHILD))
        instanceListen(c->name, h);
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return windowOf(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = windowOf(hwnd);
    // The flag stops a second entry, for instance when a WM_DESTROY handler calls DestroyWindow on
    // the same window.
    if (!w || w == desktop() || w->destroying)
        return FALSE;
    w->destroying = true;
    if (w->visible() && w->parent) {
        RECT r = w->rect;
        // The window is hidden before the area is repainted, and while it is still linked, since
        // exposeBelow needs its place in the list.
        w->style &= ~WS_VISIBLE;
        if (w->parent == desktop())
            exposeBelow(w, r);
        else
            invalidateArea(w->parent, r);
    }
    QueueState& q = queue();
    if (q.capture == hwnd)
        q.capture = nullptr;
    // The window and its children still exist while WM_DESTROY is handled, so the handler can
    // still reach them.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // Children go first, from the front.
    while (!w->children.empty())
        DestroyWindow(w->children.front()->handle());
    // Owned top-level windows go too.
    std::vector<Window*> owned;
    for (Window* o : desktop()->children)
        if (o->owner == w)
            owned.push_back(o);
    for (Window* o : owned)
        DestroyWindow(o->handle());
    if (q.focus == hwnd || IsChild(hwnd, q.focus))
        q.focus = nullptr;
    if (q.active == hwnd)
        q.active = nullptr;
    // The last message to the window; its children are gone, but the handle must still be live for
    // it to arrive.
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    instanceStopListening(hwnd);
    unlinkFromParent(w);
    if (w->parent == desktop())
        tellHostOfTopmost();
    // Other top-level windows may remember this one as their last popup; the pointer is cleared
    // before the window is freed.
    for (Window* o : desktop()->children)
        if (o->lastActivePopup == w)
            o->lastActivePopup = nullptr;
    // From here windowOf gives null for the handle. What follows cleans up what was kept under it,
    // and only then is the memory freed.
    liveWindows().erase(w);
    dropMessagesFor(hwnd);
    forgetWindowDC(hwnd); // its device context goes with it
    if (w->sysMenu)
        DestroyMenu(w->sysMenu);
    if (w->menu && !w->isChild())
        DestroyMenu(w->menu);
    // Lets UnregisterClassA remove the class once its last window is gone.
    --w->cls->windows;
    w->magic = 0;
    delete w;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return windowOf(hwnd) && windowOf(hwnd) != desktop() ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked. State changes are
// made first and messages sent last, so handlers see the new style and rect.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    BOOL wasVisible = w->visible() ? TRUE : FALSE;
    RECT before = w->rect;
    bool sized = false;
    switch (cmd) {
    case SW_HIDE:
        // Hiding a hidden window sends no message and repaints nothing.
        if (!wasVisible)
            return FALSE;
        w->style &= ~WS_VISIBLE;
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!windowOf(hwnd))
            return wasVisible;
        if (w->parent == desktop()) {
            exposeBelow(w, before);
            tellHostOfTopmost();
        } else {
            invalidateArea(w->parent, before);
        }
        if (queue().capture == hwnd)
            ReleaseCapture();
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!(w->style & WS_MINIMIZE)) {
            // The normal rectangle is saved only when leaving the normal state. Going from
            // maximized to minimized must not overwrite it, or SW_RESTORE would bring back the
            // maximized size. The rect itself stays; clientRect reports an empty area from the
            // style alone.
            if (!(w->style & WS_MAXIMIZE))
                w->normalRect = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            sized = true;
        }
        break;
    case SW_MAXIMIZE:
        if (!(w->style & WS_MAXIMIZE)) {
            if (!(w->style & WS_MINIMIZE))
                w->normalRect = w->rect;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            RECT pc = clientRect(w->parent);
            RECT in = frameInsets(w->style);
            // The frame is pushed outside the parent's client area so that the inside fills it:
            // with an 800 by 600 parent area and insets of 4, 24, 4 and 4 the rect is
            // {-4,-24,804,604}.
            w->rect = RECT{-in.left, -in.top, pc.right + in.right, pc.bottom + in.bottom};
            sized = true;
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            w->rect = w->normalRect;
            sized = true;
        }
        break;
    // Other commands, such as SW_SHOW and SW_SHOWNA, keep the size state and only make the window
    // visible.
    default:
        break;
    }
    if (!wasVisible) {
        w->style |= WS_VISIBLE;
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!windowOf(hwnd))
            return wasVisible;
        if (!w->isChild()) {
            host().setTitle(w->text.c_str()); // the host's window shows the shown window's text
            tellHostOfTopmost();
        }
    }
    // A window that was already visible and did not change size state needs no repaint.
    if (sized || !wasVisible) {
        if (sized && w->parent != desktop())
            invalidateArea(w->parent, before);
        else if (sized)
            exposeBelow(w, before);
        InvalidateRect(hwnd, nullptr, TRUE);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (sized)
        sendSizeMove(w, before.left != w->rect.left || before.top != w->rect.top, true);
    return wasVisible;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    // The WM_WINDOWPOSCHANGING handler gets a pointer to this structure and may change the
    // request, so the code after the message reads wp and not the arguments.
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) !=
        (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER))
        SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!windowOf(hwnd))
        return FALSE;
    // Read after the message, because the handler may itself have moved the window.
    RECT before = w->rect;
    RECT r = w->rect;
    if (!(wp.flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = RECT{wp.x, wp.y, wp.x + width, wp.y + height};
    }
    // The size is applied from the new origin, so it must follow the move: {10,10,110,60} moved to
    // 20,20 and sized 50 by 30 becomes {20,20,70,50}.
    if (!(wp.flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, wp.cx);
        r.bottom = r.top + std::max(0, wp.cy);
    }
    if (!(wp.flags & SWP_NOZORDER)) {
        auto& v = w->parent->children;
        // A copy of the old order, compared later so that a top-level window that kept its place
        // is not repainted for nothing.
        const std::vector<Window*> order = v;
        const auto was = static_cast<std::size_t>(std::find(v.begin(), v.end(), w) - v.begin());
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
        const HWND after = wp.hwndInsertAfter;
        if (after == HWND_NOTOPMOST && !isTopmost(w)) {
            insertAt(w, was); // already among the others: stays where it is
        } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST || after == HWND_BOTTOM) {
            // Top-most is a state of top-level windows; the bottom is below every other.
            if (w->parent == desktop() && after == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else
                w->exStyle &= ~WS_EX_TOPMOST;
            // The index is only a wish: insertAt keeps the window in its band, so 0 means the
            // front of that band.
            insertAt(w, after == HWND_BOTTOM ? v.size() : 0);
        } else if (after == HWND_TOP) {
            insertAt(w, 0);
        } else {
            // The window is already out of the list, so the index fits directly. Moving A behind B
            // in A, B, C leaves B, C, finds B at 0 and inserts at 1, giving B, A, C. A sibling
            // that isn't found means the front.
            const auto it = std::find(v.begin(), v.end(), windowOf(after));
            insertAt(w, it == v.end() ? 0 : static_cast<std::size_t>(it - v.begin()) + 1);
        }
        if (w->parent == desktop())
            tellHostOfTopmost();
        if (w->visible() && w->parent != desktop()) {
            invalidateArea(w->parent, w->rect);
        } else if (w->visible() && v != order) {
            // A top-level window shows what it covers now, and what it covered before shows
            // again on the windows that are now over it.
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            // The list runs front to back, so this visits just the windows now in front of it. The
            // area is the old rectangle, as the move has not been applied yet.
            for (Window* o : v) {
                if (o == w)
                    break;
                repaintTopLevel(o, before);
            }
        }
    }
    bool moved = r.left != before.left || r.top != before.top;
    bool sized = (r.right - r.left) != (before.right - before.left) ||
                 (r.bottom - r.top) != (before.bottom - before.top);
    w->rect = r;
    // While minimized or maximized the normal rectangle is left alone, so that a later restore
    // still has it.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        w->normalRect = r;
    if ((moved || sized) && w->visible() && !(wp.flags & SWP_NOREDRAW)) {
        if (w->parent != desktop())
            invalidateArea(w->parent, before);
        else
            exposeBelow(w, before);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    // Shown or hidden only after the new rect is stored, so the window appears at its new place.
    if (wp.flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (wp.flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (moved || sized)
        sendSizeMove(w, moved, sized);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
struct DeferredPos {
    HWND hwnd;
    HWND after;
    int x, y, cx, cy;
    UINT flags;
};
// The object behind an HDWP. It only collects requests; no window changes until EndDeferWindowPos.
struct DeferBatch {
    std::vector<DeferredPos> items;
};
} // namespace

HDWP BeginDeferWindowPos(int count) {
    auto* b = new DeferBatch();
    // The count only reserves room: more windows may be added, and a negative count is taken as 0.
    b->items.reserve(static_cast<std::size_t>(std::max(0, count)));
    return reinterpret_cast<HDWP>(b);
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
    if (!dwp)
        return nullptr;
    reinterpret_cast<DeferBatch*>(dwp)->items.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return dwp;
}

BOOL EndDeferWindowPos(HDWP dwp) {
    if (!dwp)
        return FALSE;
    auto* b = reinterpret_cast<DeferBatch*>(dwp);
    // The moves are carried out one by one in the order they were added, so a later entry can
    // refer to the stacking an earlier one made. A failed move doesn't stop the rest.
    for (const DeferredPos& d : b->items)
        SetWindowPos(d.hwnd, d.after, d.x, d.y, d.cx, d.cy, d.flags);
    // The batch ends here, and its handle must not be used again.
    delete b;
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
    // FindWindowA can return a handle from instanceFind, so this test comes before the handle is
    // treated as a local window.
    if (instanceIsRemote(hwnd)) {
        instanceSend(hwnd, WM_ACTIVATEAPP, 1);
        return TRUE;
    }
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (instanceIsRemote(hwnd)) {
        instanceSend(hwnd, WM_ACTIVATEAPP, 1);
        return TRUE;
    }
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    // Raises the host's window as a whole; the order of the windows inside it stays as it is.
    host().raise();
    return TRUE;
}

HWND GetForegroundWindow() {
    return queue().foreground ? queue().active : nullptr;
}

HWND GetLastActivePopup(HWND hwnd) {
    if (instanceIsRemote(hwnd))
        return hwnd;
    Window* w = windowOf(hwnd);
    if (!w)
        return nullptr;
    // Without a remembered live popup the answer is the window itself.
    if (w->lastActivePopup && windowOf(w->lastActivePopup->handle()))
        return w->lastActivePopup->handle();
    return hwnd;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = windowOf(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = windowRectOnScreen(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = windowOf(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = clientRect(w);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = windowOf(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = clientOriginOnScreen(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = windowOf(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = clientOriginOnScreen(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    Window* a = from ? windowOf(from) : desktop();
    Window* b = to ? windowOf(to) : desktop();
    if (!a || !b)
        return 0;
    POINT oa = clientOriginOnScreen(a), ob = clientOriginOnScreen(b);
    // Points go from one client area to screen and on to the other in a single shift: origins
    // 100,50 and 30,20 give an offset of 70,30. A null handle stands for the screen.
    LONG dx = oa.x - ob.x, dy = oa.y - ob.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // The offset is packed as low word x and high word y. Two windows with the same origin give 0,
    // the same value as a failed lookup.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    // The window's procedure hears of it; the default one keeps the text.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

// Stores the text without sending a message, unlike SetWindowTextA. The host's title follows only
// for a visible window that is not a child.
void detail::setWindowText(Window* w, LPCSTR text) {
    w->text = text ? text : "";
    if (!w->isChild() && w->visible())
        host().setTitle(w->text.c_str());
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    Window* w = windowOf(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // One byte is kept for the closing zero: "Hello" into a buffer of 4 copies "Hel" and returns
    // 3.
    std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND hwnd) {
    Window* w = windowOf(hwnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = windowOf(hwnd);
    if (!w)
        return nullptr;
    // The child and owner queries need no sibling list, so they also work for the desktop, which
    // has no parent to take one from.
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->handle();
    if (cmd == GW_OWNER)
        return handleOf(w->owner);
    if (w == desktop())
        return nullptr;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST:
        return v.front()->handle();
    case GW_HWNDLAST:
        return v.back()->handle();
    case GW_HWNDNEXT:
        return (it + 1) == v.end() ? nullptr : (*(it + 1))->handle();
    case GW_HWNDPREV:
        return it == v.begin() ? nullptr : (*(it - 1))->handle();
    default:
        return nullptr;
    }
}

// A child gives its parent, any other window its owner; the desktop is not reported as the parent
// of a top-level window.
HWND GetParent(HWND hwnd) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return nullptr;
    if (w->isChild())
        return w->parent->handle();
    return handleOf(w->owner);
}

HWND GetDesktopWindow() {
    return desktop()->handle();
}

BOOL IsIconic(HWND hwnd) {
    Window* w = windowOf(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = windowOf(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = windowOf(hwnd);
    return w && reallyVisible(w) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = windowOf(parent);
    Window* w = windowOf(hwnd);
    if (!p || !w)
        return FALSE;
    // Climbs only through windows with the child style, so a top-level window is no child of the
    // desktop or of its owner. A window is not its own child.
    for (Window* c = w; c && c->isChild(); c = c->parent)
        if (c->parent == p)
            return TRUE;
    return FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    // Searches top-level windows from the front. The class is compared without case, the title
    // exactly, and a null argument matches anything.
    for (Window* w : desktop()->children) {
        if (className && strcasecmp(w->cls->name.c_str(), className) != 0)
            continue;
        if (windowName && w->text != windowName)
            continue;
        return w->handle();
    }
    // Other instances are asked only for a class name alone, which is the key CreateWindowExA
    // passes to instanceListen.
    if (className && !windowName)
        return instanceFind(className);
    return nullptr;
}

HWND GetActiveWindow() {
    return queue().active;
}

namespace {

// Extra window bytes are kept as one pointer-sized slot per 4-byte long, so that
// long 0 holds a whole pointer beside long 4, as the framework windows need.
LONG_PTR* extraSlot(Window* w, int index) {
    // Only multiples of 4 are accepted: with 8 extra bytes, 0 and 4 work, while 2 and 8 give null.
    if (index < 0 || index % 4 != 0 || static_cast<std::size_t>(index / 4) >= w->extra.size())
        return nullptr;
    return &w->extra[static_cast<std::size_t>(index / 4)];
}

LONG_PTR getLong(HWND hwnd, int index, std::size_t size) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWL_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    default:
        break;
    }
    LONG_PTR* slot = extraSlot(w, index);
    if (!slot)
        return 0;
    // A read of LONG size gives only the low 32 bits of the slot, sign-extended; the pointer-sized
    // read gives the whole value.
    return size == sizeof(LONG) ? static_cast<LONG>(*slot) : *slot;
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return 0;
    // Read first, since callers expect the previous value back.
    LONG_PTR old = getLong(hwnd, index, size);
    switch (index) {
    case GWL_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_ID:
        w->id = static_cast<LONG>(value);
        return old;
    case GWL_STYLE:
        // The visible bit can't be changed here: ShowWindow changes it together with the messages
        // and repaints that belong to it.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        return old;
    case GWL_EXSTYLE:
        // The top-most bit is kept as it was, because the order of the desktop's list depends on
        // it; SetWindowPos changes both together.
        w->exStyle = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
        return old;
    case GWL_USERDATA:
        w->userData = value;
        return old;
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT:
        return 0;
    default:
        break;
    }
    LONG_PTR* slot = extraSlot(w, index);
    if (!slot)
        return 0;
    *slot = size == sizeof(LONG) ? static_cast<LONG>(value) : value;
    return old;
}

} // namespace

LONG GetWindowLongA(HWND hwnd, int index) {
    return static_cast<LONG>(getLong(hwnd, index, sizeof(LONG)));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(setLong(hwnd, index, value, sizeof(LONG)));
}
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    return getLong(hwnd, index, sizeof(LONG_PTR));
}
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, sizeof(LONG_PTR));
}

// The reverse of clientRect: it grows a wanted client area to the outer window. With insets of 4,
// 24, 4 and 4, {0,0,100,50} becomes {-4,-24,104,54}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (!rect)
        return FALSE;
    RECT in = frameInsets(style);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    // A menu bar takes the same height here as in menuBarHeight; the two must agree, or the client
    // area would come out at the wrong size.
    if (menu)
        rect->top -= GetSystemMetrics(SM_CYCAPTION);
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

HWND WindowFromPoint(POINT pt) {
    // The hit code is required by windowAt but not used here.
    int hit;
    return handleOf(windowAt(pt, &hit));
}

} // namespace win
