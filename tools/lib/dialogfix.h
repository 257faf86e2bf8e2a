// Dialog fixtures: "DIALOG" resource templates (the 32-bit form: the dialog's style, counts,
// position and size in dialog units, no menu, the default class, a UTF-16 caption, the font
// when DS_SETFONT is set; then each control DWORD-aligned with its style, rectangle, id,
// class by atom and text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct DialogControl {
    std::uint16_t id = 0;
    std::uint16_t atom = 0x80; // 0x80 BUTTON, 0x82 STATIC
    std::uint32_t style = 0;   // WS_CHILD and WS_VISIBLE are added
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string text; // Latin-1
};

struct DialogTemplate {
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption; // Latin-1
    std::string font;    // with DS_SETFONT when not empty
    std::uint16_t points = 8;
    std::vector<DialogControl> controls;
};

std::vector<std::uint8_t> writeDialogTemplate(const DialogTemplate& d);
// The game's warning dialog (resource 129): the buttons "Continuar" (1) and "Sair" (2), the
// message (static 101), the check box 102 and its label (static 103).
DialogTemplate warningDialog();

} // namespace fixtures
