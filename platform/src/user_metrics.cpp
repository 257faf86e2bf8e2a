// System metrics, the double-click time and the one monitor.
#include "user_internal.h"
#include "win/screen.h"

namespace win {

// Answers the program's questions about sizes, timing and monitors with fixed values, except for
// the screen size and the monitors, which are read from the screen and the host at each call.
UINT GetDoubleClickTime() {
    return 500;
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
        return static_cast<int>(detail::monitorRects().size());
    default:
        // An index without a case reads as 0, the same as a metric whose value is 0.
        return 0;
    }
}

namespace detail {

std::vector<RECT> monitorRects() {
    // The first is the screen; the others keep their place on the desktop relative to it.
    std::vector<RECT> out{screen().bounds()};
    const std::vector<RECT> d = host().displays();
    // Starting at 1 keeps d[0] unread when the host lists no display. With d[0].left at 1920, a
    // display spanning 0 to 1920 becomes -1920 to 0, so coordinates may be negative.
    for (std::size_t i = 1; i < d.size(); ++i)
        out.push_back(RECT{d[i].left - d[0].left, d[i].top - d[0].top, d[i].right - d[0].left,
                           d[i].bottom - d[0].top});
    return out;
}

} // namespace detail

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
    if (!proc)
        return FALSE;
    const std::vector<RECT> monitors = detail::monitorRects();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // The callback gets a pointer to a copy, so writing to it leaves the list alone.
        RECT r = monitors[i];
        // Handles are the index plus one, which keeps the first from being null.
        if (!proc(reinterpret_cast<HMONITOR>(static_cast<std::intptr_t>(i + 1)), nullptr, &r, data))
            break;
    }
    return TRUE;
}

} // namespace win
