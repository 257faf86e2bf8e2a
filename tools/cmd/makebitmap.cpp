// Writes a test "BITMAP" image: a diagonal ramp with the invisible colour on one diagonal.
//   makebitmap <depth 8|16|24|32> <width> <height> [topdown] [file] <output>
//   topdown: rows stored top first (negative height); file: with the "BM" file header.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "bitmapfix.h"
#include "manifest.h"

namespace {
// Computes a test picture pixel by pixel from its coordinates and hands it to writeBitmap, whose
// bytes go to the last argument. The pixel values depend on the depth: palette indices at 8 bits,
// packed colours otherwise. Bad usage exits with 2, a failure to build or write with 1.
const char kUsage[] = "usage: makebitmap DEPTH WIDTH HEIGHT [topdown] [file] OUTPUT\n"
                      "  DEPTH    bits per pixel: 8, 16, 24 or 32\n"
                      "  topdown  rows stored top first (negative height)\n"
                      "  file     with the \"BM\" file header\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc < 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fixtures::BitmapImage im;
    im.depth = std::atoi(argv[1]);
    im.width = std::atoi(argv[2]);
    im.height = std::atoi(argv[3]);
    // Scans only between the height and the last argument, which is the output; the words may come
    // in either order and others are ignored.
    for (int i = 4; i < argc - 1; ++i) {
        im.topDown = im.topDown || std::strcmp(argv[i], "topdown") == 0;
        im.fileHeader = im.fileHeader || std::strcmp(argv[i], "file") == 0;
    }
    if (im.depth == 8) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Repeats the index in three bytes for a grey ramp: 252 gives 0xFCFCFC.
            im.colors.push_back(i * 0x010101u);
        }
    }
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 16 + y);
            std::uint32_t p = 0;
            switch (im.depth) {
            case 8:
                p = x == y ? 252 : (v & 0xFF);
                break;
            case 16:
                // The mask keeps the ramp within 15 bits; the diagonal sets just the low five.
                p = x == y ? 0x1F : (v & 0x7FFF);
                break;
            default:
                // Off the diagonal the low byte stays zero, so no ramp pixel can equal 0x0000FF.
                // For x=2, y=1, v is 33 and p is 0x216300.
                p = x == y ? 0x0000FF : ((v & 0xFF) << 16) | ((v * 3 & 0xFF) << 8);
                break;
            }
            im.pixels.push_back(p);
        }
    }
    try {
        const fixtures::Bytes b = fixtures::writeBitmap(im);
        std::ofstream out(argv[argc - 1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        // One test covers both steps, since a failed open also leaves the stream in a failed
        // state.
        if (!out) {
            std::fprintf(stderr, "makebitmap: cannot write %s\n", argv[argc - 1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makebitmap: %s\n", e.what());
        return 1;
    }
    return 0;
}
