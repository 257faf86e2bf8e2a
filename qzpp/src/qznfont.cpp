// NFNT bitmap fonts: the font record, the location and offset/width tables and the strike.
// Every field and offset is checked against the resource's length; a bad resource makes an
// empty font (it measures 0 and draws nothing) and posts a warning.
#include "qznfont.h"

#include <algorithm>
#include <cstring>

#include "qzistream.h"
#include "qzsobexc.h"
#include "win/qzappguard.h"

namespace {

// Turns the bytes of an NFNT resource into glyph metrics and a one-bit strike bitmap held in a
// memory DC. Both constructors fill a cached stream and pass its bytes to parse(), which empties
// the font, checks the header and tables against the length, and only then stores anything.
// Measuring goes through glyph(), which tries a fallback code when a character has no glyph of its
// own. After a failed parse valid stays false, so no glyph is found and text measures 0.
const char kClassName[] = "QZNFNTFont";

// The bytes 01 02 give 258 in big-endian order and 513 in little-endian order. Values from 0x8000
// up come out negative, so callers that need them unsigned must cast back.
std::int16_t read16(const std::uint8_t* p, bool bigEndian) {
    return static_cast<std::int16_t>(bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

} // namespace

const char* QZNFNTFont::classID() {
    return kClassName;
}

QZNFNTFont::QZNFNTFont(short id, QZResFile* file) {
    QZ_REQUIRE_APP("QZNFNTFont::QZNFNTFont - global instances of QZNFNTFont are not allowed!",
                   "QZNFNTFont::QZNFNTFont - must have an QZApp instance before creating an "
                   "QZNFNTFont!");
    setName("NFNT");
    QZIStreamRes stream(id, "NFNT", file, kQZIStreamCache, nullptr);
    stream.seek(0);
    const std::int32_t n = stream.fill();
    // A negative count becomes length 0, which parse refuses. Since parse copies what it keeps,
    // the local stream may go when the constructor ends.
    if (!parse(stream.getData(), n > 0 ? static_cast<std::size_t>(n) : 0)) {
        QZSobExceptionPostWarning("QZNFNTFont::QZNFNTFont - bad or missing NFNT resource", this);
    }
}

// The stream remains the caller's and is not deleted here. An uncached stream causes two warnings,
// its own and the general one; a null stream causes only the general one.
QZNFNTFont::QZNFNTFont(QZIStream* stream) {
    QZ_REQUIRE_APP("QZNFNTFont::QZNFNTFont - global instances of QZNFNTFont are not allowed!",
                   "QZNFNTFont::QZNFNTFont - must have an QZApp instance before creating an "
                   "QZNFNTFont!");
    setName("NFNT");
    bool ok = false;
    if (stream != nullptr && stream->isCached()) {
        stream->seek(0);
        const std::int32_t n = stream->fill();
        ok = parse(stream->getData(), n > 0 ? static_cast<std::size_t>(n) : 0);
    } else {
        QZ_WARN_IF(stream != nullptr, "QZNFNTFont::QZNFNTFont - QZIStream source must be cached!");
    }
    if (!ok) {
        QZSobExceptionPostWarning("QZNFNTFont::QZNFNTFont - bad or missing NFNT resource", this);
    }
}

QZNFNTFont::~QZNFNTFont() {
    clear();
}

void QZNFNTFont::clear() {
    if (strikeDC != nullptr) {
        // The DC's first bitmap goes back before the strike is deleted, because GDI does not
        // delete a bitmap that is still selected into a DC.
        win::SelectObject(strikeDC, oldBitmap);
        win::DeleteDC(strikeDC);
    }
    if (strikeBitmap != nullptr) {
        win::DeleteObject(strikeBitmap);
    }
    strikeDC = nullptr;
    strikeBitmap = nullptr;
    oldBitmap = nullptr;
    record = QZNFNTRecord{};
    locations.clear();
    widths.clear();
    strikeImage.clear();
    size = 0;
    style = 0;
    valid = false;
}

bool QZNFNTFont::parse(const std::uint8_t* bytes, std::size_t length) {
    clear();
    // The header is 13 fields of two bytes, 26 in all, and is read without further checks.
    if (bytes == nullptr || length < 26) {
        return false;
    }
    // The low byte of a big-endian font type has bit 7 clear.
    const bool big = (bytes[1] & 0x80) == 0;
    std::int16_t f[13];
    for (int i = 0; i < 13; ++i) {
        f[i] = read16(bytes + 2 * i, big);
    }
    // The values are placed by position, so the order here must match the members of QZNFNTRecord.
    QZNFNTRecord r{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
    // Negative values must be refused before the casts below, which would turn them into huge
    // sizes. kernMax is not tested, as it may well be negative.
    if (r.firstChar < 0 || r.lastChar < r.firstChar || r.fRectHeight < 0 || r.rowWords < 0 ||
        r.ascent < 0 || r.descent < 0 || r.owTLoc < 0) {
        return false;
    }
    // Byte length of each of the two tables, which have two entries more than there are
    // characters. Characters 32 to 126 are 95, so 97 entries and 194 bytes.
    const std::size_t n = static_cast<std::size_t>(r.lastChar - r.firstChar + 3) * 2;
    const std::size_t rowBytes = static_cast<std::size_t>(r.rowWords) * 2;
    // The strike follows the header directly: 10 words a row and 12 rows end at 26 + 20 * 12 =
    // 266.
    const std::size_t strikeEnd = 26 + rowBytes * static_cast<std::size_t>(r.fRectHeight);
    // owTLoc counts 16-bit words from byte 16: a value of 222 puts the table at 16 + 444 = 460.
    const std::size_t owOffset = 16 + static_cast<std::size_t>(r.owTLoc) * 2;
    // The location table lies in the n bytes just before the offset/width table, so that table
    // must start at least n bytes after the header.
    if (strikeEnd > length || owOffset < 26 + n || owOffset + n > length) {
        return false;
    }
    record = r;
    widths.assign(bytes + owOffset, bytes + owOffset + n);
    locations.resize(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        // Cast back to unsigned, so that strike columns above 32767 do not turn negative.
        locations[i] = static_cast<std::uint16_t>(read16(bytes + owOffset - n + 2 * i, big));
    }

    // The strike as a one-bit bottom-up DIB: the first strike row is the top of the image.
    const std::size_t dibRow = (rowBytes + 3) & ~std::size_t(3);
    const std::size_t rows = static_cast<std::size_t>(r.fRectHeight);
    // The 48 bytes are the 40-byte header and two palette entries of four bytes. The zero fill
    // also makes colour 0 black and clears the row padding.
    strikeImage.assign(48 + dibRow * rows, 0);
    win::BITMAPINFOHEADER h{40,
                            r.rowWords * 16,
                            r.fRectHeight,
                            1,
                            1,
                            win::BI_RGB,
                            static_cast<win::DWORD>(dibRow * rows),
                            0,
                            0,
                            2,
                            0};
    std::memcpy(strikeImage.data(), &h, sizeof h);
    const win::RGBQUAD white{255, 255, 255, 0};
    // Byte 44 is palette entry 1, so set bits of the strike are white.
    std::memcpy(strikeImage.data() + 44, &white, 4);
    for (std::size_t y = 0; y < rows; ++y) {
        // With 12 rows, strike row 0 goes to image row 11 and row 11 to image row 0.
        std::memcpy(strikeImage.data() + 48 + (rows - 1 - y) * dibRow, bytes + 26 + y * rowBytes,
                    rowBytes);
    }
    if (rows > 0 && r.rowWords > 0) {
        strikeDC = win::CreateCompatibleDC(nullptr);
        // A new memory DC holds a one-bit bitmap, so the bitmap made to match it is monochrome
        // too.
        strikeBitmap = win::CreateDIBitmap(
            strikeDC, reinterpret_cast<const win::BITMAPINFOHEADER*>(strikeImage.data()),
            win::CBM_INIT, strikeImage.data() + 48,
            reinterpret_cast<const win::BITMAPINFO*>(strikeImage.data()), win::DIB_RGB_COLORS);
        oldBitmap = strikeBitmap != nullptr ? win::SelectObject(strikeDC, strikeBitmap) : nullptr;
    }
    size = r.ascent + r.descent + r.leading;
    style = 0;
    valid = true;
    return true;
}

bool QZNFNTFont::ownGlyph(unsigned c, QZNFNTGlyph& out) const {
    // The tables are indexed by the code itself.
    if (c + 1 >= locations.size()) {
        return false;
    }
    const std::uint8_t off = widths[2 * c];
    const std::uint8_t adv = widths[2 * c + 1];
    // Both bytes 0xFF mark a character without a glyph.
    if (off == 0xFF && adv == 0xFF) {
        return false;
    }
    const std::uint32_t from = locations[c];
    const std::uint32_t to = locations[c + 1];
    const std::uint32_t strikeColumns = static_cast<std::uint32_t>(record.rowWords) * 16;
    // Equal columns are accepted: such a glyph has no pixels but still advances, as a space does.
    if (to < from || to > strikeColumns) {
        return false;
    }
    // With an offset byte of 1 and kernMax -2 the glyph starts at -1, left of the pen.
    out.offset = off + record.kernMax;
    out.advance = adv;
    out.column = static_cast<std::int32_t>(from);
    out.width = static_cast<std::int32_t>(to - from);
    return true;
}

// On false, out keeps what the caller put there, because ownGlyph writes it only when it succeeds;
// getTextBounds relies on that.
bool QZNFNTFont::glyph(unsigned char c, QZNFNTGlyph& out) const {
    if (!valid) {
        return false;
    }
    if (ownGlyph(c, out)) {
        return true;
    }
    return ownGlyph(static_cast<unsigned>((record.lastChar - 1) & 0xFF), out);
}

std::int32_t QZNFNTFont::glyphHeight() const {
    // Limited to the rows the strike has: ascent 9 and descent 3 with 11 rows give 11.
    return std::min<std::int32_t>(record.ascent + record.descent, record.fRectHeight);
}

std::int32_t QZNFNTFont::getWidth(const char* text) {
    std::int32_t w = 0;
    if (text == nullptr) {
        return 0;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        QZNFNTGlyph g;
        // Without the cast, characters above 127 could be negative where char is signed and pick
        // the wrong entry.
        if (glyph(static_cast<unsigned char>(*p), g)) {
            w += g.advance;
        }
    }
    return w;
}

QZRect QZNFNTFont::getTextBounds(const char* text) {
    QZRect r(0, -record.ascent, 0, record.descent);
    if (text == nullptr || *text == '\0') {
        return r;
    }
    const std::size_t len = std::strlen(text);
    // Zeroed first, so that a character without any glyph adds nothing to the bounds.
    QZNFNTGlyph first{0, 0, 0, 0};
    QZNFNTGlyph last{0, 0, 0, 0};
    glyph(static_cast<unsigned char>(text[0]), first);
    glyph(static_cast<unsigned char>(text[len - 1]), last);
    r.left = first.offset;
    // Replaces the last advance by the pixels really covered. Advances 7 and 6, with a last offset
    // of 1 and width of 4, give 13 - 6 + 1 + 4 = 12.
    r.right = getWidth(text) - last.advance + last.offset + last.width;
    return r;
}
