// Cursors and icons: the system shapes, the shown cursor and its count.
#include "user_internal.h"

namespace win {

using namespace detail;

namespace {

struct CursorObject {
    HostCursor shape;
};
struct IconObject {
    int id;
};

CursorObject* systemCursor(HostCursor shape) {
    static CursorObject arrow{HostCursor::Arrow}, wait{HostCursor::Wait}, cross{HostCursor::Cross},
        ibeam{HostCursor::IBeam};
    switch (shape) {
    case HostCursor::Wait:
        return &wait;
    case HostCursor::Cross:
        return &cross;
    case HostCursor::IBeam:
        return &ibeam;
    default:
        return &arrow;
    }
}

} // namespace

namespace detail {

void updateHostCursor() {
    QueueState& q = queue();
    host().showCursor(q.cursorCount >= 0 && q.cursorShown != nullptr);
    if (q.cursorShown)
        host().setCursor(reinterpret_cast<CursorObject*>(q.cursorShown)->shape);
}

} // namespace detail

int ShowCursor(BOOL show) {
    QueueState& q = queue();
    q.cursorCount += show ? 1 : -1;
    updateHostCursor();
    return q.cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
    QueueState& q = queue();
    HCURSOR old = q.cursorShown;
    q.cursorShown = cursor;
    if (old != cursor)
        updateHostCursor();
    return old;
}

HCURSOR GetCursor() {
    return queue().cursorShown;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    HostCursor shape;
    if (name == IDC_ARROW)
        shape = HostCursor::Arrow;
    else if (name == IDC_WAIT)
        shape = HostCursor::Wait;
    else if (name == IDC_CROSS)
        shape = HostCursor::Cross;
    else if (name == IDC_IBEAM)
        shape = HostCursor::IBeam;
    else
        return nullptr;
    return reinterpret_cast<HCURSOR>(systemCursor(shape));
}

BOOL DestroyCursor(HCURSOR cursor) {
    // Only system cursors exist, and they are shared: nothing to free.
    return cursor ? TRUE : FALSE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    static IconObject application{32512}, question{32514};
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    if (name == IDI_APPLICATION)
        return reinterpret_cast<HICON>(&application);
    if (name == IDI_QUESTION)
        return reinterpret_cast<HICON>(&question);
    return nullptr;
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT) {
    if (type == IMAGE_ICON)
        return LoadIconA(instance, name);
    if (type == IMAGE_CURSOR)
        return LoadCursorA(instance, name);
    return nullptr;
}

BOOL DestroyIcon(HICON icon) {
    return icon ? TRUE : FALSE;
}

BOOL DrawIcon(HDC, int, int, HICON icon) {
    return icon ? TRUE : FALSE;
}

} // namespace win
