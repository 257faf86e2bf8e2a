// Menu fixtures: "MENU" resource templates (the 32-bit form: a header of two words, then the
// items, each a flag word, an identifier word unless it opens a submenu, and a NUL-ended
// UTF-16 text; the last item of each level carries the end flag).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MenuTemplateItem {
    std::string text; // Latin-1; empty with id 0 for a separator
    std::uint16_t id = 0;
    std::uint16_t flags = 0;                // grayed 0x1, disabled 0x2, checked 0x8
    std::vector<MenuTemplateItem> children; // a submenu when not empty
};

std::vector<std::uint8_t> writeMenuTemplate(const std::vector<MenuTemplateItem>& items);
// A bar of two menus with a separator, a nested submenu and grayed and checked items.
std::vector<MenuTemplateItem> sampleMenu();

} // namespace fixtures
