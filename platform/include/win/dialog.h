// Modal dialogs from DIALOG resource templates, and the controls they hold: buttons (push,
// default push, check box, radio) and static text, drawn by the layer in the system font.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "win/msgbox.h" // IDOK, IDCANCEL
#include "win/types.h"
#include "win/user.h"

namespace win {

inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WORD BN_CLICKED = 0;

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_PUSHED = 4;

inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_ABSALIGN = 0x01;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_MODALFRAME = 0x80;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Shows the dialog of the template (RT_DIALOG, the 32-bit form with UTF-16 texts; its
// controls of the layer's classes, by name or by the standard atoms) where the template puts
// it (centred with DS_CENTER; kept on the screen), its controls in the template's font,
// disables the owner and runs its own loop until EndDialog. Esc, the close box and WM_CLOSE
// send IDCANCEL, Return the default button's id, Tab moves the focus among the WS_TABSTOP
// controls, the arrows among a group's radio buttons, Space presses the focused button.
// Answers EndDialog's result, or -1 when the template is missing or malformed.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* tmpl, DWORD size, HWND owner,
                                DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog units of the system font: the average character width in the low word, the
// height in the high word (a dialog unit is a quarter of the one, an eighth of the other).
LONG GetDialogBaseUnits();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Scripted answers (tests, and the headless backend): each dialog that opens while one is
// queued has the listed controls clicked in order, as BN_CLICKED commands through its own
// procedure, without waiting for input. A dialog still open after them runs its loop.
void queueDialogClicks(const std::vector<int>& controlIds);
// Forgets the queued answers and the answered dialogs.
void clearDialogClicks();
// What each dialog answered from a script showed, read just before its clicks: the text of
// each control by id. Taking them empties the list.
struct AnsweredDialog {
    std::map<int, std::string> texts;
};
std::vector<AnsweredDialog> takeAnsweredDialogs();

} // namespace win
