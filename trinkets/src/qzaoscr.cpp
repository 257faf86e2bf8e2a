// The script interface of trinkets: the mouse events, "place" and "offset", and the data that
// scripts read and write as decimal text.
#include "qzao.h"
#include "qzlink.h"

namespace {

std::int32_t decimal(const void* text) {
    return QZScriptableObject::readIntClamped(static_cast<const char*>(text));
}

void writeInt(void* buffer, std::int32_t v) {
    QZScriptableObject::writeResult(buffer, v);
}

using Link = QZLinkToObj<QZTrinket>;

} // namespace

void QZTrinket::registerInterface() {
    addEvent("mouseDown");
    addEvent("mouseUp");
    addEvent("dblClick");
    addEvent("flyOn");
    addEvent("flyOff");

    const Link place(this, &QZTrinket::scriptPlace);
    addMethod("place", &place);
    const Link move(this, &QZTrinket::scriptOffset);
    addMethod("offset", &move);

    static const QZSDataRow<QZTrinket> kData[] = {
        {"x", &QZTrinket::setXText, &QZTrinket::getXText},
        {"y", &QZTrinket::setYText, &QZTrinket::getYText},
        {"visible", &QZTrinket::setVisibleText, &QZTrinket::getVisibleText},
        {"movable", &QZTrinket::setMovableText, &QZTrinket::getMovableText},
        {"z", &QZTrinket::setZText, &QZTrinket::getZText},
        {"touchy", &QZTrinket::setTouchyText, &QZTrinket::getTouchyText},
        {"tag", &QZTrinket::setTagText, &QZTrinket::getTagText},
    };
    addDataProperties(kData);
}

void QZTrinket::scriptPlace() {
    const std::int32_t x = decimal(nextArg());
    const std::int32_t y = decimal(nextArg());
    setPosition(x, y);
}

void QZTrinket::scriptOffset() {
    std::int32_t dx = decimal(nextArg());
    std::int32_t dy = decimal(nextArg());
    offset(dx, dy);
}

void QZTrinket::setXText(void* text) {
    setX(decimal(text));
}
void QZTrinket::getXText(void* buffer) {
    writeInt(buffer, getX());
}
void QZTrinket::setYText(void* text) {
    setY(decimal(text));
}
void QZTrinket::getYText(void* buffer) {
    writeInt(buffer, getY());
}
void QZTrinket::setVisibleText(void* text) {
    setVisible(decimal(text));
}
void QZTrinket::getVisibleText(void* buffer) {
    writeInt(buffer, isVisible());
}
void QZTrinket::setMovableText(void* text) {
    setMovable(decimal(text));
}
void QZTrinket::getMovableText(void* buffer) {
    writeInt(buffer, isMovable());
}
void QZTrinket::setZText(void* text) {
    setZ(decimal(text));
}
void QZTrinket::getZText(void* buffer) {
    writeInt(buffer, getZ());
}
void QZTrinket::setTouchyText(void* text) {
    setTouchy(decimal(text));
}
void QZTrinket::getTouchyText(void* buffer) {
    writeInt(buffer, isTouchy());
}
void QZTrinket::setTagText(void* text) {
    tag = decimal(text);
}
void QZTrinket::getTagText(void* buffer) {
    writeInt(buffer, tag);
}
