// Shared pieces of the layer's controls and dialogs.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

namespace win::controls {

inline constexpr COLORREF kFace = RGB(192, 192, 192);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kGrayText = RGB(128, 128, 128);
inline constexpr COLORREF kTitle = RGB(0, 0, 128);

void fill(HDC dc, const RECT& r, COLORREF c);
void frame(HDC dc, const RECT& r, COLORREF c, int thick);
// Registers BUTTON, STATIC and SCROLLBAR once.
void registerClasses();
bool isSystemClass(LPCSTR name);
void registerScrollBar();
// A click: an automatic check box or radio button changes, and the parent gets BN_CLICKED.
void clickButton(HWND button);
bool isButton(HWND h);

} // namespace win::controls
