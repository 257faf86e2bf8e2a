// The message queue: posting, sending, peeking, dispatching, translating, painting.
//
// The path of one click: the backend turns the press into a HostEvent; PeekMessageA or
// GetMessageA here takes host events while nothing is queued, and user_input.cpp makes the
// WM_LBUTTONDOWN of the window under the point and queues it; the application loop takes it
// and DispatchMessageA hands it to the window's procedure (QZWindow::windowProc for a framework
// window), which calls the window's mouseDown and so the window's event link.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/menu.h"
#include "win/screen.h"

namespace win {
namespace detail {

// Delivers messages in a fixed order: posted ones, then input, then paint requests made from
// invalid areas, and the quit request last. Sent messages skip the queues and call the window's
// procedure at once. Invalidating only records an area in the window; the painting follows when
// PeekMessageA finds that window or when UpdateWindow or RedrawWindow demands it. BeginPaint or a
// validation must then clear the record, or the same window is reported again. The default
// procedure turns raw messages into further ones, such as a system command into WM_CLOSE.
QueueState& queue() {
    // Allocated once and never deleted, so the state still exists while static objects are
    // destroyed at exit.
    static auto* q = [] {
        auto* s = new QueueState();
        // The screen always shows a cursor: the arrow until someone sets another.
        s->cursorShown = LoadCursorA(nullptr, IDC_ARROW);
        return s;
    }();
    return *q;
}

// A handle is the window's own address, so a later window at the same address would otherwise
// receive the dead one's messages.
void dropMessagesFor(HWND hwnd) {
    QueueState& q = queue();
    auto same = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), same), q.posted.end());
    q.input.erase(std::remove_if(q.input.begin(), q.input.end(), same), q.input.end());
}

void presentIfDue(bool) {
    host().present(screen());
}

} // namespace detail

using namespace detail;

namespace {

// Both stay null until setPaintDcProvider is called; until then BeginPaint answers a null DC,
// though it still clears the invalid area.
PaintDcAcquire gAcquire = nullptr;
PaintDcRelease gRelease = nullptr;

bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    // Two zeros mean no range at all. A zero in just one of them is still a bound.
    if (lo != 0 || hi != 0) {
        if (m.message < lo || m.message > hi)
            return false;
    }
    // The handle -1 selects messages that belong to no window.
    if (hwnd == reinterpret_cast<HWND>(-1))
        return m.hwnd == nullptr;
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
        return false;
    return true;
}

// Takes the oldest match and leaves the messages it skipped in their places.
bool takeFrom(std::deque<MSG>& d, LPMSG msg, HWND hwnd, UINT lo, UINT hi, bool remove, bool input) {
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (!matches(*it, hwnd, lo, hi))
            continue;
        *msg = *it;
        if (remove) {
            d.erase(it);
            // The key state moves on when the message is taken, not when the event arrived, so
            // GetKeyState agrees with the message being handled. A peek without removal leaves it
            // alone.
            if (input)
                applySyncState(*msg);
        }
        return true;
    }
    return false;
}

// Searches front to back, a window before its own children. A hidden window hides its whole
// subtree from the search, and its invalid area waits until it is shown. The parent passed in is
// not itself tested.
Window* findPaint(Window* parent, HWND filter) {
    for (Window* c : parent->children) {
        if (!c->visible())
            continue;
        if ((!rectEmpty(c->update) || c->internalPaint) &&
            (!filter || c->handle() == filter || IsChild(filter, c->handle())))
            return c;
        if (Window* d = findPaint(c, filter))
            return d;
    }
    return nullptr;
}

// A null r stands for the whole client area; any other rectangle is clipped to it. The window
// keeps a single rectangle, so two separate areas merge into one that covers both.
void invalidate(Window* w, const RECT* r, bool erase, bool internal, bool allChildren,
                bool noChildren) {
    RECT client = clientRect(w);
    RECT area = r ? rectIntersect(*r, client) : client;
    if (!rectEmpty(area)) {
        w->update = rectUnion(w->update, area);
        w->erase = w->erase || erase;
    }
    // Set even when the area is empty, which is how a paint can be requested with nothing invalid.
    // The recursion passes false, so children do not inherit it.
    if (internal)
        w->internalPaint = true;
    // allChildren wins over both noChildren and WS_CLIPCHILDREN. With neither flag, the window's
    // own style decides.
    bool children = allChildren || (!noChildren && !(w->style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (Window* c : w->children) {
        if (!c->visible())
            continue;
        POINT o = clientOriginOnScreen(c);
        POINT po = clientOriginOnScreen(w);
        // Moves the area into the child's client coordinates. With the child's origin at 30,20 in
        // the parent, {10,10,100,100} becomes {-20,-10,70,80}, and the recursive call clips the
        // negative part away.
        RECT cr{area.left - (o.x - po.x), area.top - (o.y - po.y), area.right - (o.x - po.x),
                area.bottom - (o.y - po.y)};
        if (rectEmpty(area))
            continue;
        invalidate(c, &cr, erase, false, allChildren, noChildren);
    }
}

void validate(Window* w, bool allChildren) {
    w->update = RECT{0, 0, 0, 0};
    w->erase = false;
    w->internalPaint = false;
    if (allChildren)
        for (Window* c : w->children)
            validate(c, true);
}

// Sends WM_PAINT directly, ahead of anything queued. The handle is saved first because the paint
// handler may destroy the window, and it is looked up again before the children are read.
void paintNow(Window* w, bool allChildren) {
    HWND h = w->handle();
    if (reallyVisible(w) && (!rectEmpty(w->update) || w->internalPaint))
        SendMessageA(h, WM_PAINT, 0, 0);
    if (!allChildren || !windowOf(h))
        return;
    // A copy, since a paint handler may add, remove or reorder children during the loop; each one
    // is looked up again before its turn.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (windowOf(c->handle()))
            paintNow(c, true);
}

} // namespace

// The two belong together: what acquire hands out in BeginPaint goes back through release in
// EndPaint.
void setPaintDcProvider(PaintDcAcquire acquire, PaintDcRelease release) {
    gAcquire = acquire;
    gRelease = release;
}

// A null window is accepted and queued, but DispatchMessageA ignores such a message, so the
// application loop must handle it itself. For a window of another copy of the program, only the
// message and wParam are passed on.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (instanceIsRemote(hwnd)) {
        instanceSend(hwnd, message, wParam);
        return TRUE;
    }
    if (hwnd && !windowOf(hwnd))
        return FALSE;
    QueueState& q = queue();
    // The time and cursor position are those of posting; GetMessageTime and GetMessagePos report
    // them later.
    q.posted.push_back(MSG{hwnd, message, wParam, lParam, host().ticks(), q.cursor});
    return TRUE;
}

// Sets a flag instead of queueing a message, so WM_QUIT cannot overtake messages still waiting. A
// second call before it is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    queue().quitPosted = true;
    queue().quitCode = exitCode;
}

// Runs the procedure on the caller's stack and returns its result, so the window may be gone
// afterwards. 0 also stands for an unknown window, the desktop or a window without a procedure.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (instanceIsRemote(hwnd)) {
        instanceSend(hwnd, message, wParam);
        return 0;
    }
    Window* w = windowOf(hwnd);
    if (!w || w == desktop() || !w->proc)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
    if (!msg)
        return FALSE;
    QueueState& q = queue();
    bool remove = (flags & PM_REMOVE) != 0;
    // These run on every call, even when a message is waiting, so a busy program still serves the
    // link, the end of the session and the display.
    instancePoll();
    checkEndSession();
    presentIfDue(false);
    // Host events are taken one at a time, and only while no queued message matches. One event
    // need not yield a match, so both queues are searched again after each. A narrow filter can
    // thus move all pending host events into the queues.
    for (;;) {
        if (takeFrom(q.posted, msg, hwnd, lo, hi, remove, false) ||
            takeFrom(q.input, msg, hwnd, lo, hi, remove, true)) {
            if (remove)
                q.last = *msg;
            return TRUE;
        }
        if (!pumpOneHostEvent())
            break;
    }
    // WM_PAINT is built here from the window's state and not stored, so PM_REMOVE does not use it
    // up; it returns until the area is cleared.
    if ((lo == 0 && hi == 0) || (lo <= WM_PAINT && WM_PAINT <= hi)) {
        if (Window* w = findPaint(desktop(), hwnd == reinterpret_cast<HWND>(-1) ? nullptr : hwnd)) {
            *msg = MSG{w->handle(), WM_PAINT, 0, 0, host().ticks(), q.cursor};
            if (remove)
                q.last = *msg;
            return TRUE;
        }
    }
    // The window filter does not hold WM_QUIT back, but a message range without it does. The flag
    // survives a peek without PM_REMOVE.
    if (q.quitPosted && (lo == 0 && hi == 0 ? true : (lo <= WM_QUIT && WM_QUIT <= hi))) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, host().ticks(), q.cursor};
        if (remove) {
            q.quitPosted = false;
            q.last = *msg;
        }
        return TRUE;
    }
    // GetMessageA passes PM_NOYIELD because it does its own waiting.
    if (!(flags & PM_NOYIELD))
        idleYield();
    return FALSE;
}

// FALSE comes only with WM_QUIT, which is what ends a loop of the form while (GetMessageA(...)).
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
    for (;;) {
        if (PeekMessageA(msg, hwnd, lo, hi, PM_REMOVE | PM_NOYIELD))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        waitForInput();
    }
}

DWORD GetMessageTime() {
    return queue().last.time;
}
DWORD GetMessagePos() {
    const POINT& p = queue().last.pt;
    // x is in the low word and y in the high one. A negative x of -5 is stored as 0xFFFB, so
    // readers must sign-extend each half.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// Call it after the key-down was removed from the queue, since GetKeyState reflects the input
// taken so far. TRUE means that a character message was queued.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam);
    bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    bool ctrl = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
    bool alt = GetKeyState(static_cast<int>(VK_MENU)) < 0;
    unsigned ch = 0;
    switch (vk) {
    case VK_BACK:
        ch = 8;
        break;
    case VK_TAB:
        ch = 9;
        break;
    case VK_RETURN:
        ch = 13;
        break;
    case VK_ESCAPE:
        ch = 27;
        break;
    default:
        // Ctrl with a letter gives a control character, so Ctrl+C is 3. Ctrl together with Alt
        // gives none. Without Ctrl, Alt always takes the character from the key, while a plain key
        // does so only if the host wants text made from keys.
        if (ctrl && !alt && vk >= 'A' && vk <= 'Z')
            ch = vk - 'A' + 1;
        else if (!ctrl && (alt || host().textFromKeys()))
            ch = charForKey(vk, shift);
        break;
    }
    if (ch == 0)
        return FALSE;
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Clears bits 30 and 31, the previous-state and transition flags, and keeps the repeat count
    // and scan code: 0x401E0001 becomes 0x001E0001.
    LPARAM lp = msg->lParam & 0x3FFFFFFF;
    // Placed at the front so that the character directly follows its key-down, before older posted
    // messages and before the key-up in the input queue.
    queue().posted.push_front(MSG{msg->hwnd, message, ch, lp, msg->time, msg->pt});
    return TRUE;
}

int TranslateAcceleratorA(HWND, HACCEL, LPMSG) {
    return 0;
}

// ---- painting -------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // No window means all top-level windows with their visible descendants, and the rectangle is
    // ignored.
    if (!hwnd) {
        for (Window* w : desktop()->children)
            invalidate(w, nullptr, erase != FALSE, false, true, false);
        return TRUE;
    }
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    invalidate(w, rect, erase != FALSE, false, false, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = windowOf(hwnd);
    if (!w)
        return FALSE;
    // The invalid area is one rectangle and cannot have a piece cut out, so it is cleared only
    // when fully covered. With {0,0,100,50} invalid, validating {0,0,100,40} changes nothing.
    if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                  rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
        w->update = RECT{0, 0, 0, 0};
        w->erase = false;
        w->internalPaint = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Window* w = windowOf(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update;
    // A window waiting only for an internal paint answers FALSE, as its area is empty.
    return rectEmpty(w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return FALSE;
    // Children are left for their own WM_PAINT.
    paintNow(w, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    std::vector<Window*> targets;
    if (!hwnd) {
        targets = desktop()->children;
    } else {
        Window* w = windowOf(hwnd);
        if (!w || w == desktop())
            return FALSE;
        targets.push_back(w);
    }
    bool all = (flags & RDW_ALLCHILDREN) != 0;
    bool none = (flags & RDW_NOCHILDREN) != 0;
    // Invalidation comes before validation, so with both flags set the window ends up valid.
    for (Window* w : targets) {
        if (flags & RDW_INVALIDATE)
            invalidate(w, rect, (flags & RDW_ERASE) != 0, (flags & RDW_INTERNALPAINT) != 0, all,
                       none);
        if (flags & RDW_VALIDATE)
            validate(w, all);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        // An earlier target's paint handler may destroy a later target, hence the lookup. Children
        // are painted too unless RDW_NOCHILDREN stands without RDW_ALLCHILDREN.
        for (Window* w : targets)
            if (windowOf(w->handle()))
                paintNow(w, all || !none);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = windowOf(hwnd);
    if (!w || !ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    HDC dc = gAcquire ? gAcquire(hwnd) : nullptr;
    ps->hdc = dc;
    ps->rcPaint = w->update;
    // The area and flags are saved and cleared before WM_ERASEBKGND is sent, so anything
    // invalidated during the erase or the painting counts as new and brings another WM_PAINT.
    bool erase = w->erase;
    w->update = RECT{0, 0, 0, 0};
    w->erase = false;
    w->internalPaint = false;
    // fErase becomes TRUE when the handler answers 0, telling the painter that the background is
    // still to be drawn.
    if (erase)
        ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc && gRelease)
        gRelease(hwnd, ps->hdc);
    return TRUE;
}

// ---- the default window procedure -------------------------------------------------

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = windowOf(hwnd);
    if (!w || w == desktop())
        return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU) {
            trackMenuBar(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_PAINT: {
        // Drawing nothing, the pair still clears the invalid area; without it PeekMessageA would
        // report this window again and again.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE:
        // A minimised window gets no focus when it is activated.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETCURSOR:
        // The parent is asked first, and a nonzero answer settles the cursor. Through nested
        // default procedures the request climbs to the top before a child's own class cursor is
        // considered.
        if (w->isChild() && w->parent && w->parent != desktop()) {
            if (SendMessageA(w->parent->handle(), WM_SETCURSOR, wParam, lParam))
                return TRUE;
        }
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && GetKeyState(static_cast<int>(VK_MENU)) < 0) {
            HWND top = hwnd;
            // Climbs from a child to its top-level window, so Alt+F4 in a control closes the whole
            // window. The command is posted and runs after the key message has been handled.
            while (GetParent(top) && windowOf(top)->isChild())
                top = GetParent(top);
            PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP:
        // Clearing altOnly makes one release open the menu once. The 0 in lParam selects the first
        // title in keyMenuBar.
        if ((wParam == VK_MENU || wParam == VK_F10) && queue().altOnly) {
            queue().altOnly = false;
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if (wParam != VK_RETURN && wParam != 27)
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF063 is handled as SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through the window's own procedure, which may keep the window open; the default
            // for WM_CLOSE destroys it.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_KEYMENU: {
            // The menu bar belongs to the top-level window, so a key pressed in a child control is
            // passed up to it.
            Window* top = w;
            while (top->isChild() && top->parent && top->parent != desktop())
                top = top->parent;
            if (menuBarHeight(top) > 0)
                keyMenuBar(top, static_cast<char>(lParam));
            return 0;
        }
        default:
            return 0;
        }
    case WM_GETMINMAXINFO:
        return 0;
    case WM_SETTEXT:
        setWindowText(w, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminator: with 5 and the text "Notepad", four characters are copied
        // and 4 is returned. The zero check above keeps wParam - 1 from wrapping round.
        const std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(wParam - 1));
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Excludes the terminator, so a buffer for WM_GETTEXT needs one byte more.
        return static_cast<LRESULT>(w->text.size());
    case WM_VKEYTOITEM:
        return -1; // the list box's own handling of the key
    default:
        return 0;
    }
}

} // namespace win
