// The program's one pseudo-random generator and the helpers built on it.
#pragma once

#include <cstdint>

// Seeds the generator (the script engine's one generator).
void gameSrand(std::uint32_t seed);
// The next number, 0 to 32767: seed * 22695477 + 1, bits 16 to 30.
std::int32_t gameRand();
// A number in 0..n-1 other than avoid when n > 1; 0 when n <= 0.
std::int32_t randomBelow(std::int32_t n, std::int32_t avoid);
// Shuffles n values in place (2n random swaps); nothing for n <= 1.
void shuffle(std::int32_t* values, std::int32_t n);
