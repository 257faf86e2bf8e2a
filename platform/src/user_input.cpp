// Input: host events to messages, focus, activation, capture, key state, cursors,
// icons, system metrics and the keyboard layout.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "user_internal.h"
#include "win/screen.h"

namespace win {

using namespace detail;

namespace {

std::atomic<bool> gEndSession{false};

extern "C" void onEndSignal(int) {
    gEndSession.store(true);
}

struct CursorObject {
    HostCursor shape;
};
struct IconObject {
    int id;
};

CursorObject* systemCursor(HostCursor shape) {
    static CursorObject arrow{HostCursor::Arrow}, wait{HostCursor::Wait}, cross{HostCursor::Cross},
        ibeam{HostCursor::IBeam};
    switch (shape) {
    case HostCursor::Wait:
        return &wait;
    case HostCursor::Cross:
        return &cross;
    case HostCursor::IBeam:
        return &ibeam;
    default:
        return &arrow;
    }
}

constexpr bool isDown(BYTE b) {
    return (b & 0x80) != 0;
}

Window* topLevelOf(Window* w) {
    while (w && w->isChild())
        w = w->parent;
    return w;
}

Window* firstVisibleTopLevel() {
    for (Window* w : desktop()->children)
        if (w->visible())
            return w;
    return desktop()->children.empty() ? nullptr : desktop()->children.front();
}

void setKey(BYTE* keys, UINT vk, bool down, bool toggle) {
    vk &= 0xFF;
    if (down) {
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

LPARAM pointParam(LONG x, LONG y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

void mouseEvent(const HostEvent& e) {
    QueueState& q = queue();
    POINT pt{e.x, e.y};
    q.cursor = pt;
    DWORD now = host().ticks();
    UINT base = 0; // offset of the button's messages from WM_LBUTTONDOWN
    UINT vkButton = VK_LBUTTON;
    if (e.type == HostEvent::MouseButton) {
        base = static_cast<UINT>(std::clamp(e.button, 0, 2)) * 3;
        vkButton = e.button == 1 ? VK_RBUTTON : e.button == 2 ? VK_MBUTTON : VK_LBUTTON;
        setKey(q.asyncKeys, vkButton, e.down, false);
        if (e.down)
            q.asyncPressed[vkButton] = 1;
        if (e.down && !q.foreground)
            setForeground(true);
    }
    Window* target = nullptr;
    int hit = HTCLIENT;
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
        if (m == WM_NCMOUSEMOVE && !q.input.empty() && q.input.back().message == m &&
            q.input.back().hwnd == th)
            q.input.pop_back();
        queueInput(MSG{th, m, static_cast<WPARAM>(hit), pointParam(pt.x, pt.y), now, pt});
        return;
    }
    POINT c = pt;
    ScreenToClient(th, &c);
    UINT m = WM_MOUSEMOVE;
    if (e.type == HostEvent::MouseButton) {
        m = e.down ? WM_LBUTTONDOWN + base : WM_LBUTTONUP + base;
        if (e.down) {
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
        q.altOnly = vk == VK_MENU ? (!wasDown || q.altOnly) : false;
    }
    Window* target = windowOf(q.focus);
    if (!target)
        target = windowOf(q.active);
    if (!target)
        return;
    bool alt = isDown(q.asyncKeys[VK_MENU]);
    bool ctrl = isDown(q.asyncKeys[VK_CONTROL]);
    bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
    UINT m = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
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
    DWORD lp = 1u | ((q.lastKeyScan & 0xFFu) << 16);
    if ((q.lastKeyScan & 0xE000) == 0xE000)
        lp |= 1u << 24;
    queueInput(
        MSG{target->handle(), WM_CHAR, e.ch, static_cast<LPARAM>(lp), host().ticks(), q.cursor});
}

} // namespace

namespace detail {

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
        Window* w = windowOf(q.active);
        if (!w)
            w = firstVisibleTopLevel();
        if (w)
            PostMessageA(w->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    case HostEvent::EndSession:
        gEndSession.store(true);
        checkEndSession();
        break;
    default:
        break;
    }
    return true;
}

void applySyncState(const MSG& m) {
    QueueState& q = queue();
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        UINT scan =
            static_cast<UINT>((m.lParam >> 16) & 0xFF) | ((m.lParam & (1 << 24)) ? 0xE000u : 0u);
        setKeyWithSide(q.syncKeys, static_cast<UINT>(m.wParam), scan, down, true);
        break;
    }
    default:
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            setKey(q.syncKeys, VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0, false);
            setKey(q.syncKeys, VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0, false);
            setKey(q.syncKeys, VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0, false);
        }
        break;
    }
}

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
    q.foreground = on;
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
        q.focus = nullptr;
        if (windowOf(f))
            SendMessageA(f, WM_KILLFOCUS, 0, 0);
    }
}

void updateHostCursor() {
    QueueState& q = queue();
    host().showCursor(q.cursorCount >= 0 && q.cursorShown != nullptr);
    if (q.cursorShown)
        host().setCursor(reinterpret_cast<CursorObject*>(q.cursorShown)->shape);
}

} // namespace detail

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
bool endSessionPending() {
    return gEndSession.load();
}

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
    return static_cast<SHORT>((isDown(b) ? 0xFF80 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int vk) {
    QueueState& q = queue();
    BYTE b = q.asyncKeys[vk & 0xFF];
    SHORT pressed = q.asyncPressed[vk & 0xFF] ? 1 : 0;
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
    queue().cursor = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime() {
    return 500;
}

BOOL MessageBeep(UINT) {
    return TRUE;
}

int ShowCursor(BOOL show) {
    QueueState& q = queue();
    q.cursorCount += show ? 1 : -1;
    updateHostCursor();
    return q.cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
    QueueState& q = queue();
    HCURSOR old = q.cursorShown;
    q.cursorShown = cursor;
    if (old != cursor)
        updateHostCursor();
    return old;
}

HCURSOR GetCursor() {
    return queue().cursorShown;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    HostCursor shape;
    if (name == IDC_ARROW)
        shape = HostCursor::Arrow;
    else if (name == IDC_WAIT)
        shape = HostCursor::Wait;
    else if (name == IDC_CROSS)
        shape = HostCursor::Cross;
    else if (name == IDC_IBEAM)
        shape = HostCursor::IBeam;
    else
        return nullptr;
    return reinterpret_cast<HCURSOR>(systemCursor(shape));
}

BOOL DestroyCursor(HCURSOR cursor) {
    // Only system cursors exist, and they are shared: nothing to free.
    return cursor ? TRUE : FALSE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    static IconObject application{32512}, question{32514};
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    if (name == IDI_APPLICATION)
        return reinterpret_cast<HICON>(&application);
    if (name == IDI_QUESTION)
        return reinterpret_cast<HICON>(&question);
    return nullptr;
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT) {
    if (type == IMAGE_ICON)
        return LoadIconA(instance, name);
    if (type == IMAGE_CURSOR)
        return LoadCursorA(instance, name);
    return nullptr;
}

BOOL DestroyIcon(HICON icon) {
    return icon ? TRUE : FALSE;
}

BOOL DrawIcon(HDC, int, int, HICON icon) {
    return icon ? TRUE : FALSE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return screen().width;
    case SM_CYSCREEN:
        return screen().height;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
    if (!proc)
        return FALSE;
    RECT r = screen().bounds();
    proc(reinterpret_cast<HMONITOR>(1), nullptr, &r, data);
    return TRUE;
}

// ---- keyboard layout (US) ------------------------------------------------------

namespace detail {

namespace {

struct KeyScan {
    BYTE vk;
    WORD scan;
};

constexpr KeyScan kScans[] = {
    {0x1B, 0x01},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {'0', 0x0B},
    {0xBD, 0x0C},
    {0xBB, 0x0D},
    {0x08, 0x0E},
    {0x09, 0x0F},
    {'Q', 0x10},
    {'W', 0x11},
    {'E', 0x12},
    {'R', 0x13},
    {'T', 0x14},
    {'Y', 0x15},
    {'U', 0x16},
    {'I', 0x17},
    {'O', 0x18},
    {'P', 0x19},
    {0xDB, 0x1A},
    {0xDD, 0x1B},
    {0x0D, 0x1C},
    {0x11, 0x1D},
    {'A', 0x1E},
    {'S', 0x1F},
    {'D', 0x20},
    {'F', 0x21},
    {'G', 0x22},
    {'H', 0x23},
    {'J', 0x24},
    {'K', 0x25},
    {'L', 0x26},
    {0xBA, 0x27},
    {0xDE, 0x28},
    {0xC0, 0x29},
    {0x10, 0x2A},
    {0xDC, 0x2B},
    {'Z', 0x2C},
    {'X', 0x2D},
    {'C', 0x2E},
    {'V', 0x2F},
    {'B', 0x30},
    {'N', 0x31},
    {'M', 0x32},
    {0xBC, 0x33},
    {0xBE, 0x34},
    {0xBF, 0x35},
    {0x6A, 0x37},
    {0x12, 0x38},
    {0x20, 0x39},
    {0x14, 0x3A},
    {0x70, 0x3B},
    {0x71, 0x3C},
    {0x72, 0x3D},
    {0x73, 0x3E},
    {0x74, 0x3F},
    {0x75, 0x40},
    {0x76, 0x41},
    {0x77, 0x42},
    {0x78, 0x43},
    {0x79, 0x44},
    {0x13, 0x45},
    {0x91, 0x46},
    {0x67, 0x47},
    {0x68, 0x48},
    {0x69, 0x49},
    {0x6D, 0x4A},
    {0x64, 0x4B},
    {0x65, 0x4C},
    {0x66, 0x4D},
    {0x6B, 0x4E},
    {0x61, 0x4F},
    {0x62, 0x50},
    {0x63, 0x51},
    {0x60, 0x52},
    {0x6E, 0x53},
    {0xE2, 0x56},
    {0x7A, 0x57},
    {0x7B, 0x58},
    // Extended keys.
    {0x24, 0xE047},
    {0x26, 0xE048},
    {0x21, 0xE049},
    {0x25, 0xE04B},
    {0x27, 0xE04D},
    {0x23, 0xE04F},
    {0x28, 0xE050},
    {0x22, 0xE051},
    {0x2D, 0xE052},
    {0x2E, 0xE053},
    {0x5B, 0xE05B},
    {0x5C, 0xE05C},
    {0x5D, 0xE05D},
    {0x6F, 0xE035},
    {0x90, 0xE045},
    {0x2C, 0xE037},
    {0xA3, 0xE01D},
    {0xA5, 0xE038},
    {0xA1, 0x36},
    {0xA0, 0x2A},
    {0xA2, 0x1D},
    {0xA4, 0x38},
};

} // namespace

UINT scanCodeForVk(UINT vk) {
    for (const KeyScan& k : kScans)
        if (k.vk == vk)
            return k.scan;
    return 0;
}

UINT vkForScanCode(UINT scan) {
    for (const KeyScan& k : kScans)
        if (k.scan == scan)
            return k.vk;
    return 0;
}

unsigned char charForKey(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<unsigned char>(shift ? vk : vk + 32);
    if (vk >= '0' && vk <= '9')
        return static_cast<unsigned char>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<unsigned char>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
    case VK_OEM_102:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

} // namespace detail

SHORT VkKeyScanA(CHAR ch) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case 8:
        return static_cast<SHORT>(VK_BACK);
    case 9:
        return static_cast<SHORT>(VK_TAB);
    case 13:
        return static_cast<SHORT>(VK_RETURN);
    case 27:
        return static_cast<SHORT>(VK_ESCAPE);
    default:
        break;
    }
    if (c >= 1 && c <= 26)
        return static_cast<SHORT>(0x200 | ('A' + c - 1));
    static constexpr UINT kVks[] = {
        '0',      '1',      '2',      '3',         '4',          '5',          '6',
        '7',      '8',      '9',      'A',         'B',          'C',          'D',
        'E',      'F',      'G',      'H',         'I',          'J',          'K',
        'L',      'M',      'N',      'O',         'P',          'Q',          'R',
        'S',      'T',      'U',      'V',         'W',          'X',          'Y',
        'Z',      VK_SPACE, VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD,
        VK_OEM_2, VK_OEM_3, VK_OEM_4, VK_OEM_5,    VK_OEM_6,     VK_OEM_7};
    for (UINT vk : kVks) {
        if (charForKey(vk, false) == c)
            return static_cast<SHORT>(vk);
        if (charForKey(vk, true) == c)
            return static_cast<SHORT>(0x100 | vk);
    }
    return -1;
}

} // namespace win
