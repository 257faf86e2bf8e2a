// Pictures for tests: PNG files read back as RGB, and pixel comparison of 8-bit grids (the
// screen, a canvas) and RGB pictures that names the first pixel that differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top to bottom, 3 bytes a pixel

    const std::uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// Reads a PNG file as RGB; false (and an empty image) when it cannot.
bool readPng(const std::string& path, RgbImage& out);

// A view of 8-bit pixels: rows of width bytes, stride bytes apart.
struct PixelGrid {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    std::uint8_t at(int x, int y) const { return bits[y * stride + x]; }
};

// The virtual screen's pixels.
PixelGrid screenPixels();

// "" when got and want hold the same pixels in the same size; otherwise what differs,
// as "size 64x48, wanted 32x32" or "pixel (3, 7): 12, wanted 249 (5 pixels differ)".
std::string pixelDifference(const PixelGrid& got, const PixelGrid& want);
std::string pixelDifference(const RgbImage& got, const RgbImage& want);
