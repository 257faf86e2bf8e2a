// The framework's colour: 16-bit components (an 8-bit value shifted left by 8) and an index:
// -1 an RGB colour, -2 no colour, 0..255 a palette entry.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kQZColorRGB = -1;
inline constexpr std::int32_t kQZColorNone = -2;

struct QZColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::int32_t index = kQZColorRGB;

    QZColor() = default;
    QZColor(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::int32_t i = kQZColorRGB)
        : red(r), green(g), blue(b), index(i) {}
    // A palette entry (or kQZColorNone); the components are 0.
    explicit QZColor(std::int32_t paletteIndex) : index(paletteIndex) {}

    // From 8-bit components.
    static QZColor fromRGB8(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return QZColor(std::uint16_t(r << 8), std::uint16_t(g << 8), std::uint16_t(b << 8));
    }
    static QZColor none() { return QZColor(kQZColorNone); }

    std::uint8_t red8() const { return std::uint8_t(red >> 8); }
    std::uint8_t green8() const { return std::uint8_t(green >> 8); }
    std::uint8_t blue8() const { return std::uint8_t(blue >> 8); }
    bool isNone() const { return index < kQZColorRGB; }
    bool isRGB() const { return index == kQZColorRGB; }
    bool isIndex() const { return index >= 0; }

    bool operator==(const QZColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && index == o.index;
    }
};
