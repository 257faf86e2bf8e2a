// Canvases: drawing surfaces with a 256-entry palette, drawing state and a clip region. The
// window canvas draws on a window, the memory canvas into an off-screen DIB section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qzcolor.h"
#include "qzlist.h"
#include "qzrect.h"
#include "qzregion.h"
#include "win/ddraw.h"
#include "win/gdi.h"

class QZBitmap;
class QZCursor;
class QZWindow;
class QZFont;
class QZSysFont;
class QZMemCanvas;

// Bit 31 of a raster operation asks for a copy that leaves out the source's transparent colour.
inline constexpr std::uint32_t kQZCanvasTransparentCopy = 0x80000000u;

class QZCanvas {
public:
    QZCanvas(const QZCanvas&) = delete;
    QZCanvas& operator=(const QZCanvas&) = delete;

    virtual const char* getClassID() = 0;
    virtual std::int32_t getHeight() = 0;
    virtual std::int32_t getWidth() = 0;
    virtual void setBkgdColor(const QZColor& c) = 0;
    virtual ~QZCanvas();
    virtual bool getDC() = 0;
    virtual void releaseDC() = 0;
    virtual bool getDCClipped(win::HRGN region, bool selectPalette) = 0;
    virtual void releaseDCClipped() = 0;
    virtual void realizePalette(const win::PALETTEENTRY* entries) = 0;
    virtual void unrealizePalette() = 0;

    void blt(QZCanvas* src, std::int32_t sx, std::int32_t sy, std::int32_t w, std::int32_t h,
             std::int32_t dx, std::int32_t dy, std::uint32_t rop, QZRegion* clip);
    void draw(std::int32_t x, std::int32_t y, QZBitmap& bitmap);
    // y is the baseline.
    void drawText(std::int32_t x, std::int32_t y, const char* text);
    // One NFNT glyph into the DC that drawText holds; answers the advance.
    std::int32_t drawChar(std::int32_t x, std::int32_t y, char c, win::COLORREF colour);
    void fillRegion(const QZRegion& region);
    void rectangle(const QZRect& r);
    void drawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

    void getPalette(QZColor* colors);
    QZColor getPaletteEntry(std::int32_t i);
    void setPalette(const QZColor* colors);

    void getPixelFormat(std::uint32_t& redMask, std::uint32_t& greenMask, std::uint32_t& blueMask);
    void setTransparentColor(const QZColor& c);
    const QZColor& getTransparentColor() const { return transparentColor; }
    std::uint32_t colorToPixel(const QZColor& c);
    win::COLORREF colorRef(const QZColor& c);

    static void defaultPalette(QZColor* colors);
    static void clipToCanvas(const QZRect& bounds, QZRect& a, QZRect& b);

    void setFont(QZFont* f);
    QZFont* getFont() const { return font; }
    void setFillColor(const QZColor& c) { fillColor = c; }
    void setFrameColor(const QZColor& c) { frameColor = c; }
    void setTextColor(const QZColor& c) { textColor = c; }
    const QZColor& getTextColor() const { return textColor; }
    void setFill(bool on) { fill = on; }
    void setFrame(bool on) { frame = on; }
    void setFrameWidth(std::int32_t w) { frameWidth = w; }
    void setTransparent(bool on) { transparent = on; }
    const QZColor& getBkgdColor() const { return bkgdColor; }
    std::int32_t getDepth() const { return depth; }
    // The clip of every drawing operation; null or an empty handle removes it.
    void setClipRegion(const QZRegion* region);
    const QZRegion& getClipRegion() const { return clipRegion; }
    // The drawing state (fill, frame and text colours, the fill and frame switches, the frame
    // width, transparency, the font and the clip) saved on a stack and put back, the last
    // saved first; QZCanvasStateSaver pairs them. A restore with nothing saved does nothing.
    // The stack keeps its room: saving allocates nothing after the first time at a depth.
    void saveState();
    void restoreState();
    win::HDC getHDC() const { return dc; }
    win::HPALETTE getPaletteHandle() const { return palette; }
    win::IDirectDrawSurface* getSurface() const { return surface; }

    // True when the application draws through DirectDraw.
    static bool usingDirectDraw();
    // DirectDraw: restores a lost surface; false without a surface or when it cannot be.
    bool surfaceReady();

protected:
    explicit QZCanvas(std::int32_t depth);
    // DirectDraw: the region's rectangles become the clipper's list on the surface.
    bool ddGetDCClipped(win::HRGN region);
    void ddReleaseDCClipped();
    // After the subclass made the surface: the palette and the colour key.
    void attachSurface();
    // Clips a copy whose source is this canvas to what the screen shows of it (window canvases).
    virtual void clipToWindow(QZRect&, QZRect&) {}
    bool hasClip() const { return clipRegion.getHandle() != nullptr; }
    // blt between memory canvases of one depth without a clip: the rows copied directly.
    void copyFromMemory(QZMemCanvas* src, const QZRect& srect, const QZRect& drect);

    QZRegion clipRegion;
    std::int32_t depth;
    QZColor fillColor;
    QZColor frameColor;
    QZColor bkgdColor{0xFFFF, 0xFFFF, 0xFFFF};
    QZColor textColor;
    QZFont* font = nullptr;
    QZSysFont* sysFont = nullptr;
    bool fill = true;
    bool frame = true;
    std::int32_t frameWidth = 1;
    bool transparent = false;
    win::HDC dc = nullptr;
    win::HPALETTE palette = nullptr;
    win::HPALETTE savedPalette = nullptr;
    QZColor transparentColor;
    std::uint32_t transparentPixel = 0;
    win::IDirectDrawSurface* surface = nullptr;
    win::IDirectDrawClipper* clipper = nullptr;
    win::IDirectDrawPalette* ddPalette = nullptr;
    bool clipperInUse = false;

private:
    struct SavedState {
        QZColor fillColor;
        QZColor frameColor;
        QZColor textColor;
        QZFont* font = nullptr;
        bool fill = true;
        bool frame = true;
        bool transparent = false;
        std::int32_t frameWidth = 1;
        bool hasClip = false;
        QZRegion clip; // its handle stays for the next save at this depth
    };
    std::vector<SavedState> savedStates;
    std::size_t savedDepth = 0;
};

// Saves a canvas's drawing state and puts it back when it goes out of scope (the state a
// drawing routine changes is then never left to the next one).
class QZCanvasStateSaver {
public:
    explicit QZCanvasStateSaver(QZCanvas& canvas) : canvas(canvas) { canvas.saveState(); }
    ~QZCanvasStateSaver() { canvas.restoreState(); }
    QZCanvasStateSaver(const QZCanvasStateSaver&) = delete;
    QZCanvasStateSaver& operator=(const QZCanvasStateSaver&) = delete;

private:
    QZCanvas& canvas;
};

// An off-screen canvas: a top-down DIB section selected into a memory DC of its own.
class QZMemCanvas : public QZCanvas {
public:
    QZMemCanvas(std::int32_t width, std::int32_t height, std::int32_t depth,
                std::uint32_t surfaceFlags);
    ~QZMemCanvas() override;

    static const char* classID();
    static bool isTopDown() { return topDown; }

    const char* getClassID() override { return classID(); }
    std::int32_t getHeight() override { return height; }
    std::int32_t getWidth() override { return width; }
    void setBkgdColor(const QZColor& c) override;
    bool getDC() override;
    void releaseDC() override;
    bool getDCClipped(win::HRGN region, bool selectPalette) override;
    void releaseDCClipped() override;
    void realizePalette(const win::PALETTEENTRY* entries) override;
    void unrealizePalette() override {}

    // Direct access to the pixels; false when the canvas has none.
    bool lock(void*& pixels, std::int32_t& pitch);
    void unlock();
    // DirectDraw: makes the surface (1: system memory allowed, 2: video memory tried first).
    void createSurface(std::uint32_t flags);
    std::uint32_t getSurfaceFlags() const { return surfaceFlags; }
    // DirectDraw: the surface and its palette again, after a flip chain took them away.
    void remakeSurface();
    // DirectDraw: gives up the surface (a flip chain takes its place), or takes one handed out
    // by a flip chain together with its reference.
    void dropSurface();
    void takeSurface(win::IDirectDrawSurface* s);

private:
    static inline bool topDown = false;
    std::int32_t height;
    std::int32_t width;
    void* bits = nullptr;
    win::HBITMAP section = nullptr;
    win::HGDIOBJ oldBitmap = nullptr;
    std::uint32_t surfaceFlags;
    std::int32_t pitch = 0;
};

// A window's canvas: the window's device context, with the window's cursor object.
class QZWndCanvas : public QZCanvas {
public:
    explicit QZWndCanvas(QZWindow* window);
    ~QZWndCanvas() override;

    static const char* classID();

    const char* getClassID() override { return classID(); }
    std::int32_t getHeight() override;
    std::int32_t getWidth() override;
    void setBkgdColor(const QZColor& c) override;
    bool getDC() override;
    void releaseDC() override;
    bool getDCClipped(win::HRGN region, bool selectPalette) override;
    void releaseDCClipped() override;
    void realizePalette(const win::PALETTEENTRY* entries) override;
    void unrealizePalette() override;

    // None makes the default system cursor current; another cursor is installed over this canvas.
    void setCursor(QZCursor* c);
    QZCursor* getCursor() const { return cursor; }
    void storeCursor(QZCursor* c) { cursor = c; }

    // Page flipping, in exclusive DirectDraw mode only. A back canvas that cannot be attached to
    // the primary as it is (made for video memory) has the primary rebuilt as a flipping chain
    // with one more back buffer, whose surfaces the chain's canvases then draw on.
    bool attachToFlipChain(QZMemCanvas* back);
    void detachFromFlipChain(QZMemCanvas* back);
    void flip();
    const QZList<QZMemCanvas>& getFlipChain() const { return flipChain; }

protected:
    void clipToWindow(QZRect& a, QZRect& b) override;

private:
    win::HWND handle() const;
    static bool exclusive();
    // A plain primary without back buffers, otherwise a flipping chain with that many.
    bool makePrimary(std::int32_t backBuffers);
    // The chain's back buffers become the surfaces of flipChain's canvases, in order.
    void handOutChain();
    // Selects the canvas clip (or nothing at all while the window is iconic) into dc.
    void selectClip(win::HRGN region);

    QZWindow* window;
    QZCursor* cursor = nullptr;
    QZList<QZMemCanvas> flipChain; // not owned
};
