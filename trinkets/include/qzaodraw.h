// Drawing of animation frames: run-length codes decoded straight into canvas memory in eight
// directions, with or without a clip; the hit test by opaque pixel; rewriting colour indices
// inside frames; shared palette records and the pixel formats of deep canvases.
#pragma once

#include <cstdint>

#include "qzcolor.h"
#include "qzlist.h"
#include "qzrect.h"

class QZCanvas;
class QZMemCanvas;
class QZIStream;

// A draw direction: bit 1 mirrors the columns, bit 2 the rows, bit 4 exchanges the axes.
inline constexpr std::uint8_t kAODirections = 8;

// A 256-colour palette shared by the animations that draw on deep canvases, kept in a list in
// order of last use (the record used last is the current one).
class AOPaletteRecord {
public:
    // From 256 six-byte RRGB entries; the record is used once.
    AOPaletteRecord(std::uint16_t id, const std::uint8_t* rrgb, std::int32_t size);
    // A copy of 256 colours with id 0 (a screen palette); used once.
    explicit AOPaletteRecord(const QZColor* colors);
    AOPaletteRecord(const AOPaletteRecord&) = delete;
    AOPaletteRecord& operator=(const AOPaletteRecord&) = delete;

    // Moves the record to the tail of the list and counts one more user.
    void use();
    // One user less; the last one deletes the record.
    void release();

    static AOPaletteRecord* find(std::uint16_t id);
    static AOPaletteRecord* current();
    static const QZList<AOPaletteRecord>& list() { return records; }

    // Through release only; public for the list's flush.
    ~AOPaletteRecord();

    QZColor colors[256];
    std::uint32_t useCount = 0;
    std::uint16_t id = 0;

private:
    static inline QZList<AOPaletteRecord> records;
};

// How a deep canvas packs a colour into a pixel.
struct AOPixelFormat {
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue
    std::int32_t shifts[3] = {0, 0, 0}; // right shifts of the 16-bit channels; negative: left
    std::int32_t bytesPerPixel = 1;

    static AOPixelFormat fromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                   std::int32_t bytesPerPixel);
    std::uint32_t pixelOf(const QZColor& c) const;
};

// Locked pixel memory: the address of row 0 and the step to the next row down (negative for
// bottom-up memory). pixels holds the pixel value of each index on deep canvases.
struct AODrawTarget {
    std::uint8_t* row0 = nullptr;
    std::int32_t pitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 1;
    const std::uint32_t* pixels = nullptr;
};

// The size a frame takes in a direction (exchanged for directions 4..7).
void aoDrawnSize(const std::uint8_t* frame, std::uint8_t direction, std::int32_t& w,
                 std::int32_t& h);

// Decodes a frame at (x, y) into the target, drawing only what falls inside clip and the
// target (null clip: the frame must lie wholly inside the target). Directions above 7 draw
// nothing. rows is the frame's row table from its resource (AOResourceView::rowsOf), or null:
// with it, rows above the clip are not read, and 8-bit rows of directions 0 to 3 are drawn a
// vector at a time.
void aoDecode(const AODrawTarget& t, std::int32_t x, std::int32_t y, const std::uint8_t* frame,
              const QZRect* clip, std::uint8_t direction, const std::uint32_t* rows = nullptr);

// The same into a memory canvas, which is locked for the time; deep canvases take their colours
// from the palette record (or the canvas's own palette without one). A frame not wholly inside
// the canvas is clipped to it.
void aoDecodeFrame(std::int32_t x, std::int32_t y, const std::uint8_t* frame, QZMemCanvas* canvas,
                   std::uint8_t direction, const AOPaletteRecord* palette,
                   const std::uint32_t* rows = nullptr);
void aoDecodeFrameClipped(std::int32_t x, std::int32_t y, const std::uint8_t* frame,
                          QZMemCanvas* canvas, const QZRect& clip, std::uint8_t direction,
                          const AOPaletteRecord* palette, const std::uint32_t* rows = nullptr);

// Whether the pixel at (u, v) from the drawn frame's top-left corner is opaque (a run or a
// literal, whatever its index).
bool aoIsOpaqueAt(const std::uint8_t* frame, std::int32_t u, std::int32_t v,
                  std::uint8_t direction);

// Rewrites the run and literal indices of a frame: a pixel equal to from[i] becomes to[i] for
// the first i that matches.
void aoMapColorIndices(std::uint8_t* frame, std::int32_t count, const std::uint8_t* from,
                       const std::uint8_t* to);

// 256 RRGB entries (i16 red, green, blue, little-endian) into colours; false when size is too
// small for them (the colours are left alone).
bool aoConvertPalette(const std::uint8_t* rrgb, std::int32_t size, QZColor* colors);

// A one-frame resource from the rectangle of an 8-bit canvas (the empty rectangle: the whole
// canvas), owned by the caller (delete[]); null with outSize 0 after an alert for other depths.
std::uint8_t* aoPackFrame(std::int32_t& outSize, QZMemCanvas* canvas, const QZRect& rect,
                          std::uint8_t transparent);
