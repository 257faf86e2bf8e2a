// The random helpers, the palette filter and the 16-bit reading of script numbers.
#include "gameutil.h"

#include "qzcolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

namespace {

TEST(GameRandom, IsTheProgramsGeneratorFromItsSeed) {
    gameSeedRandom(1);
    // seed * 22695477 + 1, bits 16..30.
    std::uint32_t s = 1;
    for (int i = 0; i < 5; ++i) {
        s = s * 22695477u + 1u;
        EXPECT_EQ(gameRandom(), static_cast<std::int32_t>((s >> 16) & 0x7FFF));
    }
}

TEST(GameRandom, RandomBelowRangesAndAvoidance) {
    gameSeedRandom(12345);
    EXPECT_EQ(randomBelow(0, 0), 0);
    EXPECT_EQ(randomBelow(-5, 0), 0);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(randomBelow(1, 0), 0);
        EXPECT_EQ(randomBelow(2, 0), 1); // 0 is always moved on
        const std::int64_t r = randomBelow(5, 7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
        EXPECT_NE(randomBelow(6, 3), 3);
    }
    EXPECT_EQ(seen.size(), 5u);
    // A range wider than 32 bits does not overflow.
    EXPECT_GE(randomBelow(std::int64_t(1) << 40, -1), 0);
}

TEST(GameRandom, ShuffleKeepsTheValues) {
    gameSeedRandom(99);
    std::array<std::int32_t, 12> v;
    std::iota(v.begin(), v.end(), 0);
    shuffle(v.data(), static_cast<std::int32_t>(v.size()));
    std::array<std::int32_t, 12> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(sorted[i], i);
    EXPECT_FALSE(std::is_sorted(v.begin(), v.end()));
    std::int32_t one = 7;
    shuffle(&one, 1);
    EXPECT_EQ(one, 7);
}

TEST(PaletteFilter, BrightensTheMiddleEntries) {
    std::array<QZColor, 256> pal;
    for (int i = 0; i < 256; ++i)
        pal[i] = QZColor(0xFFFF, 0xFFFF, 0xFFFF, i);
    pal[20] = QZColor(0, 0, 0, 20);
    pal[30] = QZColor(0x8000, 0x4000, 0x0000, kQZColorRGB);
    pal[40] = QZColor(0xFF00, 0xFF00, 0xFF00);
    const std::array<QZColor, 256> before = pal;
    brightenPalette(pal.data());
    for (int i : {0, 9, 246, 255})
        EXPECT_EQ(pal[i], before[i]) << i;
    EXPECT_EQ(pal[10], QZColor(0xFE00, 0xFE00, 0xFE00, kQZColorRGB));
    EXPECT_EQ(pal[20], QZColor(8519, 8519, 8519, kQZColorRGB));
    EXPECT_EQ(pal[40], QZColor(0xFE00, 0xFE00, 0xFE00, kQZColorRGB));
    // Hue and saturation stay; the value rises by 0.13.
    const double v = 0x8000 / 65535.0 + 0.13;
    EXPECT_EQ(pal[30].red, static_cast<std::uint16_t>(v * 65535));
    EXPECT_EQ(pal[30].green, static_cast<std::uint16_t>(v * 0.5 * 65535));
    EXPECT_EQ(pal[30].blue, 0);
    for (int i = 10; i <= 245; ++i)
        EXPECT_GE(std::max({pal[i].red, pal[i].green, pal[i].blue}), 8519) << i;
}

TEST(ScriptNumbers, ShortKeepsTheLow16Bits) {
    struct Case {
        const char* text;
        std::int16_t value;
    };
    const Case cases[] = {{"65535", -1},
                          {"  42x", 42},
                          {"-1", -1},
                          {"", 0},
                          {"65536", 0},
                          {"32768", -32768},
                          {"99999999999999999999", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(parseScriptShort(c.text), c.value) << c.text;
}

} // namespace
