// Input: host events to messages, focus, activation, capture and key state.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "user_internal.h"

namespace win {

using namespace detail;

namespace {

// Set by a signal, a host event or requestEndSession, and taken by checkEndSession. Several
// requests before it is taken count as one.
std::atomic<bool> gEndSession{false};

// Little is allowed inside a signal handler, so it only sets the flag; checkEndSession posts the
// messages later, in ordinary code.
extern "C" void onEndSignal(int) {
    gEndSession.store(true);
}

// In the key tables bit 7 means down and bit 0 is the toggle, as of Caps Lock.
constexpr bool isDown(BYTE b) {
    return (b & 0x80) != 0;
}

Window* topLevelOf(Window* w) {
    while (w && w->isChild())
        w = w->parent;
    return w;
}

// When no top-level window is visible the first hidden one serves; null only when there is none.
Window* firstVisibleTopLevel() {
    for (Window* w : desktop()->children)
        if (w->visible())
            return w;
    return desktop()->children.empty() ? nullptr : desktop()->children.front();
}

void setKey(BYTE* keys, UINT vk, bool down, bool toggle) {
    vk &= 0xFF;
    if (down) {
        // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone.
        // Starting from 0x00, a press gives 0x81, a repeat 0x81, the release 0x01, and the next
        // press 0x80.
        if (toggle && !isDown(keys[vk]))
            keys[vk] ^= 0x01;
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= 0x7F;
    }
}

// Sets the generic and the sided code of a modifier from its scan code.
void setKeyWithSide(BYTE* keys, UINT vk, UINT scan, bool down, bool toggle) {
    setKey(keys, vk, down, toggle);
    UINT side = 0;
    bool ext = (scan & 0xE000) == 0xE000;
    // The two Shift keys differ in their scan code, 0x36 being the right one. Right Ctrl and right
    // Alt share the code of the left ones and differ by the 0xE0 prefix.
    if (vk == VK_SHIFT)
        side = (scan & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    else if (vk == VK_CONTROL)
        side = ext ? VK_RCONTROL : VK_LCONTROL;
    else if (vk == VK_MENU)
        side = ext ? VK_RMENU : VK_LMENU;
    if (side) {
        setKey(keys, side, down, toggle);
        // The generic code stays down while either side is.
        UINT other = side ^ 1;
        // The sided codes come in pairs that differ in the lowest bit (VK_LSHIFT 0xA0, VK_RSHIFT
        // 0xA1), so side ^ 1 is the other key. With both held and one released, setKey has just
        // cleared the generic code, and it is set again here.
        if (!down && isDown(keys[other]))
            keys[vk] |= 0x80;
    }
}

WPARAM mouseKeyFlags(const BYTE* keys) {
    WPARAM f = 0;
    if (isDown(keys[VK_LBUTTON]))
        f |= MK_LBUTTON;
    if (isDown(keys[VK_RBUTTON]))
        f |= MK_RBUTTON;
    if (isDown(keys[VK_MBUTTON]))
        f |= MK_MBUTTON;
    if (isDown(keys[VK_SHIFT]))
        f |= MK_SHIFT;
    if (isDown(keys[VK_CONTROL]))
        f |= MK_CONTROL;
    return f;
}

void queueInput(const MSG& m) {
    queue().input.push_back(m);
}

// Each coordinate keeps its low 16 bits, so a negative one survives as a signed word: -5 becomes
// 0xFFFB.
LPARAM pointParam(LONG x, LONG y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// A press in a child window: its parents hear of it first (WM_PARENTNOTIFY), up the chain
// until a window that asks not to tell. False when that destroyed the window pressed.
bool notifyParents(HWND pressed, UINT message, POINT screenPt) {
    // Each message can run code that destroys windows, so the pressed handle is looked up again
    // before the step upwards, and the loop ends when the parent told last is gone.
    for (Window* w = windowOf(pressed);
         w && w->isChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent != desktop();
         w = windowOf(pressed) ? w->parent : nullptr) {
        HWND parent = w->parent->handle();
        POINT p = screenPt;
        ScreenToClient(parent, &p);
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(message), 0),
                     pointParam(p.x, p.y));
        if (!windowOf(parent))
            break;
    }
    return windowOf(pressed) != nullptr;
}

// Records the pointer and button state, finds the window, lets it choose the cursor, then queues
// one message. The state is updated first, so it is right even when no window is hit and nothing
// is queued.
void mouseEvent(const HostEvent& e) {
    QueueState& q = queue();
    POINT pt{e.x, e.y};
    q.cursor = pt;
    DWORD now = host().ticks();
    UINT base = 0; // offset of the button's messages from WM_LBUTTONDOWN
    UINT vkButton = VK_LBUTTON;
    if (e.type == HostEvent::MouseButton) {
        // The messages of a button come in threes, down, up and double click, so the right button
        // (1) is 3 past WM_LBUTTONDOWN and the middle one (2) is 6 past.
        base = static_cast<UINT>(std::clamp(e.button, 0, 2)) * 3;
        vkButton = e.button == 1 ? VK_RBUTTON : e.button == 2 ? VK_MBUTTON : VK_LBUTTON;
        setKey(q.asyncKeys, vkButton, e.down, false);
        if (e.down)
            q.asyncPressed[vkButton] = 1;
        // A press in the background brings the program to the front before the target is looked
        // for, so the activation messages come before the click.
        if (e.down && !q.foreground)
            setForeground(true);
    }
    Window* target = nullptr;
    int hit = HTCLIENT;
    // A captured window gets the mouse wherever it is, always as a client-area hit and without
    // WM_SETCURSOR.
    if (q.capture && windowOf(q.capture)) {
        target = windowOf(q.capture);
    } else {
        target = windowAt(pt, &hit);
        if (!target)
            return;
        HWND th = target->handle();
        UINT mouseMsg = e.type == HostEvent::MouseMove
                            ? WM_MOUSEMOVE
                            : (e.down ? WM_LBUTTONDOWN + base : WM_LBUTTONUP + base);
        SendMessageA(th, WM_SETCURSOR, reinterpret_cast<WPARAM>(th),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouseMsg)));
        // WM_SETCURSOR is sent at once, and its handler may destroy the window, so the handle is
        // looked up again.
        target = windowOf(th);
        if (!target)
            return;
    }
    HWND th = target->handle();
    WPARAM keys = mouseKeyFlags(q.asyncKeys);
    if (hit != HTCLIENT) {
        UINT m = WM_NCMOUSEMOVE;
        if (e.type == HostEvent::MouseButton)
            m = e.down ? WM_NCLBUTTONDOWN + base : WM_NCLBUTTONUP + base;
        // A new move replaces the last queued one only if that is the newest input and for the
        // same window, so moves keep their place relative to clicks.
        if (m == WM_NCMOUSEMOVE && !q.input.empty() && q.input.back().message == m &&
            q.input.back().hwnd == th)
            q.input.pop_back();
        // Messages outside the client area carry the hit code in wParam and screen coordinates,
        // unlike the client messages below.
        queueInput(MSG{th, m, static_cast<WPARAM>(hit), pointParam(pt.x, pt.y), now, pt});
        return;
    }
    POINT c = pt;
    ScreenToClient(th, &c);
    UINT m = WM_MOUSEMOVE;
    if (e.type == HostEvent::MouseButton) {
        m = e.down ? WM_LBUTTONDOWN + base : WM_LBUTTONUP + base;
        // The parents are told before the press is queued; when that destroys the pressed window,
        // the press is dropped.
        if (e.down && !notifyParents(th, m, pt))
            return;
        if (e.down) {
            // The second press must hit the same window with the same button, soon enough and near
            // enough, in a class with CS_DBLCLKS. lastWasDouble keeps a third quick press from
            // pairing with the second: four quick presses give down, double, down, double.
            bool dbl = (target->cls->style & CS_DBLCLKS) && !q.lastWasDouble &&
                       q.lastClickWindow == th && q.lastClickButton == base &&
                       now - q.lastClickTime <= GetDoubleClickTime() &&
                       std::abs(pt.x - q.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(pt.y - q.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            if (dbl)
                m = WM_LBUTTONDBLCLK + base;
            q.lastWasDouble = dbl;
            q.lastClickWindow = th;
            q.lastClickButton = base;
            q.lastClickTime = now;
            q.lastClickPt = pt;
        }
    } else if (!q.input.empty() && q.input.back().message == WM_MOUSEMOVE &&
               q.input.back().hwnd == th) {
        q.input.pop_back(); // moves coalesce, as on Windows
    }
    queueInput(MSG{th, m, keys, pointParam(c.x, c.y), now, pt});
}

// Key state is recorded even in the background, for GetAsyncKeyState; messages are queued only in
// the foreground.
void keyEvent(const HostEvent& e) {
    QueueState& q = queue();
    UINT vk = e.vk & 0xFF;
    bool wasDown = isDown(q.asyncKeys[vk]);
    setKeyWithSide(q.asyncKeys, vk, e.scan, e.down, true);
    if (e.down)
        q.asyncPressed[vk] = 1;
    if (!q.foreground)
        return;
    if (e.down) {
        q.lastKeyScan = e.scan;
        // Stays true while Alt or F10 is pressed and repeated with no other key press in between;
        // any other press clears it. Releases leave it as it is.
        q.altOnly = vk == VK_MENU || vk == VK_F10 ? (!wasDown || q.altOnly) : false;
    }
    // Without a focus window, keys go to the active window.
    Window* target = windowOf(q.focus);
    if (!target)
        target = windowOf(q.active);
    if (!target)
        return;
    bool alt = isDown(q.asyncKeys[VK_MENU]);
    bool ctrl = isDown(q.asyncKeys[VK_CONTROL]);
    // Alt makes a key a system key unless Ctrl is down too, since the pair is AltGr. The last test
    // is for the release of Alt itself: the table already shows Alt as up by then.
    bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
    UINT m = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is the repeat count, always 1, followed by the scan code in bits 16 to 23, then
    // bit 24 extended, 29 Alt, 30 down before, 31 released. Releasing right Ctrl (0xE01D) gives
    // 0xC11D0001.
    DWORD lp = 1u | ((e.scan & 0xFFu) << 16);
    if ((e.scan & 0xE000) == 0xE000)
        lp |= 1u << 24;
    if (alt && sys)
        lp |= 1u << 29;
    if (!e.down || wasDown || e.repeat)
        lp |= 1u << 30;
    if (!e.down)
        lp |= 1u << 31;
    queueInput(MSG{target->handle(), m, vk, static_cast<LPARAM>(lp), host().ticks(), q.cursor});
}

void textEvent(const HostEvent& e) {
    QueueState& q = queue();
    // Alt or Ctrl with a key is not typing; both are AltGr, which types.
    bool alt = isDown(q.asyncKeys[VK_MENU]), ctrl = isDown(q.asyncKeys[VK_CONTROL]);
    if (!q.foreground || alt != ctrl)
        return;
    Window* target = windowOf(q.focus);
    if (!target)
        target = windowOf(q.active);
    if (!target)
        return;
    // A text event has no scan code of its own, so the one of the last key press is used.
    DWORD lp = 1u | ((q.lastKeyScan & 0xFFu) << 16);
    if ((q.lastKeyScan & 0xE000) == 0xE000)
        lp |= 1u << 24;
    queueInput(
        MSG{target->handle(), WM_CHAR, e.ch, static_cast<LPARAM>(lp), host().ticks(), q.cursor});
}

} // namespace

namespace detail {

// True means that an event was taken, not that a message was queued: a key in the background, for
// example, queues nothing.
bool pumpOneHostEvent() {
    HostEvent e;
    if (!host().pollEvent(e))
        return false;
    QueueState& q = queue();
    switch (e.type) {
    case HostEvent::MouseMove:
    case HostEvent::MouseButton:
        mouseEvent(e);
        break;
    case HostEvent::Key:
        keyEvent(e);
        break;
    case HostEvent::Text:
        textEvent(e);
        break;
    case HostEvent::Activate:
        setForeground(e.down);
        break;
    case HostEvent::Close: {
        // Closing goes through WM_SYSCOMMAND like the window's own close command, so the window
        // procedure can still ask or refuse.
        Window* w = windowOf(q.active);
        if (!w)
            w = firstVisibleTopLevel();
        if (w)
            PostMessageA(w->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    case HostEvent::EndSession:
        // The flag is set before the check, so a request that finds no window stays pending.
        gEndSession.store(true);
        checkEndSession();
        break;
    default:
        break;
    }
    return true;
}

// syncKeys follows the messages given here, asyncKeys the host's events. GetKeyState therefore
// answers for the messages applied so far, even when later input is already queued.
void applySyncState(const MSG& m) {
    QueueState& q = queue();
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        // Rebuilds the scan code that keyEvent packed into lParam, prefix included, so the sides
        // of modifiers are told apart: 0x011D0001 gives 0xE01D.
        UINT scan =
            static_cast<UINT>((m.lParam >> 16) & 0xFF) | ((m.lParam & (1 << 24)) ? 0xE000u : 0u);
        setKeyWithSide(q.syncKeys, static_cast<UINT>(m.wParam), scan, down, true);
        break;
    }
    default:
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            // The button state comes from the flags in wParam, so a missed press or release is put
            // right by the next client mouse message.
            setKey(q.syncKeys, VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0, false);
            setKey(q.syncKeys, VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0, false);
            setKey(q.syncKeys, VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0, false);
        }
        break;
    }
}

// The window test comes first because exchange clears the flag. Once taken, a request is not
// repeated: each top-level window is posted one message.
void checkEndSession() {
    // A request that comes before any window exists waits for the first one.
    if (desktop()->children.empty() || !gEndSession.exchange(false))
        return;
    std::vector<Window*> tops = desktop()->children;
    for (Window* w : tops)
        PostMessageA(w->handle(), WM_ENDSESSION, TRUE, 0);
}

void setForeground(bool on) {
    QueueState& q = queue();
    if (on == q.foreground)
        return;
    // Changed before any message is sent, so a handler that asks for the same state again returns
    // at once.
    q.foreground = on;
    // A copy, since window procedures may add or remove top-level windows while the messages go
    // out.
    std::vector<Window*> tops = desktop()->children;
    if (on) {
        Window* act = windowOf(q.active);
        if (!act)
            act = firstVisibleTopLevel();
        for (Window* w : tops)
            if (windowOf(w->handle()))
                SendMessageA(w->handle(), WM_ACTIVATEAPP, TRUE, 0);
        if (act && windowOf(act->handle())) {
            q.active = act->handle();
            SendMessageA(act->handle(), WM_NCACTIVATE, TRUE, 0);
            SendMessageA(act->handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        }
    } else {
        // Leaving reverses the order of coming in: the active window first, then all top-level
        // windows. q.active is kept, so the next activation returns to the same window.
        if (Window* act = windowOf(q.active)) {
            SendMessageA(act->handle(), WM_NCACTIVATE, FALSE, 0);
            SendMessageA(act->handle(), WM_ACTIVATE, WA_INACTIVE, 0);
        }
        for (Window* w : tops)
            if (windowOf(w->handle()))
                SendMessageA(w->handle(), WM_ACTIVATEAPP, FALSE, 0);
        if (q.capture)
            ReleaseCapture();
        HWND f = q.focus;
        // Cleared before WM_KILLFOCUS, so GetFocus gives null inside the handler. Coming back to
        // the foreground does not restore the focus here.
        q.focus = nullptr;
        if (windowOf(f))
            SendMessageA(f, WM_KILLFOCUS, 0, 0);
    }
}

// No messages are sent, so windows are not told that they lost focus, capture or activation. The
// pointer position and a pending end of session are left as they are.
void resetInputState() {
    QueueState& q = queue();
    q.posted.clear();
    q.input.clear();
    q.quitPosted = false;
    q.focus = q.capture = q.active = nullptr;
    q.foreground = false;
    std::fill(std::begin(q.syncKeys), std::end(q.syncKeys), BYTE{0});
    std::fill(std::begin(q.asyncKeys), std::end(q.asyncKeys), BYTE{0});
    std::fill(std::begin(q.asyncPressed), std::end(q.asyncPressed), BYTE{0});
    q.lastClickWindow = nullptr;
    q.lastWasDouble = false;
    q.cursorCount = 0;
    q.cursorShown = LoadCursorA(nullptr, IDC_ARROW);
}

} // namespace detail

// These signals then no longer end the process by default: the main loop must call checkEndSession
// for them to have an effect. As sa_flags is zero, a blocking system call may be interrupted and
// fail with EINTR.
void enableEndSessionSignals() {
    struct sigaction sa {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void requestEndSession() {
    gEndSession.store(true);
}
// Looks without taking the request, unlike checkEndSession.
bool endSessionPending() {
    return gEndSession.load();
}

// Focus and active window are changed before the messages, so handlers see the new state. Null
// takes the focus away; a handle that is not a window changes nothing.
HWND SetFocus(HWND hwnd) {
    QueueState& q = queue();
    HWND old = q.focus;
    if (hwnd && !windowOf(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    q.focus = hwnd;
    if (Window* w = windowOf(hwnd)) {
        if (Window* top = topLevelOf(w); top && top != desktop()) {
            q.active = top->handle();
            top->lastActivePopup = top;
        }
    }
    if (windowOf(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window or moved the focus elsewhere;
    // WM_SETFOCUS is then not sent.
    if (hwnd && windowOf(hwnd) && q.focus == hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return windowOf(old) ? old : nullptr;
}

HWND GetFocus() {
    return queue().focus;
}

HWND SetCapture(HWND hwnd) {
    QueueState& q = queue();
    HWND old = q.capture;
    // Null or a dead handle leaves the capture as it is; ReleaseCapture is the way to end it.
    if (!windowOf(hwnd))
        return old;
    q.capture = hwnd;
    if (old && old != hwnd && windowOf(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    QueueState& q = queue();
    HWND old = q.capture;
    // Cleared before the message: a handler of WM_CAPTURECHANGED that calls ReleaseCapture again
    // finds no capture and sends nothing, so the calls do not recurse.
    q.capture = nullptr;
    if (old && windowOf(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return queue().capture;
}

SHORT GetKeyState(int vk) {
    BYTE b = queue().syncKeys[vk & 0xFF];
    // A key that is down gives a negative value and bit 0 the toggle: 0x81 in the table becomes
    // 0xFF81.
    return static_cast<SHORT>((isDown(b) ? 0xFF80 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int vk) {
    QueueState& q = queue();
    BYTE b = q.asyncKeys[vk & 0xFF];
    SHORT pressed = q.asyncPressed[vk & 0xFF] ? 1 : 0;
    // Reading uses up the press, so bit 0 tells of a press since the last call for this key, even
    // one already released.
    q.asyncPressed[vk & 0xFF] = 0;
    return static_cast<SHORT>((isDown(b) ? 0x8000 : 0) | pressed);
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt)
        return FALSE;
    *pt = queue().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Only the recorded position changes: no mouse message is queued, and the next mouse event
    // overwrites it.
    queue().cursor = POINT{x, y};
    return TRUE;
}

BOOL MessageBeep(UINT) {
    return TRUE;
}

} // namespace win
