// State shared by the window, message and input modules of the layer.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "win/host.h"
#include "win/user.h"

namespace win::detail {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windows = 0; // live windows of the class
};

struct Window {
    static constexpr unsigned kMagic = 0x574E4457u;
    unsigned magic = kMagic;
    WindowClass* cls = nullptr;
    Window* parent = nullptr; // the desktop for top-level windows
    Window* owner = nullptr;
    std::vector<Window*> children; // front (index 0) to back
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};       // window rectangle in the parent's client coordinates
    RECT normalRect{}; // rectangle to restore from minimised or maximised
    std::string text;
    WNDPROC proc = nullptr;
    std::vector<LONG_PTR> extra; // extra window bytes, one slot per long
    LONG_PTR userData = 0;
    LONG id = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    HMENU sysMenu = nullptr;
    RECT update{}; // invalid area, client coordinates
    bool erase = false;
    bool internalPaint = false;
    bool destroying = false;
    Window* lastActivePopup = nullptr;

    HWND handle() { return reinterpret_cast<HWND>(this); }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool isChild() const { return (style & WS_CHILD) != 0; }
};

Window* desktop();
// WM_SETTEXT's default: the window's text, and the host's title for a shown top-level window.
void setWindowText(Window* w, LPCSTR text);
Window* windowOf(HWND hwnd);
inline HWND handleOf(Window* w) {
    return w ? w->handle() : nullptr;
}

// Non-client insets of a window of that style: left, top, right, bottom.
RECT frameInsets(DWORD style);
// The height of a window's menu bar: 0 for a child or an empty menu.
int menuBarHeight(const Window* w);
// Draws the menu bar of a window on the screen; tracks its menu from a click on the bar.
void drawMenuBar(Window* w);
void trackMenuBar(Window* w, POINT screenPt);
// The keyboard's way into the menu bar: the title whose mnemonic is key, or the first title
// for 0 (Alt or F10 alone).
void keyMenuBar(Window* w, char key);
// Client rectangle in the window's own client coordinates, and its origin in screen coordinates.
RECT clientRect(const Window* w);
POINT clientOriginOnScreen(const Window* w);
RECT windowRectOnScreen(const Window* w);
bool reallyVisible(const Window* w);
// The deepest visible window under a screen point and its hit-test code.
Window* windowAt(POINT screenPt, int* hit);

bool rectEmpty(const RECT& r);
RECT rectUnion(const RECT& a, const RECT& b);
RECT rectIntersect(const RECT& a, const RECT& b);

// ---- queue state --------------------------------------------------------------
struct QueueState {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    int quitCode = 0;
    MSG last{}; // the message last taken from the queue
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;   // the active top-level window
    bool foreground = false; // the program is the active application
    BYTE syncKeys[256]{};
    BYTE asyncKeys[256]{};
    BYTE asyncPressed[256]{};
    POINT cursor{0, 0};
    // Double-click detection.
    HWND lastClickWindow = nullptr;
    UINT lastClickButton = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPt{0, 0};
    bool lastWasDouble = false;
    // Scan code of the last key-down, carried by characters that follow it.
    UINT lastKeyScan = 0;
    bool altOnly = false; // Alt pressed with no other key since
    int cursorCount = 0;
    HCURSOR cursorShown = nullptr;
};
QueueState& queue();

// Forgets windows and messages that died with a window.
void dropMessagesFor(HWND hwnd);
// Sends the activation messages of the program gaining or losing the focus.
void setForeground(bool on);
// Shows the current cursor on the host.
void updateHostCursor();
// Presents the screen when it changed and a refresh is due.
void presentIfDue(bool force);

// Single-instance link between copies of the program (cross-process FindWindowA).
void instanceListen(const std::string& className, HWND hwnd);
void instanceStopListening(HWND hwnd);
HWND instanceFind(const std::string& className);
bool instanceIsRemote(HWND hwnd);
void instanceSend(HWND remote, UINT message, WPARAM wParam);
void instancePoll();
// The listening and client sockets of the single-instance link, for the yield to wait on (at
// most max; answers the count), and the yield's word that one of them is readable.
int instanceFds(pollfd* out, int max);
void instanceReadable();

// The monitors as EnumDisplayMonitors lists them: the screen first.
std::vector<RECT> monitorRects();

// The yield of an empty queue (PeekMessageA), and GetMessageA's wait for a message.
void idleYield();
void waitForInput();
DWORD takeWait();

// Converts one host event into messages; answers false when the host had none.
bool pumpOneHostEvent();
// Applies the key and button change of an input message to the state GetKeyState reports.
void applySyncState(const MSG& m);
// Posts WM_ENDSESSION when the system asked the program to end.
void checkEndSession();

} // namespace win::detail
