// The virtual display: one 8-bit frame with a hardware palette. GDI and
// DirectDraw both draw into it; a host presents it.
#pragma once

#include <vector>

#include "win/types.h"

namespace win {

// The twenty static colours of an 8-bit display: entries 0-9 and 246-255.
inline constexpr int kStaticColorsLow = 10;        // 0..9
inline constexpr int kStaticColorsHighFirst = 246; // 246..255
extern const PALETTEENTRY kStaticColors[20];
// True for an entry that holds a static colour.
constexpr bool isStaticColorIndex(int i) {
    return i < kStaticColorsLow || i >= kStaticColorsHighFirst;
}

struct Screen {
    int width = 640;
    int height = 480;
    int pitch = 640;          // bytes between rows
    std::vector<BYTE> pixels; // height * pitch bytes, one palette index each
    PALETTEENTRY palette[256]{};
    // Advanced on every palette change; a host compares it with what it last showed.
    DWORD paletteSerial = 1;
    // Area changed since the last present (empty when nothing changed).
    RECT dirty{0, 0, 0, 0};
    // The depth the display reports (BITSPIXEL and PLANES of the screen); the
    // frame itself is always 8 bits. Tests change them to try other displays.
    int reportedBitsPerPixel = 8;
    int reportedPlanes = 1;

    BYTE* row(int y) {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    }
    const BYTE* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    }
    RECT bounds() const { return RECT{0, 0, width, height}; }

    // Reallocates the frame (filled with index 0) and resets the palette to
    // the static colours with black between them; everything becomes dirty.
    void resize(int w, int h);
    // Adds a rectangle (clipped to the screen) to the changed area.
    void markDirty(const RECT& r);
    void markAllDirty() { markDirty(bounds()); }
    bool isDirty() const { return dirty.right > dirty.left && dirty.bottom > dirty.top; }
    // Sets palette entries [first, first+count) and marks the palette changed.
    void setPalette(int first, int count, const PALETTEENTRY* entries);
    void markPaletteChanged() { ++paletteSerial; }
    // Answers the changed area and empties it.
    RECT takeDirty();
};

// The one display of the process: 640x480, or larger when BRIVAL_SCREEN says so
// (for example BRIVAL_SCREEN=800x600).
Screen& screen();

// Converts rows of the screen through its palette to 32-bit XRGB pixels,
// for the area r (clipped); dst points at the pixel for (r.left, r.top).
void screenToXrgb(const Screen& s, const RECT& r, std::uint32_t* dst, int dstPitchPixels);

} // namespace win
