#include "qzlink.h"

#include <vector>

namespace {

thread_local int tDepth = 0;
// Kept between calls: its room serves the next scope without allocating again.
thread_local std::vector<QZLink*> tRetired;

} // namespace

QZLinkCallScope::QZLinkCallScope() {
    ++tDepth;
}

QZLinkCallScope::~QZLinkCallScope() {
    if (tDepth > 1 || tRetired.empty()) {
        --tDepth;
        return;
    }
    // Still inside: a link's destructor that retires another one adds it to this round.
    for (std::size_t i = 0; i < tRetired.size(); ++i)
        delete tRetired[i];
    tRetired.clear();
    --tDepth;
}

void QZLinkRetire(QZLink* link) {
    if (!link)
        return;
    if (tDepth == 0)
        delete link;
    else
        tRetired.push_back(link);
}
