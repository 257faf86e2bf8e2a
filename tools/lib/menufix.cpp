// MENU resource templates for tests.
#include "menufix.h"

namespace fixtures {

namespace {

void word(std::vector<std::uint8_t>& out, unsigned w) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
}

// A popup's children follow its own text at once, so the template is the menu walked depth first,
// and the end flag is what closes a level. The popup bit (0x10) and the end bit (0x80) are added
// to the item's own flags: "Dois", checked and last, gets 0x8 | 0x80 = 0x88, and "Ajuda", a popup
// and last, gets 0x90.
void level(std::vector<std::uint8_t>& out, const std::vector<MenuTemplateItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuTemplateItem& it = items[i];
        const bool popup = !it.children.empty();
        unsigned flags = it.flags | (popup ? 0x10u : 0u) | (i + 1 == items.size() ? 0x80u : 0u);
        word(out, flags);
        if (!popup)
            word(out, it.id);
        // Unsigned, so that a byte such as 0xE9 becomes the word 0x00E9 and not the sign-extended
        // 0xFFE9.
        for (unsigned char c : it.text)
            word(out, c);
        word(out, 0);
        if (popup)
            level(out, it.children);
    }
}

} // namespace

std::vector<std::uint8_t> writeMenuTemplate(const std::vector<MenuTemplateItem>& items) {
    std::vector<std::uint8_t> out;
    word(out, 0);
    word(out, 0);
    level(out, items);
    return out;
}

std::vector<MenuTemplateItem> sampleMenu() {
    return {{"&Jogo",
             0,
             0,
             {{"&Novo", 101, 0, {}},
              {"", 0, 0, {}},
              {"Recentes", 0, 0, {{"Um", 111, 0, {}}, {"Dois", 112, 0x8, {}}}},
              {"Sair\tAlt+F4", 102, 0x1, {}}}},
            {"Ajuda", 0, 0, {{"Sobre", 201, 0, {}}}}};
}

} // namespace fixtures
