// The program's entry: backend choice, display, end signals and the command line around WinMain.
#include "win/entry.h"

#include <cstdio>
#include <string>

#include "win/host.h"
#include "win/kernel.h"
#include "win/screen.h"
#include "win/startup.h"
#include "win/user.h"

namespace win {

// Chooses a display backend, opens the display, then turns on end-session signals and calls
// winMain, closing the display when it returns. Either failed step prints its reason and returns 1
// without reaching winMain.
int RunWinMain(int argc, char** argv, WinMainProc winMain, const char* preferred) {
    startupMark("entry");
    const char* reason = nullptr;
    if (!chooseHost(preferred, &reason)) {
        std::fprintf(stderr, "brival: %s\n", reason ? reason : "no display backend");
        return 1;
    }
    if (!host().open(screen(), false)) {
        std::fprintf(stderr, "brival: cannot open the display (%s backend): %s\n", host().name(),
                     host().message());
        return 1;
    }
    startupMark("display open");
    enableEndSessionSignals();
    std::string cmd;
    // argv[0] is left out, and single spaces join the rest: the two arguments "a b" and "c" arrive
    // as a b c.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmd += ' ';
        cmd += argv[i];
    }
    const int r = winMain(GetModuleHandleA(nullptr), nullptr, cmd.data(), SW_SHOW);
    host().close();
    return r;
}

} // namespace win
