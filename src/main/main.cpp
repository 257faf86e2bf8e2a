// The program: the game's main function behind the framework's entry. The display backends
// that the build carries register themselves.
#include "gamemain.h"
#include "qzapp.h"

namespace {
int gStatus = 0;
int runGame() {
    gStatus = gameMain();
    return gStatus;
}
} // namespace

// The entry's own status (a second copy's end, say), else the game's.
int main(int argc, char** argv) {
    QZAppSetGameMain(runGame);
    const int entry = QZAppEntry(argc, argv);
    return entry != 0 ? entry : gStatus;
}
