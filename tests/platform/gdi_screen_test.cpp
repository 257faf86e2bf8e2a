// Drawing on the screen: palette realisation, the changed area, window DCs, and a composed
// picture compared through the headless PNG dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "image.h"
#include "win/gdi.h"
#include "win/headless.h"
#include "win/region.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// A logical palette: the static colours around a ramp of reds (entry i = (i, 0, 0)).
HPALETTE rampPalette() {
    // LOGPALETTE already contains one entry, so 255 more make room for 256.
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        // The static colours are stored packed, so the upper ones are shifted down: index 255
        // reads kStaticColors[19]. PC_RESERVED keeps a ramp entry from being merged with a similar
        // colour, so it gets a hardware entry to itself.
        lp->palPalEntry[i] = isStaticColorIndex(i) ? kStaticColors[i < 10 ? i : i - 236]
                                                   : PALETTEENTRY{BYTE(i), 0, 0, PC_RESERVED};
    }
    return CreatePalette(lp);
}

// Gives a test a headless screen of 64 by 48 pixels with no pending changed area. The sizes and
// coordinates written out in the tests assume these dimensions.
class GdiScreen : public testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        screen().resize(64, 48);
        // takeDirty() returns the changed area and clears it. Calling it here discards whatever
        // the setup marked, so that a test sees its own drawing alone.
        screen().takeDirty();
    }
};

TEST_F(GdiScreen, RealizingAPaletteChangesTheHardwarePaletteOnce) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    HPALETTE pal = rampPalette();
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    // The serial is how a change of the hardware palette is noticed; it must move on a real change
    // and stay put on a repeated realisation.
    const DWORD serial = screen().paletteSerial;
    // The result counts the hardware entries that changed: 256 less the 20 static ones leaves 236.
    EXPECT_EQ(RealizePalette(dc), 236u);
    EXPECT_NE(screen().paletteSerial, serial);
    const DWORD after = screen().paletteSerial;
    EXPECT_EQ(RealizePalette(dc), 0u); // nothing changed
    EXPECT_EQ(screen().paletteSerial, after);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, e), 256u);
    EXPECT_EQ(e[100].peRed, 100);
    EXPECT_EQ(e[0].peRed, kStaticColors[0].peRed);
    EXPECT_EQ(e[255].peGreen, 255);
    // Palette indices now reach the same hardware entries.
    SetPixel(dc, 3, 4, PALETTEINDEX(77));
    EXPECT_EQ(screen().row(4)[3], 77);
    // An RGB colour is matched against the palette. Ramp entry 200 is exactly (200, 0, 0), so the
    // stored index is 200.
    SetPixel(dc, 4, 4, RGB(200, 0, 0));
    EXPECT_EQ(screen().row(4)[4], 200);
    // The previous palette goes back first, so that pal is no longer in use by the DC when it is
    // deleted.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
    DeleteObject(pal);
}

TEST_F(GdiScreen, DrawingMarksTheChangedArea) {
    HDC dc = GetDC(nullptr);
    RECT r{5, 6, 9, 8};
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(3));
    FillRect(dc, &r, b);
    // The rectangle is half open like the one filled, so the same four numbers must come back,
    // without a margin.
    const RECT d = screen().takeDirty();
    EXPECT_EQ(d.left, 5);
    EXPECT_EQ(d.top, 6);
    EXPECT_EQ(d.right, 9);
    EXPECT_EQ(d.bottom, 8);
    EXPECT_FALSE(screen().isDirty());
    DeleteObject(b);
    ReleaseDC(nullptr, dc);
}

TEST_F(GdiScreen, ComposedPictureMatchesItsPngDump) {
    HDC dc = GetDC(nullptr);
    HPALETTE pal = rampPalette();
    SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    // Background, a framed rectangle, a line, a blit from memory with a hole in the clip.
    RECT all{0, 0, 64, 48};
    HBRUSH bg = CreateSolidBrush(PALETTEINDEX(20));
    FillRect(dc, &all, bg);
    HBRUSH fill = CreateSolidBrush(PALETTEINDEX(120));
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(249));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Right and bottom are exclusive: the pen draws the border on columns 4 and 19 and rows 4 and
    // 13, and the brush fills what lies between.
    Rectangle(dc, 4, 4, 20, 14);
    MoveToEx(dc, 0, 30, nullptr);
    // LineTo leaves out its end point, so ending at 64, one past the last column, inks the full
    // row.
    LineTo(dc, 64, 30);

    std::vector<BYTE> info(40 + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    // A height of -8 makes the sprite top-down, and its 8-byte rows need no padding, so bits[i] is
    // column i % 8 of row i / 8.
    bi->bmiHeader = BITMAPINFOHEADER{40, 8, -8, 1, 8, 0, 0, 0, 0, 256, 0};
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + 40);
    PALETTEENTRY hw[256];
    GetSystemPaletteEntries(dc, 0, 256, hw);
    for (int i = 0; i < 256; ++i) {
        // The sprite takes its colours from the realised hardware palette, so the blit maps an
        // index to itself and 200 to 207 arrive unchanged. RGBQUAD stores blue first, hence the
        // reversed order.
        table[i] = RGBQUAD{hw[i].peBlue, hw[i].peGreen, hw[i].peRed, 0};
    }
    void* bits = nullptr;
    HBITMAP sprite = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int i = 0; i < 64; ++i) {
        // The value depends on the column, so a copy shifted sideways shows up in the comparison.
        static_cast<BYTE*>(bits)[i] = static_cast<BYTE>(200 + i % 8);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBmp = SelectObject(mem, sprite);
    HRGN clip = CreateRectRgn(30, 20, 38, 28);
    HRGN hole = CreateRectRgn(32, 22, 34, 24);
    // Takes the 2 by 2 hole out of the 8 by 8 square; the background index 20 must remain visible
    // there.
    CombineRgn(clip, clip, hole, RGN_DIFF);
    SelectClipRgn(dc, clip);
    BitBlt(dc, 30, 20, 8, 8, mem, 0, 0, SRCCOPY);
    SelectClipRgn(dc, nullptr);

    // The expected picture, by pixel index.
    std::vector<BYTE> expect(64 * 48, 20);
    for (int y = 4; y < 14; ++y) {
        for (int x = 4; x < 20; ++x) {
            expect[y * 64 + x] = (y == 4 || y == 13 || x == 4 || x == 19) ? 249 : 120;
        }
    }
    for (int x = 0; x < 64; ++x) {
        expect[30 * 64 + x] = 249;
    }
    for (int y = 20; y < 28; ++y) {
        for (int x = 30; x < 38; ++x) {
            if (!(x >= 32 && x < 34 && y >= 22 && y < 24)) {
                expect[y * 64 + x] = static_cast<BYTE>(200 + (x - 30));
            }
        }
    }
    // Indices are compared before colours: a failure here points to the drawing, one after the
    // dump points to the palette or the PNG path.
    ASSERT_EQ(pixelDifference(screenPixels(), PixelGrid{expect.data(), 64, 48, 64}), "");
    const std::string path = testing::TempDir() + "gdi_composed.png";
    ASSERT_TRUE(HeadlessHost::dumpPng(screen(), path.c_str()));
    RgbImage shot;
    ASSERT_TRUE(readPng(path, shot));
    RgbImage want{64, 48, {}};
    for (int i = 0; i < 64 * 48; ++i) {
        // The dump holds colours, so the expected indices go through the hardware palette read
        // earlier. This needs the palette to stay unchanged since then.
        const PALETTEENTRY& e = hw[expect[i]];
        want.rgb.insert(want.rgb.end(), {e.peRed, e.peGreen, e.peBlue});
    }
    EXPECT_EQ(pixelDifference(shot, want), "");
    std::remove(path.c_str());

    // The sprite, brush and pen have to be deselected before the loop below, which expects
    // DeleteObject to succeed on them.
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ o :
         {static_cast<HGDIOBJ>(sprite), static_cast<HGDIOBJ>(clip), static_cast<HGDIOBJ>(hole),
          static_cast<HGDIOBJ>(bg), static_cast<HGDIOBJ>(fill), static_cast<HGDIOBJ>(pen)}) {
        EXPECT_TRUE(DeleteObject(o));
    }
    // The palette that was selected at the start was not kept, so the stock one takes its place
    // and frees pal for deletion.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    ReleaseDC(nullptr, dc);
}

TEST_F(GdiScreen, WindowDCsDrawInTheClientAreaAndKeepTheirClip) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiTestWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "GdiTestWindow", "", WS_POPUP | WS_VISIBLE, 10, 8, 20, 10,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The clip is in client coordinates; on the screen it starts at the client origin.
    HRGN clip = CreateRectRgn(0, 0, 5, 5);
    SelectClipRgn(dc, clip);
    ReleaseDC(hwnd, dc);
    // The window hands out the same DC again, and the clip selected before the release must still
    // apply to it.
    HDC again = GetDC(hwnd);
    EXPECT_EQ(again, dc);
    // Reaches far past the window on all sides, so it is the clip that bounds the ink.
    RECT big{-100, -100, 200, 200};
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(9));
    FillRect(again, &big, b);
    int inked = 0;
    for (int y = 0; y < screen().height; ++y) {
        for (int x = 0; x < screen().width; ++x) {
            if (screen().row(y)[x] == 9) {
                ++inked;
                EXPECT_GE(x, origin.x);
                EXPECT_LT(x, origin.x + 5);
                EXPECT_GE(y, origin.y);
                EXPECT_LT(y, origin.y + 5);
            }
        }
    }
    // A popup without a border has a client area of 20 by 10, so 25 pixels are expected. The count
    // catches missing ink, while the checks in the loop catch ink in the wrong place.
    EXPECT_EQ(inked, std::min<LONG>(5, client.right) * std::min<LONG>(5, client.bottom));
    SelectClipRgn(again, nullptr);
    ReleaseDC(hwnd, again);
    DeleteObject(b);
    DeleteObject(clip);
    DestroyWindow(hwnd);
}

TEST_F(GdiScreen, WindowDCsLeaveOutTheWindowsOverThem) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiLayerWindow";
    RegisterClassA(&wc);
    // The last argument is the parent of a WS_CHILD window but the owner of a WS_POPUP one.
    auto make = [](DWORD style, int x, int y, int w, int h, HWND parent) {
        return CreateWindowExA(0, "GdiLayerWindow", "", style | WS_VISIBLE, x, y, w, h, parent,
                               nullptr, nullptr, nullptr);
    };
    // WS_CLIPCHILDREN keeps the parent's fill off its children, and WS_CLIPSIBLINGS keeps the
    // lower child's fill off the upper one. The two children overlap at x 15 to 24 and y 10 to 14.
    HWND parent = make(WS_POPUP | WS_CLIPCHILDREN, 0, 0, 40, 30, nullptr);
    HWND lower = make(WS_CHILD | WS_CLIPSIBLINGS, 5, 5, 20, 10, parent);
    HWND upper = make(WS_CHILD | WS_CLIPSIBLINGS, 15, 10, 20, 10, parent); // made last: on top
    // Owned by the parent, outside its client area: an owner does not clip.
    HWND popup = make(WS_POPUP, 45, 35, 10, 10, parent);
    // The expected colours depend on this stacking order, so it is confirmed before anything is
    // drawn.
    ASSERT_EQ(GetWindow(parent, GW_CHILD), upper);
    // Removes whatever creating the windows has painted, so a pixel that is 0 at the end was
    // reached by no fill.
    std::fill(screen().pixels.begin(), screen().pixels.end(), BYTE(0));
    // Filled from the top down: each fill may reach only what is not covered.
    const struct {
        HWND hwnd;
        BYTE index;
    } fills[] = {{popup, 4}, {upper, 3}, {lower, 2}, {parent, 1}};
    // This order exposes a missing clip, because a later fill would overwrite the colour of a
    // window above it. From the bottom up, the later fills would hide the mistake.
    for (const auto& f : fills) {
        HDC dc = GetDC(f.hwnd);
        RECT all{-100, -100, 200, 200};
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(f.index));
        FillRect(dc, &all, b);
        DeleteObject(b);
        ReleaseDC(f.hwnd, dc);
    }
    auto in = [](int x, int y, int l, int t, int w, int h) {
        return x >= l && x < l + w && y >= t && y < t + h;
    };
    for (int y = 0; y < screen().height; ++y) {
        for (int x = 0; x < screen().width; ++x) {
            BYTE expect = 0;
            // Tested from the topmost window down: pixel (20, 12) lies in both children and in the
            // parent, and must show the 3 of the upper child.
            if (in(x, y, 45, 35, 10, 10)) {
                expect = 4;
            } else if (in(x, y, 15, 10, 20, 10)) {
                expect = 3;
            } else if (in(x, y, 5, 5, 20, 10)) {
                expect = 2;
            } else if (in(x, y, 0, 0, 40, 30)) {
                expect = 1;
            }
            ASSERT_EQ(screen().row(y)[x], expect) << x << "," << y;
        }
    }
    DestroyWindow(popup);
    // Destroying the parent takes its two children along.
    DestroyWindow(parent);
}

// Filled in by paintingProc and read by the test after UpdateWindow returns, to compare the DC
// handles that the messages carried.
HDC gEraseDC = nullptr;
HDC gPaintDC = nullptr;

LRESULT paintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        gEraseDC = reinterpret_cast<HDC>(wParam);
        // Draws nothing and answers that the background was not erased, so the ink on the screen
        // comes from the WM_PAINT fill.
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when an erase was requested, so gEraseDC is set before
        // this call returns.
        gPaintDC = BeginPaint(hwnd, &ps);
        RECT all{-100, -100, 200, 200};
        HBRUSH b = CreateSolidBrush(PALETTEINDEX(9));
        FillRect(ps.hdc, &all, b);
        DeleteObject(b);
        // Ends the paint and gives the paint DC back; the test later expects the saved handle to
        // be dead.
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(GdiScreen, PaintDCsDrawOnlyTheUpdateAreaAndLeaveTheWindowDCAlone) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = paintingProc;
    wc.lpszClassName = "GdiPaintWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "GdiPaintWindow", "", WS_POPUP | WS_VISIBLE, 10, 8, 20, 10,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Drops any update area left from creating the window, so the rectangle invalidated below is
    // the whole of it.
    ValidateRect(hwnd, nullptr);
    // The window's own DC keeps a clip that the paint must not inherit.
    HDC own = GetDC(hwnd);
    HRGN clip = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(own, clip);
    ReleaseDC(hwnd, own);
    std::fill(screen().pixels.begin(), screen().pixels.end(), BYTE(0));

    const RECT update{2, 3, 7, 6};
    // TRUE requests an erase, without which gEraseDC would not be set by this paint.
    InvalidateRect(hwnd, &update, TRUE);
    // Sends WM_PAINT straight to paintingProc, so no message loop is needed and both handles are
    // ready on return.
    UpdateWindow(hwnd);
    ASSERT_NE(gPaintDC, nullptr);
    EXPECT_EQ(gEraseDC, gPaintDC);
    EXPECT_NE(gPaintDC, own);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    for (int y = 0; y < screen().height; ++y) {
        for (int x = 0; x < screen().width; ++x) {
            // With the client area at (10, 8), the update area covers screen columns 12 to 16 and
            // rows 11 to 13.
            const bool inside = x >= origin.x + update.left && x < origin.x + update.right &&
                                y >= origin.y + update.top && y < origin.y + update.bottom;
            ASSERT_EQ(screen().row(y)[x], inside ? 9 : 0) << x << "," << y;
        }
    }
    // The paint DC is gone after EndPaint; the window's own DC still has its clip.
    EXPECT_EQ(GetPixel(gPaintDC, update.left, update.top), CLR_INVALID);
    EXPECT_EQ(GetDC(hwnd), own);
    // GetPixel fails outside the clip: (2, 3) is beyond the 1 by 1 region kept by this DC, while
    // (0, 0) is inside it.
    EXPECT_EQ(GetPixel(own, update.left, update.top), CLR_INVALID);
    EXPECT_NE(GetPixel(own, 0, 0), CLR_INVALID);
    ReleaseDC(hwnd, own);
    DeleteObject(clip);
    DestroyWindow(hwnd);
}

} // namespace
