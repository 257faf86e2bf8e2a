/*
 * Keeps a topmost trace window that shows the latest printed lines and drops the oldest when its
 * client area is full. Printing creates the window on first use, appends to the shared gWindow and
 * forces a repaint, which windowProc serves from the same lines. Resizing changes how many lines
 * are kept. WM_DESTROY clears the state, whoever destroyed the window, so a later print can create
 * a new one. A null handle in gWindow means there is no window.
 */
#include "qzdebugwin.h"

#include <memory>
#include <vector>

#include "qzapp.h"
#include "qzdebug.h"
#include "qzsys.h"
#include "win/gdi.h"
#include "win/user.h"

using namespace win;

namespace {

constexpr const char* kClassName = "QZDebugWindow";
struct DebugWindow {
    HWND handle = nullptr;
    // Stays at 1 or more, because the capacity is found by dividing by it.
    std::int32_t lineHeight = 1;
    std::int32_t capacity = 0;
    // Oldest first; never more than capacity.
    std::vector<std::string> lines;
};

DebugWindow gWindow;

std::int32_t clientHeight(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r.bottom - r.top;
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        SetTextColor(dc, PALETTERGB(0, 0, 0));
        std::int32_t y = 0;
        for (const std::string& line : gWindow.lines) {
            TextOutA(dc, 0, y, line.c_str(), static_cast<int>(line.size()));
            y += gWindow.lineHeight;
        }
    }
    // Needed even when BeginPaint gave no device context, since the two calls must be paired.
    EndPaint(hwnd, &ps);
}

void resize(std::int32_t height) {
    // Only whole lines count: a height of 100 with lines of 16 gives 6. If 8 lines were held, the
    // oldest 2 are erased, so the newest stay visible.
    std::int32_t fit = height / gWindow.lineHeight;
    if (fit == gWindow.capacity)
        return;
    if (static_cast<std::int32_t>(gWindow.lines.size()) > fit)
        gWindow.lines.erase(gWindow.lines.begin(), gWindow.lines.end() - fit);
    gWindow.capacity = fit;
}

LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        // The handle is stored after CreateWindowExA returns, so messages sent during creation
        // fail this test and take the default path.
        if (gWindow.handle == hwnd && !IsIconic(hwnd)) {
            paint(hwnd);
            return 0;
        }
        break;
    case WM_SIZE:
        // Minimising or a zero height must not reach resize, which would set the capacity to 0 and
        // erase every line.
        if (gWindow.handle == hwnd && !IsIconic(hwnd) && HIWORD(static_cast<DWORD_PTR>(lParam)) > 0)
            resize(HIWORD(static_cast<DWORD_PTR>(lParam)));
        return 0;
    case WM_DESTROY:
        // The reset sits here rather than in QZDebugWindowDestroy so that it also happens when the
        // window goes down with its owner.
        if (gWindow.handle == hwnd) {
            gWindow.lines.clear();
            gWindow.lines.shrink_to_fit();
            gWindow.capacity = 0;
            gWindow.handle = nullptr;
        }
        return 0;
    case WM_CLOSE:
        // The trace window stays until the program ends.
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

QZAppInitTerm gInitTerm{nullptr, &QZDebugWindowDestroy, 7};
struct Registration {
    // Runs during static initialisation, so the window is destroyed at termination without the
    // program asking for it.
    Registration() { QZAppAddInitTerm(&gInitTerm); }
} gRegistration;

} // namespace

void QZDebugWindowCreate(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    QZ_FATAL_IF(QZApp::getApp() == NULL,
                "QZDebugWindowCreate - must have an QZApp instance before using QZDebugWindow!");
    if (gWindow.handle)
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = getInstanceHandle();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    // The class is not unregistered when the window is destroyed. On a second creation this call
    // fails, its result is ignored and the earlier registration serves.
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, kClassName, "QZDebug",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                                x, y, width, height, QZApp::getApp()->getWindow(), nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd)
        return;
    gWindow.handle = hwnd;
    gWindow.lines.clear();
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    HDC dc = GetDC(hwnd);
    TEXTMETRICA tm{};
    if (dc && GetTextMetricsA(dc, &tm))
        gWindow.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (dc)
        ReleaseDC(hwnd, dc);
    if (gWindow.lineHeight < 1)
        gWindow.lineHeight = 1;
    // Computed last because a WM_SIZE that arrived earlier was either ignored or divided by a line
    // height not yet measured.
    gWindow.capacity = clientHeight(hwnd) / gWindow.lineHeight;
}

void QZDebugWindowPrint(const char* text) {
    if (!gWindow.handle)
        QZDebugWindowCreate(50, 50, 300, 400);
    if (!gWindow.handle)
        return;
    // Null text, or a window too low for one line, adds nothing but still repaints. At a capacity
    // of 24 with 24 lines held, the oldest goes first, so the count stays 24.
    if (text && gWindow.capacity > 0) {
        if (static_cast<std::int32_t>(gWindow.lines.size()) >= gWindow.capacity)
            gWindow.lines.erase(gWindow.lines.begin());
        gWindow.lines.emplace_back(text);
    }
    InvalidateRect(gWindow.handle, nullptr, TRUE);
    // Paints before returning instead of waiting for the message loop, so the line is visible even
    // if the program stops right after.
    UpdateWindow(gWindow.handle);
}

void QZDebugWindowGetRect(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                          std::int32_t* height) {
    // Without a window all four results are 0. Each pointer may be null, and the values are screen
    // coordinates of the whole frame.
    RECT r{};
    if (gWindow.handle)
        GetWindowRect(gWindow.handle, &r);
    if (x)
        *x = r.left;
    if (y)
        *y = r.top;
    if (width)
        *width = r.right - r.left;
    if (height)
        *height = r.bottom - r.top;
}

void QZDebugWindowMoveTo(std::int32_t x, std::int32_t y) {
    if (!gWindow.handle)
        return;
    RECT r{};
    GetWindowRect(gWindow.handle, &r);
    MoveWindow(gWindow.handle, x, y, r.right - r.left, r.bottom - r.top, TRUE);
}

void QZDebugWindowDestroy() {
    if (gWindow.handle)
        DestroyWindow(gWindow.handle);
}

HWND QZDebugWindowHandle() {
    return gWindow.handle;
}
std::int32_t QZDebugWindowLineCount() {
    return static_cast<std::int32_t>(gWindow.lines.size());
}
std::int32_t QZDebugWindowCapacity() {
    return gWindow.capacity;
}
std::int32_t QZDebugWindowLineHeight() {
    return gWindow.lineHeight;
}
std::string QZDebugWindowLine(std::int32_t index) {
    // An index outside the held lines gives an empty string. Index 0 is the oldest line, so an
    // index can mean another line after the next print.
    if (index < 0 || index >= QZDebugWindowLineCount())
        return std::string();
    return gWindow.lines[static_cast<std::size_t>(index)];
}
