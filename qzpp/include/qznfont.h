// Macintosh NFNT bitmap fonts read from a stream; the canvas draws their glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qzfont.h"

class QZIStream;
class QZResFile;

// The 26-byte font record, in host order.
struct QZNFNTRecord {
    std::int16_t fontType;
    std::int16_t firstChar;
    std::int16_t lastChar;
    std::int16_t widMax;
    std::int16_t kernMax;
    std::int16_t nDescent;
    std::int16_t fRectWidth;
    std::int16_t fRectHeight;
    std::int16_t owTLoc;
    std::int16_t ascent;
    std::int16_t descent;
    std::int16_t leading;
    std::int16_t rowWords;
};

// One glyph as the tables give it.
struct QZNFNTGlyph {
    std::int32_t offset; // from the pen, kern included
    std::int32_t advance;
    std::int32_t column; // in the strike
    std::int32_t width;  // image columns
};

class QZNFNTFont : public QZFont {
public:
    QZNFNTFont(short id, QZResFile* file);
    // The stream must have been opened whole; the caller keeps it.
    explicit QZNFNTFont(QZIStream* stream);
    ~QZNFNTFont() override;

    static const char* classID();

    std::int32_t getAscent() override { return record.ascent; }
    std::int32_t getDescent() override { return record.descent; }
    std::int32_t getLeading() override { return record.leading; }
    std::int32_t getWidth(const char* text) override;
    QZRect getTextBounds(const char* text) override;
    const char* getClassID() override { return classID(); }

    // Parses a whole resource; a bad one leaves the font empty and answers false.
    bool parse(const std::uint8_t* bytes, std::size_t length);
    // False for an empty font (a bad or missing resource).
    bool isValid() const { return valid; }

    // The glyph drawn for c: the character's own, else the replacement (lastChar - 1), else none.
    bool glyph(unsigned char c, QZNFNTGlyph& out) const;
    const QZNFNTRecord& getRecord() const { return record; }
    // Rows of the glyphs: ascent + descent, within the strike.
    std::int32_t glyphHeight() const;
    win::HDC getStrikeDC() const { return strikeDC; }
    // The strike as a one-bit bottom-up DIB (header, two colours, rows).
    std::uint8_t* getStrikeImage() { return strikeImage.empty() ? nullptr : strikeImage.data(); }
    std::int32_t strikeRows() const { return record.fRectHeight; }

private:
    void clear();
    bool ownGlyph(unsigned c, QZNFNTGlyph& out) const;

    QZNFNTRecord record{};
    std::vector<std::uint16_t> locations;
    std::vector<std::uint8_t> widths;
    std::vector<std::uint8_t> strikeImage;
    win::HDC strikeDC = nullptr;
    win::HBITMAP strikeBitmap = nullptr;
    win::HGDIOBJ oldBitmap = nullptr;
    bool valid = false;
};
