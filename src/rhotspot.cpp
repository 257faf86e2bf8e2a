/*
 * Provides a rectangular screen area for scripts, drawn as a red frame when outlined. Scripts
 * create it through create() and reach its outline, user data and cursor through
 * registerInterface(). The delete hook and the cursor source are shared by the whole class, while
 * the user data belongs to each object.
 */
#include "rhotspot.h"

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzlink.h"

namespace {

QZSR sRHotSpotClass("RHotSpot", RHotSpot::create);

using Link = QZLinkToObj<RHotSpot>;

} // namespace

RHotSpot::RHotSpot(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t layer, QZTrinketWindow* w)
    : QZTrinket(w, kQZRedrawRegion) {
    bounds = QZRect(left, top, right, bottom);
    setZ(layer);
    setMovable(0);
    corralled = 0;
}

RHotSpot::RHotSpot(const QZRect& r, std::int32_t layer, QZTrinketWindow* w)
    : RHotSpot(r.left, r.top, r.right, r.bottom, layer, w) {}

RHotSpot::~RHotSpot() {
    // The user data is freed and nulled before the hook runs, so a hook that calls getUserData()
    // gets an empty text instead of freed memory.
    delete userData;
    userData = nullptr;
    deleteHook.callWith(this);
}

QZScriptableObject* RHotSpot::create() {
    std::int32_t v[5];
    // All five numbers are consumed, in script order, before the window is checked.
    for (std::int32_t& n : v)
        n = readIntClamped(nextArg());
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!w)
        return nullptr;
    return new RHotSpot(v[0], v[1], v[2], v[3], v[4], w);
}

void RHotSpot::setOutlined(std::int32_t flag) {
    outlined = flag;
    invalidate();
}

void RHotSpot::setAOCursor(std::int16_t id) {
    if (!cursorURL)
        return;
    QZCursor* c = cursorURL(id);
    pressCursor = c;
    hoverCursor = c;
    // Refreshes the hover state at the current mouse location, so the change needn't wait for a
    // mouse move.
    if (window)
        window->updateHover(QZEventGetLocation());
}

void RHotSpot::draw() {
    if (!outlined || !window)
        return;
    QZMemCanvas* c = window->getBackBuffer();
    if (!c)
        return;
    c->setFrameColor(QZColor(65535, 0, 0, kQZColorRGB));
    c->setFrame(true);
    c->setFill(false);
    c->rectangle(bounds);
}

void RHotSpot::registerInterface() {
    QZTrinket::registerInterface();
    static const QZSDataRow<RHotSpot> kData[] = {
        QZSRow<&RHotSpot::setOutlined, &RHotSpot::outlined, readIntClamped>{"outlined"},
        QZSRow<&RHotSpot::setUserDataText, &RHotSpot::getUserData>{"userData"},
    };
    addDataProperties(kData);
    const Link cursor(this, &RHotSpot::scriptSetCursor);
    addMethod("setAOCursor", &cursor);
}

void RHotSpot::setUserDataText(void* v) {
    // Copied before the old string is deleted, since v may point into it. Null is stored as an
    // empty text.
    auto* copy = new std::string(v ? static_cast<const char*>(v) : "");
    delete userData;
    userData = copy;
}

void RHotSpot::scriptSetCursor() {
    setAOCursor(static_cast<std::int16_t>(readIntClamped(nextArg())));
}
