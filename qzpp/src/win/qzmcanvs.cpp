// The memory canvas: a top-down DIB section in a memory DC held for the canvas's life.
#include <cstring>
#include <limits>

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzdebug.h"

namespace {

const char kClassName[] = "QZMemCanvas";

// Bytes per row, or 0 when the size cannot be held.
std::int32_t pitchOf(std::int32_t width, std::int32_t depth) {
    // Rows are padded to a multiple of 4 bytes, as DIBs require: 5 pixels at 24 bits take 15 bytes
    // and give 16. The sum is done in 64 bits so that a huge width is detected instead of
    // wrapping.
    const std::int64_t bytes =
        (static_cast<std::int64_t>(width) * depth / 8 + 3) & ~std::int64_t(3);
    return bytes > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(bytes);
}

} // namespace

const char* QZMemCanvas::classID() {
    return kClassName;
}

QZMemCanvas::QZMemCanvas(std::int32_t w, std::int32_t h, std::int32_t d, std::uint32_t flags)
    : QZCanvas(d), height(h), width(w), surfaceFlags(flags) {
    // One bad dimension resets both, so a request for 0 by 200 becomes 1 by 1.
    if (width < 1 || height < 1) {
        QZ_WARN_IF(true, "QZMemCanvas::QZMemCanvas - height and width must be greater than 0!");
        width = height = 1;
    }
    topDown = true;

    // In this mode dc is filled just while a drawing call needs it. The destructor takes a null dc
    // as the sign that there are no GDI objects to free.
    if (usingDirectDraw()) {
        createSurface(surfaceFlags);
        attachSurface();
        setBkgdColor(bkgdColor);
        return;
    }
    pitch = pitchOf(width, depth);
    const std::int64_t bytes = static_cast<std::int64_t>(pitch) * height;
    // BITMAPINFO declares a single colour, so this struct puts room for a full 8-bit table right
    // behind the header.
    struct {
        win::BITMAPINFOHEADER header;
        win::RGBQUAD colors[256];
    } info{};
    // The negative height makes the first row in memory the top one, in agreement with topDown.
    info.header = win::BITMAPINFOHEADER{40,
                                        width,
                                        -height,
                                        1,
                                        static_cast<win::WORD>(depth),
                                        win::BI_RGB,
                                        static_cast<win::DWORD>(bytes > 0xFFFFFFFF ? 0 : bytes),
                                        0,
                                        0,
                                        depth == 8 ? 256u : 0u,
                                        0};
    win::PALETTEENTRY entries[256]{};
    win::GetPaletteEntries(palette, 0, 256, entries);
    // Palette entries run red, green, blue while DIB colours run blue, green, red, so the fields
    // are assigned one by one.
    for (int i = 0; i < 256; ++i) {
        info.colors[i] = win::RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    dc = win::CreateCompatibleDC(nullptr);
    // A pitch of 0 means the row size did not fit. The canvas then has no bits, and lock, getDC
    // and getDCClipped report failure.
    if (pitch > 0) {
        section = win::CreateDIBSection(nullptr, reinterpret_cast<const win::BITMAPINFO*>(&info),
                                        win::DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    if (section != nullptr) {
        // The bitmap that was in the DC is kept, because the section cannot be deleted while it is
        // still selected.
        oldBitmap = win::SelectObject(dc, section);
    } else {
        bits = nullptr;
    }
    if (depth == 8) {
        savedPalette = win::SelectPalette(dc, palette, win::FALSE);
    }
    setBkgdColor(bkgdColor);
}

QZMemCanvas::~QZMemCanvas() {
    if (dc == nullptr) {
        return; // DirectDraw: the surface goes with the base
    }
    // The order matters: the original palette and bitmap go back first, then the section is
    // deleted, and the DC goes last.
    if (savedPalette != nullptr) {
        win::SelectPalette(dc, savedPalette, win::FALSE);
    }
    if (oldBitmap != nullptr) {
        win::SelectObject(dc, oldBitmap);
    }
    if (section != nullptr) {
        win::DeleteObject(section);
    }
    win::DeleteDC(dc);
}

void QZMemCanvas::createSurface(std::uint32_t flags) {
    surfaceFlags = flags;
    // The old reference is released before a new surface is made, so remaking does not leak one.
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
    win::IDirectDraw2* dd = QZApp::getApp()->getDirectDraw2();
    win::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = win::DDSD_CAPS | win::DDSD_HEIGHT | win::DDSD_WIDTH;
    d.dwHeight = static_cast<win::DWORD>(height);
    d.dwWidth = static_cast<win::DWORD>(width);
    bool made = false;
    // Bit 2 asks for video memory and bit 1 for system memory. With both set (3), system memory is
    // tried just when video memory fails; with neither, the canvas has no surface.
    if ((flags & 2) != 0) {
        d.ddsCaps.dwCaps = win::DDSCAPS_VIDEOMEMORY | win::DDSCAPS_3DDEVICE;
        made = dd->CreateSurface(&d, &surface, nullptr) == win::DD_OK;
    }
    if (!made && (flags & 1) != 0) {
        d.ddsCaps.dwCaps =
            win::DDSCAPS_OFFSCREENPLAIN | win::DDSCAPS_SYSTEMMEMORY | win::DDSCAPS_3DDEVICE;
        made = dd->CreateSurface(&d, &surface, nullptr) == win::DD_OK;
    }
    if (!made) {
        surface = nullptr;
    }
}

void QZMemCanvas::remakeSurface() {
    createSurface(surfaceFlags);
    attachSurface();
}

void QZMemCanvas::dropSurface() {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

void QZMemCanvas::takeSurface(win::IDirectDrawSurface* s) {
    // The caller's reference is taken over without an AddRef, and dropSurface later releases it.
    // The surface already held must not be passed in, as it is released first.
    dropSurface();
    surface = s;
    attachSurface();
}

void QZMemCanvas::unlock() {
    // A DIB section needs no unlocking, so this does nothing for it.
    if (usingDirectDraw() && surface != nullptr) {
        surface->Unlock(nullptr);
    }
}

bool QZMemCanvas::lock(void*& pixels, std::int32_t& p) {
    // Cleared first, so a failed lock leaves a null pointer and a pitch of 0.
    pixels = nullptr;
    p = 0;
    if (usingDirectDraw()) {
        if (!surfaceReady()) {
            return false;
        }
        win::DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        if (surface->Lock(nullptr, &d, 0, nullptr) != win::DD_OK) {
            return false;
        }
        pixels = d.lpSurface;
        // The row length comes from the locked surface, which may pad its rows differently from
        // pitchOf.
        p = d.lPitch;
        return true;
    }
    if (bits == nullptr) {
        return false;
    }
    pixels = bits;
    p = pitch;
    return true;
}

bool QZMemCanvas::getDC() {
    if (usingDirectDraw()) {
        if (!surfaceReady() || surface->GetDC(&dc) != win::DD_OK) {
            dc = nullptr;
            return false;
        }
        if (depth == 8) {
            savedPalette = win::SelectPalette(dc, palette, win::FALSE);
        }
    } else if (bits == nullptr) {
        return false;
    }
    // A DIB's DC is permanent, so in that mode getDC does little more than set the clip region.
    win::SelectClipRgn(dc, clipRegion.getHandle());
    // GDI may batch drawing. Flushing completes what is pending before the DIB's bits are touched
    // directly.
    win::GdiFlush();
    return true;
}

void QZMemCanvas::releaseDC() {
    win::SelectClipRgn(dc, nullptr);
    if (usingDirectDraw() && dc != nullptr) {
        // The palette must be put back before the surface takes its DC again. A DIB canvas keeps
        // its saved palette for the destructor.
        if (savedPalette != nullptr) {
            win::SelectPalette(dc, savedPalette, win::FALSE);
            savedPalette = nullptr;
        }
        surface->ReleaseDC(dc);
        dc = nullptr;
    }
}

bool QZMemCanvas::getDCClipped(win::HRGN region, bool) {
    if (usingDirectDraw()) {
        return ddGetDCClipped(region);
    }
    if (bits == nullptr) {
        return false;
    }
    // The given region replaces the canvas's own clip region instead of being combined with it.
    win::SelectClipRgn(dc, region);
    win::GdiFlush();
    return true;
}

void QZMemCanvas::releaseDCClipped() {
    if (usingDirectDraw()) {
        ddReleaseDCClipped();
        return;
    }
    if (dc != nullptr) {
        win::SelectClipRgn(dc, nullptr);
    }
}

void QZMemCanvas::setBkgdColor(const QZColor& c) {
    bkgdColor = c;
    // A colour of none is remembered but leaves the pixels alone. Any other colour erases the
    // whole canvas at once.
    if (c.isNone()) {
        return;
    }
    if (usingDirectDraw()) {
        if (!surfaceReady() || surface->GetDC(&dc) != win::DD_OK) {
            dc = nullptr;
            return;
        }
        win::HPALETTE old = depth == 8 ? win::SelectPalette(dc, palette, win::FALSE) : nullptr;
        win::HBRUSH brush = win::CreateSolidBrush(colorRef(c));
        const win::RECT all{0, 0, width, height};
        win::FillRect(dc, &all, brush);
        win::DeleteObject(brush);
        if (old != nullptr) {
            win::SelectPalette(dc, old, win::FALSE);
        }
        surface->ReleaseDC(dc);
        dc = nullptr;
        return;
    }
    if (bits == nullptr) {
        return;
    }
    // Clipping is lifted so that the fill reaches every pixel, and the canvas's own region is put
    // back afterwards.
    win::SelectClipRgn(dc, nullptr);
    win::HBRUSH brush = win::CreateSolidBrush(colorRef(c));
    const win::RECT all{0, 0, width, height};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
    win::SelectClipRgn(dc, clipRegion.getHandle());
}

void QZMemCanvas::realizePalette(const win::PALETTEENTRY* entries) {
    if (depth != 8 || entries == nullptr) {
        return;
    }
    if (usingDirectDraw()) {
        // The palette object may be missing, in which case the new colours are not applied.
        if (ddPalette != nullptr) {
            ddPalette->SetEntries(0, 0, 256, const_cast<win::PALETTEENTRY*>(entries));
        }
        return;
    }
    win::RGBQUAD q[256];
    for (int i = 0; i < 256; ++i) {
        q[i] = win::RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    // Just the colour table changes. The pixels keep their indexes, so what is already drawn takes
    // on the new colours.
    win::SetDIBColorTable(dc, 0, 256, q);
}
