// The canvas: drawing state, palette, copies between canvases, bitmaps, text and shapes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "qzapp.h"
#include "qzappguard.h"
#include "qzbitmap.h"
#include "qzcanvas.h"
#include "qzfont.h"
#include "qznfont.h"
#include "win/copy.h"
#include "win/region.h"

namespace {

// Draws on canvases and copies between them, through GDI or, when the application runs with
// DirectDraw, through surfaces. Text, shapes and bitmaps are drawn between getDC and releaseDC
// with the current colours, font and flags. Colours become GDI values in colorRef and surface
// pixel values in colorToPixel. A copy clips its two rectangles together, then takes one of three
// routes: a direct memory move, a surface copy or a GDI copy. The palette keeps its static colours
// at both ends, and saveState and restoreState treat the drawing state as a stack.
struct StaticColor {
    int entry;
    std::uint8_t r, g, b;
};

constexpr StaticColor kStatic[20] = {
    {0, 0, 0, 0},         {1, 128, 0, 0},     {2, 0, 128, 0},       {3, 128, 128, 0},
    {4, 0, 0, 128},       {5, 128, 0, 128},   {6, 0, 128, 128},     {7, 192, 192, 192},
    {8, 192, 220, 192},   {9, 164, 200, 240}, {246, 255, 251, 240}, {247, 160, 160, 164},
    {248, 128, 128, 128}, {249, 255, 0, 0},   {250, 0, 255, 0},     {251, 255, 255, 0},
    {252, 0, 0, 255},     {253, 255, 0, 255}, {254, 0, 255, 255},   {255, 255, 255, 255}};

// Windows keeps ten static colours at each end of a 256-entry palette, which leaves entries 10 to
// 245, 236 in all, for the program.
constexpr bool isStatic(int i) {
    return i < 10 || i >= 246;
}

// A logical palette of 256 entries, on the stack.
struct LogPalette256 {
    win::WORD version = 0x300;
    win::WORD count = 256;
    win::PALETTEENTRY entries[256];
    // The cast relies on the members having the order and sizes of LOGPALETTE, whose one-entry
    // array is here extended to 256. Do not add or reorder members.
    const win::LOGPALETTE* get() const { return reinterpret_cast<const win::LOGPALETTE*>(this); }
};

} // namespace

QZCanvas::QZCanvas(std::int32_t d) : depth(d) {
    QZ_REQUIRE_APP("QZCanvas::QZCanvas - global instances of QZCanvas are not allowed!",
                   "QZCanvas::QZCanvas - must have an QZApp instance before creating an QZCanvas!");
    // The canvas owns sysFont and deletes it; font is a borrowed pointer that may point to the
    // same object or to a font of the caller.
    sysFont = new QZSysFont;
    font = sysFont;
    QZ_WARN_IF(d != 8 && d != 16 && d != 24 && d != 32,
               "QZCanvas::QZCanvas - canvases can only be 8, 16, 24 or 32 bit!");
    QZColor colors[256];
    defaultPalette(colors);
    LogPalette256 lp;
    for (int i = 0; i < 256; ++i) {
        // The reserved flag marks an entry as changeable and keeps other programs from matching
        // their colours to it; static entries go without it.
        lp.entries[i] = win::PALETTEENTRY{colors[i].red8(), colors[i].green8(), colors[i].blue8(),
                                          isStatic(i) ? win::BYTE(0) : win::PC_RESERVED};
    }
    palette = win::CreatePalette(lp.get());
    if (usingDirectDraw()) {
        // The surfaces have the display's depth, whatever was asked.
        win::HDC screen = win::GetDC(nullptr);
        depth = win::GetDeviceCaps(screen, win::BITSPIXEL);
        win::ReleaseDC(nullptr, screen);
        win::IDirectDraw2* dd = QZApp::getApp()->getDirectDraw2();
        // A palette object makes sense at 8 bits per pixel; at other depths pixels hold their
        // colour themselves and ddPalette is not created.
        if (depth == 8) {
            dd->CreatePalette(win::DDPCAPS_8BIT, lp.entries, &ddPalette, nullptr);
        }
        dd->CreateClipper(0, &clipper, nullptr);
    }
}

bool QZCanvas::usingDirectDraw() {
    // The order matters: the application pointer is tested before it is used to ask for the
    // interface.
    return QZApp::usingDirectDraw() && QZApp::getApp() != nullptr &&
           QZApp::getApp()->getDirectDraw2() != nullptr;
}

bool QZCanvas::surfaceReady() {
    if (surface == nullptr) {
        return false;
    }
    // A lost surface is restored on the spot. Restoring brings back its memory but not its
    // picture, so the contents have to be drawn again.
    return surface->IsLost() != win::DDERR_SURFACELOST || surface->Restore() == win::DD_OK;
}

bool QZCanvas::ddGetDCClipped(win::HRGN region) {
    if (!surfaceReady()) {
        return false;
    }
    if (region != nullptr && clipper != nullptr) {
        // The first call, without a buffer, returns the number of bytes needed; the second fills a
        // buffer of that size.
        const win::DWORD size = win::GetRegionData(region, 0, nullptr);
        std::vector<char> data(size);
        if (size != 0 &&
            win::GetRegionData(region, size, reinterpret_cast<win::RGNDATA*>(data.data())) != 0) {
            surface->SetClipper(clipper);
            // Remembered so that ddReleaseDCClipped knows there is a clipper to take off.
            clipperInUse = true;
            clipper->SetClipList(reinterpret_cast<win::RGNDATA*>(data.data()), 0);
        }
    }
    // GDI collects calls in batches; they are finished here, before the surface is touched by
    // DirectDraw.
    win::GdiFlush();
    return true;
}

void QZCanvas::ddReleaseDCClipped() {
    // Without a clipper in use this does nothing, so it can follow any successful ddGetDCClipped.
    // A clipper left attached would make BltFast fail, which blt uses for unclipped copies.
    if (clipperInUse) {
        clipperInUse = false;
        surface->SetClipper(nullptr);
    }
}

void QZCanvas::attachSurface() {
    if (surface == nullptr) {
        return;
    }
    // Called with a surface in place, it gives that surface the palette and colour key the canvas
    // already holds.
    if (depth == 8 && ddPalette != nullptr) {
        surface->SetPalette(ddPalette);
    }
    // Copies with the transparent bit leave out black until another colour is set.
    win::DDCOLORKEY key{transparentPixel, transparentPixel};
    surface->SetColorKey(win::DDCKEY_SRCBLT, &key);
}

QZCanvas::~QZCanvas() {
    delete sysFont;
    if (palette != nullptr) {
        win::DeleteObject(palette);
    }
    // The palette is taken off the surface before the canvas gives up its own reference to it.
    if (surface != nullptr && ddPalette != nullptr) {
        surface->SetPalette(nullptr);
    }
    if (ddPalette != nullptr) {
        ddPalette->Release();
    }
    if (clipper != nullptr) {
        clipper->Release();
    }
    if (surface != nullptr) {
        surface->Release();
    }
}

void QZCanvas::defaultPalette(QZColor* colors) {
    // Entries 10 to 245 stay black; the code below fills in the static ones.
    for (int i = 0; i < 256; ++i) {
        colors[i] = QZColor(0, 0, 0, 0);
    }
    // The display has 8 bits per pixel: its static colours are read from it.
    win::HDC screen = win::GetDC(nullptr);
    if (screen != nullptr && win::GetDeviceCaps(screen, win::BITSPIXEL) == 8) {
        win::PALETTEENTRY sys[256];
        win::GetSystemPaletteEntries(screen, 0, 256, sys);
        for (int i = 0; i < 256; ++i) {
            if (isStatic(i)) {
                colors[i] =
                    QZColor(std::uint16_t(sys[i].peRed << 8), std::uint16_t(sys[i].peGreen << 8),
                            std::uint16_t(sys[i].peBlue << 8));
            }
        }
    } else {
        for (const StaticColor& s : kStatic) {
            // An 8-bit value moves to the high byte of a 16-bit channel: 128 becomes 0x8000.
            colors[s.entry] =
                QZColor(std::uint16_t(s.r << 8), std::uint16_t(s.g << 8), std::uint16_t(s.b << 8));
        }
        // The shift turned 255 into 0xFF00, so white is written again with full channels.
        colors[255] = QZColor(0xFFFF, 0xFFFF, 0xFFFF);
    }
    win::ReleaseDC(nullptr, screen);
}

// Cuts a to the bounds and moves b by the same amounts, so both keep one size. With bounds
// 0,0,100,100, a = -10,5,40,30 and b = 60,60,110,85, a becomes 0,5,40,30 and b becomes
// 70,60,110,85.
void QZCanvas::clipToCanvas(const QZRect& bounds, QZRect& a, QZRect& b) {
    const std::int32_t l = std::max(a.left, bounds.left);
    const std::int32_t t = std::max(a.top, bounds.top);
    const std::int32_t r = std::min(a.right, bounds.right);
    const std::int32_t bt = std::min(a.bottom, bounds.bottom);
    // Rectangles that merely touch an edge count as outside, and both results are emptied
    // together.
    if (l >= r || t >= bt) {
        a = QZRect();
        b = QZRect();
        return;
    }
    b.left += l - a.left;
    b.top += t - a.top;
    b.right = b.left + (r - l);
    b.bottom = b.top + (bt - t);
    a.set(l, t, r, bt);
}

void QZCanvas::setFont(QZFont* f) {
    font = f != nullptr ? f : sysFont;
}

void QZCanvas::setClipRegion(const QZRegion* region) {
    // A region without a handle lifts the clip here, whereas in the clip argument of blt it stands
    // for an empty area.
    if (region == nullptr || region->getHandle() == nullptr) {
        clipRegion.clear();
    } else {
        clipRegion = *region;
    }
}

void QZCanvas::saveState() {
    // Entries are kept after a restore and used again: save, save, restore, save needs two of
    // them, not three. savedDepth, not the vector's size, tells how many are live.
    if (savedDepth == savedStates.size())
        savedStates.emplace_back();
    SavedState& s = savedStates[savedDepth++];
    s.fillColor = fillColor;
    s.frameColor = frameColor;
    s.textColor = textColor;
    s.font = font;
    s.fill = fill;
    s.frame = frame;
    s.transparent = transparent;
    s.frameWidth = frameWidth;
    s.hasClip = hasClip();
    // Without a clip an older region may remain in a reused entry, so restoreState must go by
    // hasClip and not by the region.
    if (s.hasClip)
        s.clip.assign(clipRegion);
}

void QZCanvas::restoreState() {
    // A restore without a matching save changes nothing.
    if (savedDepth == 0)
        return;
    const SavedState& s = savedStates[--savedDepth];
    fillColor = s.fillColor;
    frameColor = s.frameColor;
    textColor = s.textColor;
    font = s.font;
    fill = s.fill;
    frame = s.frame;
    transparent = s.transparent;
    frameWidth = s.frameWidth;
    setClipRegion(s.hasClip ? &s.clip : nullptr);
}

// The index decides: kQZColorRGB means the channels count, a lower value means no colour and gives
// 0xFFFFFFFF, and a higher one names a palette entry.
win::COLORREF QZCanvas::colorRef(const QZColor& c) {
    if (c.index == kQZColorRGB) {
        return win::PALETTERGB(c.red8(), c.green8(), c.blue8());
    }
    if (c.index < kQZColorRGB) {
        return 0xFFFFFFFFu;
    }
    if (depth > 8) {
        // Above 8 bits the entry is looked up in the canvas's own palette and returned as its
        // channels. The low byte selects it, so index 300 reads entry 44.
        const QZColor e = getPaletteEntry(c.index & 0xFF);
        return win::PALETTERGB(e.red8(), e.green8(), e.blue8());
    }
    return win::PALETTEINDEX(static_cast<win::WORD>(c.index & 0xFFFF));
}

void QZCanvas::getPalette(QZColor* colors) {
    // Zeroed first, so that entries GDI does not deliver come out black.
    win::PALETTEENTRY e[256]{};
    win::GetPaletteEntries(palette, 0, 256, e);
    for (int i = 0; i < 256; ++i) {
        colors[i] = QZColor(std::uint16_t(e[i].peRed << 8), std::uint16_t(e[i].peGreen << 8),
                            std::uint16_t(e[i].peBlue << 8));
    }
}

QZColor QZCanvas::getPaletteEntry(std::int32_t i) {
    if (i < 0 || i > 255) {
        QZ_WARN_IF(true, "QZCanvas::getPaletteEntry - index must be between 0 and 255!");
        return QZColor();
    }
    win::PALETTEENTRY e{};
    win::GetPaletteEntries(palette, static_cast<win::UINT>(i), 1, &e);
    return QZColor(std::uint16_t(e.peRed << 8), std::uint16_t(e.peGreen << 8),
                   std::uint16_t(e.peBlue << 8));
}

// The caller passes 256 colours, but those at static positions are ignored and replaced by the
// defaults.
void QZCanvas::setPalette(const QZColor* colors) {
    QZColor defaults[256];
    defaultPalette(defaults);
    LogPalette256 lp;
    for (int i = 0; i < 256; ++i) {
        if (isStatic(i)) {
            lp.entries[i] =
                win::PALETTEENTRY{defaults[i].red8(), defaults[i].green8(), defaults[i].blue8(), 0};
            continue;
        }
        win::BYTE r = colors[i].red8();
        win::BYTE g = colors[i].green8();
        win::BYTE b = colors[i].blue8();
        // No scene entry may equal a static black or white.
        if (r == 0 && g == 0 && b == 0) {
            r = g = b = 1;
        } else if (r == 255 && g == 255 && b == 255) {
            r = g = b = 254;
        }
        lp.entries[i] = win::PALETTEENTRY{r, g, b, win::PC_RESERVED};
    }
    // The GDI palette is updated first; realizePalette then gets the same corrected entries, not
    // the caller's colours.
    win::SetPaletteEntries(palette, 0, 256, lp.entries);
    realizePalette(lp.entries);
}

void QZCanvas::getPixelFormat(std::uint32_t& redMask, std::uint32_t& greenMask,
                              std::uint32_t& blueMask) {
    // The masks stay zero without DirectDraw, without a surface or when the query fails, so zero
    // means unknown.
    redMask = greenMask = blueMask = 0;
    win::DDPIXELFORMAT pf{};
    // DirectDraw checks the size field and rejects the structure if it is not set.
    pf.dwSize = sizeof pf;
    if (usingDirectDraw() && surface != nullptr && surface->GetPixelFormat(&pf) == win::DD_OK) {
        redMask = pf.dwRBitMask;
        greenMask = pf.dwGBitMask;
        blueMask = pf.dwBBitMask;
    }
}

std::uint32_t QZCanvas::colorToPixel(const QZColor& c) {
    if (!usingDirectDraw() || !surfaceReady()) {
        return 0xFFFFFFFFu;
    }
    // The surface itself converts: set its first pixel, read the value, put it back.
    win::HDC d = nullptr;
    if (surface->GetDC(&d) != win::DD_OK) {
        return 0xFFFFFFFFu;
    }
    win::HPALETTE old = win::SelectPalette(d, palette, win::FALSE);
    // The probe overwrites pixel 0,0, so its old colour is kept for the end.
    const win::COLORREF saved = win::GetPixel(d, 0, 0);
    win::COLORREF ref = 0xFFFFFFFFu;
    if (c.index == kQZColorRGB) {
        ref = win::PALETTERGB(c.red8(), c.green8(), c.blue8());
    } else if (c.index >= 0) {
        ref = win::PALETTEINDEX(static_cast<win::WORD>(c.index));
    }
    win::SetPixel(d, 0, 0, ref);
    if (old != nullptr) {
        win::SelectPalette(d, old, win::FALSE);
    }
    // The context must be given back before Lock, as a surface cannot be locked while its device
    // context is held.
    surface->ReleaseDC(d);
    std::uint32_t value = 0xFFFFFFFFu;
    win::DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, 0, nullptr) == win::DD_OK) {
        std::uint32_t raw = 0;
        // Copies just the bytes of one pixel, 2 at 16 bits or 3 at 24, and leaves the rest of raw
        // zero.
        std::memcpy(&raw, desc.lpSurface, std::min<std::size_t>(4, (depth + 7) / 8));
        const win::DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        // A 16-bit format gives the mask 0xFFFF. At 32 bits the shift would be undefined, so the
        // value is taken whole.
        value = bits > 0 && bits < 32 ? raw & ((1u << bits) - 1u) : raw;
        surface->Unlock(nullptr);
    }
    if (surface->GetDC(&d) == win::DD_OK) {
        win::SetPixel(d, 0, 0, saved);
        surface->ReleaseDC(d);
    }
    return value;
}

void QZCanvas::setTransparentColor(const QZColor& c) {
    // Both forms are kept: GDI copies use the colour, surface copies the pixel value. If the
    // conversion fails, the surface keeps its former key.
    transparentColor = c;
    transparentPixel = colorToPixel(c);
    if (usingDirectDraw() && surface != nullptr && transparentPixel != 0xFFFFFFFFu) {
        win::DDCOLORKEY key{transparentPixel, transparentPixel};
        surface->SetColorKey(win::DDCKEY_SRCBLT, &key);
    }
}

void QZCanvas::copyFromMemory(QZMemCanvas* s, const QZRect& srect, const QZRect& drect) {
    // The cast holds because blt calls this after checking that both canvases are memory canvases.
    // The rectangles must already be clipped and of equal size.
    auto* d = static_cast<QZMemCanvas*>(this);
    if (s->getDepth() != depth) {
        QZ_WARN_IF(true, "QZCanvasDIBToDIB - memory canvases must be the same size for blt!");
        return;
    }
    void* sp = nullptr;
    void* dp = nullptr;
    std::int32_t spitch = 0;
    std::int32_t dpitch = 0;
    if (s->lock(sp, spitch) && d->lock(dp, dpitch)) {
        const std::size_t bpp = static_cast<std::size_t>(depth / 8);
        const std::size_t bytes = static_cast<std::size_t>(drect.width()) * bpp;
        const std::size_t rows = static_cast<std::size_t>(drect.height());
        // At 16 bits with a pitch of 640, left 10 and top 2 give 2 * 640 + 10 * 2 = 1300 bytes
        // from the start.
        const auto* from = static_cast<const std::uint8_t*>(sp) +
                           static_cast<std::size_t>(srect.top) * spitch + srect.left * bpp;
        auto* to = static_cast<std::uint8_t*>(dp) + static_cast<std::size_t>(drect.top) * dpitch +
                   drect.left * bpp;
        // Whole rows on both sides are one block; otherwise rows of one canvas moving down are
        // copied from the bottom up.
        if (bytes == static_cast<std::size_t>(spitch) && spitch == dpitch) {
            win::MoveMemory(to, from, bytes * rows);
        } else if (s != d) {
            win::CopyRows(to, dpitch, from, spitch, bytes, rows);
        } else {
            // Moving three rows down by one copies row 2, then 1, then 0; from the top, row 1
            // would be overwritten before it was read. MoveMemory takes care of overlap within a
            // row.
            const bool bottomUp = drect.top > srect.top;
            for (std::size_t i = 0; i < rows; ++i) {
                const std::ptrdiff_t y = static_cast<std::ptrdiff_t>(bottomUp ? rows - 1 - i : i);
                win::MoveMemory(to + y * dpitch, from + y * spitch, bytes);
            }
        }
    }
    d->unlock();
    s->unlock();
}

void QZCanvas::blt(QZCanvas* src, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
                   std::int32_t dx, std::int32_t dy, std::uint32_t rop, QZRegion* clip) {
    // A clip without a handle is the empty region: the copy reaches nothing.
    if (src == nullptr || (clip != nullptr && clip->getHandle() == nullptr)) {
        return;
    }
    if (src->getDepth() > 8 && depth == 8) {
        QZ_WARN_IF(true, "QZCanvas::blt - blt'ing from a 16/24/32 bit canvas\nto an 8 bit canvas "
                         "is not allowed!");
        return;
    }
    QZRect srect(sx, sy, sx + w, sy + h);
    QZRect drect(dx, dy, dx + w, dy + h);
    // First the source is cut and the destination follows, then the other way round below, so the
    // pixels stay paired whichever side loses an edge.
    clipToCanvas(QZRect(0, 0, src->getWidth(), src->getHeight()), srect, drect);
    const bool srcIsMemory = src->getClassID() == QZMemCanvas::classID();
    if (!srcIsMemory) {
        src->clipToWindow(srect, drect);
    }
    clipToCanvas(QZRect(0, 0, getWidth(), getHeight()), drect, srect);
    // clipToCanvas empties both rectangles at once, so testing one is enough.
    if (drect.isEmptyRect()) {
        return;
    }
    const bool keyed = (rop & kQZCanvasTransparentCopy) != 0;
    const bool memToMem = srcIsMemory && getClassID() == QZMemCanvas::classID();
    // Between memory canvases without a clip the pixels are copied directly: no device context
    // takes part.
    if (memToMem && !keyed && !hasClip() && clip == nullptr && !usingDirectDraw()) {
        copyFromMemory(static_cast<QZMemCanvas*>(src), srect, drect);
        return;
    }
    // The source is acquired first. From here on, an exit has to release it.
    if (!src->getDCClipped(nullptr, false)) {
        return;
    }
    // Declared outside the branches because destClip may point to it until the copy is done.
    QZRegion both;
    const QZRegion* destClip = nullptr;
    if (hasClip() && clip != nullptr) {
        both = clipRegion.intersection(*clip);
        destClip = &both;
    } else if (hasClip()) {
        destClip = &clipRegion;
    } else if (clip != nullptr) {
        destClip = clip;
    }
    // An empty intersection leaves a null handle; the copy then reaches nothing.
    const bool clipping = destClip != nullptr;
    if (clipping && destClip->getHandle() == nullptr) {
        src->releaseDCClipped();
        return;
    }
    if (!getDCClipped(clipping ? destClip->getHandle() : nullptr, true)) {
        src->releaseDCClipped();
        return;
    }
    const std::int32_t cw = drect.width();
    const std::int32_t ch = drect.height();
    if (usingDirectDraw()) {
        win::RECT from{srect.left, srect.top, srect.right, srect.bottom};
        if (!clipping) {
            // BltFast takes a position and gets its size from the source rectangle; it does not
            // work with a clipper, hence the other call for clipped copies.
            surface->BltFast(static_cast<win::DWORD>(drect.left),
                             static_cast<win::DWORD>(drect.top), src->surface, &from,
                             keyed ? win::DDBLTFAST_SRCCOLORKEY : win::DDBLTFAST_NOCOLORKEY);
        } else {
            win::RECT to{drect.left, drect.top, drect.right, drect.bottom};
            win::DDBLTFX fx{};
            fx.dwSize = sizeof fx;
            fx.dwROP = rop & 0xFFFFFF;
            surface->Blt(&to, src->surface, &from, win::DDBLT_ROP | (keyed ? win::DDBLT_KEYSRC : 0),
                         &fx);
        }
    } else if (keyed) {
        // Leaves out the source's transparent colour.
        win::TransparentBlt(dc, drect.left, drect.top, cw, ch, src->dc, srect.left, srect.top, cw,
                            ch, src->colorRef(src->transparentColor));
    } else {
        // The low 24 bits hold the raster operation, for example 0xCC0020 for a plain copy.
        win::BitBlt(dc, drect.left, drect.top, cw, ch, src->dc, srect.left, srect.top,
                    rop & 0xFFFFFF);
    }
    releaseDCClipped();
    src->releaseDCClipped();
}

void QZCanvas::draw(std::int32_t x, std::int32_t y, QZBitmap& bitmap) {
    if (bitmap.isEmpty()) {
        return;
    }
    // A canvas above 8 bits takes any bitmap, an 8-bit canvas takes 8-bit ones.
    if (!(depth > 8 || (depth == 8 && bitmap.getDepth() == 8))) {
        QZ_WARN_IF(true, "QZCanvas::draw - 16/24/32 bit bitmaps cannot be drawn on 8 bit "
                         "canvases!");
        return;
    }
    if (!getDC()) {
        return;
    }
    const std::int32_t w = bitmap.getWidth();
    // A negative height marks a bitmap stored from the top down; the size to draw is its absolute
    // value, so -200 draws 200 rows.
    const std::int32_t h = bitmap.getHeight() < 0 ? -bitmap.getHeight() : bitmap.getHeight();
    const auto* info = reinterpret_cast<const win::BITMAPINFO*>(bitmap.getImage());
    const std::uint8_t* pixels = bitmap.getImage() + bitmap.pixelOffset();
    if (!transparent) {
        win::StretchDIBits(dc, x, y, w, h, 0, 0, w, h, pixels, info, win::DIB_RGB_COLORS,
                           win::SRCCOPY);
    } else {
        // The mask is built at the first transparent draw and found again by later ones, which is
        // why the bitmap is not const.
        if (bitmap.getMask() == nullptr) {
            bitmap.makeMask();
        }
        const auto* maskInfo = reinterpret_cast<const win::BITMAPINFO*>(bitmap.getMask());
        // Inverting twice with an AND between leaves the canvas where the mask is white and the
        // bitmap where it is black. With canvas 0x3C and bitmap 0x55 the first pass gives 0x69;
        // under white the last returns 0x3C, under black 0 becomes 0x55. The order of the three
        // calls is essential.
        win::StretchDIBits(dc, x, y, w, h, 0, 0, w, h, pixels, info, win::DIB_RGB_COLORS,
                           win::SRCINVERT);
        win::StretchDIBits(dc, x, y, w, h, 0, 0, w, h, bitmap.getMask() + 48, maskInfo,
                           win::DIB_RGB_COLORS, win::SRCAND);
        win::StretchDIBits(dc, x, y, w, h, 0, 0, w, h, pixels, info, win::DIB_RGB_COLORS,
                           win::SRCINVERT);
    }
    releaseDC();
}

void QZCanvas::drawText(std::int32_t x, std::int32_t y, const char* text) {
    // getDC is tried last, so an early return has no context to release.
    if (text == nullptr || font == nullptr || !getDC()) {
        return;
    }
    if (font->getClassID() == QZNFNTFont::classID()) {
        const win::COLORREF c = colorRef(textColor);
        for (const char* p = text; *p != '\0'; ++p) {
            // The x position moves on by each returned advance, and all characters share the one
            // device context taken above.
            x += drawChar(x, y, *p, c);
        }
    } else {
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, colorRef(textColor));
        win::HGDIOBJ old = win::SelectObject(dc, font->getHandle());
        win::TEXTMETRICA tm{};
        win::GetTextMetricsA(dc, &tm);
        // y is the baseline, while TextOutA wants the top of the line: with y 50 and an ascent of
        // 12 the text starts at 38.
        win::TextOutA(dc, x, y - tm.tmAscent, text, static_cast<int>(std::strlen(text)));
        if (old != nullptr) {
            win::SelectObject(dc, old);
        }
    }
    releaseDC();
}

// Expects the caller to hold the device context. The advance is returned even when nothing is
// drawn, so that following characters keep their places.
std::int32_t QZCanvas::drawChar(std::int32_t x, std::int32_t y, char c, win::COLORREF colour) {
    if (font == nullptr || font->getClassID() != QZNFNTFont::classID()) {
        return 0;
    }
    auto* nf = static_cast<QZNFNTFont*>(font);
    QZNFNTGlyph g;
    if (!nf->glyph(static_cast<unsigned char>(c), g)) {
        return 0; // neither the glyph nor the replacement exists
    }
    const std::int32_t rows = nf->glyphHeight();
    if (hasClip()) {
        const char one[2] = {c, '\0'};
        QZRect b = nf->getTextBounds(one);
        // The bounds are relative to the text origin and are moved to x and y before the test
        // against the clip; empty bounds have nothing to move.
        if (b.hasArea()) {
            b.set(b.left + x, b.top + y, b.right + x, b.bottom + y);
        }
        if (!b.intersectsRegion(clipRegion)) {
            return g.advance;
        }
    }
    // A glyph without pixels, such as a space may be, still moves the text on.
    if (g.width <= 0 || rows <= 0) {
        return g.advance;
    }
    const std::int32_t ascent = nf->getAscent();
    const bool dibMode =
        depth >= 16 && (usingDirectDraw() || getClassID() == QZMemCanvas::classID());
    if (!dibMode) {
        win::HDC strike = nf->getStrikeDC();
        // From a one-bit source, GDI paints set bits in the background colour and clear bits in
        // the text colour. The AND pass therefore blackens the glyph's pixels and keeps the rest;
        // the OR pass then puts the colour into the black ones and adds nothing elsewhere.
        win::SetBkColor(dc, win::RGB(0, 0, 0));
        win::SetTextColor(dc, win::RGB(255, 255, 255));
        win::BitBlt(dc, x + g.offset, y - ascent, g.width, rows, strike, g.column, 0, win::SRCAND);
        win::SetBkColor(dc, colour);
        win::SetTextColor(dc, win::RGB(0, 0, 0));
        win::BitBlt(dc, x + g.offset, y - ascent, g.width, rows, strike, g.column, 0,
                    win::SRCPAINT);
    } else {
        std::uint8_t* image = nf->getStrikeImage();
        auto* info = reinterpret_cast<win::BITMAPINFO*>(image);
        // The colour table follows the 40-byte header, and its two 4-byte entries put the pixels
        // at offset 48.
        auto* colors = reinterpret_cast<win::RGBQUAD*>(image + 40);
        // Rows of the bottom-up strike are counted from its bottom: the glyph's are at the top.
        const std::int32_t fromBottom = nf->strikeRows() - rows;
        // The same two passes as above, steered by the colour table: clear bits are white and set
        // bits black for the AND.
        colors[0] = win::RGBQUAD{255, 255, 255, 0};
        colors[1] = win::RGBQUAD{0, 0, 0, 0};
        win::StretchDIBits(dc, x + g.offset, y - ascent, g.width, rows, g.column, fromBottom,
                           g.width, rows, image + 48, info, win::DIB_RGB_COLORS, win::SRCAND);
        colors[0] = win::RGBQUAD{0, 0, 0, 0};
        // RGBQUAD stores blue first, so the channels are taken apart and put in that order.
        colors[1] =
            win::RGBQUAD{win::GetBValue(colour), win::GetGValue(colour), win::GetRValue(colour), 0};
        win::StretchDIBits(dc, x + g.offset, y - ascent, g.width, rows, g.column, fromBottom,
                           g.width, rows, image + 48, info, win::DIB_RGB_COLORS, win::SRCPAINT);
        // The table is left black and white, because the image belongs to the font and later draws
        // use it again.
        colors[1] = win::RGBQUAD{255, 255, 255, 0};
    }
    return g.advance;
}

void QZCanvas::fillRegion(const QZRegion& region) {
    if (region.getHandle() == nullptr || !getDC()) {
        return;
    }
    if (fill) {
        win::HBRUSH b = win::CreateSolidBrush(colorRef(fillColor));
        win::FillRgn(dc, region.getHandle(), b);
        win::DeleteObject(b);
    }
    // The frame comes after the fill, which would otherwise cover it, since FrameRgn paints inside
    // the region's edge.
    if (frame) {
        win::HBRUSH b = win::CreateSolidBrush(colorRef(frameColor));
        win::FrameRgn(dc, region.getHandle(), b, frameWidth, frameWidth);
        win::DeleteObject(b);
    }
    releaseDC();
}

void QZCanvas::rectangle(const QZRect& r) {
    if (!getDC()) {
        return;
    }
    win::HBRUSH brush = fill ? win::CreateSolidBrush(colorRef(fillColor)) : nullptr;
    win::HPEN pen = nullptr;
    if (frame) {
        pen = win::CreatePen(win::PS_SOLID, frameWidth, colorRef(frameColor));
    } else if (fill) {
        // A fill without a frame gets an outline in the fill colour: with a null pen, Rectangle
        // would come out one pixel smaller in width and height.
        pen = win::CreatePen(win::PS_SOLID, 1, colorRef(fillColor));
    } else {
        pen = win::CreatePen(win::PS_NULL, 1, 0);
    }
    // The stock null brush leaves the inside untouched when there is no fill.
    win::HGDIOBJ oldBrush =
        win::SelectObject(dc, brush != nullptr ? brush : win::GetStockObject(win::NULL_BRUSH));
    win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
    win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, because GDI objects must not be deleted while selected.
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
    win::DeleteObject(pen);
    if (brush != nullptr) {
        win::DeleteObject(brush);
    }
    releaseDC();
}

void QZCanvas::drawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!getDC()) {
        return;
    }
    win::HPEN pen = win::CreatePen(win::PS_SOLID, frameWidth, colorRef(frameColor));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    // LineTo leaves out its end point. From 2,5 to 6,5 the first call paints x 2 to 5, and this
    // one adds the pixel at 6.
    win::LineTo(dc, x2 + 1, y2);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
    releaseDC();
}
