// The single-instance link between copies of the program. A top-level window
// listens on a per-user socket (in $XDG_RUNTIME_DIR, else /tmp) named after its
// window class; FindWindowA in another copy then finds it, and BringWindowToTop,
// SetForegroundWindow and SendMessageA(WM_SYSCOMMAND, SC_RESTORE) on the found
// window reach the first copy. On by default except under the headless backend;
// BRIVAL_SINGLE_INSTANCE=0 switches it off.
#pragma once

#include <string>

#include "win/types.h"

namespace win {

void setSingleInstanceEnabled(bool on);
// The window of another copy listening for that class (what FindWindowA finds
// when no window of this process has the class), or null.
HWND findWindowOfOtherCopy(LPCSTR className);
// The socket on which a copy listens for that class. A socket there that belongs
// to another user is not a copy of the program: it is neither found nor replaced.
std::string singleInstanceSocketPath(LPCSTR className);

} // namespace win
