// Writes a "DIALOG" resource template: the game's warning dialog.
//   makedialog OUTPUT
#include "dialogfix.h"
#include "manifest.h"

namespace {
const char kUsage[] = "usage: makedialog OUTPUT\n"
                      "  writes the warning dialog's template (resource 129: the buttons 1 and 2,\n"
                      "  the message 101, the check box 102 and its label 103)\n";
} // namespace

int main(int argc, char** argv) {
    return fixtures::writeOutputCommand(argc, argv, "makedialog", kUsage, [] {
        return fixtures::writeDialogTemplate(fixtures::warningDialog());
    });
}
