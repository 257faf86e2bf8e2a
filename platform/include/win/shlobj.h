// The user's own folders of the shell.
#pragma once

#include "win/types.h"

namespace win {

// The user's local application data: the host's folder of user state ($XDG_STATE_HOME when
// it is an absolute path, else ~/.local/state).
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
// With a folder: makes it, and the folders above it, when missing (private to the user, as
// user state is).
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr HRESULT S_FALSE = 1;

// The folder of csidl with subFolder below it (none for null or ""), in Windows form, into
// path (MAX_PATH characters). S_OK when the folder exists (made first with
// CSIDL_FLAG_CREATE), S_FALSE when it does not, E_FAIL when there is no such folder or it
// cannot be made.
HRESULT SHGetFolderPathAndSubDirA(HWND owner, int csidl, HANDLE token, DWORD flags,
                                  LPCSTR subFolder, LPSTR path);

} // namespace win
