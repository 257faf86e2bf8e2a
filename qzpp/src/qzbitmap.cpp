// Bitmaps: the header, the colour count and the pixel length are checked against the data; a
// short or unknown image makes an empty bitmap.
#include "qzbitmap.h"

#include <cstring>

#include "qzcanvas.h"
#include "qzistream.h"
#include "win/gdi.h"
#include "win/qzappguard.h"

namespace {

// Keeps a bitmap as one block, the 40-byte header followed by the colour table and the pixel rows,
// and derives from it a one-bit mask of the see-through pixels. Both constructors pass a cached
// stream to createInstance, which fills it from the start and gives the bytes to parse. parse
// stores the block and the sizes only once its checks have passed, so makeMask can index the rows
// without further bounds checks. The mask uses the invisible colour in force when it is made, so
// setInvisibleColor has to come before makeMask.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
std::uint64_t rowBytes(std::uint64_t width, std::uint32_t depth) {
    return ((width * depth + 31) / 32) * 4;
}

// This limit also keeps the mask's size, never larger than the image's, within the 32-bit size
// field that makeMask fills.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 28;

} // namespace

QZBitmap::QZBitmap(short id, QZResFile* file) {
    QZ_REQUIRE_APP("QZBitmap::QZBitmap - global instances of QZBitmap are not allowed!",
                   "QZBitmap::QZBitmap - must have an QZApp instance before creating an QZBitmap!");
    QZIStreamRes stream(id, "BITMAP", file, kQZIStreamCache, nullptr);
    createInstance(&stream);
}

QZBitmap::QZBitmap(QZIStream* stream) {
    QZ_REQUIRE_APP("QZBitmap::QZBitmap - global instances of QZBitmap are not allowed!",
                   "QZBitmap::QZBitmap - must have an QZApp instance before creating an QZBitmap!");
    if (stream == nullptr || !stream->isCached()) {
        QZ_WARN_IF(true, "QZBitmap::QZBitmap - QZIStream source must be cached!");
        return;
    }
    createInstance(stream);
}

QZBitmap::~QZBitmap() = default;

void QZBitmap::clear() {
    image.clear();
    mask.clear();
    width = height = depth = 0;
}

void QZBitmap::createInstance(QZIStream* stream) {
    clear();
    if (stream == nullptr) {
        return;
    }
    stream->seek(0);
    const std::int32_t n = stream->fill();
    parse(stream->getData(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool QZBitmap::parse(const std::uint8_t* bytes, std::size_t length) {
    clear();
    if (bytes == nullptr) {
        return false;
    }
    std::size_t skip = 0;
    // The file form has 14 bytes before the info header; the resource form begins with the info
    // header itself, whose first byte is 40, not 'B'.
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        skip = 14;
    }
    if (length < skip + 40 || le32(bytes + skip) != 40) {
        QZ_WARN_IF(true, "QZBitmap::createInstance - unknown bitmap type!");
        return false;
    }
    const std::uint8_t* h = bytes + skip;
    const auto w = static_cast<std::int32_t>(le32(h + 4));
    const auto ht = static_cast<std::int32_t>(le32(h + 8));
    const std::uint32_t bits = std::uint32_t(h[14]) | (std::uint32_t(h[15]) << 8);
    const std::uint32_t compression = le32(h + 16);
    std::uint32_t used = le32(h + 32);
    // A negative height means rows stored top down and is accepted; INT32_MIN is refused because
    // its negation does not fit 32 bits.
    if (w <= 0 || ht == 0 || ht == INT32_MIN || compression != win::BI_RGB ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32) || used > 256) {
        return false;
    }
    if (bits == 8 && used == 0) {
        used = 256;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(ht < 0 ? -std::int64_t(ht) : ht);
    const std::uint64_t pixels = rowBytes(static_cast<std::uint64_t>(w), bits) * rows;
    // An 8-bit image of 10 by 10 with 256 colours needs 40 + 1024 + 120 bytes. The earlier header
    // check keeps length - skip from wrapping, and surplus bytes at the end are accepted.
    const std::uint64_t needed = 40 + 4 * std::uint64_t(used) + pixels;
    if (pixels > kMaxPixelBytes || needed > length - skip) {
        return false; // short image
    }
    image.assign(bytes + skip, bytes + length);
    width = w;
    height = ht;
    depth = static_cast<std::int32_t>(bits);
    std::uint8_t* table = image.data() + 40;
    if (bits == 8) {
        // A count of 0 was taken as 256 and must be written back, since pixelOffset reads it from
        // the block and would otherwise answer 40 instead of 1064.
        std::memcpy(image.data() + 32, &used, 4);
        if (used == 256) {
            QZColor defaults[256];
            QZCanvas::defaultPalette(defaults);
            for (int i = 0; i < 256; ++i) {
                // The first and last ten entries take the default palette's colours; entries 10 to
                // 245 stay the image's own.
                if (i < 10 || i >= 246) {
                    table[4 * i] = defaults[i].blue8();
                    table[4 * i + 1] = defaults[i].green8();
                    table[4 * i + 2] = defaults[i].red8();
                }
            }
        }
        invisibleColor = QZColor(252);
    } else {
        invisibleColor = QZColor(0, 0, 0xFF00);
    }
    return true;
}

std::uint32_t QZBitmap::colorCount() const {
    return image.empty() ? 0 : le32(image.data() + 32);
}

std::size_t QZBitmap::pixelOffset() const {
    return 40 + 4 * std::size_t(colorCount());
}

void QZBitmap::setInvisibleColor(const QZColor& c) {
    // A mismatch only warns: the colour is stored all the same, and an existing mask is not
    // rebuilt.
    QZ_WARN_IF(depth == 8 && c.index < 0, "QZBitmap::setInvisibleColor - expects an index");
    QZ_WARN_IF(depth > 8 && c.index != kQZColorRGB, "QZBitmap::setInvisibleColor - expects RGB");
    invisibleColor = c;
}

bool QZBitmap::getPalette(QZColor* colors) const {
    const std::uint32_t n = colorCount();
    // Null asks only whether there is a colour table; otherwise the array needs room for
    // colorCount() entries.
    if (colors == nullptr) {
        return n > 0;
    }
    const std::uint8_t* t = image.data() + 40;
    for (std::uint32_t i = 0; i < n && i < 256; ++i) {
        colors[i] = QZColor(std::uint16_t(t[4 * i + 2] << 8), std::uint16_t(t[4 * i + 1] << 8),
                            std::uint16_t(t[4 * i] << 8));
    }
    return n > 0;
}

void QZBitmap::makeMask() {
    if (image.empty()) {
        return;
    }
    const std::uint64_t rows =
        static_cast<std::uint64_t>(height < 0 ? -std::int64_t(height) : height);
    const auto maskRow = static_cast<std::size_t>(rowBytes(std::uint64_t(width), 1));
    // The 48 bytes are the header and two colours: entry 0 stays black, entry 1 becomes white and
    // marks invisible pixels. The height keeps its sign, so row y means the same in both images.
    mask.assign(48 + maskRow * rows, 0);
    win::BITMAPINFOHEADER mh{
        40, width, height, 1, 1, win::BI_RGB, static_cast<win::DWORD>(maskRow * rows), 0, 0, 2, 0};
    std::memcpy(mask.data(), &mh, sizeof mh);
    const win::RGBQUAD white{255, 255, 255, 0};
    std::memcpy(mask.data() + 44, &white, 4);

    std::uint32_t key = 0;
    if (depth == 8) {
        key = static_cast<std::uint32_t>(invisibleColor.index) & 0xFF;
    } else if (depth == 16) {
        // Five bits per channel, red highest: the default blue 0xFF00 gives 31, so the key is
        // 0x001F. The comparison below drops the unused top bit.
        key = ((invisibleColor.red >> 11) << 10) | ((invisibleColor.green >> 11) << 5) |
              (invisibleColor.blue >> 11);
    } else {
        key = (std::uint32_t(invisibleColor.red >> 8) << 16) |
              (std::uint32_t(invisibleColor.green >> 8) << 8) | (invisibleColor.blue >> 8);
    }
    const std::size_t imageRow =
        static_cast<std::size_t>(rowBytes(std::uint64_t(width), std::uint32_t(depth)));
    const std::uint8_t* px = image.data() + pixelOffset();
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* src = px + y * imageRow;
        std::uint8_t* dst = mask.data() + 48 + y * maskRow;
        for (std::int32_t x = 0; x < width; ++x) {
            bool invisible = false;
            switch (depth) {
            case 8:
                invisible = src[x] == key;
                break;
            case 16:
                invisible = ((src[2 * x] | (src[2 * x + 1] << 8)) & 0x7FFF) == key;
                break;
            default: {
                // Serves 24 and 32 bits alike; a fourth byte is ignored.
                const std::uint8_t* p = src + static_cast<std::size_t>(x) * (depth / 8);
                invisible =
                    (p[0] + (std::uint32_t(p[1]) << 8) + (std::uint32_t(p[2]) << 16)) == key;
                break;
            }
            }
            if (invisible) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        }
    }
}
