// The common open and save dialogs: the record they fill and the hook through which a
// backend shows them (or a test answers them).
#pragma once

#include <string>

#include "win/types.h"

namespace win {

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr;
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    // In: the initial name; out: the chosen path, cut to nMaxFile - 1 characters.
    LPSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
};

// Show the dialog; TRUE with the chosen path in lpstrFile, FALSE when cancelled.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);

// What really asks the user. It answers true with a path, or false for cancel; save is
// true for the save dialog. The default answers from the scripted answers below; when none
// is left it shows the drawn dialog on a host that shows dialogs, and cancels elsewhere.
using FileDialogHandler = bool (*)(const OPENFILENAMEA& ofn, bool save, std::string& path);
// The layer's own dialog: the folder, a name field and a sorted list of the folder's
// sub-folders ("[name]", "[..]" up) and of the files that match the pattern (from the
// initial name, "*.*" without one). A double click or Return on a folder enters it, on a file
// chooses it; a name with '*' or '?' lists anew. The default handler shows it when no
// scripted answer is left and the host shows dialogs (sdl).
bool drawnFileDialog(const OPENFILENAMEA& ofn, bool save, std::string& path);
// Installs a handler (null restores the default); answers the previous one.
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
// The default handler's answers, taken first to last; an empty text cancels.
void queueFileDialogAnswer(const std::string& path);
void clearFileDialogAnswers();

} // namespace win
