// The BUTTON and STATIC control classes: push, default push, check box and radio buttons and
// static text, drawn in the system font with the static colours.
#include <strings.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls_internal.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"

namespace win {

namespace {

// Runs the BUTTON and STATIC window procedures and supplies the fill, frame, font, background and
// notification helpers that other control classes share. State is kept outside the window, in maps
// keyed by its handle: check and pressed state in buttons(), the chosen font in fonts(), both
// dropped on WM_DESTROY. The mouse, the space key and BM_CLICK all end in clickButton, which
// updates the automatic kinds and then sends BN_CLICKED to the parent. registerClasses has to run
// before a control of these classes can be created.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pressed = false;
};

// The map is allocated once and not deleted, so it is still usable by windows that go away during
// program exit. Indexing it with a new handle makes an unchecked, unpressed entry.
std::unordered_map<HWND, ButtonState>& buttons() {
    static auto* m = new std::unordered_map<HWND, ButtonState>();
    return *m;
}

// The handles are borrowed from whoever sent WM_SETFONT and are not deleted here. No entry means
// the system font.
std::unordered_map<HWND, HFONT>& fonts() {
    static auto* m = new std::unordered_map<HWND, HFONT>();
    return *m;
}

DWORD styleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}

// The kind is a number in the low style bits, not a set of flags, so it has to be compared as a
// whole.
DWORD kindOf(HWND h) {
    return styleOf(h) & BS_TYPEMASK;
}

bool isCheckKind(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}
bool isRadioKind(DWORD kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

std::string textOf(HWND h) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(h)) + 1, '\0');
    // The buffer has room for the terminator; the string is then cut to the count really copied.
    text.resize(
        static_cast<std::size_t>(GetWindowTextA(h, text.data(), static_cast<int>(text.size()))));
    return text;
}

void paintButton(HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    const DWORD kind = kindOf(h);
    // The parent is sent a message during painting. Entries added to an unordered_map meanwhile do
    // not move this one, so the reference holds.
    const ButtonState& s = buttons()[h];
    const bool enabled = !(styleOf(h) & WS_DISABLED);
    HGDIOBJ oldFont = controls::selectFont(h, dc);
    const bool boxed = isCheckKind(kind) || isRadioKind(kind);
    // Check boxes and radio buttons take the parent's static colours; push buttons keep the
    // face and only let the parent know.
    controls::paintBackground(h, dc, boxed ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, r,
                              controls::kBlack, controls::kFace);
    if (!boxed) {
        controls::fill(dc, r, controls::kFace);
        // The parent may have set another text colour while it handled the message; a push button
        // goes back to black.
        SetTextColor(dc, controls::kBlack);
    }
    // Set after the parent has had its say, so that a disabled control is grey whatever colour the
    // parent chose.
    if (!enabled)
        SetTextColor(dc, controls::kGrayText);
    SetBkMode(dc, TRANSPARENT);
    const std::string text = textOf(h);
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &ext);
    if (boxed) {
        // In a client area 21 high the box runs from 4 to 17. The check mark leaves 3 pixels on
        // each side, a square of 7; the radio mark leaves 4, a square of 5.
        const int box = 13, top = (r.bottom - box) / 2;
        controls::frame(dc, RECT{0, top, box, top + box}, controls::kBlack, 1);
        controls::fill(dc, RECT{1, top + 1, box - 1, top + box - 1},
                       s.pressed ? controls::kFace : controls::kWhite);
        if (s.check == BST_CHECKED)
            controls::fill(dc,
                           isRadioKind(kind) ? RECT{4, top + 4, box - 4, top + box - 4}
                                             : RECT{3, top + 3, box - 3, top + box - 3},
                           controls::kBlack);
        TextOutA(dc, box + 5, (r.bottom - ext.cy) / 2, text.c_str(), static_cast<int>(text.size()));
        if (GetFocus() == h)
            controls::frame(dc, RECT{box + 3, 0, r.right, r.bottom}, controls::kGrayText, 1);
    } else {
        const int thick = kind == BS_DEFPUSHBUTTON ? 2 : 1;
        controls::frame(dc, r, controls::kBlack, thick);
        // The pressed look is a second frame just inside the outline, and a label moved one pixel
        // right and down.
        if (s.pressed)
            controls::frame(dc, RECT{thick, thick, r.right - thick, r.bottom - thick},
                            controls::kGrayText, 1);
        const int shift = s.pressed ? 1 : 0;
        TextOutA(dc, (r.right - ext.cx) / 2 + shift, (r.bottom - ext.cy) / 2 + shift, text.c_str(),
                 static_cast<int>(text.size()));
        if (GetFocus() == h)
            controls::frame(dc, RECT{4, 4, r.right - 4, r.bottom - 4}, controls::kGrayText, 1);
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

void setCheck(HWND h, UINT check) {
    ButtonState& s = buttons()[h];
    if (s.check != check) {
        s.check = check;
        InvalidateRect(h, nullptr, TRUE);
    }
}

LRESULT buttonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (LRESULT r = 0; controls::fontMessage(h, m, w, l, r))
        return r;
    switch (m) {
    case WM_PAINT:
        paintButton(h);
        return 0;
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole client area itself, so erasing first would just add flicker.
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (styleOf(h) & WS_DISABLED)
            return 0;
        // With the capture held, the release arrives here even when the mouse has left the button.
        SetCapture(h);
        if (styleOf(h) & WS_TABSTOP)
            SetFocus(h);
        buttons()[h].pressed = true;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        ButtonState& s = buttons()[h];
        // A release whose press did not begin on this button is ignored.
        if (!s.pressed)
            return 0;
        // The pressed state and the capture are given up before clickButton, because the parent's
        // handler may open a dialog or destroy the button.
        s.pressed = false;
        ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        RECT r;
        GetClientRect(h, &r);
        const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
        // Under capture the point can lie outside and be negative. A button 50 wide accepts x from
        // 0 to 49; a release elsewhere cancels the click.
        if (x >= 0 && y >= 0 && x < r.right && y < r.bottom)
            controls::clickButton(h);
        return 0;
    }
    case WM_KEYUP:
        if (w == VK_SPACE && !(styleOf(h) & WS_DISABLED))
            controls::clickButton(h);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_GETCHECK:
        return buttons()[h].check;
    case BM_SETCHECK:
        setCheck(h, static_cast<UINT>(w));
        return 0;
    case BM_GETSTATE: {
        const ButtonState& s = buttons()[h];
        return s.check | (s.pressed ? BST_PUSHED : 0);
    }
    case BM_SETSTYLE:
        // Replaces just the kind bits; WS_TABSTOP, WS_DISABLED and the other style bits survive.
        SetWindowLongA(h, GWL_STYLE,
                       static_cast<LONG>((styleOf(h) & ~BS_TYPEMASK) | (w & BS_TYPEMASK)));
        if (l)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        controls::clickButton(h);
        return 0;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcA(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_DESTROY:
        // A later window may get the same handle value, and would otherwise start with this one's
        // check state.
        buttons().erase(h);
        controls::forgetControl(h);
        return 0;
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

LRESULT staticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (LRESULT r = 0; controls::fontMessage(h, m, w, l, r))
        return r;
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        controls::paintBackground(h, dc, WM_CTLCOLORSTATIC, r, controls::kBlack, controls::kFace);
        HGDIOBJ oldFont = controls::selectFont(h, dc);
        SetBkMode(dc, TRANSPARENT);
        const std::string text = textOf(h);
        int y = 0;
        // Empty text still makes one pass, and text ending in a newline gets a last empty line.
        // For "a\nb" start goes 0, 2, 4 and stops past the size of 3.
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            SIZE ext{0, 0};
            GetTextExtentPoint32A(dc, text.c_str() + start, static_cast<int>(end - start), &ext);
            const int x = (styleOf(h) & 0x3) == 1 ? (r.right - ext.cx) / 2 : 0;
            TextOutA(dc, x, y, text.c_str() + start, static_cast<int>(end - start));
            // A line that measures no height still moves the next one down, by 16 pixels.
            y += ext.cy ? ext.cy : 16;
            start = end + 1;
        }
        SelectObject(dc, oldFont);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTEXT: {
        const LRESULT r = DefWindowProcA(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_DESTROY:
        controls::forgetControl(h);
        return 0;
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

namespace controls {

void fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void frame(HDC dc, const RECT& r, COLORREF c, int thick) {
    // The four strips lie inside r: with a thickness of 2 and a height of 20, the top one covers 0
    // to 2 and the bottom one 18 to 20.
    fill(dc, RECT{r.left, r.top, r.right, r.top + thick}, c);
    fill(dc, RECT{r.left, r.bottom - thick, r.right, r.bottom}, c);
    fill(dc, RECT{r.left, r.top, r.left + thick, r.bottom}, c);
    fill(dc, RECT{r.right - thick, r.top, r.right, r.bottom}, c);
}

void registerClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = buttonProc;
    wc.lpszClassName = "BUTTON";
    // Double-click messages must be asked for; buttonProc treats one as a second press, so fast
    // clicking loses none.
    wc.style = CS_DBLCLKS;
    RegisterClassA(&wc);
    wc.lpfnWndProc = staticProc;
    wc.lpszClassName = "STATIC";
    // wc is reused, so the button's style has to be cleared for STATIC.
    wc.style = 0;
    RegisterClassA(&wc);
    registerScrollBar();
    registerListBox();
    registerEdit();
}

bool isSystemClass(LPCSTR name) {
    // A class name may be an atom in place of a pointer; comparing it as a string would read a bad
    // address.
    return name && !IS_INTRESOURCE(name) &&
           (strcasecmp(name, "BUTTON") == 0 || strcasecmp(name, "STATIC") == 0 ||
            strcasecmp(name, "SCROLLBAR") == 0 || strcasecmp(name, "LISTBOX") == 0 ||
            strcasecmp(name, "EDIT") == 0);
}

// The default colours are set before the parent is asked, so its handler can change them in the
// device context. A returned brush is the parent's and must not be deleted; null means the area
// was filled with back.
HBRUSH paintBackground(HWND control, HDC dc, UINT message, const RECT& r, COLORREF text,
                       COLORREF back) {
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    SetBkMode(dc, OPAQUE);
    HWND parent = GetParent(control);
    auto brush =
        parent
            ? reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(control)))
            : nullptr;
    if (brush)
        FillRect(dc, &r, brush);
    else
        fill(dc, r, back);
    return brush;
}

// Returns true when the message was a font message and result holds the answer. WM_SETFONT with a
// null font drops the entry, which brings the system font back.
bool fontMessage(HWND control, UINT message, WPARAM w, LPARAM l, LRESULT& result) {
    if (message == WM_SETFONT) {
        if (w)
            fonts()[control] = reinterpret_cast<HFONT>(w);
        else
            fonts().erase(control);
        if (l)
            InvalidateRect(control, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        auto it = fonts().find(control);
        result = it == fonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second);
        return true;
    }
    return false;
}

// Returns the object that was selected before; the caller has to select it again before it gives
// up the device context.
HGDIOBJ selectFont(HWND control, HDC dc) {
    auto it = fonts().find(control);
    return SelectObject(dc, it != fonts().end() ? static_cast<HGDIOBJ>(it->second)
                                                : GetStockObject(SYSTEM_FONT));
}

void forgetControl(HWND control) {
    fonts().erase(control);
}

void notifyParent(HWND control, WORD code) {
    // The parent's handler runs inside this call and may destroy the control, so a caller should
    // check the window before using it again.
    if (HWND parent = GetParent(control))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                     reinterpret_cast<LPARAM>(control));
}

void clickButton(HWND h) {
    // The check state changes before BN_CLICKED goes out, so the parent reads the new state in its
    // handler. The kinds without AUTO just notify and leave the check to the parent.
    const DWORD kind = kindOf(h);
    if (kind == BS_AUTOCHECKBOX)
        setCheck(h, buttons()[h].check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    if (kind == BS_AUTORADIOBUTTON) {
        for (HWND c : groupOf(h))
            if (c != h && buttons().count(c) && kindOf(c) == BS_AUTORADIOBUTTON)
                setCheck(c, BST_UNCHECKED);
        setCheck(h, BST_CHECKED);
    }
    const int id = GetDlgCtrlID(h);
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(h));
}

// A group runs from a control with WS_GROUP up to the next one. If A, B, C and D were made in that
// order and A and D have the style, groupOf(C) gives A, B, C.
std::vector<HWND> groupOf(HWND h) {
    // The child list runs front to back, the last made in front: made order is its reverse.
    std::vector<HWND> all;
    for (HWND c = GetWindow(GetParent(h), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all.insert(all.begin(), c);
    const auto at = std::find(all.begin(), all.end(), h);
    if (at == all.end())
        return {h};
    auto starts = [](HWND c) { return (GetWindowLongA(c, GWL_STYLE) & WS_GROUP) != 0; };
    auto first = at;
    while (first != all.begin() && !starts(*first))
        --first;
    // Starts after h, so that WS_GROUP on h itself does not end its own group.
    auto last = at + 1;
    while (last != all.end() && !starts(*last))
        ++last;
    return std::vector<HWND>(first, last);
}

bool isRadio(HWND h) {
    return buttons().count(h) && isRadioKind(kindOf(h));
}

bool isButton(HWND h) {
    // Entries appear on first use, so the window procedure identifies a button without one; the
    // entry identifies a button whose procedure has since been replaced.
    return buttons().count(h) != 0 ||
           GetWindowLongPtrA(h, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&buttonProc);
}

} // namespace controls

// The result tells whether the window was disabled before, not whether the call worked. The
// WS_DISABLED bit is the state that painting and input handling test.
BOOL EnableWindow(HWND h, BOOL enable) {
    const DWORD style = styleOf(h);
    const BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
    if (!IsWindow(h))
        return FALSE;
    SetWindowLongA(h, GWL_STYLE,
                   static_cast<LONG>(enable ? style & ~WS_DISABLED : style | WS_DISABLED));
    InvalidateRect(h, nullptr, TRUE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
    return IsWindow(h) && !(styleOf(h) & WS_DISABLED);
}

} // namespace win
