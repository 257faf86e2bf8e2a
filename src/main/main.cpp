// The program: the game's main function behind the framework's entry. The display backends
// that the build carries register themselves.
#include "gamemain.h"
#include "qzapp.h"

namespace {
int runGame() {
    gameMain();
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QZAppSetGameMain(runGame);
    return QZAppEntry(argc, argv);
}
