// The program: the display backends it carries, and the game's main function.
#include "gamemain.h"
#include "qzapp.h"

#ifdef BRIVAL_HAVE_SDL
#include "win/sdl_host.h"
#endif

namespace {
int runGame() {
    gameMain();
    return 0;
}
} // namespace

int main(int argc, char** argv) {
#ifdef BRIVAL_HAVE_SDL
    win::sdl::registerHost();
#endif
    QZAppSetGameMain(runGame);
    return QZAppEntry(argc, argv);
}
