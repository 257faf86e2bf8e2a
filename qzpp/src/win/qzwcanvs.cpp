// The window canvas: draws through the window's device context, whose clip stays between calls.
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzdebug.h"
#include "qzwindow.h"
#include "win/region.h"
#include "win/user.h"

namespace {

// Draws on a window through its GDI device context or, under DirectDraw, through the primary
// surface. getDC and getDCClipped borrow a DC into dc with clip and palette selected, and a
// successful call must be paired with its release method, which undoes this. For page flipping the
// canvas rebuilds the primary surface with back buffers and hands these out to the memory canvases
// in flipChain; attaching, detaching and flipping are refused outside exclusive mode.
const char kClassName[] = "QZWndCanvas";

std::int32_t displayDepth() {
    win::HDC screen = win::GetDC(nullptr);
    const int bits = win::GetDeviceCaps(screen, win::BITSPIXEL);
    win::ReleaseDC(nullptr, screen);
    // Falls back on 8 bits when the system reports no depth.
    return bits > 0 ? bits : 8;
}

} // namespace

const char* QZWndCanvas::classID() {
    return kClassName;
}

QZWndCanvas::QZWndCanvas(QZWindow* w) : QZCanvas(displayDepth()), window(w) {
    if (usingDirectDraw()) {
        // The whole primary surface: coordinates are screen coordinates.
        win::DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = win::DDSD_CAPS;
        d.ddsCaps.dwCaps = win::DDSCAPS_PRIMARYSURFACE | win::DDSCAPS_3DDEVICE;
        if (QZApp::getApp()->getDirectDraw2()->CreateSurface(&d, &surface, nullptr) != win::DD_OK) {
            surface = nullptr;
        }
        attachSurface();
    }
}

QZWndCanvas::~QZWndCanvas() = default;

win::HWND QZWndCanvas::handle() const {
    return window != nullptr ? window->getWindowRef() : nullptr;
}

std::int32_t QZWndCanvas::getWidth() {
    win::RECT r{0, 0, 0, 0};
    win::GetClientRect(handle(), &r);
    return r.right - r.left;
}

std::int32_t QZWndCanvas::getHeight() {
    win::RECT r{0, 0, 0, 0};
    win::GetClientRect(handle(), &r);
    return r.bottom - r.top;
}

void QZWndCanvas::selectClip(win::HRGN region) {
    if (win::IsIconic(handle())) {
        // An iconic window draws nothing.
        win::HRGN none = win::CreateRectRgn(0, 0, 0, 0);
        // An empty region blocks all drawing, whereas null would lift the clip. The DC keeps a
        // copy, so the region can be deleted right away.
        win::SelectClipRgn(dc, none);
        win::DeleteObject(none);
    } else {
        win::SelectClipRgn(dc, region);
    }
}

bool QZWndCanvas::getDC() {
    if (usingDirectDraw()) {
        if (!surfaceReady() || surface->GetDC(&dc) != win::DD_OK) {
            dc = nullptr;
            return false;
        }
    } else {
        dc = win::GetDC(handle());
    }
    if (dc == nullptr) {
        return false;
    }
    selectClip(clipRegion.getHandle());
    savedPalette = win::SelectPalette(dc, palette, win::FALSE);
    // GDI batches its calls; the flush completes earlier drawing before the caller goes on with
    // this DC.
    win::GdiFlush();
    return true;
}

void QZWndCanvas::releaseDC() {
    // Makes a release after a failed getDC harmless, since a failure leaves dc null.
    if (dc == nullptr) {
        return;
    }
    // Clip and palette are undone while the DC is still held; a window DC that keeps its settings
    // would otherwise carry the clip into later painting.
    win::SelectClipRgn(dc, nullptr);
    if (savedPalette != nullptr) {
        win::SelectPalette(dc, savedPalette, win::FALSE);
        savedPalette = nullptr;
    }
    if (usingDirectDraw()) {
        surface->ReleaseDC(dc);
    } else {
        win::ReleaseDC(handle(), dc);
    }
    dc = nullptr;
}

bool QZWndCanvas::getDCClipped(win::HRGN region, bool selectPalette) {
    if (usingDirectDraw()) {
        return ddGetDCClipped(region);
    }
    dc = win::GetDC(handle());
    if (dc == nullptr) {
        return false;
    }
    selectClip(region);
    // A null savedPalette tells releaseDC that there is nothing to put back.
    savedPalette = selectPalette ? win::SelectPalette(dc, palette, win::FALSE) : nullptr;
    win::GdiFlush();
    return true;
}

void QZWndCanvas::releaseDCClipped() {
    if (usingDirectDraw()) {
        ddReleaseDCClipped();
        return;
    }
    releaseDC();
}

void QZWndCanvas::setBkgdColor(const QZColor& c) {
    bkgdColor = c;
    // The "none" colour is only stored: no repaint follows.
    if (c.isNone()) {
        return;
    }
    // The window's DC keeps its clip: it is taken off around the repaint and put back after.
    win::HDC d = win::GetDC(handle());
    if (d == nullptr) {
        return;
    }
    win::SelectClipRgn(d, nullptr);
    win::ReleaseDC(handle(), d);
    win::InvalidateRect(handle(), nullptr, win::TRUE);
    // Paints at once, while the clip is off. With InvalidateRect alone the paint would come later,
    // under the restored clip.
    win::UpdateWindow(handle());
    // Goes into the member this time, not a local, because selectClip works on dc.
    dc = win::GetDC(handle());
    if (dc != nullptr) {
        selectClip(clipRegion.getHandle());
        win::ReleaseDC(handle(), dc);
        dc = nullptr;
    }
}

void QZWndCanvas::realizePalette(const win::PALETTEENTRY* entries) {
    if (palette == nullptr) {
        return;
    }
    // Only an 8-bit surface has a palette to update; entries must then point to 256 of them.
    if (usingDirectDraw() && depth == 8 && entries != nullptr && ddPalette != nullptr) {
        ddPalette->SetEntries(0, 0, 256, const_cast<win::PALETTEENTRY*>(entries));
    }
    if (QZApp::getApp() != nullptr && QZApp::getApp()->getDisplayMode() == kQZDisplayExclusive) {
        return; // exclusive full screen: the DirectDraw palette is the screen's
    }
    win::HDC d = win::GetDC(handle());
    if (d == nullptr) {
        return;
    }
    // RealizePalette acts on the palette selected in the DC, so ours is selected just for that
    // call.
    win::HPALETTE old = win::SelectPalette(d, palette, win::FALSE);
    win::RealizePalette(d);
    if (old != nullptr) {
        win::SelectPalette(d, old, win::FALSE);
    }
    win::ReleaseDC(handle(), d);
}

void QZWndCanvas::unrealizePalette() {
    if (palette != nullptr) {
        // Makes the next RealizePalette map the colours afresh, as if the palette had never been
        // realized.
        win::UnrealizeObject(palette);
    }
}

void QZWndCanvas::setCursor(QZCursor* c) {
    // Null is passed on even when no cursor is set here, while setting the same cursor twice does
    // nothing.
    if (c == nullptr) {
        cursor = nullptr;
        QZCursor::setCurrent(nullptr);
        return;
    }
    if (c == cursor) {
        return;
    }
    cursor = c;
    QZCursor::makeCurrentOn(c, this);
}

void QZWndCanvas::clipToWindow(QZRect& a, QZRect& b) {
    // What the screen shows of the window: its ancestors' client areas, then the screen.
    for (win::HWND p = win::GetParent(handle()); p != nullptr; p = win::GetParent(p)) {
        win::RECT pc{0, 0, 0, 0};
        win::GetClientRect(p, &pc);
        win::POINT tl{0, 0};
        win::ClientToScreen(p, &tl);
        // Brings the ancestor's client origin into this window's coordinates: a window at (10, 20)
        // in a 100 by 80 parent gets (-10, -20), so the parent spans -10, -20 to 90, 60.
        win::ScreenToClient(handle(), &tl);
        clipToCanvas(QZRect(tl.x, tl.y, tl.x + pc.right, tl.y + pc.bottom), a, b);
    }
    win::HDC screenDC = win::GetDC(nullptr);
    const int w = win::GetDeviceCaps(screenDC, win::HORZRES);
    const int h = win::GetDeviceCaps(screenDC, win::VERTRES);
    win::ReleaseDC(nullptr, screenDC);
    win::POINT origin{0, 0};
    win::ScreenToClient(handle(), &origin);
    clipToCanvas(QZRect(origin.x, origin.y, origin.x + w, origin.y + h), a, b);
}

bool QZWndCanvas::exclusive() {
    return usingDirectDraw() && QZApp::getApp()->getDisplayMode() == kQZDisplayExclusive;
}

// Replaces the primary surface by one with the given number of back buffers; 0 makes a plain
// surface without flipping. On failure the old surface is gone and surface is null.
bool QZWndCanvas::makePrimary(std::int32_t backBuffers) {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
    win::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = win::DDSD_CAPS;
    d.ddsCaps.dwCaps = win::DDSCAPS_PRIMARYSURFACE;
    if (backBuffers > 0) {
        d.dwFlags |= win::DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = static_cast<win::DWORD>(backBuffers);
        d.ddsCaps.dwCaps |= win::DDSCAPS_FLIP | win::DDSCAPS_COMPLEX;
    }
    if (QZApp::getApp()->getDirectDraw2()->CreateSurface(&d, &surface, nullptr) != win::DD_OK) {
        surface = nullptr;
        return false;
    }
    attachSurface();
    return true;
}

namespace {

// Hands each enumerated surface to the canvas under the locator, then goes on from that
// surface's own attachment while canvases remain.
win::HRESULT handOut(win::IDirectDrawSurface* s, win::DDSURFACEDESC*, void* context) {
    auto* at = static_cast<QZListLocator<QZMemCanvas>*>(context);
    QZMemCanvas* canvas = at->current();
    if (canvas == nullptr) {
        // The enumeration passes a reference along with the surface, so one that no canvas takes
        // has to be released here.
        s->Release();
        return win::DDENUMRET_CANCEL;
    }
    canvas->takeSurface(s);
    at->next();
    // In a flip chain each buffer is attached to the one before it, so the primary leads directly
    // only to the first. The nested calls share the locator, which gives the buffers out in
    // flipChain order.
    if (at->current() != nullptr) {
        s->EnumAttachedSurfaces(context, handOut);
    }
    return win::DDENUMRET_OK;
}

} // namespace

void QZWndCanvas::handOutChain() {
    if (surface == nullptr || flipChain.isEmpty()) {
        return;
    }
    QZListLocator<QZMemCanvas> at(flipChain);
    surface->EnumAttachedSurfaces(&at, handOut);
}

bool QZWndCanvas::attachToFlipChain(QZMemCanvas* back) {
    if (!exclusive()) {
        QZ_WARN_IF(true,
                   "QZWndCanvas::attachToFlipChain - must be in exclusive mode to use flipping!");
        return false;
    }
    if (back == nullptr || flipChain.contains(back) || !surfaceReady() || !back->surfaceReady()) {
        return false;
    }
    // When DirectDraw accepts the canvas's own surface, the canvas is not entered in flipChain;
    // detachFromFlipChain relies on that to tell the two cases apart.
    if (surface->AddAttachedSurface(back->getSurface()) == win::DD_OK) {
        return true;
    }
    if ((back->getSurfaceFlags() & 2) == 0) {
        return false;
    }
    // Otherwise the canvas gives up its surface and receives a buffer of a new chain: with one
    // canvas in flipChain, the primary is rebuilt with two back buffers.
    back->dropSurface();
    const bool made = makePrimary(flipChain.getCount() + 1);
    if (made) {
        flipChain.add(back);
    } else {
        // Goes back to the former number of buffers and gives the canvas a surface of its own
        // again.
        makePrimary(flipChain.getCount());
        back->remakeSurface();
    }
    // Needed after success and failure alike, since makePrimary has replaced the chain in both
    // cases.
    handOutChain();
    return made;
}

void QZWndCanvas::detachFromFlipChain(QZMemCanvas* back) {
    if (!exclusive()) {
        QZ_WARN_IF(true,
                   "QZWndCanvas::detachFromFlipChain - must be in exclusive mode to use flipping!");
        return;
    }
    if (back == nullptr || !surfaceReady() || !back->surfaceReady()) {
        return;
    }
    // Not in flipChain means its own surface was attached directly, so detaching that is enough.
    if (!flipChain.contains(back)) {
        surface->DeleteAttachedSurface(0, back->getSurface());
        return;
    }
    // Removed before the count is taken: of two canvases one remains, and the new primary gets one
    // back buffer.
    flipChain.remove(back);
    if (makePrimary(flipChain.getCount())) {
        handOutChain();
    }
    // Runs even when makePrimary failed, so the detached canvas does not depend on the chain for
    // its surface.
    back->remakeSurface();
}

void QZWndCanvas::flip() {
    if (!exclusive()) {
        QZ_WARN_IF(true, "QZWndCanvas::flip - must be in exclusive mode to use flipping!");
        return;
    }
    if (surfaceReady()) {
        // A null target flips to the next buffer in the chain. A failure is only warned about, and
        // the caller is not told.
        const win::HRESULT hr = surface->Flip(nullptr, 0);
        QZ_WARN_IF(win::FAILED(hr), "QZWndCanvas::flip - flip failed!");
    }
}
