// DirectDraw surfaces, palettes and clippers over the software surfaces of the drawing layer:
// the primary surface is the screen, off-screen surfaces (system or video memory alike) are
// 8-bit pixels in memory. Every call finishes its work before it returns. A flipping chain is
// the screen with back buffers of its size; a flip rotates their pixels, so the first back
// buffer's picture is shown.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_internal.h"
#include "win/copy.h"
#include "win/ddraw.h"
#include "win/region.h"
#include "win/screen.h"

namespace win {
namespace {

// Implements surfaces as arrays of 8-bit palette indexes, with the primary surface drawing
// straight into the screen's memory. The factory functions at the end build these objects, and
// later calls reach the pixels through a common view that hides which kind of surface it is. Blt
// and BltFast check their arguments and then share one copying loop. Surfaces hold counted
// references to their palette and clipper, while a palette keeps plain pointers back to its
// surfaces so that changed entries reach them. A front surface owns its back buffers, and all of
// them must be unlost or restored before use.
class SoftSurface;

constexpr DWORD kMaxBackBuffers = 8;

// The reference count and the answer to QueryInterface shared by palettes and clippers.
template <class Derived, class Interface> class SoftObject : public Interface {
public:
    // No other interface is offered, so the result is cleared and each request refused.
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out != nullptr) {
            *out = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        const ULONG n = --refs;
        if (n == 0) {
            // The cast to the derived type is needed because the destructor is not virtual;
            // deleting through the base would not run the derived one.
            delete static_cast<Derived*>(this);
        }
        return n;
    }

protected:
    SoftObject() = default;
    // Protected, so that outside code cannot delete by the interface pointer and must go through
    // Release.
    ~SoftObject() = default;

private:
    ULONG refs = 1;
};

class SoftPalette final : public SoftObject<SoftPalette, IDirectDrawPalette> {
public:
    explicit SoftPalette(const PALETTEENTRY* e) {
        // A given table must hold all 256 entries, as the whole array is copied. Without one the
        // entries stay zero.
        if (e != nullptr) {
            std::memcpy(entries, e, sizeof entries);
        }
    }
    HRESULT GetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* out) override {
        // Written as a subtraction because base + count could wrap round. Base 250 with count 10
        // is refused, since 10 > 6; base 256 with count 0 passes and copies nothing.
        if (out == nullptr || base > 256 || count > 256 - base) {
            return DDERR_INVALIDPARAMS;
        }
        std::memcpy(out, entries + base, count * sizeof(PALETTEENTRY));
        return DD_OK;
    }
    // Defined after SoftSurface, whose complete type it needs.
    HRESULT SetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* in) override;

    PALETTEENTRY entries[256]{};
    // These pointers hold no references. Each surface here holds one on the palette instead, and
    // takes itself off the list when it detaches, so the list is empty by the time the palette
    // dies.
    std::vector<SoftSurface*> users; // surfaces it is attached to

private:
    // Lets the base's Release reach the private destructor.
    friend class SoftObject<SoftPalette, IDirectDrawPalette>;
    ~SoftPalette() = default;
};

class SoftClipper final : public SoftObject<SoftClipper, IDirectDrawClipper> {
public:
    HRESULT SetHWnd(DWORD, HWND h) override {
        hwnd = h;
        return DD_OK;
    }
    HRESULT SetClipList(const RGNDATA* data, DWORD) override {
        // Null removes the clipping. A list with no rectangles is different: it stays in force and
        // its empty region lets nothing be drawn.
        if (data == nullptr) {
            hasList = false;
            list.setEmpty();
            return DD_OK;
        }
        // The rectangles may come in any order: unite them.
        Region r;
        const RECT* rects = rgnDataRects(data);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) {
            // Uniting also merges overlaps, so that no pixel is visited twice in one copy.
            r.unite(rects[i]);
        }
        list = r;
        hasList = true;
        return DD_OK;
    }

    // Tells an empty list from none at all; Blt tests this and not the region.
    bool hasList = false;
    Region list;
    HWND hwnd = nullptr;

private:
    friend class SoftObject<SoftClipper, IDirectDrawClipper>;
    ~SoftClipper() = default;
};

class SoftSurface final : public DirectDrawSurfaceBase {
public:
    SoftSurface(const DDSURFACEDESC& d, bool isPrimary)
        : DirectDrawSurfaceBase(d), primary(isPrimary) {
        // The primary owns no pixels, since its view is the screen. Other surfaces start zeroed,
        // with the colours the screen has at that moment; later changes to the screen's palette do
        // not reach them.
        if (!primary) {
            pitch = static_cast<LONG>(dibPitch(d.dwWidth, 8));
            pixels.assign(static_cast<std::size_t>(pitch) * d.dwHeight, 0);
            const Screen& sc = screen();
            std::copy(sc.palette, sc.palette + 256, colors);
        }
    }
    ~SoftSurface() override {
        // An open DC is closed first, because closing writes into the pixels, which must still
        // exist.
        if (dc != nullptr) {
            ReleaseDC(dc);
        }
        // Detaching takes this surface off the palette's list; otherwise a later SetEntries would
        // call into a deleted object.
        SetPalette(nullptr);
        SetClipper(nullptr);
        // Drops the references that the chain was given when it was built.
        for (SoftSurface* b : chain) {
            b->Release();
        }
    }

    // Lets createSurface complete the description after construction.
    DDSURFACEDESC& description() { return desc_; }

    // The primary's back buffers, in chain order; each holds a reference.
    std::vector<SoftSurface*> chain;
    // The surface attached to a back buffer: the next one in the chain (not counted).
    SoftSurface* next = nullptr;

    HRESULT Restore() override {
        // Restoring the primary restores its whole chain.
        for (SoftSurface* b : chain) {
            // Calls the base version directly, as a back buffer has no chain of its own.
            b->DirectDrawSurfaceBase::Restore();
        }
        return DirectDrawSurfaceBase::Restore();
    }

    HRESULT Flip(IDirectDrawSurface*, DWORD) override {
        if (!primary || chain.empty()) {
            return DDERR_UNSUPPORTED; // not the front of a flipping chain
        }
        if (lost()) {
            return DDERR_SURFACELOST;
        }
        // Each back buffer takes the next one's pixels; the last takes the screen's, and the
        // screen the first back buffer's.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            // Swapping the vectors exchanges the buffers without copying bytes, so a pixel pointer
            // taken earlier now belongs to the neighbouring surface. With the screen showing S and
            // back buffers A and B, this step leaves B and A; the exchange below then gives screen
            // A and buffers B and S. A single back buffer skips this loop.
            chain[i]->pixels.swap(chain[i + 1]->pixels);
        }
        SoftSurface& last = *chain.back();
        // The screen's memory stays where it is, so here the bytes themselves are exchanged.
        Surface sc = screenSurface();
        // The smaller size is used, because the screen may have been resized since the chain was
        // made.
        const int w = std::min(sc.width, static_cast<int>(last.desc_.dwWidth));
        const int h = std::min(sc.height, static_cast<int>(last.desc_.dwHeight));
        for (int y = 0; y < h; ++y) {
            BYTE* a = sc.row(y);
            std::swap_ranges(a, a + w,
                             last.pixels.data() + static_cast<std::size_t>(y) * last.pitch);
        }
        screen().markAllDirty();
        return DD_OK;
    }

    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) override {
        if (out == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *out = nullptr;
        // The primary leads to the first back buffer and each back buffer to the next; the last
        // one has no successor.
        SoftSurface* s = primary ? (chain.empty() ? nullptr : chain.front()) : next;
        // Every capability asked for must be present, not just one of them.
        if (s == nullptr ||
            (caps != nullptr && (s->desc_.ddsCaps.dwCaps & caps->dwCaps) != caps->dwCaps)) {
            return DDERR_NOTFOUND;
        }
        // The reference passes to the caller, who must release it.
        s->AddRef();
        *out = s;
        return DD_OK;
    }

    HRESULT EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK callback) override {
        if (callback == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        // Reports the direct successor alone. A caller that wants the whole chain repeats the call
        // on each surface it is given.
        SoftSurface* s = primary ? (chain.empty() ? nullptr : chain.front()) : next;
        if (s != nullptr) {
            // Taken on the callback's behalf, which is expected to release it.
            s->AddRef();
            // A copy, so the callback cannot alter the surface's own description.
            DDSURFACEDESC d = s->desc_;
            callback(s, &d, context);
        }
        return DD_OK;
    }

    // The pixels as a drawing-layer surface.
    Surface view() {
        // Built anew at each call and sharing the real memory. The bits pointer must not be kept
        // across a flip, which swaps the buffers.
        if (primary) {
            return screenSurface();
        }
        Surface s;
        s.bits = pixels.data();
        s.width = static_cast<int>(desc_.dwWidth);
        s.height = static_cast<int>(desc_.dwHeight);
        s.pitch = pitch;
        s.entries = colors;
        s.bpp = 8;
        s.topDown = true;
        s.numColors = 256;
        return s;
    }

    HRESULT Lock(RECT*, DDSURFACEDESC* out, DWORD, HANDLE) override {
        if (lost()) {
            return DDERR_SURFACELOST;
        }
        if (out == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        const Surface s = view();
        *out = desc_;
        // Size and pitch come from the view rather than the stored description, so a primary
        // reports the screen as it is now.
        out->dwWidth = static_cast<DWORD>(s.width);
        out->dwHeight = static_cast<DWORD>(s.height);
        out->lPitch = s.pitch;
        out->lpSurface = s.bits;
        out->dwFlags |= DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT;
        locked = true;
        return DD_OK;
    }
    HRESULT Unlock(LPVOID) override {
        if (!locked) {
            return DDERR_NOTLOCKED;
        }
        locked = false;
        if (primary) {
            screen().markAllDirty(); // the pixels may have changed anywhere
        }
        return DD_OK;
    }

    HRESULT GetDC(HDC* out) override {
        if (out == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *out = nullptr;
        if (lost()) {
            return DDERR_SURFACELOST;
        }
        // One DC at a time: a second request is refused until the first is released.
        if (dc != nullptr) {
            return DDERR_SURFACEBUSY;
        }
        if (primary) {
            dc = createScreenDC();
        } else {
            // A DIB section over a copy of the pixels: they are written back on release.
            struct {
                // BITMAPINFO declares room for a single colour, so the full table of 256 is laid
                // out behind the header here.
                BITMAPINFOHEADER h;
                RGBQUAD c[256];
            } info{};
            info.h = BITMAPINFOHEADER{40,
                                      static_cast<LONG>(desc_.dwWidth),
                                      -static_cast<LONG>(desc_.dwHeight),
                                      1,
                                      8,
                                      BI_RGB,
                                      0,
                                      0,
                                      0,
                                      256,
                                      0};
            for (int i = 0; i < 256; ++i) {
                // An RGBQUAD is ordered blue, green, red, the reverse of a palette entry.
                info.c[i] = RGBQUAD{colors[i].peBlue, colors[i].peGreen, colors[i].peRed, 0};
            }
            void* bits = nullptr;
            section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
            if (section == nullptr) {
                return DDERR_GENERIC;
            }
            // One copy is enough because both sides have the same row padding and order. From here
            // until the release, drawing through the DC does not show in the surface's pixels.
            CopyMemory(bits, pixels.data(), pixels.size());
            dc = CreateCompatibleDC(nullptr);
            // The former bitmap is kept, as it has to be selected again before the section can be
            // deleted.
            oldBitmap = SelectObject(dc, section);
        }
        *out = dc;
        return DD_OK;
    }
    HRESULT ReleaseDC(HDC h) override {
        // Null stands for the DC that is open; any other handle is refused.
        if (dc == nullptr || (h != nullptr && h != dc)) {
            return DDERR_INVALIDPARAMS;
        }
        if (primary) {
            destroyScreenDC(dc);
        } else {
            // Must come before the section is deleted. It replaces all the pixels, so whatever was
            // written to the surface directly while the DC was open is overwritten.
            CopyMemory(pixels.data(), section->storage.data(), pixels.size());
            // A bitmap should not be deleted while it is selected into a DC.
            SelectObject(dc, oldBitmap);
            DeleteDC(dc);
            DeleteObject(section);
            section = nullptr;
        }
        dc = nullptr;
        return DD_OK;
    }

    HRESULT SetPalette(IDirectDrawPalette* p) override {
        auto* sp = static_cast<SoftPalette*>(p);
        if (palette != nullptr) {
            auto& u = palette->users;
            u.erase(std::remove(u.begin(), u.end(), this), u.end());
            palette->Release();
        }
        palette = sp;
        // Null only detaches, leaving the last colours in place. A new palette takes effect at
        // once, for all 256 entries.
        if (palette != nullptr) {
            palette->AddRef();
            palette->users.push_back(this);
            paletteChanged(0, 256);
        }
        return DD_OK;
    }
    HRESULT GetPalette(IDirectDrawPalette** out) override {
        if (out == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *out = palette;
        // The caller gets a counted reference; with no palette it gets null and an error.
        if (palette != nullptr) {
            palette->AddRef();
        }
        return palette != nullptr ? DD_OK : DDERR_GENERIC;
    }
    // Needs an attached palette and a range already checked by the caller. On the primary the
    // change goes to the screen; elsewhere it updates the colours used by views and DCs. The pixel
    // indexes stay as they are: base 10 with count 5 replaces colours 10 to 14.
    void paletteChanged(DWORD base, DWORD count) {
        if (primary) {
            screen().setPalette(static_cast<int>(base), static_cast<int>(count),
                                palette->entries + base);
        } else {
            std::copy(palette->entries + base, palette->entries + base + count, colors + base);
        }
    }

    HRESULT SetClipper(IDirectDrawClipper* c) override {
        if (clipper != nullptr) {
            clipper->Release();
        }
        clipper = static_cast<SoftClipper*>(c);
        if (clipper != nullptr) {
            // Held until another clipper, or null, takes its place or the surface is destroyed.
            clipper->AddRef();
        }
        return DD_OK;
    }

    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override {
        if ((flags & DDCKEY_SRCBLT) == 0) {
            return DDERR_UNSUPPORTED;
        }
        // Null removes the key. Just the low byte of the low value is compared, since a pixel is
        // one byte.
        hasKey = key != nullptr;
        srcKey = key != nullptr ? key->dwColorSpaceLowValue & 0xFF : 0;
        desc_.ddckCKSrcBlt = key != nullptr ? *key : DDCOLORKEY{0, 0};
        return DD_OK;
    }

    HRESULT GetPixelFormat(DDPIXELFORMAT* out) override {
        if (out == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *out =
            DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 8, 0, 0, 0, 0};
        return DD_OK;
    }

    HRESULT Blt(RECT* dst, IDirectDrawSurface* src, RECT* srcRect, DWORD flags,
                DDBLTFX* fx) override {
        if (lost()) {
            return DDERR_SURFACELOST;
        }
        Surface d = view();
        const RECT whole{0, 0, d.width, d.height};
        const RECT dr = dst != nullptr ? *dst : whole;
        // Starts as the whole surface and can only shrink, so drawing stays within the pixels
        // however large the rectangle asked for is.
        Region area(0, 0, d.width, d.height);
        if (clipper != nullptr && clipper->hasList) {
            area.intersect(clipper->list);
        }
        if ((flags & DDBLT_COLORFILL) != 0) {
            if (fx == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            for (const RECT& a : area.rects()) {
                // The overlap of this clip piece with the destination: 0..100 and 80..120 leave
                // 80..100. Pieces that do not meet come out reversed or empty and are skipped by
                // the test below.
                const RECT p{std::max(a.left, dr.left), std::max(a.top, dr.top),
                             std::min(a.right, dr.right), std::min(a.bottom, dr.bottom)};
                if (p.left < p.right && p.top < p.bottom) {
                    fillPixels(d, p, fx->dwFillColor & 0xFF, PATCOPY);
                    touch(d, p);
                }
            }
            return DD_OK;
        }
        // An unchecked cast: the source has to be a surface made by this factory.
        auto* s = static_cast<SoftSurface*>(src);
        if (s == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        if (s->lost()) {
            return DDERR_SURFACELOST;
        }
        // The top byte of the operation code is masked off before the comparison.
        if ((flags & DDBLT_ROP) != 0 && (fx == nullptr || (fx->dwROP & 0xFFFFFF) != SRCCOPY)) {
            return DDERR_UNSUPPORTED; // only copies
        }
        return copy(dr, *s, srcRect, area, (flags & DDBLT_KEYSRC) != 0);
    }

    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* src, RECT* srcRect,
                    DWORD flags) override {
        if (lost()) {
            return DDERR_SURFACELOST;
        }
        auto* s = static_cast<SoftSurface*>(src);
        if (s == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        if (s->lost()) {
            return DDERR_SURFACELOST;
        }
        const Surface sv = s->view();
        const RECT sr = srcRect != nullptr ? *srcRect : RECT{0, 0, sv.width, sv.height};
        const Surface d = view();
        // The destination takes the source rectangle's size, so this call does not scale. It
        // passes the whole surface as area, leaving the clipper out.
        const RECT dr{static_cast<LONG>(x), static_cast<LONG>(y),
                      static_cast<LONG>(x) + (sr.right - sr.left),
                      static_cast<LONG>(y) + (sr.bottom - sr.top)};
        return copy(dr, *s, srcRect, Region(0, 0, d.width, d.height),
                    (flags & DDBLTFAST_SRCCOLORKEY) != 0);
    }

private:
    // Copies the source rectangle (whole when null) onto dr, scaled to it when sizes differ,
    // through the area; a keyed copy leaves out the source's colour key.
    HRESULT copy(const RECT& dr, SoftSurface& src, const RECT* srcRect, const Region& area,
                 bool keyed) {
        Surface d = view();
        const Surface sv = src.view();
        const RECT sr = srcRect != nullptr ? *srcRect : RECT{0, 0, sv.width, sv.height};
        const LONG sw = sr.right - sr.left;
        const LONG sh = sr.bottom - sr.top;
        const LONG dw = dr.right - dr.left;
        const LONG dh = dr.bottom - dr.top;
        // Refuses empty and reversed rectangles, which also keeps the divisions by dw and dh below
        // from dividing by zero.
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
            return DDERR_INVALIDPARAMS;
        }
        // Asking for a keyed copy has no effect when the source has no key set.
        const bool useKey = keyed && src.hasKey;
        const BYTE key = static_cast<BYTE>(src.srcKey);
        // The same pixels on both sides are read from a copy.
        Surface from = sv;
        thread_local std::vector<BYTE> copyOf; // kept between copies: no allocation per frame
        // Equal addresses mean a copy within one surface, where overlapping rectangles would
        // otherwise read pixels this loop has already changed.
        if (sv.bits == d.bits) {
            copyOf.assign(sv.bits, sv.bits + static_cast<std::size_t>(sv.pitch) * sv.height);
            from.bits = copyOf.data();
        }
        for (const RECT& a : area.rects()) {
            const RECT p{std::max(a.left, dr.left), std::max(a.top, dr.top),
                         std::min(a.right, dr.right), std::min(a.bottom, dr.bottom)};
            if (p.left >= p.right || p.top >= p.bottom) {
                continue;
            }
            for (LONG y = p.top; y < p.bottom; ++y) {
                // Picks the nearest source row by integer division: 100 rows stretched over 200
                // take row 25 for offset 51. The offset counts from the full destination, not the
                // clipped piece, so clipping does not shift the picture: with dr.top at -10, the
                // first visible row reads source row 10.
                const LONG sy = sr.top + ((y - dr.top) * sh) / dh;
                // A source rectangle may reach outside its surface; those pixels are skipped and
                // the destination keeps what it had.
                if (sy < 0 || sy >= sv.height) {
                    continue;
                }
                const BYTE* srow = from.row(static_cast<int>(sy));
                BYTE* drow = d.row(static_cast<int>(y));
                for (LONG x = p.left; x < p.right; ++x) {
                    const LONG sx = sr.left + ((x - dr.left) * sw) / dw;
                    if (sx < 0 || sx >= sv.width) {
                        continue;
                    }
                    const BYTE v = srow[sx];
                    // Pixels equal to the key are left out, so the background shows through.
                    if (!useKey || v != key) {
                        drow[x] = v;
                    }
                }
            }
            touch(d, p);
        }
        return DD_OK;
    }

    bool primary;
    // Empty for the primary.
    std::vector<BYTE> pixels;
    LONG pitch = 0;
    PALETTEENTRY colors[256]{};
    // Not null exactly while a DC is out.
    HDC dc = nullptr;
    // The DIB section behind an off-screen DC; null at other times.
    BitmapObject* section = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    bool locked = false;
    // A counted reference, as is the clipper below.
    SoftPalette* palette = nullptr;
    SoftClipper* clipper = nullptr;
    bool hasKey = false;
    DWORD srcKey = 0;
};

HRESULT SoftPalette::SetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* in) {
    if (in == nullptr || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::memcpy(entries + base, in, count * sizeof(PALETTEENTRY));
    // Hands on just the changed range, so a surface on screen shows the new colours without a
    // further call.
    for (SoftSurface* s : users) {
        s->paletteChanged(base, count);
    }
    return DD_OK;
}

HRESULT createSurface(IDirectDraw2*, const DDSURFACEDESC* desc, IDirectDrawSurface** out) {
    if (desc == nullptr || out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // The capabilities count only when their flag says they were filled in.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) != 0 ? desc->ddsCaps.dwCaps : 0;
    // Any one sign of a chain makes this a request for one, and then all the parts are required: a
    // flip flag without a back buffer count is refused.
    const bool chained = (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) != 0 ||
                         (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
    if (chained) {
        // Only the primary flips, with every part of the request present.
        constexpr DWORD kChain = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if ((caps & kChain) != kChain || (desc->dwFlags & DDSD_BACKBUFFERCOUNT) == 0) {
            return DDERR_UNSUPPORTED;
        }
        if (desc->dwBackBufferCount < 1 || desc->dwBackBufferCount > kMaxBackBuffers) {
            return DDERR_INVALIDPARAMS;
        }
    }
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps;
    d.ddpfPixelFormat =
        DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 8, 0, 0, 0, 0};
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        // The primary takes the screen's size, whatever the request says.
        d.dwWidth = static_cast<DWORD>(screen().width);
        d.dwHeight = static_cast<DWORD>(screen().height);
        d.lPitch = screen().pitch;
        auto* front = new SoftSurface(d, true);
        if (chained) {
            // The front's own copy is changed, so d stays free of these marks and can serve as the
            // pattern for the back buffers.
            DDSURFACEDESC& fd = front->description();
            fd.dwFlags |= DDSD_BACKBUFFERCOUNT;
            fd.dwBackBufferCount = desc->dwBackBufferCount;
            fd.ddsCaps.dwCaps |= DDSCAPS_FRONTBUFFER;
            DDSURFACEDESC b = d;
            // Back buffers lie in their own memory and do not share the screen's pitch.
            b.lPitch = static_cast<LONG>(dibPitch(d.dwWidth, 8));
            SoftSurface* prev = nullptr;
            for (DWORD i = 0; i < desc->dwBackBufferCount; ++i) {
                // With two back buffers only the first carries the back buffer flag, so a search
                // for that capability finds it from the front and fails from there on.
                b.ddsCaps.dwCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                                   (i == 0 ? DDSCAPS_BACKBUFFER : 0);
                auto* back = new SoftSurface(b, false);
                // The chain takes over the reference from creation, so none is added.
                front->chain.push_back(back);
                if (prev != nullptr) {
                    prev->next = back;
                }
                prev = back;
            }
        }
        *out = front;
        return DD_OK;
    }
    // Off-screen surfaces need both sizes, each from 1 to 16384, which also bounds the memory
    // allocated for the pixels.
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
        desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 16384 ||
        desc->dwHeight > 16384) {
        return DDERR_INVALIDPARAMS;
    }
    d.dwWidth = desc->dwWidth;
    d.dwHeight = desc->dwHeight;
    d.lPitch = static_cast<LONG>(dibPitch(d.dwWidth, 8));
    *out = new SoftSurface(d, false);
    return DD_OK;
}

HRESULT createPalette(IDirectDraw2*, DWORD flags, const PALETTEENTRY* entries,
                      IDirectDrawPalette** out) {
    if (out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // Palettes of other depths are refused, as the surfaces here hold 8-bit indexes.
    if ((flags & DDPCAPS_8BIT) == 0) {
        return DDERR_UNSUPPORTED;
    }
    *out = new SoftPalette(entries);
    return DD_OK;
}

HRESULT createClipper(IDirectDraw2*, DWORD, IDirectDrawClipper** out) {
    if (out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = new SoftClipper;
    return DD_OK;
}

} // namespace

const DirectDrawObjectFactory& softwareDirectDrawObjects() {
    // Built on the first call, so other files may ask for it during their static initialisation.
    static const DirectDrawObjectFactory f{createSurface, createPalette, createClipper};
    return f;
}

} // namespace win
