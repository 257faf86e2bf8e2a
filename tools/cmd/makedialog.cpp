// Writes a "DIALOG" resource template: the game's warning dialog.
//   makedialog OUTPUT
#include <cstdio>

#include "dialogfix.h"
#include "manifest.h"
#include "rsclib.h"

namespace {
const char kUsage[] = "usage: makedialog OUTPUT\n"
                      "  writes the warning dialog's template (resource 129: the buttons 1 and 2,\n"
                      "  the message 101, the check box 102 and its label 103)\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!fixtures::writeFileBytes(argv[1],
                                  fixtures::writeDialogTemplate(fixtures::warningDialog()))) {
        std::fprintf(stderr, "makedialog: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
