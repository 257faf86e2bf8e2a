// Small helpers of the game shell: the palette filter that brightens every palette and the
// 16-bit reading of script numbers.
#pragma once

#include <cstdint>

struct QZColor;

// Raises the value of palette entries 10..245 by 0.13 (hexcone model); an entry that comes
// out with every channel at 0xFF00 or more is pulled down to 0xFE00. The flag is unused.
void brightenPalette(QZColor* palette, std::int32_t flag = 0);

// A script number (parseScriptNumber64 of the log) kept to its low 16 bits as a signed value.
std::int16_t parseScriptShort(const char* text);
