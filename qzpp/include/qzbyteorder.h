// Byte-order reversal of 16- and 32-bit words in place. The words need no alignment.
#pragma once

#include <cstdint>

// Exchanges the two bytes of each of count 16-bit words; nothing for a count of 0 or less.
void swapBytes16(void* words, std::int32_t count);
// Reverses the four bytes of each of count 32-bit words; nothing for a count of 0 or less.
void swapBytes32(void* words, std::int32_t count);
// Exchanges the two bytes of one 16-bit word.
void swapWord(void* word);
