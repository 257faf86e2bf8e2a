// Shared pieces of the layer's controls and dialogs.
#pragma once

#include <vector>

#include "win/gdi.h"
#include "win/user.h"

namespace win::controls {

inline constexpr COLORREF kFace = RGB(192, 192, 192);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kGrayText = RGB(128, 128, 128);
inline constexpr COLORREF kTitle = RGB(0, 0, 128);
// The width of a control's own scroll bar (WS_VSCROLL).
inline constexpr int kBarWidth = 16;

void fill(HDC dc, const RECT& r, COLORREF c);
void frame(HDC dc, const RECT& r, COLORREF c, int thick);
// Registers BUTTON, STATIC, SCROLLBAR, LISTBOX and EDIT once.
void registerClasses();
bool isSystemClass(LPCSTR name);
void registerScrollBar();
void registerListBox();
void registerEdit();
// A click: an automatic check box or radio button changes, and the parent gets BN_CLICKED.
void clickButton(HWND button);
bool isButton(HWND h);
bool isRadio(HWND h);
// The controls of h's group in made order: from the last WS_GROUP control up to h (or the
// first control) to before the next WS_GROUP control.
std::vector<HWND> groupOf(HWND h);

// The colours of a control from its parent: the device context gets the default text and
// background colours, the parent may change them on ctlColorMessage (WM_CTLCOLOR...) and
// answer a brush; r is filled with that brush, or with the default background. Answers the
// parent's brush, or null.
HBRUSH paintBackground(HWND control, HDC dc, UINT ctlColorMessage, const RECT& r,
                       COLORREF defaultText, COLORREF defaultBack);
// WM_SETFONT and WM_GETFONT for every control class; true when the message was one of them.
bool fontMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Selects the control's font (the system font when none was set); answers the old one.
HGDIOBJ selectFont(HWND control, HDC dc);
// Forgets what the shared tables hold of a destroyed control.
void forgetControl(HWND control);
// The parent hears of a notification: WM_COMMAND with the control's id and code.
void notifyParent(HWND control, WORD code);

} // namespace win::controls
