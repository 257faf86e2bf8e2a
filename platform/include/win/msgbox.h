// MessageBoxA and the hook through which a backend shows (or a test answers) it.
#pragma once

#include "win/types.h"

namespace win {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_TOPMOST = 0x40000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a message box and answers the button that closed it.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The function that really shows the box. The default prints the caption and
// the text to standard error and answers the box's first button; once a host is installed,
// the host shows it, and when the host's system box cannot be shown, the layer draws it on
// the screen (drawMessageBox).
using MessageBoxHandler = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Installs a handler (null restores the default); answers the previous one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The first button of a box of the given style (IDOK, IDABORT, IDYES or IDRETRY).
int defaultMessageBoxAnswer(UINT type);

// The message box drawn by the layer as a modal dialog on the screen: the text wrapped to
// the screen's width in the system font, the style's buttons (the default one from
// MB_DEFBUTTON1..3), a system-modal (or MB_TOPMOST) box a top-most window. A click or Return on a
// button answers it, Space the focused one, Tab moves the focus; Esc and the close box answer
// Cancel, or OK when OK is the only button, and do nothing otherwise. Answers the button, or
// 0 when the dialog could not be shown.
int drawMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

} // namespace win
