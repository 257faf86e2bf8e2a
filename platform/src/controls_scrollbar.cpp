// The SCROLLBAR control class: range, position, drawing and clicks on arrows and track.
#include <algorithm>
#include <unordered_map>

#include "controls_internal.h"
#include "win/gdi.h"
#include "win/scrollbar.h"

namespace win {

namespace {

// Keeps one record per scrollbar window, holding its range, position and any drag, and turns mouse
// input into scroll messages for the parent. The window procedure creates the record on WM_CREATE,
// and drawing and hit testing both work from the same geometry, so what is clicked is what was
// painted. The mouse never moves the position itself: the parent hears a message and answers with
// SetScrollPos, which stores the value and asks for a repaint. The public calls find the record by
// window handle and fail softly when there is none.
struct Bar {
    int minPos = 0, maxPos = 100, pos = 0;
    bool dragging = false;
    int grip = 0;    // where along the thumb it was taken
    int dragPos = 0; // the position the drag has reached
};

// Allocated once and not freed, so no static destructor can remove it while windows still close at
// exit. References to its elements survive the adding of other bars.
std::unordered_map<HWND, Bar>& bars() {
    static auto* m = new std::unordered_map<HWND, Bar>();
    return *m;
}

bool vertical(HWND h) {
    return (GetWindowLongA(h, GWL_STYLE) & SBS_VERT) != 0;
}

// Length along the bar, thickness across it.
void extents(HWND h, int& length, int& thick) {
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    RECT r;
    GetClientRect(h, &r);
    length = vertical(h) ? r.bottom : r.right;
    thick = vertical(h) ? r.right : r.bottom;
}

// The thumb's start along the bar, its arrows being thick long.
int thumbStart(HWND h, const Bar& b) {
    int length = 0, thick = 0;
    extents(h, length, thick);
    // The thumb's travel: the length less two arrows and the thumb itself, each thick long. With
    // length 200 and thick 16 it is 152, so position 50 of 0..100 starts the thumb at 16 + 76 =
    // 92, and position 100 at 168, touching the far arrow at 184.
    const int track = std::max(0, length - 3 * thick);
    // At least 1, as a range with equal ends would divide by zero.
    const int span = std::max(1, b.maxPos - b.minPos);
    return thick + static_cast<int>(static_cast<long long>(track) * (b.pos - b.minPos) / span);
}

RECT along(HWND h, int from, int to) {
    int length = 0, thick = 0;
    extents(h, length, thick);
    return vertical(h) ? RECT{0, from, thick, to} : RECT{from, 0, to, thick};
}

void paint(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    const Bar& b = bars()[h];
    int length = 0, thick = 0;
    extents(h, length, thick);
    controls::fill(dc, along(h, 0, length), controls::kWhite);
    for (const RECT& r : {along(h, 0, thick), along(h, length - thick, length)}) {
        controls::fill(dc, r, controls::kFace);
        controls::frame(dc, r, controls::kBlack, 1);
    }
    const int t = thumbStart(h, b);
    const RECT thumb = along(h, t, t + thick);
    controls::fill(dc, thumb, controls::kFace);
    controls::frame(dc, thumb, controls::kBlack, 1);
    EndPaint(h, &ps);
}

LRESULT scrollProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_PAINT:
        paint(h);
        return 0;
    // Claims the erase as done, since paint fills the whole bar.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetWindowLongA(h, GWL_STYLE) & WS_DISABLED)
            return 0;
        int length = 0, thick = 0;
        extents(h, length, thick);
        const int at = vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
        const int t = thumbStart(h, bars()[h]);
        WORD code;
        // The arrows are tested before the thumb, so they win on a bar too short to keep them
        // apart.
        if (at < thick)
            code = SB_LINEUP;
        else if (at >= length - thick)
            code = SB_LINEDOWN;
        else if (at < t)
            code = SB_PAGEUP;
        else if (at >= t + thick)
            code = SB_PAGEDOWN;
        else {
            // The thumb: dragged until the button comes up.
            Bar& b = bars()[h];
            b.dragging = true;
            // Keeping the offset within the thumb stops it from jumping to the pointer at the
            // first move.
            b.grip = at - t;
            b.dragPos = b.pos;
            // Without the capture, moves and the release outside the bar would go to other
            // windows.
            SetCapture(h);
            return 0;
        }
        SendMessageA(GetParent(h), vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0),
                     reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        Bar& b = bars()[h];
        if (!b.dragging)
            return 0;
        int length = 0, thick = 0;
        extents(h, length, thick);
        // Where the thumb would start, measured from the beginning of the track.
        const int at = (vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)) - b.grip - thick;
        const int track = std::max(1, length - 3 * thick);
        const int span = b.maxPos - b.minPos;
        // The inverse of thumbStart, rounded to the nearest position: with track 152 and range
        // 0..100, an offset of 77 gives (7700 + 76) / 152 = 51. Dragging past either end is
        // clamped.
        const int pos = std::clamp(
            b.minPos + static_cast<int>((static_cast<long long>(at) * span + track / 2) / track),
            b.minPos, b.maxPos);
        const UINT message = vertical(h) ? WM_VSCROLL : WM_HSCROLL;
        HWND parent = GetParent(h);
        if (m == WM_MOUSEMOVE) {
            if (pos != b.dragPos) {
                // Stored before sending, so that a handler which re-enters sees the new value, and
                // moves within one position send nothing.
                b.dragPos = pos;
                SendMessageA(parent, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)),
                             reinterpret_cast<LPARAM>(h));
            }
            return 0;
        }
        // The drag ends before the parent is told. The record is not touched after this, because a
        // handler may destroy the bar and erase it.
        b.dragging = false;
        ReleaseCapture();
        SendMessageA(parent, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)),
                     reinterpret_cast<LPARAM>(h));
        SendMessageA(parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_CREATE:
        bars()[h];
        return 0;
    case WM_DESTROY:
        bars().erase(h);
        return 0;
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

Bar* barOf(HWND h, int which) {
    // Only scrollbar controls have records; a window's own standard bars are not served.
    if (which != SB_CTL)
        return nullptr;
    auto it = bars().find(h);
    return it == bars().end() ? nullptr : &it->second;
}

} // namespace

namespace controls {

void registerScrollBar() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = scrollProc;
    wc.lpszClassName = "SCROLLBAR";
    RegisterClassA(&wc);
}

} // namespace controls

BOOL SetScrollRange(HWND h, int which, int minPos, int maxPos, BOOL redraw) {
    Bar* b = barOf(h, which);
    // A reversed range is refused, which std::clamp below also depends on.
    if (!b || minPos > maxPos)
        return FALSE;
    b->minPos = minPos;
    b->maxPos = maxPos;
    // Keeps the position inside the range: 80 becomes 50 when the range shrinks to 0..50.
    b->pos = std::clamp(b->pos, minPos, maxPos);
    if (redraw)
        InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL GetScrollRange(HWND h, int which, int* minPos, int* maxPos) {
    Bar* b = barOf(h, which);
    if (!b || !minPos || !maxPos)
        return FALSE;
    *minPos = b->minPos;
    *maxPos = b->maxPos;
    return TRUE;
}

// Returns the position before the change; 0 may also mean that there is no such bar.
int SetScrollPos(HWND h, int which, int pos, BOOL redraw) {
    Bar* b = barOf(h, which);
    if (!b)
        return 0;
    const int old = b->pos;
    b->pos = std::clamp(pos, b->minPos, b->maxPos);
    if (redraw && b->pos != old)
        InvalidateRect(h, nullptr, TRUE);
    return old;
}

int GetScrollPos(HWND h, int which) {
    Bar* b = barOf(h, which);
    return b ? b->pos : 0;
}

} // namespace win
