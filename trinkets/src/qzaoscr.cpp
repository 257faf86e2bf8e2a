// The script interface of trinkets: the mouse events, "place" and "offset", and the data that
// scripts read and write as decimal text.
#include "qzao.h"
#include "qzlink.h"

namespace {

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

    // The accessors are template arguments rather than bound to an object, so one static table
    // serves every trinket. Each row also names readIntClamped; tag has no accessor pair and is
    // reached as a member directly.
    static const QZSDataRow<QZTrinket> kData[] = {
        QZSRow<&QZTrinket::setX, &QZTrinket::getX, readIntClamped>{"x"},
        QZSRow<&QZTrinket::setY, &QZTrinket::getY, readIntClamped>{"y"},
        QZSRow<&QZTrinket::setVisible, &QZTrinket::isVisible, readIntClamped>{"visible"},
        QZSRow<&QZTrinket::setMovable, &QZTrinket::isMovable, readIntClamped>{"movable"},
        QZSRow<&QZTrinket::setZ, &QZTrinket::getZ, readIntClamped>{"z"},
        QZSRow<&QZTrinket::setTouchy, &QZTrinket::isTouchy, readIntClamped>{"touchy"},
        QZSNumberRow<&QZTrinket::tag, readIntClamped>{"tag"},
    };
    addDataProperties(kData);
}

void QZTrinket::scriptPlace() {
    // The arguments are taken in separate statements because C++ leaves the evaluation order
    // inside one call's argument list unspecified; nested in the setPosition call, the two nextArg
    // calls could hand y's text to x.
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    setPosition(x, y);
}

void QZTrinket::scriptOffset() {
    std::int32_t dx = readIntClamped(nextArg());
    std::int32_t dy = readIntClamped(nextArg());
    offset(dx, dy);
}
