// Byte-order reversal of words in place.
#include "qzbyteorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The count is in words, not bytes: two 16-bit words change the first four bytes and leave the
// other four alone. A zero or negative count must change nothing.
TEST(ByteOrder, SwapsInPlace) {
    struct Case {
        int width; // 16 or 32
        int count;
        Bytes expected;
    };
    const Bytes input = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const Case cases[] = {
        {16, 2, {0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, 0xDE, 0xF0}},
        {16, 4, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE}},
        {16, 0, input},
        {16, -3, input},
        {32, 1, {0x78, 0x56, 0x34, 0x12, 0x9A, 0xBC, 0xDE, 0xF0}},
        {32, 2, {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}},
        {32, 0, input},
        {32, -1, input},
    };
    for (const Case& c : cases) {
        // One byte of offset: the words need no alignment.
        Bytes buffer(input.size() + 1);
        std::copy(input.begin(), input.end(), buffer.begin() + 1);
        if (c.width == 16)
            swapBytes16(buffer.data() + 1, c.count);
        else
            swapBytes32(buffer.data() + 1, c.count);
        EXPECT_EQ(Bytes(buffer.begin() + 1, buffer.end()), c.expected)
            << c.width << " x " << c.count;
        // The byte in front of the words is still zero, so the swap did not reach back to an
        // aligned address.
        EXPECT_EQ(buffer[0], 0);
    }
}

// Here the words are compared as numbers instead of bytes: 0x1234 becomes 0x3412 whatever the
// machine's own byte order. The array with 0xFF00 and 0x00FF shows that neither half is lost or
// sign-extended.
TEST(ByteOrder, SwapWordAndTypedWords) {
    std::uint16_t word = 0x1234;
    swapWord(&word);
    EXPECT_EQ(word, 0x3412);
    std::array<std::uint32_t, 2> longs = {0x11223344u, 0xA0B0C0D0u};
    swapBytes32(longs.data(), 2);
    EXPECT_EQ(longs[0], 0x44332211u);
    EXPECT_EQ(longs[1], 0xD0C0B0A0u);
    std::array<std::uint16_t, 3> shorts = {0x0102, 0xFF00, 0x00FF};
    swapBytes16(shorts.data(), 3);
    EXPECT_EQ(shorts, (std::array<std::uint16_t, 3>{0x0201, 0x00FF, 0xFF00}));
}

} // namespace
