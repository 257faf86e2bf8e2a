// Writes a "MENU" resource template: the sample menu of the fixtures.
//   makemenu OUTPUT
#include "manifest.h"
#include "menufix.h"

namespace {
const char kUsage[] = "usage: makemenu OUTPUT\n"
                      "  writes the sample MENU template (two menus, a separator, a submenu,\n"
                      "  grayed and checked items)\n";
} // namespace

int main(int argc, char** argv) {
    return fixtures::writeOutputCommand(argc, argv, "makemenu", kUsage, [] {
        return fixtures::writeMenuTemplate(fixtures::sampleMenu());
    });
}
