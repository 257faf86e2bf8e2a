// Native controls on the system's BUTTON class, subclassed with the window's child procedure.
#include "qzndlg.h"

#include <cstring>

#include "qzdebug.h"
#include "qzfont.h"
#include "qzlink.h"
#include "qzlist.h"
#include "qzsys.h"
#include "qzwindow.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/scrollbar.h"
#include "win/user.h"

using namespace win;

namespace {

char gText[256];
WNDPROC gButtonProc = nullptr;
WNDPROC gScrollBarProc = nullptr;

COLORREF rgbOf(const QZColor& c) {
    return RGB(c.red >> 8, c.green >> 8, c.blue >> 8);
}

QZLink* cloneOf(const QZLink* l) {
    return l ? l->clone() : nullptr;
}

} // namespace

QZNControl::QZNControl(QZWindow* w, const QZRect& r, std::int32_t kind, QZFont* f,
                       const QZColor& text, const QZColor& back)
    : tabKind(kind), bounds(r), font(f), window(w) {
    QZ_FATAL_IF(!w, "QZNControl::QZNControl - a control needs a window");
    setColors(text, back);
    if (!w->controls)
        w->controls = new QZList<QZNControl>();
    w->controls->add(this);
}

void QZNControl::create(const char* cls, const char* title, DWORD style, WNDPROC& classProc) {
    handle = CreateWindowExA(0, cls, title, WS_CHILD | style, bounds.left, bounds.top,
                             bounds.right - bounds.left, bounds.bottom - bounds.top,
                             window->getWindowRef(), nullptr, getInstanceHandle(), nullptr);
    if (!handle)
        return;
    SetWindowLongPtrA(handle, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!classProc)
        classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(handle, GWL_WNDPROC));
    SetWindowLongPtrA(handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&QZWindow::childProc));
    if (font)
        setFont(font);
}

QZNControl::~QZNControl() {
    if (window && window->controls)
        window->controls->remove(this);
    delete actionLink;
    delete lostFocusLink;
    delete gotFocusLink;
    if (brush)
        DeleteObject(brush);
}

QZNControl* QZNControl::fromHandle(HWND h) {
    QZWindow* w = h ? QZWindow::fromHandle(GetParent(h)) : nullptr;
    if (!w || !w->controls)
        return nullptr;
    for (QZListLocator<QZNControl> at(*w->controls); at.current(); at.next())
        if (at.current()->handle == h)
            return at.current();
    return nullptr;
}

HBRUSH QZNControl::onColor(HDC dc) {
    SetTextColor(dc, rgbOf(textColor));
    SetBkColor(dc, rgbOf(backColor));
    SetBkMode(dc, TRANSPARENT);
    if (brush)
        DeleteObject(brush);
    brush = CreateSolidBrush(rgbOf(backColor));
    return brush;
}

void QZNControl::lostFocus() {
    if (lostFocusLink)
        lostFocusLink->call();
}

void QZNControl::gotFocus() {
    if (gotFocusLink)
        gotFocusLink->call();
}

void QZNControl::setColors(const QZColor& text, const QZColor& back) {
    textColor = text;
    backColor = back;
}

void QZNControl::setFont(QZFont* f) {
    if (!f || !f->getHandle())
        return; // NFNT fonts have no system font
    font = f;
    if (handle)
        SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(f->getHandle()), TRUE);
}

void QZNControl::setLink(const QZLink* link) {
    QZLink* old = actionLink;
    actionLink = cloneOf(link);
    delete old;
}

void QZNControl::setLostFocusLink(const QZLink* link) {
    QZLink* old = lostFocusLink;
    lostFocusLink = cloneOf(link);
    delete old;
}

void QZNControl::setGotFocusLink(const QZLink* link) {
    QZLink* old = gotFocusLink;
    gotFocusLink = cloneOf(link);
    delete old;
}

void QZNControl::setBounds(const QZRect& r) {
    bounds = r;
    MoveWindow(handle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void QZNControl::moveTo(std::int32_t x, std::int32_t y) {
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        bounds = QZRect(x, y, x + bounds.right - bounds.left, y + bounds.bottom - bounds.top);
    setBounds(bounds);
}

void QZNControl::offset(std::int32_t dx, std::int32_t dy) {
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        bounds = QZRect(bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy);
    setBounds(bounds);
}

void QZNControl::setSize(std::int32_t width, std::int32_t height) {
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    setBounds(bounds);
}

void QZNControl::show(bool visible) {
    ShowWindow(handle, visible ? SW_SHOWNORMAL : SW_HIDE);
}

bool QZNControl::isVisible() const {
    return IsWindowVisible(handle) != FALSE;
}

void QZNControl::setText(const char* text) {
    SetWindowTextA(handle, text ? text : "");
}

const char* QZNControl::getText() {
    gText[0] = 0;
    GetWindowTextA(handle, gText, sizeof gText);
    return gText;
}

void QZNControl::setFocus() {
    SetFocus(handle);
    gotFocus();
}

void QZNControl::enable(bool on) {
    EnableWindow(handle, on ? TRUE : FALSE);
}

bool QZNControl::isEnabled() const {
    return IsWindowEnabled(handle) != FALSE;
}

bool QZNControl::hasFocus() const {
    return handle && GetFocus() == handle;
}

QZNButton::QZNButton(QZWindow* w, const QZRect& r, const char* title, DWORD s, const QZColor& text,
                     const QZColor& back, QZFont* f)
    : QZNControl(w, r, 1, f, text, back), style(s) {
    create("BUTTON", title ? title : "Caption", WS_VISIBLE | WS_TABSTOP | s, gButtonProc);
}

QZNButton::~QZNButton() {
    if (handle) {
        SetWindowLongPtrA(handle, GWL_USERDATA, 0);
        DestroyWindow(handle);
    }
}

WNDPROC QZNButton::getDefaultProc() {
    return gButtonProc;
}

void QZNButton::command(WPARAM first, LPARAM) {
    if (HIWORD(first) == BN_CLICKED && actionLink)
        actionLink->call();
}

void QZNButton::setCheck(std::int32_t state) {
    SendMessageA(handle, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

std::int32_t QZNButton::getCheck() {
    return static_cast<std::int32_t>(SendMessageA(handle, BM_GETCHECK, 0, 0));
}

QZNPushButton::QZNPushButton(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                             const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_PUSHBUTTON, text, back, f) {}

QZNPushButton::~QZNPushButton() {
    if (window && window->defaultControl == this)
        window->defaultControl = nullptr;
}

bool QZNPushButton::isDefault() const {
    return window && window->defaultControl == this;
}

void QZNPushButton::setDefault(bool on) {
    SendMessageA(handle, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    if (on)
        window->defaultControl = this;
    else if (window->defaultControl == this)
        window->defaultControl = nullptr;
}

QZNCheckBox::QZNCheckBox(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                         const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_AUTOCHECKBOX, text, back, f) {}

QZNRadioButton::QZNRadioButton(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                               const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_AUTORADIOBUTTON, text, back, f) {}

QZNScrollBar::QZNScrollBar(QZWindow* w, const QZRect& r, std::int32_t max, std::int32_t page)
    : QZNControl(w, r, 1, nullptr, QZColor(kQZColorNone), QZColor(kQZColorNone)), pageStep(page),
      rangeMax(max) {
    const bool vert = r.bottom - r.top > r.right - r.left;
    create("SCROLLBAR", "", WS_VISIBLE | (vert ? SBS_VERT : SBS_HORZ), gScrollBarProc);
    SetScrollRange(handle, SB_CTL, 0, max, TRUE);
}

QZNScrollBar::~QZNScrollBar() {
    delete changeLink;
    if (handle) {
        SetWindowLongPtrA(handle, GWL_USERDATA, 0);
        DestroyWindow(handle);
    }
}

WNDPROC QZNScrollBar::getDefaultProc() {
    return gScrollBarProc;
}

void QZNScrollBar::command(WPARAM first, LPARAM) {
    const std::int32_t old = getPosition();
    std::int32_t pos = old;
    switch (LOWORD(first)) {
    case SB_LINEUP:
        pos -= 1;
        break;
    case SB_LINEDOWN:
        pos += 1;
        break;
    case SB_PAGEUP:
        pos -= pageStep;
        break;
    case SB_PAGEDOWN:
        pos += pageStep;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = static_cast<std::int16_t>(HIWORD(first));
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = rangeMax;
        break;
    default:
        return;
    }
    setPosition(pos);
    if (changeLink && getPosition() != old)
        changeLink->call();
}

void QZNScrollBar::setRange(std::int32_t max) {
    rangeMax = max;
    SetScrollRange(handle, SB_CTL, 0, max, TRUE);
}

std::int32_t QZNScrollBar::getPosition() {
    return GetScrollPos(handle, SB_CTL);
}

void QZNScrollBar::setPosition(std::int32_t position) {
    if (position != getPosition())
        SetScrollPos(handle, SB_CTL, position, TRUE);
}

void QZNScrollBar::setChangeLink(const QZLink* link) {
    QZLink* old = changeLink;
    changeLink = cloneOf(link);
    delete old;
}
