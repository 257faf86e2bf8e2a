// Device-independent bitmaps read from a "BITMAP" resource or a stream, with an invisible
// colour and the one-bit mask made from it for transparent drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qzcolor.h"

class QZIStream;
class QZResFile;

class QZBitmap {
public:
    QZBitmap(short id, QZResFile* file);
    // The stream must have been opened whole; the caller keeps it.
    explicit QZBitmap(QZIStream* stream);
    QZBitmap(const QZBitmap&) = delete;
    QZBitmap& operator=(const QZBitmap&) = delete;
    ~QZBitmap();

    // Reads the bitmap from the stream; a bad one leaves the bitmap empty.
    void createInstance(QZIStream* stream);
    // Parses a bitmap from bytes ("BM" file header optional); false leaves it empty.
    bool parse(const std::uint8_t* bytes, std::size_t length);

    void setInvisibleColor(const QZColor& c);
    const QZColor& getInvisibleColor() const { return invisibleColor; }
    // Copies the colour table into colors (up to 256 entries); true when it has any.
    bool getPalette(QZColor* colors) const;
    void makeMask();

    bool isEmpty() const { return image.empty(); }
    std::int32_t getWidth() const { return width; }
    // As stored: positive for bottom-up rows, negative for top-down.
    std::int32_t getHeight() const { return height; }
    std::int32_t getDepth() const { return depth; }
    // The information header, colour table and rows; null when empty.
    const std::uint8_t* getImage() const { return image.empty() ? nullptr : image.data(); }
    std::uint8_t* getImage() { return image.empty() ? nullptr : image.data(); }
    // Bytes from the header to the pixels.
    std::size_t pixelOffset() const;
    const std::uint8_t* getMask() const { return mask.empty() ? nullptr : mask.data(); }

private:
    void clear();
    std::uint32_t colorCount() const;

    std::int32_t height = 0;
    std::int32_t width = 0;
    QZColor invisibleColor;
    std::int32_t depth = 0;
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> mask;
};
