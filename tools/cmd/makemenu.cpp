// Writes a "MENU" resource template: the sample menu of the fixtures.
//   makemenu OUTPUT
#include <cstdio>

#include "manifest.h"
#include "menufix.h"
#include "rsclib.h"

namespace {
const char kUsage[] = "usage: makemenu OUTPUT\n"
                      "  writes the sample MENU template (two menus, a separator, a submenu,\n"
                      "  grayed and checked items)\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!fixtures::writeFileBytes(argv[1], fixtures::writeMenuTemplate(fixtures::sampleMenu()))) {
        std::fprintf(stderr, "makemenu: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
