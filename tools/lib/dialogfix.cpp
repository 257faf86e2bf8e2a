// DIALOG resource templates for tests and the program's resource table.
#include "dialogfix.h"

namespace fixtures {

namespace {

// Stores the low byte first and drops bits above the sixteenth.
void word(std::vector<std::uint8_t>& out, unsigned w) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
}
void dword(std::vector<std::uint8_t>& out, std::uint32_t d) {
    word(out, d & 0xFFFF);
    word(out, d >> 16);
}
// Latin-1 codes equal the first 256 UTF-16 units, so widening each byte is the whole conversion.
// Reading through unsigned char keeps 0xAA from becoming 0xFFAA where char is signed. An empty
// string leaves just the terminator.
void text(std::vector<std::uint8_t>& out, const std::string& s) {
    for (unsigned char c : s)
        word(out, c);
    word(out, 0);
}
// Counts from the start of out, so it works only while the template begins at offset 0 of the
// vector.
void align(std::vector<std::uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

constexpr std::uint32_t kChildVisible = 0x40000000u | 0x10000000u;
constexpr std::uint32_t kSetFont = 0x40;

} // namespace

std::vector<std::uint8_t> writeDialogTemplate(const DialogTemplate& d) {
    std::vector<std::uint8_t> out;
    // This flag tells a reader that a point size and face name follow the caption. It must rest on
    // the same test as the block that writes them, or the controls would be read from the wrong
    // place.
    dword(out, d.style | (d.font.empty() ? 0 : kSetFont));
    dword(out, 0);
    word(out, static_cast<unsigned>(d.controls.size()));
    // The cast keeps negative coordinates as 16-bit two's complement: -1 becomes 0xFFFF.
    for (int v : {d.x, d.y, d.cx, d.cy})
        word(out, static_cast<std::uint16_t>(v));
    word(out, 0); // no menu
    word(out, 0); // the default class
    text(out, d.caption);
    if (!d.font.empty()) {
        word(out, d.points);
        text(out, d.font);
    }
    for (const DialogControl& c : d.controls) {
        // Texts vary in length, so each control is aligned before it is written; the last one gets
        // no padding after it.
        align(out);
        dword(out, c.style | kChildVisible);
        dword(out, 0);
        for (int v : {c.x, c.y, c.cx, c.cy})
            word(out, static_cast<std::uint16_t>(v));
        word(out, c.id);
        // 0xFFFF says that the class is an atom and not a string.
        word(out, 0xFFFF);
        word(out, c.atom);
        text(out, c.text);
        word(out, 0); // no creation data
    }
    return out;
}

DialogTemplate warningDialog() {
    constexpr std::uint32_t kPopup = 0x80000000u, kCaption = 0x00C00000u, kSysMenu = 0x00080000u,
                            kModalFrame = 0x80, kTabStop = 0x00010000u, kGroup = 0x00020000u;
    DialogTemplate d;
    d.style = kPopup | kCaption | kSysMenu | kModalFrame;
    d.x = 100;
    d.y = 90;
    d.cx = 240;
    d.cy = 120;
    d.caption = "Os Brivalos - 4\xAA S\xE9rie";
    d.font = "MS Sans Serif";
    d.controls = {{1, 0x80, kTabStop, 104, 96, 50, 14, "Continuar"},
                  {2, 0x80, kTabStop, 172, 96, 50, 14, "Sair"},
                  {101, 0x82, kGroup, 34, 4, 202, 59, ""},
                  {102, 0x80, kTabStop | 0x3, 11, 69, 12, 15, ""},
                  {103, 0x82, kGroup, 24, 72, 208, 19, ""}};
    return d;
}

} // namespace fixtures
