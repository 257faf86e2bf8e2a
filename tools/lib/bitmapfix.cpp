// Image fixtures: BITMAP resources and .bmp files.
#include "bitmapfix.h"

#include <stdexcept>

namespace fixtures {
namespace {

// Appends the low bytes of v, least significant first, so put(b, 0x4D42, 2) stores 0x42 then 0x4D,
// the letters "BM".
void put(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

} // namespace

Bytes writeBitmap(const BitmapImage& im) {
    const int d = im.depth;
    if (d != 1 && d != 8 && d != 16 && d != 24 && d != 32) {
        throw std::runtime_error("writeBitmap: depth 1, 8, 16, 24 or 32");
    }
    // The signs are tested before the product, so no negative size is cast to an unsigned one. The
    // exact pixel count matters because the loop below indexes pixels unchecked.
    if (im.width < 1 || im.height < 1 ||
        im.pixels.size() != static_cast<std::size_t>(im.width) * im.height) {
        throw std::runtime_error("writeBitmap: width x height pixels");
    }
    // Rows are padded to a multiple of four bytes: width 3 at depth 24 is 72 bits, which gives a
    // pitch of 12 with 9 bytes used.
    const std::size_t pitch = ((static_cast<std::size_t>(im.width) * d + 31) / 32) * 4;
    const std::size_t image = pitch * im.height;
    const std::size_t table = im.colors.size() * 4;
    Bytes b;
    if (im.fileHeader) {
        put(b, 0x4D42, 2);
        put(b, static_cast<std::uint32_t>(14 + 40 + table + image), 4);
        put(b, 0, 4);
        put(b, static_cast<std::uint32_t>(14 + 40 + table), 4);
    }
    put(b, 40, 4);
    put(b, static_cast<std::uint32_t>(im.width), 4);
    put(b, static_cast<std::uint32_t>(im.topDown ? -im.height : im.height), 4);
    put(b, 1, 2);
    put(b, static_cast<std::uint32_t>(d), 2);
    put(b, 0, 4);
    put(b, static_cast<std::uint32_t>(image), 4);
    put(b, 0, 4);
    put(b, 0, 4);
    // clrUsed changes just this header field. The table below still holds all of colors, so a
    // fixture can carry a count that differs from its table.
    put(b, static_cast<std::uint32_t>(im.clrUsed >= 0 ? im.clrUsed : int(im.colors.size())), 4);
    put(b, 0, 4);
    for (std::uint32_t c : im.colors) {
        put(b, c & 0xFFFFFF, 4); // blue, green, red, 0
    }
    const std::size_t start = b.size();
    // The zero fill supplies the row padding and the clear bits of depth 1, which the loop never
    // writes.
    b.resize(start + image, 0);
    for (int y = 0; y < im.height; ++y) {
        // Bottom-up storage puts picture row 0 last: at height 4 it becomes stored row 3.
        const int stored = im.topDown ? y : im.height - 1 - y;
        std::uint8_t* row = b.data() + start + static_cast<std::size_t>(stored) * pitch;
        for (int x = 0; x < im.width; ++x) {
            const std::uint32_t v = im.pixels[static_cast<std::size_t>(y) * im.width + x];
            switch (d) {
            case 1:
                if (v & 1) {
                    // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in row[1].
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                }
                break;
            case 8:
                row[x] = static_cast<std::uint8_t>(v);
                break;
            case 16:
                row[2 * x] = static_cast<std::uint8_t>(v);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            default:
                for (int i = 0; i < d / 8; ++i) {
                    row[(d / 8) * x + i] = static_cast<std::uint8_t>(i < 3 ? v >> (8 * i) : 0);
                }
                break;
            }
        }
    }
    return b;
}

} // namespace fixtures
