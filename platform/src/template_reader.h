// Reading of resource templates: little-endian words and double words, zero-ended UTF-16 texts
// (characters past 255 read as '?'), names or numbers, and double-word alignment.
#pragma once

#include <string>

#include "win/types.h"

namespace win {

struct TemplateReader {
    const unsigned char* base;
    const unsigned char* p;
    const unsigned char* end;
    bool word(unsigned& out) {
        if (end - p < 2)
            return false;
        out = static_cast<unsigned>(p[0] | (p[1] << 8));
        p += 2;
        return true;
    }
    bool dword(DWORD& out) {
        unsigned lo = 0, hi = 0;
        if (!word(lo) || !word(hi))
            return false;
        out = static_cast<DWORD>(lo | (hi << 16));
        return true;
    }
    bool shortValue(short& out) {
        unsigned w = 0;
        if (!word(w))
            return false;
        out = static_cast<short>(w);
        return true;
    }
    bool text(std::string& out) {
        for (;;) {
            unsigned c = 0;
            if (!word(c))
                return false;
            if (c == 0)
                return true;
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
    }
    // A name or a number (0xFFFF then the number, kept as "#N").
    bool nameOrNumber(std::string& out) {
        if (end - p >= 2 && p[0] == 0xFF && p[1] == 0xFF) {
            p += 2;
            unsigned n = 0;
            if (!word(n))
                return false;
            out = "#" + std::to_string(n);
            return true;
        }
        return text(out);
    }
    void align() {
        if ((p - base) % 4 && end - p >= 2)
            p += 4 - (p - base) % 4;
        if (p > end)
            p = end;
    }
};

} // namespace win
