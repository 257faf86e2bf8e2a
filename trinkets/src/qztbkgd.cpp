// Window backgrounds: the plain white one, the image one with its stamp stack.
#include "qztbkgd.h"

#include "qzistream.h"
#include "qzlink.h"
#include "qzres.h"
#include "win/gdi.h"

// ---- QZTBackground

QZTBackground::~QZTBackground() {
    for (QZLink** l : {&mouseDownLink, &mouseUpLink, &dragLink, &doubleClickLink})
        QZLinkRetire(*l, nullptr);
}

// The plain background has no image to change and keeps no stamps, so the image calls and the
// stamp calls do nothing here.
void QZTBackground::setImageRes(QZRes*) {}
void QZTBackground::setImageStream(QZIStream*) {}
QZMemCanvas* QZTBackground::getCanvas() {
    return nullptr;
}
void QZTBackground::pushStamp(const QZRect&) {}
void QZTBackground::popStamp() {}
void QZTBackground::setPalette(const QZColor*) {}

// Returns 0 and leaves the last argument untouched: the white fill covers just the given region,
// so the window has no further area to add to its dirty and flush regions.
std::int32_t QZTBackground::draw(QZCanvas* dest, const QZRegion* region, QZRect&) {
    if (dest == nullptr || region == nullptr || region->getHandle() == nullptr)
        return 0;
    const QZColor white(0xFFFF, 0xFFFF, 0xFFFF);
    dest->setFill(true);
    dest->setFillColor(white);
    dest->setFrame(false);
    dest->setFrameColor(white);
    dest->fillRegion(*region);
    return 0;
}

// ---- StampCanvas

StampCanvas::StampCanvas(const QZRect& r, QZCanvas* source) : x(r.left), y(r.top) {
    if (source == nullptr || !r.hasArea())
        return;
    canvas = new QZMemCanvas(r.width(), r.height(), 8, 1);
    // The palette goes in before the pixels, so that an index stands for the same colour in the
    // copy as in the source.
    QZColor colors[256];
    source->getPalette(colors);
    canvas->setPalette(colors);
    // The copy sits at 0,0 of its own canvas: a stamp of 10,20,50,60 is kept as 40 by 40 pixels,
    // and restore puts it back at 10,20.
    canvas->blt(source, x, y, r.width(), r.height(), 0, 0, win::SRCCOPY, nullptr);
}

StampCanvas::~StampCanvas() {
    delete canvas;
}

void StampCanvas::restore(QZCanvas* dest) {
    if (canvas == nullptr || dest == nullptr)
        return;
    dest->blt(canvas, 0, 0, canvas->getWidth(), canvas->getHeight(), x, y, win::SRCCOPY, nullptr);
}

// ---- AOBackground

AOBackground::AOBackground(std::int32_t width, std::int32_t height, std::int32_t depth)
    : canvas(new QZMemCanvas(width, height, depth, 1)) {}

AOBackground::~AOBackground() {
    delete canvas;
    stamps.flush(true);
}

// Takes ownership of res: it is deleted even when the lock gives no bytes or no drawer is set. The
// bytes are drawn before the unlock.
void AOBackground::setImageRes(QZRes* res) {
    if (res == nullptr)
        return;
    void* bytes = nullptr;
    res->lock(&bytes);
    if (bytes != nullptr && imageDrawer != nullptr)
        imageDrawer(bytes, static_cast<std::int32_t>(res->size), canvas);
    if (bytes != nullptr)
        res->unlock();
    delete res;
}

// Takes ownership of the stream. The data is read out of it, so the drawing is done before the
// delete.
void AOBackground::setImageStream(QZIStream* stream) {
    if (stream == nullptr)
        return;
    stream->seek(0);
    const std::int32_t n = stream->fill();
    if (n > 0 && stream->getData() != nullptr && imageDrawer != nullptr)
        imageDrawer(stream->getData(), n, canvas);
    delete stream;
}

void AOBackground::setImageCanvas(QZCanvas* source) {
    if (source == nullptr)
        return;
    canvas->blt(source, 0, 0, source->getWidth(), source->getHeight(), 0, 0, win::SRCCOPY, nullptr);
}

void AOBackground::pushStamp(const QZRect& r) {
    // On a 640 by 480 canvas, 600,400,700,500 is cut to 600,400,640,480.
    QZRect cut = r;
    cut.intersectWith(QZRect(0, 0, canvas->getWidth(), canvas->getHeight()));
    // A rectangle wholly outside still takes its place on the stack, saving nothing, so that
    // pushes and pops stay paired.
    stamps.addFromHead(new StampCanvas(cut, canvas));
}

// The newest stamp goes back first: where stamps overlap, the newer one holds what the canvas
// showed after the older was pushed. An empty stack is left alone.
void AOBackground::popStamp() {
    if (stamps.isEmpty())
        return;
    StampCanvas* top = stamps.getHead()->data;
    stamps.remove(top);
    top->restore(canvas);
    delete top;
}

std::int32_t AOBackground::draw(QZCanvas* dest, const QZRegion* region, QZRect& changed) {
    if (dest == nullptr || region == nullptr || region->getHandle() == nullptr)
        return 0;
    const QZRect box = region->boundingRect();
    changed = box;
    if (box.isEmptyRect() || !box.hasArea())
        return 0;
    dest->blt(canvas, box.left, box.top, box.width(), box.height(), box.left, box.top, win::SRCCOPY,
              const_cast<QZRegion*>(region));
    return 0;
}

void AOBackground::setPalette(const QZColor* colors) {
    if (colors != nullptr)
        canvas->setPalette(colors);
}
