// Native controls on the system's BUTTON, SCROLLBAR, LISTBOX and EDIT classes, subclassed with
// the window's child procedure.
#include "qzndlg.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qzalert.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzfont.h"
#include "qzlink.h"
#include "qzlist.h"
#include "qzsys.h"
#include "qzwindow.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/edit.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/listbox.h"
#include "win/scrollbar.h"
#include "win/user.h"

using namespace win;

namespace {

// Shared by the controls whose getText is the base one, so a returned pointer holds its text only
// until the next such call, on whichever control.
char gText[256];
// The system's own procedures for the four classes. Each stays null until create makes the first
// control of its class.
WNDPROC gButtonProc = nullptr;
WNDPROC gScrollBarProc = nullptr;
WNDPROC gListBoxProc = nullptr;
WNDPROC gEditProc = nullptr;
// One cursor serves the list boxes together, so a walk with firstSelected and nextSelected must
// end before another list box starts one.
std::int32_t gSelectedCursor = -1;
// Starts with a single zero byte so that data() is a valid empty string. The next getString, edit
// getText or getSelection overwrites it, and callers must copy what they want to keep.
std::vector<char> gLongText(1, 0); // list box items, edit texts and selections
char gLine[512];
std::string gClip;

// The text must not lie inside gLongText, because assign may not read from the vector it is
// refilling.
const char* holdText(const char* text, std::size_t n) {
    gLongText.assign(text, text + n);
    gLongText.push_back(0);
    return gLongText.data();
}

// QZColor channels have 16 bits and COLORREF channels 8, so the high byte is kept: 0x80FF becomes
// 0x80.
COLORREF rgbOf(const QZColor& c) {
    return RGB(c.red >> 8, c.green >> 8, c.blue >> 8);
}

// Calls a copy of the link: the control may replace or drop its link, or be deleted, while
// the call runs.
void fire(const QZLink* link) {
    if (!link)
        return;
    // Callers make this their last step, so they read no member of a control that the call has
    // deleted.
    std::unique_ptr<QZLink> running(link->clone());
    running->call();
}

} // namespace

// Only records and registers the control; the native window comes later, when the derived
// constructor calls create. That is why the font is just stored here and sent to the system from
// there.
QZNControl::QZNControl(QZWindow* w, const QZRect& r, std::int32_t kind, QZFont* f,
                       const QZColor& text, const QZColor& back)
    : tabKind(kind), bounds(r), font(f), window(w) {
    QZ_FATAL_IF(!w, "QZNControl::QZNControl - a control needs a window");
    setColors(text, back);
    // The list is made with the window's first control. The destructor takes controls out of it
    // but leaves the list itself in place.
    if (!w->controls)
        w->controls = new QZList<QZNControl>();
    w->controls->add(this);
}

// classProc is the file's variable for this window class, filled by the first control made. When
// the system refuses the window, handle is left null and the object stays in the window's list.
void QZNControl::create(const char* cls, const char* title, DWORD style, WNDPROC& classProc) {
    handle = CreateWindowExA(0, cls, title, WS_CHILD | style, bounds.left, bounds.top,
                             bounds.right - bounds.left, bounds.bottom - bounds.top,
                             window->getWindowRef(), nullptr, getInstanceHandle(), nullptr);
    if (!handle)
        return;
    // Stored before the procedure is switched, so the object can be found from the first message
    // childProc receives.
    SetWindowLongPtrA(handle, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // This must be read before the next step replaces it; afterwards the handle would report
    // childProc instead of the system's procedure.
    if (!classProc)
        classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(handle, GWL_WNDPROC));
    SetWindowLongPtrA(handle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&QZWindow::childProc));
    if (font)
        setFont(font);
}

// The derived destructors run first and have destroyed the native window by now, so the brush is
// no longer in use when it is deleted. The font is left alone, as the control doesn't own it.
QZNControl::~QZNControl() {
    if (window && window->controls)
        window->controls->remove(this);
    delete actionLink;
    delete lostFocusLink;
    delete gotFocusLink;
    if (brush)
        DeleteObject(brush);
}

// Goes through the parent, so it finds only direct children of a QZWindow. A null handle, a
// foreign parent or a window without controls gives null.
QZNControl* QZNControl::fromHandle(HWND h) {
    QZWindow* w = h ? QZWindow::fromHandle(GetParent(h)) : nullptr;
    if (!w || !w->controls)
        return nullptr;
    for (QZListLocator<QZNControl> at(*w->controls); at.current(); at.next())
        if (at.current()->handle == h)
            return at.current();
    return nullptr;
}

// Sets up dc with the control's colours and returns a background brush that the control keeps
// owning. The next call deletes that brush and makes a new one, so changed colours show at the
// next painting and callers must neither delete nor store it.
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
        fire(lostFocusLink);
}

void QZNControl::gotFocus() {
    if (gotFocusLink)
        fire(gotFocusLink);
}

namespace {

// A colour as the control keeps it: no colour takes the canvas's own (or, when that is none
// too, the one selected in its device context); a palette entry becomes its RGB colour.
QZColor resolved(const QZColor& c, QZWindow* w, bool text) {
    QZCanvas* canvas = w ? w->getCanvas() : nullptr;
    QZColor out = c;
    if (out.isNone() && canvas)
        out = text ? canvas->getTextColor() : canvas->getBkgdColor();
    // Reached when the canvas has no colour of its own either. Without a device context the result
    // is black text on white.
    if (out.isNone()) {
        HDC dc = canvas ? canvas->getHDC() : nullptr;
        const COLORREF rgb = !dc    ? (text ? RGB(0, 0, 0) : RGB(255, 255, 255))
                             : text ? GetTextColor(dc)
                                    : GetBkColor(dc);
        // Shifting by 8 undoes what rgbOf does: 255 is kept as 0xFF00 and comes back as 255.
        return QZColor(static_cast<std::uint16_t>(GetRValue(rgb) << 8),
                       static_cast<std::uint16_t>(GetGValue(rgb) << 8),
                       static_cast<std::uint16_t>(GetBValue(rgb) << 8));
    }
    // Tested after the substitution above, since the canvas's own colour may be a palette entry
    // too. Without a canvas the index is passed on unresolved.
    if (out.isIndex() && canvas)
        return canvas->getPaletteEntry(out.index);
    return out;
}

} // namespace

// The colours are resolved once, at this moment, so a later change of the canvas's colours does
// not reach the control. The window must already be set, as it is in the constructor.
void QZNControl::setColors(const QZColor& text, const QZColor& back) {
    setTextColor(resolved(text, window, true));
    setBackgroundColor(resolved(back, window, false));
}

// The system keeps using the font's handle after WM_SETFONT, so f must outlive its use by the
// control. Before create has run the font is only remembered.
void QZNControl::setFont(QZFont* f) {
    if (!f || !f->getHandle())
        return; // NFNT fonts have no system font
    font = f;
    if (handle)
        SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(f->getHandle()), TRUE);
}

// The control owns the link it holds and deletes it in its destructor; the other link setters
// follow the same rule.
void QZNControl::setLink(const QZLink* link) {
    QZLinkReplace(actionLink, link);
}

void QZNControl::setLostFocusLink(const QZLink* link) {
    QZLinkReplace(lostFocusLink, link);
}

void QZNControl::setGotFocusLink(const QZLink* link) {
    QZLinkReplace(gotFocusLink, link);
}

void QZNControl::setBounds(const QZRect& r) {
    bounds = r;
    MoveWindow(handle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Keeps the size and replaces the corner: (10, 10, 60, 30) moved to (100, 50) becomes (100, 50,
// 150, 70). An empty rectangle keeps its old place.
void QZNControl::moveTo(std::int32_t x, std::int32_t y) {
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        bounds = QZRect(x, y, x + bounds.right - bounds.left, y + bounds.bottom - bounds.top);
    setBounds(bounds);
}

// Shifts both corners by the same amount, so the size is unchanged. As in moveTo, an empty
// rectangle is not shifted.
void QZNControl::offset(std::int32_t dx, std::int32_t dy) {
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        bounds = QZRect(bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy);
    setBounds(bounds);
}

// The top left corner stays. Emptiness is not tested here, so this can also give an empty control
// a size.
void QZNControl::setSize(std::int32_t width, std::int32_t height) {
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    setBounds(bounds);
}

void QZNControl::show(bool visible) {
    ShowWindow(handle, visible ? SW_SHOWNORMAL : SW_HIDE);
}

// The system also answers no when a parent window is hidden, even if the control itself was shown.
bool QZNControl::isVisible() const {
    return IsWindowVisible(handle) != FALSE;
}

void QZNControl::setText(const char* text) {
    SetWindowTextA(handle, text ? text : "");
}

// The buffer is emptied first so that a failed call yields an empty string. Longer texts are cut
// to 255 characters.
const char* QZNControl::getText() {
    gText[0] = 0;
    GetWindowTextA(handle, gText, sizeof gText);
    return gText;
}

// The focus moves before the link runs, so a link that asks hasFocus sees the new state.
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

// GetFocus returns null when no window of this thread has the focus, which would match a control
// whose window was not created; hence the test of handle.
bool QZNControl::hasFocus() const {
    return handle && GetFocus() == handle;
}

// s selects the kind of button. A null title becomes "Caption", while an empty one stays empty.
QZNButton::QZNButton(QZWindow* w, const QZRect& r, const char* title, DWORD s, const QZColor& text,
                     const QZColor& back, QZFont* f)
    : QZNControl(w, r, 1, f, text, back), style(s) {
    create("BUTTON", title ? title : "Caption", WS_VISIBLE | WS_TABSTOP | s, gButtonProc);
}

QZNButton::~QZNButton() {
    if (handle) {
        // The derived parts of the object are gone by now, so the pointer is cleared before
        // DestroyWindow, which still sends messages to the window. The other controls' destructors
        // do the same.
        SetWindowLongPtrA(handle, GWL_USERDATA, 0);
        DestroyWindow(handle);
    }
}

WNDPROC QZNButton::getDefaultProc() {
    return gButtonProc;
}

void QZNButton::command(WPARAM first, LPARAM) {
    // The high word carries the notification code; other notifications are ignored.
    if (HIWORD(first) == BN_CLICKED && actionLink)
        fire(actionLink);
}

// BM_SETCHECK raises no click notification, so setting the state from code does not run the action
// link.
void QZNButton::setCheck(std::int32_t state) {
    SendMessageA(handle, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

std::int32_t QZNButton::getCheck() {
    return static_cast<std::int32_t>(SendMessageA(handle, BM_GETCHECK, 0, 0));
}

QZNPushButton::QZNPushButton(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                             const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_PUSHBUTTON, text, back, f) {}

// The window must not keep pointing at a deleted default button.
QZNPushButton::~QZNPushButton() {
    if (window && window->defaultControl == this)
        window->defaultControl = nullptr;
}

bool QZNPushButton::isDefault() const {
    return window && window->defaultControl == this;
}

// Turning the default off clears the window's pointer only if it names this button, so another
// default button keeps its role.
void QZNPushButton::setDefault(bool on) {
    SendMessageA(handle, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    if (on)
        window->defaultControl = this;
    else if (window->defaultControl == this)
        window->defaultControl = nullptr;
}

// The automatic style lets the system flip the mark by itself, so getCheck already gives the new
// state when the action link runs.
QZNCheckBox::QZNCheckBox(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                         const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_AUTOCHECKBOX, text, back, f) {}

// The system unchecks the other automatic radio buttons of the same group. No WS_GROUP is passed
// here, so a button of this class does not start a group.
QZNRadioButton::QZNRadioButton(QZWindow* w, const QZRect& r, const char* title, const QZColor& text,
                               const QZColor& back, QZFont* f)
    : QZNButton(w, r, title, BS_AUTORADIOBUTTON, text, back, f) {}

QZNScrollBar::QZNScrollBar(QZWindow* w, const QZRect& r, std::int32_t max, std::int32_t page)
    : QZNControl(w, r, 1, nullptr, QZColor(kQZColorNone), QZColor(kQZColorNone)), pageStep(page),
      rangeMax(max) {
    // The longer side decides the direction; a square bar is horizontal.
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

// Turns a scroll request into a new position and runs the change link only if the position really
// moved. With range 100, page 10 and position 95, a page down asks for 105, the system holds it at
// 100 and the link runs; a second page down leaves 100 and runs nothing.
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
        // The message carries the thumb's position in its high word, read as a signed 16-bit
        // number.
        pos = static_cast<std::int16_t>(HIWORD(first));
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = rangeMax;
        break;
    default:
        // Other codes, such as the end of a scroll, change nothing and run no link.
        return;
    }
    setPosition(pos);
    // The position is read back because the system may have limited the one asked for.
    if (changeLink && getPosition() != old)
        fire(changeLink);
}

void QZNScrollBar::setRange(std::int32_t max) {
    // Kept here as well as in the system because command needs it to jump to the bottom.
    rangeMax = max;
    SetScrollRange(handle, SB_CTL, 0, max, TRUE);
}

std::int32_t QZNScrollBar::getPosition() {
    return GetScrollPos(handle, SB_CTL);
}

// Skipping an equal position avoids a needless redraw. The change link is run by command, not
// here, so moves made from code are silent.
void QZNScrollBar::setPosition(std::int32_t position) {
    if (position != getPosition())
        SetScrollPos(handle, SB_CTL, position, TRUE);
}

void QZNScrollBar::setChangeLink(const QZLink* link) {
    QZLinkReplace(changeLink, link);
}

QZNListBox::QZNListBox(QZWindow* w, const QZRect& r, bool multi, bool extended, const QZColor& text,
                       const QZColor& back, std::int32_t columns, QZFont* f)
    : QZNControl(w, r, 1, f, text, back), multiple(multi) {
    // LBS_NOTIFY is what makes the system report selections and double clicks, on which command
    // depends. LBS_SORT decides where addString puts an item.
    DWORD s = WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT |
              LBS_WANTKEYBOARDINPUT;
    if (multi)
        s |= LBS_MULTIPLESEL | (extended ? LBS_EXTENDEDSEL : 0);
    if (columns > 1)
        s |= LBS_MULTICOLUMN;
    create("LISTBOX", "", s, gListBoxProc);
    // The width is shared out evenly in whole pixels: 300 pixels and 3 columns give 100 each.
    if (handle && columns > 1)
        SendMessageA(handle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>((r.right - r.left) / columns),
                     0);
}

QZNListBox::~QZNListBox() {
    delete openLink;
    delete selectLink;
    if (handle) {
        SetWindowLongPtrA(handle, GWL_USERDATA, 0);
        DestroyWindow(handle);
    }
}

WNDPROC QZNListBox::getDefaultProc() {
    return gListBoxProc;
}

void QZNListBox::command(WPARAM first, LPARAM second) {
    // Both parameters equal to 13 mark the Return key. This is tested first because the high word
    // of 13 is 0 and would tell the switch nothing.
    if (first == 13 && second == 13) { // Return
        if (openLink)
            fire(openLink);
        return;
    }
    switch (HIWORD(first)) {
    // In a list box the action link runs when the box gets the focus; choosing and opening items
    // have links of their own.
    case LBN_SETFOCUS:
        if (actionLink)
            fire(actionLink);
        break;
    case LBN_DBLCLK:
        if (openLink)
            fire(openLink);
        break;
    case LBN_SELCHANGE:
    case LBN_SELCANCEL:
        if (selectLink)
            fire(selectLink);
        break;
    default:
        break;
    }
}

void QZNListBox::setOpenLink(const QZLink* link) {
    QZLinkReplace(openLink, link);
}

void QZNListBox::setSelectLink(const QZLink* link) {
    QZLinkReplace(selectLink, link);
}

// The item goes to its sorted place, not necessarily to the end; insertString puts it exactly at
// index.
void QZNListBox::addString(const char* text) {
    SendMessageA(handle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void QZNListBox::insertString(std::int32_t index, const char* text) {
    SendMessageA(handle, LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text ? text : ""));
}

void QZNListBox::deleteString(std::int32_t index) {
    SendMessageA(handle, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

// The order matters: the old item is removed first so that the new one takes the same index. It is
// not sorted again, and the item's selection is lost.
void QZNListBox::setString(std::int32_t index, const char* text) {
    deleteString(index);
    insertString(index, text);
}

void QZNListBox::addFiles(const char* pattern) {
    SendMessageA(handle, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(pattern ? pattern : ""));
}

// Any error value from the system is returned as -1.
std::int32_t QZNListBox::getCount() {
    const LRESULT n = SendMessageA(handle, LB_GETCOUNT, 0, 0);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

const char* QZNListBox::getString(std::int32_t index) {
    const LRESULT n = SendMessageA(handle, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return holdText("", 0);
    // One byte more than the length, for the closing zero: a 5-character item needs 6. A bad index
    // has already returned an empty string.
    gLongText.assign(static_cast<std::size_t>(n) + 1, 0);
    if (SendMessageA(handle, LB_GETTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(gLongText.data())) < 0)
        gLongText[0] = 0;
    return gLongText.data();
}

// The two messages take their parameters differently: LB_SETSEL has the state first and the index
// second. In a single-selection box index -1 clears the selection.
void QZNListBox::select(std::int32_t index, bool on) {
    if (multiple)
        SendMessageA(handle, LB_SETSEL, on ? TRUE : FALSE, static_cast<LPARAM>(index));
    else
        SendMessageA(handle, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::int32_t QZNListBox::firstSelected() {
    gSelectedCursor = -1;
    return nextSelected();
}

// LB_GETSEL gives a positive value for a selected item, 0 for others and an error past the end,
// which stops the loop. With items 1 and 3 of 4 selected, firstSelected returns 1, then this
// returns 3, then -1. Adding or deleting items between calls shifts the indices being walked.
std::int32_t QZNListBox::nextSelected() {
    for (;;) {
        ++gSelectedCursor;
        const LRESULT r = SendMessageA(handle, LB_GETSEL, static_cast<WPARAM>(gSelectedCursor), 0);
        if (r < 0)
            return -1;
        if (r > 0)
            return gSelectedCursor;
    }
}

// A single-selection box has its selection in place of a caret, so this selects the item there,
// and getCaret gives -1 when nothing is selected.
void QZNListBox::setCaret(std::int32_t index) {
    SendMessageA(handle, multiple ? LB_SETCARETINDEX : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::int32_t QZNListBox::getCaret() {
    return static_cast<std::int32_t>(
        SendMessageA(handle, multiple ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

QZNEdit::QZNEdit(QZWindow* w, const QZRect& r, const char* text, bool multi, bool scrollBars,
                 QZFont* f, const QZColor& textColor, const QZColor& back, DWORD s)
    : QZNControl(w, r, multi ? 2 : 1, f, textColor, back), style(s), multiLine(multi) {
    DWORD all = ES_WANTRETURN | s;
    if (multi)
        all |= ES_MULTILINE | (scrollBars ? WS_VSCROLL | WS_HSCROLL : 0);
    create("EDIT", text ? text : "", all, gEditProc);
    if (!handle)
        return;
    // The style has no WS_VISIBLE, so the control appears only now, with its font already set.
    ShowWindow(handle, SW_SHOWNORMAL);
    const auto end = static_cast<WPARAM>(std::strlen(text ? text : ""));
    // Equal start and end select nothing and put the caret behind the text.
    SendMessageA(handle, EM_SETSEL, end, static_cast<LPARAM>(end));
}

QZNEdit::~QZNEdit() {
    delete changeLink;
    if (handle) {
        SetWindowLongPtrA(handle, GWL_USERDATA, 0);
        DestroyWindow(handle);
    }
}

HBRUSH QZNEdit::onColor(HDC dc) {
    HBRUSH b = QZNControl::onColor(dc);
    // Must follow the base call, which sets the mode to transparent. Multi-line text is drawn with
    // its background filled in.
    if (multiLine)
        SetBkMode(dc, OPAQUE);
    return b;
}

WNDPROC QZNEdit::getDefaultProc() {
    return gEditProc;
}

void QZNEdit::command(WPARAM first, LPARAM) {
    if (first == 0x4000210) { // a mouse button pressed in it
        if (actionLink)
            fire(actionLink);
        return;
    }
    switch (HIWORD(first)) {
    case EN_SETFOCUS:
        if (gotFocusLink)
            fire(gotFocusLink);
        break;
    case EN_KILLFOCUS:
        if (lostFocusLink)
            fire(lostFocusLink);
        break;
    case EN_CHANGE:
        // Set before the link runs, so that the link already sees the text as modified.
        modified = true;
        if (changeLink)
            fire(changeLink);
        break;
    default:
        break;
    }
}

void QZNEdit::setText(const char* text) {
    SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    // Must come after WM_SETTEXT: a single-line edit reports EN_CHANGE during that message, and
    // command would set the flag again.
    modified = false;
    const auto end = static_cast<WPARAM>(std::strlen(text ? text : ""));
    SendMessageA(handle, EM_SETSEL, end, static_cast<LPARAM>(end));
}

// Asks for the length first, so texts of any length fit, unlike the base version. The result
// shares gLongText with the list boxes.
const char* QZNEdit::getText() {
    const LRESULT n = SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0)
        return holdText("", 0);
    gLongText.assign(static_cast<std::size_t>(n) + 1, 0);
    SendMessageA(handle, WM_GETTEXT, static_cast<WPARAM>(n + 1),
                 reinterpret_cast<LPARAM>(gLongText.data()));
    return gLongText.data();
}

void QZNEdit::setChangeLink(const QZLink* link) {
    QZLinkReplace(changeLink, link);
}

// Setting a selection does not scroll by itself, so the second message brings the caret into view.
// A start of 0 with end -1 selects everything.
void QZNEdit::setSelection(std::int32_t start, std::int32_t end) {
    SendMessageA(handle, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessageA(handle, EM_SCROLLCARET, 0, 0);
}

const char* QZNEdit::getSelection(std::int32_t* start, std::int32_t* end) {
    DWORD from = 0, to = 0;
    // The positions are fetched through pointers because the message's return value has only 16
    // bits for each.
    SendMessageA(handle, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    if (start)
        *start = static_cast<std::int32_t>(from);
    if (end)
        *end = static_cast<std::int32_t>(to);
    if (from == to)
        return holdText("", 0);
    // A real copy is needed: getText returns gLongText's own memory, which holdText is about to
    // refill.
    const std::string text = getText();
    if (from > text.size())
        return holdText("", 0);
    // For "hello world" with 6 to 11 selected this holds 5 characters, "world". The test above
    // keeps the subtraction from going below zero.
    return holdText(text.c_str() + from, std::min<std::size_t>(to, text.size()) - from);
}

void QZNEdit::replaceSelection(const char* text) {
    // TRUE lets the user undo the replacement. With nothing selected the text is inserted at the
    // caret.
    SendMessageA(handle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text ? text : ""));
}

// Both amounts are relative to the present view; negative ones scroll left and up.
void QZNEdit::scroll(std::int32_t columns, std::int32_t lines) {
    SendMessageA(handle, EM_LINESCROLL, static_cast<WPARAM>(columns), static_cast<LPARAM>(lines));
}

std::int32_t QZNEdit::getLineCount() {
    return static_cast<std::int32_t>(SendMessageA(handle, EM_GETLINECOUNT, 0, 0));
}

const char* QZNEdit::getLine(std::int32_t index) {
    const WORD room = sizeof gLine - 1;
    // EM_GETLINE expects the buffer's size in its first two bytes, and it writes no closing zero.
    // The size given is therefore one less than the array, 511, which leaves a byte for the zero
    // set below.
    std::memcpy(gLine, &room, sizeof room);
    const LRESULT n = SendMessageA(handle, EM_GETLINE, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(gLine));
    gLine[n > 0 && n <= room ? n : 0] = 0;
    return gLine;
}

void QZNEdit::copy() {
    SendMessageA(handle, WM_COPY, 0, 0);
}

void QZNEdit::cut() {
    SendMessageA(handle, WM_CUT, 0, 0);
    modified = true;
}

void QZNEdit::paste() {
    SendMessageA(handle, WM_PASTE, 0, 0);
    modified = true;
}

QZNStaticText::QZNStaticText(QZWindow* w, const QZRect& r, const char* text, QZFont* f,
                             const QZColor& textColor, const QZColor& back)
    : QZNEdit(w, r, text, true, false, f, textColor, back, ES_READONLY) {
    // Replaces the 2 that the edit constructor gave it for being multi-line.
    tabKind = 0;
}

void QZEdit::setClip(const char* text) {
    QZApp* app = QZApp::getApp();
    if (!OpenClipboard(app ? app->getWindow() : nullptr)) {
        QZAlert("can't open the clipboard", win::MB_OKCANCEL);
        return;
    }
    // Emptying must come before SetClipboardData, after the clipboard has been opened.
    EmptyClipboard();
    const std::size_t n = std::strlen(text ? text : "");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n + 1);
    if (!block) {
        // The clipboard is closed before the alert so that it is not held while the message is up.
        CloseClipboard();
        QZAlert("can't GlobalAlloc in QZEdit::setClip", win::MB_OKCANCEL);
        return;
    }
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, text ? text : "", n + 1);
    GlobalUnlock(block);
    // On success the system owns the block and it must not be freed here; only a refused block is
    // still ours.
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

// Returns a private copy that lasts until the next call; each failure gives an empty string. The
// block belongs to the clipboard, so it is copied before closing and never freed.
const char* QZEdit::getClip() {
    QZApp* app = QZApp::getApp();
    gClip.clear();
    if (!OpenClipboard(app ? app->getWindow() : nullptr)) {
        QZAlert("can't open the clipboard", win::MB_OKCANCEL);
        return gClip.c_str();
    }
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data) {
        CloseClipboard();
        QZAlert("can't get clipboard data", win::MB_OKCANCEL);
        return gClip.c_str();
    }
    auto block = reinterpret_cast<HGLOBAL>(data);
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        const std::size_t size = GlobalSize(block);
        // The block can be larger than its text, so the copy stops at the first zero. If there is
        // none, the block's size is the limit.
        const void* end = std::memchr(p, 0, size);
        gClip.assign(p, end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : size);
    }
    GlobalUnlock(block);
    CloseClipboard();
    return gClip.c_str();
}
