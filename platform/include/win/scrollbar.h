// The SCROLLBAR control class (SBS_HORZ or SBS_VERT) drawn by the layer: arrows at both ends
// and a thumb on the track. A click on an arrow sends the parent SB_LINEUP or SB_LINEDOWN, on
// the track SB_PAGEUP or SB_PAGEDOWN (WM_VSCROLL or WM_HSCROLL, the control as lParam); a
// dragged thumb SB_THUMBTRACK with the position it has reached in the high word as it moves,
// then SB_THUMBPOSITION and SB_ENDSCROLL when it is let go. The owner moves the thumb with
// SetScrollPos.
#pragma once

#include "win/types.h"
#include "win/user.h"

namespace win {

inline constexpr DWORD SBS_HORZ = 0x0;
inline constexpr DWORD SBS_VERT = 0x1;
inline constexpr int SB_CTL = 2;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

// For a SCROLLBAR control (bar SB_CTL); the position is kept inside the range.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);

} // namespace win
