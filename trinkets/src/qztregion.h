// Region helpers of the redraw: emptying a region keeps its handle, so that the next frame
// needs no new one; a kept handle may then hold no area.
#pragma once

#include "qzregion.h"

namespace qzt {

inline bool regionEmpty(const QZRegion& r) {
    return r.getHandle() == nullptr || !r.boundingRect().hasArea();
}

inline void emptyRegion(QZRegion& r) {
    if (r.getHandle() != nullptr)
        r.setRect(QZRect(0, 0, 0, 0));
}

} // namespace qzt
