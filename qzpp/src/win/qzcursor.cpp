// Cursors: the current cursor object, the system cursors and the display counter.
#include "qzcursor.h"

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzres.h"
#include "qzsys.h"
#include "qzwindow.h"

using namespace win;

// The default constructor makes no QZApp checks, which lets this one object be a global. It is the
// fallback whenever no other cursor is current.
QZCursor defaultSysCursor;

namespace {
// Never null: setCurrent and the destructor put &defaultSysCursor here instead, so callers use it
// without a test.
QZCursor* gCurrentCursor = &defaultSysCursor;
bool gHidden = false;

QZWndCanvas* currentWindowCanvas() {
    QZWindow* w = QZWindow::getCurrent();
    return w ? w->getCanvas() : nullptr;
}
} // namespace

QZCursor::QZCursor()
    : id(kQZCursorArrow), resource(nullptr), cursorHdl(LoadCursorA(nullptr, IDC_ARROW)) {}

QZCursor::QZCursor(std::int16_t cursorId, QZResFile* resFile)
    : id(cursorId), resource(nullptr), cursorHdl(nullptr) {
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZCursor::QZCursor - global instances of QZCursor are not allowed!");
    QZ_FATAL_IF(QZApp::getApp() == NULL,
                "QZCursor::QZCursor - must have an QZApp instance before creating an QZCursor!");
    // A negative id picks a system cursor, and one that matches none of the three tested ids gets
    // the arrow. Other ids are looked up in the given file's module, or in the program's own when
    // there is none.
    if (id < 0) {
        LPCSTR sys = id == kQZCursorCross   ? IDC_CROSS
                     : id == kQZCursorIBeam ? IDC_IBEAM
                     : id == kQZCursorWait  ? IDC_WAIT
                                            : IDC_ARROW;
        cursorHdl = LoadCursorA(nullptr, sys);
    } else {
        HINSTANCE module = resFile && resFile->module ? resFile->module : getInstanceHandle();
        resource = new QZRes(id, "CURSOR", resFile);
        cursorHdl = LoadCursorA(module, MAKEINTRESOURCEA(static_cast<WORD>(id)));
    }
    // A failed load turns the object into a plain arrow cursor. The id changes too, because the
    // destructor decides by id whether to destroy the handle.
    if (!cursorHdl) {
        id = kQZCursorArrow;
        cursorHdl = LoadCursorA(nullptr, IDC_ARROW);
        delete resource;
        resource = nullptr;
    }
}

QZCursor::~QZCursor() {
    if (this != &defaultSysCursor)
        QZWindow::releaseCanvases(this);
    delete resource;
    resource = nullptr;
    if (id >= 0)
        DestroyCursor(cursorHdl);
    // Keeps gCurrentCursor from pointing at a dead object. Nothing is installed here, so the
    // picture on screen is left to the next install.
    if (gCurrentCursor == this)
        gCurrentCursor = &defaultSysCursor;
}

void QZCursor::install(QZWndCanvas* c) {
    QZ_FATAL_IF(!c, "System cursor can only be installed in valid QZWndCanvas");
    // With a current window, a cursor meant for another window's canvas is not shown. The display
    // counter is set again from gHidden, so installing a cursor does not reveal a hidden one.
    if (!QZWindow::getCurrent() || c == currentWindowCanvas()) {
        SetCursor(cursorHdl);
        QZSysShowCursor(!gHidden);
    }
}

void QZCursor::hideCursor() {
    QZSysShowCursor(false);
}
void QZCursor::showCursor() {
    QZSysShowCursor(true);
}

QZCursor* QZCursor::getCurrent() {
    return gCurrentCursor == &defaultSysCursor ? nullptr : gCurrentCursor;
}
QZCursor* QZCursor::current() {
    return gCurrentCursor;
}
bool QZCursor::isHidden() {
    return gHidden;
}

// A non-null cursor is just recorded here, and makeCurrentOn does the installing. Null falls back
// to the default cursor and installs it at once if the current window has a canvas.
void QZCursor::setCurrent(QZCursor* cursor) {
    if (gCurrentCursor != cursor)
        gCurrentCursor->uninstall();
    if (cursor) {
        gCurrentCursor = cursor;
        return;
    }
    gCurrentCursor = &defaultSysCursor;
    if (QZWndCanvas* c = currentWindowCanvas())
        defaultSysCursor.install(c);
}

void QZCursor::makeCurrentOn(QZCursor* cursor, QZWndCanvas* canvas) {
    if (!cursor) {
        setCurrent(nullptr);
        return;
    }
    if (cursor == gCurrentCursor)
        return;
    setCurrent(cursor);
    if (canvas)
        canvas->storeCursor(cursor);
    cursor->install(canvas);
}

void QZCursorHide() {
    if (gHidden)
        return;
    gHidden = true;
    gCurrentCursor->hideCursor();
}

void QZCursorShow() {
    if (!gHidden)
        return;
    gHidden = false;
    gCurrentCursor->showCursor();
}

void QZSysShowCursor(bool show) {
    // Windows shows the cursor while its counter is 0 or more, so the counter is driven to exactly
    // 0 or -1 whatever it was before. Showing at 0 first gives 1, then one step back to 0; hiding
    // at 2 gives 1, 0, -1.
    int target = show ? 0 : -1;
    int count = ShowCursor(show ? TRUE : FALSE);
    while (count > target)
        count = ShowCursor(FALSE);
    while (count < target)
        count = ShowCursor(TRUE);
}
