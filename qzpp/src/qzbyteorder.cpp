// Byte-order reversal of 16- and 32-bit words in place.
#include "qzbyteorder.h"

#include <utility>

// Works on single bytes, so the words need no alignment; a count of zero or less changes nothing,
// and a second call restores the order.
void swapBytes16(void* words, std::int32_t count) {
    auto* p = static_cast<unsigned char*>(words);
    for (std::int32_t i = 0; i < count; ++i, p += 2)
        std::swap(p[0], p[1]);
}

void swapBytes32(void* words, std::int32_t count) {
    auto* p = static_cast<unsigned char*>(words);
    for (std::int32_t i = 0; i < count; ++i, p += 4) {
        // Bytes 1 2 3 4 become 4 3 2 1.
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

void swapWord(void* word) {
    swapBytes16(word, 1);
}
