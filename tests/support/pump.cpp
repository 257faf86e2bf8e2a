// The message pump of tests.
#include "pump.h"

#include "win/user.h"

// Takes messages off the queue without waiting, to dispatch them or to throw them away, and stops
// at the limit so that handlers that keep posting cannot hang a test.
int pumpMessages(int limit) {
    win::MSG m;
    int n = 0;
    // The limit is tested before the peek, so a message beyond it stays queued.
    while (n < limit && win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE | win::PM_NOYIELD)) {
        win::TranslateMessage(&m);
        win::DispatchMessageA(&m);
        ++n;
    }
    return n;
}

void dropMessages(int limit) {
    win::MSG m;
    for (int n = 0;
         n < limit && win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE | win::PM_NOYIELD); ++n) {
    }
}
