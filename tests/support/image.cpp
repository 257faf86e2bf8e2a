// Pictures for tests: PNG reading and pixel comparison.
#include "image.h"

#include <png.h>

#include <sstream>

#include "win/screen.h"

// Decodes PNG files into packed RGB through libpng's simplified API and compares two pictures
// pixel by pixel, answering in words a test can print. Both pixelDifference overloads check the
// sizes first, then hand compare two lambdas, one that tests a pixel and one that describes it.
// compare scans row by row, and an empty string means no difference. screenPixels lends a view of
// the screen's own buffer, so later drawing shows through it.
bool readPng(const std::string& path, RgbImage& out) {
    out = RgbImage{};
    png_image image{};
    // libpng refuses the structure unless its version is filled in before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    // The format must be chosen before the size is computed, since PNG_IMAGE_SIZE depends on it: 3
    // bytes a pixel here. The row stride of 0 passed below means rows without padding, which
    // RgbImage::at relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    // Filled only after decoding succeeded, so a failure leaves the empty image set at the top.
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb = std::move(rgb);
    return true;
}

PixelGrid screenPixels() {
    win::Screen& s = win::screen();
    return PixelGrid{s.pixels.data(), s.width, s.height, s.pitch};
}

namespace {

std::string sizeDifference(int gw, int gh, int ww, int wh) {
    std::ostringstream o;
    o << "size " << gw << "x" << gh << ", wanted " << ww << "x" << wh;
    return o.str();
}

template <class Same, class Describe>
std::string compare(int width, int height, Same same, Describe describe) {
    long differ = 0;
    int fx = 0;
    int fy = 0;
    // The old value of differ is 0 only at the first mismatch, whose place is kept; the scan goes
    // on to count the rest.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!same(x, y) && differ++ == 0) {
                fx = x;
                fy = y;
            }
    if (differ == 0)
        return "";
    std::ostringstream o;
    o << "pixel (" << fx << ", " << fy << "): " << describe(fx, fy) << " (" << differ
      << (differ == 1 ? " pixel differs)" : " pixels differ)");
    return o.str();
}

} // namespace

std::string pixelDifference(const PixelGrid& got, const PixelGrid& want) {
    // compare walks got's size and reads want at the same places, so unequal sizes must be turned
    // away first.
    if (got.width != want.width || got.height != want.height)
        return sizeDifference(got.width, got.height, want.width, want.height);
    return compare(
        got.width, got.height, [&](int x, int y) { return got.at(x, y) == want.at(x, y); },
        [&](int x, int y) {
            std::ostringstream o;
            // Without the casts the stream would print the bytes as characters.
            o << int(got.at(x, y)) << ", wanted " << int(want.at(x, y));
            return o.str();
        });
}

std::string pixelDifference(const RgbImage& got, const RgbImage& want) {
    if (got.width != want.width || got.height != want.height)
        return sizeDifference(got.width, got.height, want.width, want.height);
    auto rgb = [](const std::uint8_t* p) {
        std::ostringstream o;
        o << "rgb(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ")";
        return o.str();
    };
    return compare(
        got.width, got.height,
        [&](int x, int y) {
            const std::uint8_t* a = got.at(x, y);
            const std::uint8_t* b = want.at(x, y);
            return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
        },
        [&](int x, int y) { return rgb(got.at(x, y)) + ", wanted " + rgb(want.at(x, y)); });
}
