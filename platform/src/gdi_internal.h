// Inside the drawing layer: surfaces, the objects behind the handles and the device context.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "win/gdi.h"
#include "win/region.h"

namespace win {

struct Screen;

// A view of pixels a device context draws into: a bitmap's memory or the screen.
struct Surface {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bpp = 0;   // 1, 8, 16 (5-5-5), 24 or 32
    int pitch = 0; // bytes between stored rows
    bool topDown = true;
    // A one-bit device bitmap expands through the text and background colours.
    bool monoDevice = false;
    // Colour table for 1 and 8 bits: either RGBQUADs or PALETTEENTRYs.
    const RGBQUAD* quads = nullptr;
    const PALETTEENTRY* entries = nullptr;
    int numColors = 0;
    Screen* screen = nullptr; // set when drawing reaches the display

    BYTE* row(int y) const {
        const int r = topDown ? y : height - 1 - y;
        return bits + static_cast<std::ptrdiff_t>(r) * pitch;
    }
    // Colour-table entry i as 0x00BBGGRR.
    COLORREF tableColor(int i) const;
    bool valid() const { return bits != nullptr && width > 0 && height > 0; }
};

inline bool isEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
// The common part of two rectangles; all zeros when they do not meet.
inline RECT intersect(const RECT& a, const RECT& b) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return isEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

// Row size of a DIB: bits rounded up to whole 32-bit words; 0 when it would overflow.
std::size_t dibPitch(long long width, int bpp);

// The surface of a bitmap's pixels.
Surface bitmapSurface(BitmapObject& b);
// The surface of the screen's pixels (8 bits through the screen's palette).
Surface screenSurface();

} // namespace win

// The device context behind an HDC.
struct win::HDC__ {
    enum class Kind { Memory, Window };
    Kind kind = Kind::Memory;
    HWND hwnd = nullptr;
    // Selected objects, by slot: bitmap (memory DCs), palette, brush, pen, font.
    enum Slot { BitmapSlot, PaletteSlot, BrushSlot, PenSlot, FontSlot, SlotCount };
    win::HGDIOBJ objects[SlotCount] = {};
    win::BitmapObject* bitmap() const {
        return static_cast<win::BitmapObject*>(objects[BitmapSlot]);
    }
    win::PaletteObject* palette() const {
        return static_cast<win::PaletteObject*>(objects[PaletteSlot]);
    }
    win::BrushObject* brush() const { return static_cast<win::BrushObject*>(objects[BrushSlot]); }
    win::PenObject* pen() const { return static_cast<win::PenObject*>(objects[PenSlot]); }
    win::FontObject* font() const { return static_cast<win::FontObject*>(objects[FontSlot]); }
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    POINT pos{0, 0};
    bool hasClip = false;
    Region clip; // in the DC's coordinates
};

namespace win {

// The drawing target of a DC: its surface, the offset of the DC's origin on the surface and the
// area that may be drawn (device coordinates). A target's area takes the list of one that is
// gone, so that drawing through a clip of many pieces allocates nothing once the lists have
// grown.
struct Target {
    Surface surface;
    POINT origin{0, 0};
    Region area;

    Target();
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
};

// Fills t for dc; false when the DC draws nothing (no bitmap, no window). The DC's clip region
// limits what it draws, not what is read from it as a source (withClip false).
bool dcTarget(HDC dc, Target& t, bool withClip = true);
bool isLiveDC(HDC dc);
// Resolves a COLORREF to a pixel value of the surface, through the DC's palette.
DWORD colorToPixel(HDC dc, const Surface& s, COLORREF c);
// The colour of a pixel value, 0x00BBGGRR.
COLORREF pixelToColor(const Surface& s, DWORD pixel);
DWORD readPixel(const Surface& s, int x, int y);
void writePixel(Surface& s, int x, int y, DWORD v);
// Index of the colour nearest to c in a table (first of equals).
int nearestIndex(const Surface& s, COLORREF c);
// Marks a changed rectangle (device coordinates) of a screen surface.
void touch(const Surface& s, const RECT& r);
// Fills the rectangle (device coordinates, already clipped) with a pixel value and rop.
void fillPixels(Surface& s, const RECT& r, DWORD pixel, DWORD rop);

// Window DCs: supplied by the windowing layer (client origin on the screen and the area of the
// window that is visible); false when the handle is no window.
bool windowDrawArea(HWND hwnd, POINT& origin, Region& visible);

PaletteObject* defaultPaletteObject();
// A DC of its own on the whole screen (DirectDraw's primary surface), and its end.
HDC createScreenDC();
void destroyScreenDC(HDC dc);
FontObject* stockSystemFont();

} // namespace win
