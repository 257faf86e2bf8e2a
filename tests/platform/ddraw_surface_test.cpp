// DirectDraw surfaces, palettes and clippers over the software surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/ddraw.h"
#include "win/gdi.h"
#include "win/headless.h"
#include "win/region.h"
#include "win/screen.h"

using namespace win;

namespace {

class DirectDrawSurfaces : public testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        // A small screen with known edges: the primary surface has rows of 32 bytes, and its last
        // pixel is row(23)[31].
        screen().resize(32, 24);
        IDirectDraw* first = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), DD_OK);
        // QueryInterface took a reference of its own, so dd keeps working after the first
        // interface is let go.
        first->Release();
    }
    void TearDown() override {
        // Null if SetUp stopped at a failed ASSERT.
        if (dd != nullptr) {
            dd->Release();
        }
    }
    // Without a width the size flags are left out, as a primary surface takes the screen's size. A
    // refused request comes back as null, which the tests use to check refusals; otherwise the
    // caller releases the surface.
    IDirectDrawSurface* make(DWORD caps, DWORD w = 0, DWORD h = 0) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | (w != 0 ? DDSD_WIDTH | DDSD_HEIGHT : 0);
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }
    // Returns null and leaves pitch alone when the surface cannot be locked. After a success the
    // caller must call Unlock.
    static BYTE* lock(IDirectDrawSurface* s, LONG& pitch) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) {
            return nullptr;
        }
        pitch = d.lPitch;
        return static_cast<BYTE*>(d.lpSurface);
    }
    IDirectDraw2* dd = nullptr;
};

TEST_F(DirectDrawSurfaces, OffscreenSurfacesLockWithTheirPitch) {
    for (DWORD caps : {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE,
                       DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE}) {
        IDirectDrawSurface* s = make(caps, 13, 3);
        ASSERT_NE(s, nullptr);
        LONG pitch = 0;
        BYTE* p = lock(s, pitch);
        ASSERT_NE(p, nullptr);
        // Rows 13 pixels wide lie 16 bytes apart, so pixels are reached through the pitch and not
        // the width: the last one is at 2 * 16 + 12 = 44.
        EXPECT_EQ(pitch, 16);
        p[2 * pitch + 12] = 7;
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
        DDPIXELFORMAT pf{};
        ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
        EXPECT_EQ(pf.dwRGBBitCount, 8u);
        s->Release();
    }
    EXPECT_EQ(make(DDSCAPS_OFFSCREENPLAIN), nullptr); // no size
}

TEST_F(DirectDrawSurfaces, FlipChainsRotateTheirBuffers) {
    IDirectDrawSurface* primary = make(DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE);
    IDirectDrawSurface* back = make(DDSCAPS_VIDEOMEMORY, 32, 24);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(back, nullptr);
    // Two surfaces made apart cannot be joined into a chain; below, one is made whole by a single
    // CreateSurface.
    EXPECT_TRUE(FAILED(primary->AddAttachedSurface(back)));
    EXPECT_TRUE(FAILED(primary->Flip(nullptr, 0))); // no back buffers
    back->Release();
    primary->Release();

    // Requests that are not a primary flipping chain with a back-buffer count.
    struct Bad {
        DWORD flags, caps, count;
    };
    const DWORD chainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    // In turn: a count without the flag that declares it, a count of zero, far too many buffers,
    // and a chain that is not on the primary surface.
    for (const Bad& b :
         {Bad{DDSD_CAPS, chainCaps, 1}, Bad{DDSD_CAPS | DDSD_BACKBUFFERCOUNT, chainCaps, 0},
          Bad{DDSD_CAPS | DDSD_BACKBUFFERCOUNT, chainCaps, 1000},
          Bad{DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 1}}) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = b.flags;
        d.ddsCaps.dwCaps = b.caps;
        d.dwBackBufferCount = b.count;
        IDirectDrawSurface* s = nullptr;
        EXPECT_TRUE(FAILED(dd->CreateSurface(&d, &s, nullptr)));
        EXPECT_EQ(s, nullptr);
    }

    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = chainCaps;
    // Two back buffers and the front make a chain of three.
    d.dwBackBufferCount = 2;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    // The back buffers, in chain order, through the enumeration from each surface in turn.
    struct Found {
        std::vector<IDirectDrawSurface*> surfaces;
    } found;
    // Captures nothing, so that it can serve as a plain callback; the vector travels through the
    // context pointer. Each surface arrives with a reference, which the loop at the end of the
    // test releases.
    auto collect = [](IDirectDrawSurface* s, DDSURFACEDESC*, LPVOID ctx) -> HRESULT {
        static_cast<Found*>(ctx)->surfaces.push_back(s);
        return DDENUMRET_OK;
    };
    // Each surface reports only the next link: the front gives the first back buffer and that one
    // gives the second.
    ASSERT_EQ(front->EnumAttachedSurfaces(&found, collect), DD_OK);
    ASSERT_EQ(found.surfaces.size(), 1u);
    ASSERT_EQ(found.surfaces[0]->EnumAttachedSurfaces(&found, collect), DD_OK);
    ASSERT_EQ(found.surfaces.size(), 2u);
    ASSERT_EQ(found.surfaces[1]->EnumAttachedSurfaces(&found, collect), DD_OK);
    ASSERT_EQ(found.surfaces.size(), 2u); // the last has nothing attached
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* first = nullptr;
    // This hands out another reference to the first back buffer, hence the Release after the
    // comparison.
    ASSERT_EQ(front->GetAttachedSurface(&backCaps, &first), DD_OK);
    EXPECT_EQ(first, found.surfaces[0]);
    first->Release();

    // The front is filled with 1 and the back buffers with 2 and 3, so the value on screen tells
    // which buffer is being shown.
    std::memset(screen().pixels.data(), 1, screen().pixels.size());
    for (int i = 0; i < 2; ++i) {
        LONG pitch = 0;
        BYTE* p = lock(found.surfaces[i], pitch);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(pitch, 32);
        std::memset(p, 2 + i, static_cast<std::size_t>(pitch) * 24);
        found.surfaces[i]->Unlock(nullptr);
    }
    // Clears the dirty mark, so that the one found after each Flip comes from that Flip.
    screen().takeDirty();
    // A flip brings each buffer one place forward and sends the front to the end: 1 2 3 becomes 2
    // 3 1, then 3 1 2, then 1 2 3, then 2 3 1. The first and last pixels are both checked, so the
    // whole picture has to change.
    for (const BYTE expect : {2, 3, 1, 2}) {
        ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
        EXPECT_EQ(screen().row(23)[31], expect);
        EXPECT_EQ(screen().row(0)[0], expect);
        EXPECT_TRUE(screen().isDirty());
        screen().takeDirty();
    }
    // Unlike setLost on a single surface, this takes the whole chain, which has to be restored
    // before it flips again.
    directDrawLoseSurfaces();
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_SURFACELOST);
    ASSERT_EQ(front->Restore(), DD_OK);
    EXPECT_EQ(found.surfaces[1]->IsLost(), DD_OK); // the whole chain comes back
    EXPECT_EQ(front->Flip(nullptr, 0), DD_OK);
    // Back buffers outlive the front while referenced.
    front->Release();
    LONG pitch = 0;
    EXPECT_NE(lock(found.surfaces[1], pitch), nullptr);
    found.surfaces[1]->Unlock(nullptr);
    for (IDirectDrawSurface* s : found.surfaces) {
        s->Release();
    }
}

TEST_F(DirectDrawSurfaces, BlitsWithAndWithoutTheSourceColourKey) {
    IDirectDrawSurface* src = make(DDSCAPS_OFFSCREENPLAIN, 4, 1);
    IDirectDrawSurface* primary = make(DDSCAPS_PRIMARYSURFACE);
    LONG pitch = 0;
    BYTE* p = lock(src, pitch);
    p[0] = 5;
    p[1] = 0;
    p[2] = 6;
    p[3] = 0;
    src->Unlock(nullptr);
    // A range with both ends at 0, so only pixels of value 0 are left out.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // A background of 9 tells a pixel that was skipped from one that was written as 0.
    std::memset(screen().pixels.data(), 9, screen().pixels.size());
    screen().takeDirty();
    ASSERT_EQ(primary->BltFast(2, 3, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    const BYTE keyed[4] = {5, 9, 6, 9};
    EXPECT_EQ(std::memcmp(screen().row(3) + 2, keyed, 4), 0);
    EXPECT_TRUE(screen().isDirty());
    ASSERT_EQ(primary->BltFast(2, 4, src, nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
    const BYTE plain[4] = {5, 0, 6, 0};
    EXPECT_EQ(std::memcmp(screen().row(4) + 2, plain, 4), 0);
    // Blt with a ROP record, keyed, through a clipper's list.
    IDirectDrawClipper* clip = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clip, nullptr), DD_OK);
    // Right and bottom edges are excluded, so the region is pixels 0 to 2 of row 5.
    HRGN r = CreateRectRgn(0, 5, 3, 6);
    // Called without a buffer, GetRegionData returns the number of bytes needed; the second call
    // fills them.
    std::vector<char> data(GetRegionData(r, 0, nullptr));
    GetRegionData(r, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    ASSERT_EQ(clip->SetClipList(reinterpret_cast<RGNDATA*>(data.data()), 0), DD_OK);
    ASSERT_EQ(primary->SetClipper(clip), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwROP = SRCCOPY;
    RECT dst{0, 5, 4, 6};
    ASSERT_EQ(primary->Blt(&dst, src, nullptr, DDBLT_ROP | DDBLT_KEYSRC, &fx), DD_OK);
    const BYTE clipped[4] = {5, 9, 6, 9};
    EXPECT_EQ(std::memcmp(screen().row(5), clipped, 4), 0);
    // A colour fill honours the clipper too.
    fx.dwFillColor = 44;
    RECT row6{0, 6, 32, 7};
    // Only pixel 1 of row 6 is inside, while the fill asks for the full width of the row.
    HRGN r6 = CreateRectRgn(1, 6, 2, 7);
    data.assign(GetRegionData(r6, 0, nullptr), 0);
    GetRegionData(r6, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    // The clipper is already set on the primary surface, so its new list counts from the next Blt
    // without another SetClipper.
    clip->SetClipList(reinterpret_cast<RGNDATA*>(data.data()), 0);
    ASSERT_EQ(primary->Blt(&row6, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(screen().row(6)[0], 9);
    EXPECT_EQ(screen().row(6)[1], 44);
    EXPECT_EQ(screen().row(6)[2], 9);
    primary->SetClipper(nullptr);
    clip->Release();
    DeleteObject(r);
    DeleteObject(r6);
    src->Release();
    primary->Release();
}

TEST_F(DirectDrawSurfaces, OverlappingBlitOnOneSurface) {
    IDirectDrawSurface* s = make(DDSCAPS_OFFSCREENPLAIN, 8, 1);
    LONG pitch = 0;
    BYTE* p = lock(s, pitch);
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<BYTE>(i);
    }
    s->Unlock(nullptr);
    // Pixels 0 to 5 go to 2 to 7, so the two share 2 to 5. Copied from the left one at a time, the
    // row would end as 0 1 0 1 0 1 0 1; the result must be as if the source had been read first.
    RECT from{0, 0, 6, 1};
    ASSERT_EQ(s->BltFast(2, 0, s, &from, 0), DD_OK);
    p = lock(s, pitch);
    const BYTE expect[8] = {0, 1, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(p, expect, 8), 0);
    s->Unlock(nullptr);
    s->Release();
}

TEST_F(DirectDrawSurfaces, PalettesReachTheScreenAndSurfaceDCsDraw) {
    PALETTEENTRY e[256];
    for (int i = 0; i < 256; ++i) {
        // No two entries are alike, so an exact colour leads back to one index: red 7 with green
        // 248 is entry 7.
        e[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), 0, 0};
    }
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, e, &pal, nullptr), DD_OK);
    IDirectDrawSurface* primary = make(DDSCAPS_PRIMARYSURFACE);
    const DWORD serial = screen().paletteSerial;
    ASSERT_EQ(primary->SetPalette(pal), DD_OK);
    EXPECT_NE(screen().paletteSerial, serial);
    EXPECT_EQ(screen().palette[100].peRed, 100);
    PALETTEENTRY one{1, 2, 3, 0};
    // The palette is in use by the primary surface, so a changed entry reaches the screen without
    // setting the palette again.
    ASSERT_EQ(pal->SetEntries(0, 100, 1, &one), DD_OK);
    EXPECT_EQ(screen().palette[100].peBlue, 3);

    IDirectDrawSurface* off = make(DDSCAPS_OFFSCREENPLAIN, 8, 8);
    ASSERT_EQ(off->SetPalette(pal), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(off->GetDC(&dc), DD_OK);
    HDC second = nullptr;
    // A surface gives out one DC at a time; the first has to be released before another is asked
    // for.
    EXPECT_TRUE(FAILED(off->GetDC(&second)));
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3)); // entry 100
    RECT r{1, 1, 3, 3};
    FillRect(dc, &r, b);
    DeleteObject(b);
    ASSERT_EQ(off->ReleaseDC(dc), DD_OK);
    LONG pitch = 0;
    BYTE* p = lock(off, pitch);
    // The rectangle covers pixels 1 and 2 of rows 1 and 2, so pitch + 1 is its first pixel. The
    // brush colour matches entry 100 as changed above, and that index is what is stored.
    EXPECT_EQ(p[pitch + 1], 100);
    EXPECT_EQ(p[0], 0);
    off->Unlock(nullptr);

    ASSERT_EQ(primary->GetDC(&dc), DD_OK);
    // The surface's colours are the hardware palette's.
    EXPECT_EQ(SetPixel(dc, 4, 4, RGB(7, 248, 0)), RGB(7, 248, 0));
    primary->ReleaseDC(dc);
    EXPECT_EQ(screen().row(4)[4], 7);

    off->Release();
    // Takes the palette off the primary surface before the test gives up its own reference.
    primary->SetPalette(nullptr);
    primary->Release();
    pal->Release();
}

TEST_F(DirectDrawSurfaces, LostSurfacesRefuseUntilRestored) {
    IDirectDrawSurface* s = make(DDSCAPS_OFFSCREENPLAIN, 2, 2);
    // Losing a surface is not part of the DirectDraw interface, so the test goes through the
    // implementing class, and only this surface is affected.
    auto* base = static_cast<DirectDrawSurfaceBase*>(s);
    base->setLost(true);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    LONG pitch = 0;
    // While lost, the surface refuses access to its memory, its DC and blits alike; the helper
    // turns the refused Lock into null.
    EXPECT_EQ(lock(s, pitch), nullptr);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(s->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACELOST);
    ASSERT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    // Restore makes the memory available again through the same surface pointer.
    EXPECT_NE(lock(s, pitch), nullptr);
    s->Unlock(nullptr);
    s->Release();
}

} // namespace
