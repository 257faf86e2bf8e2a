#include "qztkeys.h"

#include "qzlink.h"
#include "qzwindow.h"

QZTKeyHolder::QZTKeyHolder(QZWindow* w, const QZLink* link) : window(w) {
    older = newest;
    if (older)
        older->newer = this;
    newest = this;
    if (!window)
        return;
    // The window deletes the link it replaces: the clone comes first.
    if (const QZLink* current = window->getEventLink5())
        savedLink = current->clone();
    window->setEventLink5(link);
}

QZTKeyHolder::~QZTKeyHolder() {
    QZTKeyHolder* above = newer;
    while (above && above->window != window)
        above = above->newer;
    if (above) {
        // The newer holder took this one's link: it inherits what this one kept.
        delete above->savedLink;
        above->savedLink = savedLink;
    } else {
        if (window)
            window->setEventLink5(savedLink);
        delete savedLink;
    }
    savedLink = nullptr;
    if (older)
        older->newer = newer;
    if (newer)
        newer->older = older;
    else
        newest = older;
}

int QZTKeyHolder::countFor(const QZWindow* w) {
    int n = 0;
    for (const QZTKeyHolder* h = newest; h; h = h->older)
        if (w && h->window == w)
            ++n;
    return n;
}
