// The virtual display.
#include "win/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {

// Keeps a picture of one-byte palette indices, with 256 colours beside it and one rectangle
// covering what has changed. Drawing code widens that rectangle through markDirty, and the display
// host empties it with takeDirty when it shows a frame. Palette changes are signalled separately,
// since they can recolour pixels that nobody redrew. screenToXrgb turns indices into colours only
// at the end.
const PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

void Screen::resize(int w, int h) {
    width = std::max(1, w);
    height = std::max(1, h);
    // Rows are padded to a multiple of four bytes, so a width of 641 gives a pitch of 644; step
    // between rows by pitch, not width.
    pitch = (width + 3) & ~3;
    pixels.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), 0);
    for (auto& e : palette)
        e = PALETTEENTRY{0, 0, 0, 0};
    for (int i = 0; i < kStaticColorsLow; ++i)
        palette[i] = kStaticColors[i];
    for (int i = 0; i < 10; ++i)
        palette[kStaticColorsHighFirst + i] = kStaticColors[10 + i];
    markPaletteChanged();
    // Cleared first because markDirty joins with the old rectangle unclipped, which could reach
    // past a screen that has just shrunk.
    dirty = RECT{0, 0, 0, 0};
    markAllDirty();
}

void Screen::markDirty(const RECT& r) {
    RECT c{std::max<LONG>(0, r.left), std::max<LONG>(0, r.top), std::min<LONG>(width, r.right),
           std::min<LONG>(height, r.bottom)};
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    if (!isDirty()) {
        dirty = c;
        return;
    }
    // One bounding box is kept: (0,0,10,10) joined with (100,100,110,110) becomes (0,0,110,110),
    // untouched pixels included.
    dirty.left = std::min(dirty.left, c.left);
    dirty.top = std::min(dirty.top, c.top);
    dirty.right = std::max(dirty.right, c.right);
    dirty.bottom = std::max(dirty.bottom, c.bottom);
}

void Screen::setPalette(int first, int count, const PALETTEENTRY* entries) {
    if (first < 0 || count <= 0 || first >= 256 || !entries)
        return;
    // Entries past the end are dropped: first 250 with count 10 copies 6.
    count = std::min(count, 256 - first);
    std::memcpy(palette + first, entries, static_cast<std::size_t>(count) * sizeof(PALETTEENTRY));
    markPaletteChanged();
}

RECT Screen::takeDirty() {
    RECT r = dirty;
    dirty = RECT{0, 0, 0, 0};
    return r;
}

Screen& screen() {
    // Built on first use and never deleted, so the reference stays valid during program exit.
    static Screen* s = [] {
        auto* p = new Screen();
        // BRIVAL_SCREEN=WIDTHxHEIGHT makes the display larger than 640x480.
        int w = 640, h = 480;
        if (const char* env = std::getenv("BRIVAL_SCREEN")) {
            int ew = 0, eh = 0;
            if (std::sscanf(env, "%dx%d", &ew, &eh) == 2 && ew >= 640 && eh >= 480 && ew <= 8192 &&
                eh <= 8192) {
                w = ew;
                h = eh;
            }
        }
        p->resize(w, h);
        return p;
    }();
    return *s;
}

void screenToXrgb(const Screen& s, const RECT& r, std::uint32_t* dst, int dstPitchPixels) {
    std::uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = (static_cast<std::uint32_t>(s.palette[i].peRed) << 16) |
                 (static_cast<std::uint32_t>(s.palette[i].peGreen) << 8) | s.palette[i].peBlue;
    int l = std::max<LONG>(0, r.left), t = std::max<LONG>(0, r.top);
    int rr = std::min<LONG>(s.width, r.right), b = std::min<LONG>(s.height, r.bottom);
    for (int y = t; y < b; ++y) {
        const BYTE* src = s.row(y) + l;
        // dst stands for the corner of r before clipping: with r.left at -2, writing starts two
        // pixels in and the skipped ones keep their contents.
        std::uint32_t* d =
            dst + static_cast<std::ptrdiff_t>(y - r.top) * dstPitchPixels + (l - r.left);
        for (int x = l; x < rr; ++x)
            *d++ = lut[*src++];
    }
}

} // namespace win
