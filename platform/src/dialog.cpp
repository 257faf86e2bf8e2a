// Modal dialogs from DIALOG templates: a frame with a title bar drawn in its client area, the
// template's controls, and a loop of its own until EndDialog.
#include "win/dialog.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls_internal.h"
#include "template_reader.h"
#include "user_internal.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/resources.h"

namespace win {

namespace {

// The title bar lies inside the client area, so the window is made this much taller and each
// control is shifted down by it.
constexpr int kTitleHeight = 20;
constexpr int kBorder = 2;
constexpr int kMaxItems = 256;

struct ItemTemplate {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string cls;
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    unsigned points = 0; // the font's, with DS_SETFONT
    std::string face;
    std::vector<ItemTemplate> items;
};

// Reads the fields in the order they are stored, since each read moves the reader on. False means
// the data ran out or the form is not accepted; t may then be partly filled.
bool parseTemplate(const void* data, DWORD size, DialogTemplate& t) {
    if (!data)
        return false;
    const auto* b = static_cast<const unsigned char*>(data);
    TemplateReader r{b, b, b + size};
    unsigned count = 0;
    std::string menu, cls;
    if (!r.dword(t.style) || !r.dword(t.exStyle) || !r.word(count) || !r.shortValue(t.x) ||
        !r.shortValue(t.y) || !r.shortValue(t.cx) || !r.shortValue(t.cy) || !r.nameOrNumber(menu) ||
        !r.nameOrNumber(cls) || !r.text(t.title))
        return false;
    if ((t.style & 0xFFFF0000u) == 0xFFFF0000u || count > kMaxItems)
        return false; // the extended form is not read
    // The size and face are present only with DS_SETFONT. Reading them without it would eat the
    // start of the first item.
    if ((t.style & DS_SETFONT) && (!r.word(t.points) || !r.text(t.face)))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        // Items start on a DWORD boundary, while the strings before them can end on any word.
        r.align();
        ItemTemplate it;
        DWORD itemEx = 0;
        unsigned id = 0, extra = 0;
        if (!r.dword(it.style) || !r.dword(itemEx) || !r.shortValue(it.x) || !r.shortValue(it.y) ||
            !r.shortValue(it.cx) || !r.shortValue(it.cy) || !r.word(id) ||
            !r.nameOrNumber(it.cls) || !r.nameOrNumber(it.text) || !r.word(extra))
            return false;
        // The item's creation data is skipped, not used. Its length is checked first so that the
        // reader never moves past the end.
        if (r.end - r.p < static_cast<long>(extra))
            return false;
        r.p += extra;
        it.id = static_cast<WORD>(id);
        // Predefined classes are stored as numbers, which the reader gives as "#128" and so on;
        // CreateWindowExA needs their names.
        if (it.cls == "#128")
            it.cls = "BUTTON";
        else if (it.cls == "#129")
            it.cls = "EDIT";
        else if (it.cls == "#130")
            it.cls = "STATIC";
        else if (it.cls == "#131")
            it.cls = "LISTBOX";
        else if (it.cls == "#132")
            it.cls = "SCROLLBAR";
        if (it.text.size() > 1 && it.text[0] == '#')
            it.text.clear(); // a picture by number: not shown
        t.items.push_back(it);
    }
    return true;
}

// One running dialog. It lives on the stack of DialogBoxIndirectParamA, whose loop watches
// `ended`; EndDialog reaches it through dialogs().
struct Dialog {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool ended = false;
    INT_PTR result = 0;
    std::string title;
};

// Finds the record of an open dialog by its window. The map is allocated once and never deleted,
// so it stays usable while other statics are being destroyed.
std::unordered_map<HWND, Dialog*>& dialogs() {
    static auto* m = new std::unordered_map<HWND, Dialog*>();
    return *m;
}
// The record waiting for its window: set just before CreateWindowExA and claimed by the first
// message in dialogOf.
Dialog* gCreating = nullptr;
std::vector<AnsweredDialog>& answered() {
    static std::vector<AnsweredDialog> list;
    return list;
}

// Waiting click scripts, one for each dialog to come, used from the front.
std::deque<std::vector<int>>& scripts() {
    static auto* d = new std::deque<std::vector<int>>();
    return *d;
}

// Messages arrive before CreateWindowExA has returned the handle, so the first one from an unknown
// window ties that window to gCreating. Clearing it at once keeps a later window from claiming the
// same record. Null once the dialog is gone.
Dialog* dialogOf(HWND h) {
    auto it = dialogs().find(h);
    if (it != dialogs().end())
        return it->second;
    if (gCreating) {
        dialogs()[h] = gCreating;
        Dialog* d = gCreating;
        gCreating = nullptr;
        return d;
    }
    return nullptr;
}

// The close box in client coordinates, used for both painting and hit testing so the two agree. In
// a client area 200 wide it spans 181 to 195 across and 5 to 19 down, a square of 14.
RECT closeBox(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    return RECT{r.right - kBorder - kTitleHeight + 3, kBorder + 3, r.right - kBorder - 3,
                kBorder + kTitleHeight - 3};
}

void paintFrame(HWND h, const Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    controls::fill(dc, r, controls::kFace);
    controls::frame(dc, r, controls::kBlack, 1);
    controls::fill(dc, RECT{kBorder, kBorder, r.right - kBorder, kBorder + kTitleHeight},
                   controls::kTitle);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, controls::kWhite);
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc, d.title.c_str(), static_cast<int>(d.title.size()), &ext);
    // Centres the text in the bar: a height of 16 gives 2 + (20 - 16) / 2 = 4.
    TextOutA(dc, kBorder + 4, kBorder + (kTitleHeight - ext.cy) / 2, d.title.c_str(),
             static_cast<int>(d.title.size()));
    const RECT c = closeBox(h);
    controls::fill(dc, c, controls::kFace);
    controls::frame(dc, c, controls::kBlack, 1);
    // One pixel on each diagonal per step, with k used for both directions because the box is
    // square. At 14 wide, k runs from 3 to 10.
    for (int k = 3; k < c.right - c.left - 3; ++k) { // the cross
        controls::fill(dc, RECT{c.left + k, c.top + k, c.left + k + 1, c.top + k + 1},
                       controls::kBlack);
        controls::fill(dc, RECT{c.right - k - 1, c.top + k, c.right - k, c.top + k + 1},
                       controls::kBlack);
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

// Acts as if the button with this id had been clicked. The message is sent, so the dialog's
// procedure has handled it on return; lParam is null when no such control exists.
void command(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

LRESULT dialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Dialog* d = dialogOf(h);
    // The frame is painted first and the procedure is told afterwards; its answer to WM_PAINT is
    // ignored.
    if (m == WM_PAINT && d) {
        paintFrame(h, *d);
        if (d->proc)
            d->proc(h, m, w, l);
        return 0;
    }
    // paintFrame fills the whole client area, so erasing beforehand would only add flicker.
    if (m == WM_ERASEBKGND)
        return TRUE;
    // A nonzero answer ends the handling and becomes the result; zero lets the defaults below run.
    // WM_NCDESTROY is kept from the procedure so that it cannot stop the record's removal.
    if (d && d->proc && m != WM_NCDESTROY) {
        const INT_PTR r = d->proc(h, m, w, l);
        if (r)
            return r;
    }
    switch (m) {
    case WM_CLOSE:
        // Closing only sends IDCANCEL. The window stays until the procedure calls EndDialog.
        command(h, IDCANCEL);
        return 0;
    case WM_LBUTTONDOWN: {
        const RECT c = closeBox(h);
        const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
            command(h, IDCANCEL);
        return 0;
    }
    case WM_NCDESTROY:
        dialogs().erase(h);
        return DefWindowProcA(h, m, w, l);
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

void registerDialogClass() {
    static bool done = false;
    if (done)
        return;
    done = true;
    controls::registerClasses();
    WNDCLASSA wc{};
    wc.lpfnWndProc = dialogProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    RegisterClassA(&wc);
}

// True for the dialog itself and for windows below it; a null window gives false.
bool isInside(HWND dialog, HWND h) {
    for (; h; h = GetParent(h))
        if (h == dialog)
            return true;
    return false;
}

// The next WS_TABSTOP control after the focused one in the template's order, wrapping.
HWND nextTabStop(HWND dialog, HWND from) {
    std::vector<HWND> stops;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c) && IsWindowVisible(c))
            stops.push_back(c);
    if (stops.empty())
        return nullptr;
    // The child list runs front to back, the last made in front: the tab order is the
    // template's.
    std::reverse(stops.begin(), stops.end());
    // With three stops, the last one (i = 2) leads to (2 + 1) % 3 = 0. If the focus is on none of
    // them, the first stop is taken.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == from)
            return stops[(i + 1) % stops.size()];
    return stops.front();
}

// The button that Enter presses; IDOK when no child has the default style, even if no control has
// that id.
int defaultId(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (controls::isButton(c) &&
            (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(c);
    return IDOK;
}

// Keys the dialog takes for itself; true when the message is done with.
bool dialogKey(HWND dialog, const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_CHAR)
        return false;
    // The key-down does the work for Tab, Enter and Escape, so their characters are swallowed
    // before the focused control can see them.
    if (m.message == WM_CHAR)
        return m.wParam == '\t' || m.wParam == '\r' || m.wParam == 27;
    switch (m.wParam) {
    case VK_ESCAPE:
        command(dialog, IDCANCEL);
        return true;
    case VK_RETURN:
        command(dialog, defaultId(dialog));
        return true;
    case VK_TAB:
        if (HWND next = nextTabStop(dialog, GetFocus()))
            SetFocus(next);
        return true;
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT: {
        // The arrows move among a group's radio buttons, choosing the one they reach.
        HWND focus = GetFocus();
        // Elsewhere the arrows belong to the control, such as an edit field moving its caret.
        if (!focus || !controls::isRadio(focus))
            return false;
        std::vector<HWND> radios;
        for (HWND c : controls::groupOf(focus))
            if (controls::isRadio(c) && IsWindowEnabled(c) && IsWindowVisible(c))
                radios.push_back(c);
        const auto at = std::find(radios.begin(), radios.end(), focus);
        // The focused button is itself hidden or disabled: there is no place to move from, but the
        // key is still used up.
        if (at == radios.end())
            return true;
        const bool back = m.wParam == VK_UP || m.wParam == VK_LEFT;
        const std::size_t n = radios.size(), i = static_cast<std::size_t>(at - radios.begin());
        // Adding n first keeps the unsigned index from going below zero: back from 0 among 3 is (0
        // + 3 - 1) % 3 = 2.
        HWND next = radios[back ? (i + n - 1) % n : (i + 1) % n];
        SetFocus(next);
        controls::clickButton(next);
        return true;
    }
    default:
        return false;
    }
}

// The dialog units of a font (the system font for null): the average width of the letters,
// rounded, and their height.
void baseUnits(HFONT font, int& x, int& y) {
    HDC sdc = GetDC(nullptr);
    HGDIOBJ oldFont =
        SelectObject(sdc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    SIZE ext{0, 0};
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32A(sdc, letters, 52, &ext);
    SelectObject(sdc, oldFont);
    ReleaseDC(nullptr, sdc);
    // Dividing the width of 52 letters by 26 gives twice the average, so adding 1 and halving
    // rounds it: 390 gives 15, then 8. A failed measurement falls back to 8 by 16.
    x = ext.cx > 0 ? (ext.cx / 26 + 1) / 2 : 8;
    y = ext.cy > 0 ? ext.cy : 16;
}

} // namespace

LONG GetDialogBaseUnits() {
    int x = 8, y = 16;
    baseUnits(nullptr, x, y);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Returns what was given to EndDialog, or -1 if the template or window fails or WM_QUIT arrives.
// proc must not be null, as it is called directly for WM_INITDIALOG.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* tmpl, DWORD size, HWND owner,
                                DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!parseTemplate(tmpl, size, t))
        return -1;
    registerDialogClass();
    // Dialog units from the template's font (the system font without one, or when it cannot
    // be had); its controls are given it.
    HFONT font = nullptr;
    // Points become pixels at 96 to the inch, rounded: 8 points give (768 + 36) / 72 = 11. The
    // minus sign asks for character height rather than cell height.
    if ((t.style & DS_SETFONT) && t.points > 0 && t.points < 200)
        font = CreateFontA(-static_cast<int>((t.points * 96 + 36) / 72), 0, 0, 0, 400, 0, 0, 0, 0,
                           0, 0, 0, 0, t.face.c_str());
    int baseX = 8, baseY = 16;
    baseUnits(font, baseX, baseY);
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the height.
    // With a base of 8 by 16, 50 across is 100 pixels and 14 down is 28.
    auto px = [&](int v) { return v * baseX / 4; };
    auto py = [&](int v) { return v * baseY / 8; };

    Dialog d;
    d.proc = proc;
    d.param = param;
    d.title = t.title;
    const int width = px(t.cx) + 2 * kBorder, height = py(t.cy) + 2 * kBorder + kTitleHeight;
    // Centred with DS_CENTER; otherwise where the template says, from the owner's client
    // area (the screen's corner with DS_ABSALIGN or without an owner); kept on the screen.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = (sw - width) / 2, y = (sh - height) / 2;
    if (!(t.style & DS_CENTER)) {
        POINT o{0, 0};
        if (owner && !(t.style & DS_ABSALIGN))
            ClientToScreen(owner, &o);
        x = o.x + px(t.x);
        y = o.y + py(t.y);
    }
    // The outer max wins for a dialog larger than the screen, which then starts at 0.
    x = std::max(0, std::min(x, sw - width));
    y = std::max(0, std::min(y, sh - height));
    gCreating = &d;
    // Created without WS_VISIBLE, so nothing shows until the controls are in place. Of the
    // extended styles only WS_EX_TOPMOST is passed on.
    HWND h = CreateWindowExA(t.exStyle & WS_EX_TOPMOST, "#32770", t.title.c_str(), WS_POPUP, x, y,
                             width, height, owner, nullptr, instance, nullptr);
    // Clearing the pointer also matters when creation failed: it would otherwise outlive the
    // record on this stack.
    if (gCreating == &d) { // no message reached the procedure
        if (h)
            dialogs()[h] = &d;
        gCreating = nullptr;
    }
    if (!h) {
        if (font)
            DeleteObject(font);
        return -1;
    }
    HWND firstStop = nullptr;
    for (const ItemTemplate& it : t.items) {
        // Each control is made hidden and shown only after it has its font, so it is never drawn
        // in the wrong one.
        HWND c = CreateWindowExA(
            0, it.cls.c_str(), it.text.c_str(), (it.style | WS_CHILD) & ~WS_VISIBLE,
            kBorder + px(it.x), kBorder + kTitleHeight + py(it.y), px(it.cx), py(it.cy), h,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)), instance, nullptr);
        if (c && font)
            SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c && (it.style & WS_VISIBLE))
            ShowWindow(c, SW_SHOWNORMAL);
        if (c && !firstStop && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED))
            firstStop = c;
    }
    // Remembered so that an owner the caller had already disabled is not enabled at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(h, SW_SHOWNORMAL);
    // A zero answer means the procedure has placed the focus itself. It may also call EndDialog
    // here, and then the loop below never runs.
    if (proc(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstStop), param) && firstStop)
        SetFocus(firstStop);
    UpdateWindow(h);
    // A scripted answer clicks its controls at once.
    if (!scripts().empty()) {
        // The script is taken off the queue before any click, because a click may open another
        // dialog, which must get the next script.
        const std::vector<int> clicks = scripts().front();
        scripts().pop_front();
        AnsweredDialog shown;
        for (const ItemTemplate& it : t.items) {
            // Texts are recorded before the clicks can change them, cut to 1023 characters; an
            // item without a control is recorded as empty.
            char text[1024] = "";
            if (HWND c = GetDlgItem(h, it.id))
                GetWindowTextA(c, text, sizeof text);
            shown.texts[it.id] = text;
        }
        answered().push_back(std::move(shown));
        for (int id : clicks) {
            // Once a click has ended the dialog, the remaining ones are dropped.
            if (d.ended)
                break;
            if (HWND c = GetDlgItem(h, id); c && controls::isButton(c))
                controls::clickButton(c);
            else
                command(h, id);
        }
    }
    bool quit = false;
    int quitCode = 0;
    bool idleTold = false;
    while (!d.ended) {
        MSG m;
        // The owner hears once each time the queue runs empty.
        if (owner && !idleTold && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
            idleTold = true;
            SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(h));
            // Goes back to test `ended`, since handling the message may have ended the dialog.
            // idleTold then lets GetMessageA wait.
            continue;
        }
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            // WM_QUIT is meant for the outer loop as well, so its code is kept and posted again
            // after the cleanup.
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            d.result = -1;
            break;
        }
        const bool input = (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                           (m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK);
        idleTold = false;
        // Only input is filtered; paints, timers and other messages for other windows are still
        // dispatched from this loop.
        if (input && !isInside(h, m.hwnd))
            continue; // the owner is disabled while the dialog is up
        if (input && dialogKey(h, m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // The owner is enabled before the dialog is destroyed, so that it can be activated again;
    // otherwise another window could come to the front. It may have been destroyed in the
    // meantime.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    DestroyWindow(h);
    dialogs().erase(h); // the record lives on this stack
    // Deleted only now, because the controls used the font until they were destroyed.
    if (font)
        DeleteObject(font);
    if (quit)
        PostQuitMessage(quitCode);
    return d.result;
}

// Finds the template in the module and runs it. A missing resource or a null procedure gives -1,
// and so does a resource without data, whose empty copy fails to parse.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    HMODULE module = reinterpret_cast<HMODULE>(instance);
    HRSRC res = FindResourceA(module, name, RT_DIALOG);
    if (!res || !proc)
        return -1;
    HGLOBAL loaded = LoadResource(module, res);
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, res);
    // A copy: the dialog's procedure may free the module while it runs.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(data),
                                    static_cast<const unsigned char*>(data) + (data ? size : 0));
    FreeResource(loaded);
    return DialogBoxIndirectParamA(instance, copy.data(), static_cast<DWORD>(copy.size()), owner,
                                   proc, param);
}

// Only marks the record; the window is destroyed by the dialog's own loop after the current
// handler returns. A second call before then replaces the result. FALSE when the window is not an
// open dialog.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto it = dialogs().find(dialog);
    if (it == dialogs().end())
        return FALSE;
    it->second->ended = true;
    it->second->result = result;
    return TRUE;
}

// Looks at direct children only and returns the first match in the child list, or null.
HWND GetDlgItem(HWND dialog, int id) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return static_cast<int>(GetWindowLongA(control, GWL_ID));
}

// Zero means either unchecked or no such control.
UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

// Queues the ids to click in one future dialog. An empty list still uses up that dialog's turn and
// records its texts, but leaves it waiting for input.
void queueDialogClicks(const std::vector<int>& ids) {
    scripts().push_back(ids);
}

void clearDialogClicks() {
    scripts().clear();
    answered().clear();
}

// Hands over the recorded dialogs and leaves the list empty, so each is returned once.
std::vector<AnsweredDialog> takeAnsweredDialogs() {
    std::vector<AnsweredDialog> taken;
    taken.swap(answered());
    return taken;
}

} // namespace win
