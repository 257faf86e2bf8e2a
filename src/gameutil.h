// Small helpers of the game shell: the program's random generator, the palette
// filter that brightens every palette, and the decimal reading of script numbers.
#pragma once

#include <cstdint>

struct QZColor;

// The program's one generator: seed * 22695477 + 1, each result bits 16..30 (0..32767).
void gameSeedRandom(std::uint32_t seed);
std::int32_t gameRandom();

// An integer in 0..n-1, moved one on (wrapping) when it equals avoid; 0 when n <= 0.
std::int64_t randomBelow(std::int64_t n, std::int64_t avoid);
// Shuffles n values in place by 2n swaps of two different places.
void shuffle(std::int32_t* values, std::int32_t n);

// Raises the value of palette entries 10..245 by 0.13 (hexcone model); an entry that comes
// out with every channel at 0xFF00 or more is pulled down to 0xFE00. The flag is unused.
void brightenPalette(QZColor* palette, std::int32_t flag = 0);

// A script number (parseScriptNumber64 of the log) kept to its low 16 bits as a signed value.
std::int16_t parseScriptShort(const char* text);
