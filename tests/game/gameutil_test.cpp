// The palette filter and the 16-bit reading of script numbers.
#include "gameutil.h"

#include "qzcolor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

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
