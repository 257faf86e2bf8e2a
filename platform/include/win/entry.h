// The program's entry on this system: the display backend chosen and opened around WinMain.
#pragma once

#include "win/types.h"

namespace win {

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);

// Chooses the display backend (BRIVAL_BACKEND, preferred unless set) and opens the display,
// turns SIGTERM, SIGINT and SIGHUP into the system's request to end, calls winMain with the
// program's instance and the arguments joined by blanks, and closes the display. Answers
// winMain's result, or 1 after a message on standard error when no display can be opened.
int RunWinMain(int argc, char** argv, WinMainProc winMain, const char* preferred = "sdl");

} // namespace win
