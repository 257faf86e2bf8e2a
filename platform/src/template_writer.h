// Writing of DIALOG templates in memory: little-endian words and double words, texts as one
// UTF-16 unit per Windows-1252 byte (which the template reader gives back unchanged), and
// controls of a predefined class, each aligned to a double word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"
#include "win/user.h"

namespace win {

struct TemplateWriter {
    std::vector<std::uint8_t> bytes;
    void word(unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    void dword(DWORD v) {
        word(v & 0xFFFF);
        word(v >> 16);
    }
    void text(const std::string& s) {
        for (unsigned char c : s)
            word(c);
        word(0);
    }
    void align() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    // A visible child control of the class atom (0x80 button, 0x81 edit, 0x82 static, 0x83
    // list box), with no creation data.
    void control(int id, unsigned atom, DWORD style, int x, int y, int cx, int cy,
                 const std::string& title) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (int v : {x, y, cx, cy})
            word(static_cast<unsigned>(v) & 0xFFFF);
        word(static_cast<unsigned>(id) & 0xFFFF);
        word(0xFFFF);
        word(atom);
        text(title);
        word(0);
    }
};

} // namespace win
