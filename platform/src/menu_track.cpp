// TrackPopupMenu: a modal loop over the input queue that draws the menu on the screen.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "user_internal.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/menu.h"

namespace win {

namespace {

using detail::queue;

// Draws popup menus straight onto the screen and runs them in an input loop of their own until a
// command is chosen or the menu is dismissed. TrackPopupMenu prepares the device context and gives
// it to a Tracker, which keeps a stack of open levels. Opening a level takes a snapshot of its
// items, places them and saves the pixels beneath; closing puts those pixels back, so levels must
// close innermost first. The menu bar code works out the title rectangles for both drawing and hit
// tests and runs one popup at a time, with gBarStep telling it to go on to a neighbouring title.
constexpr int kSeparatorHeight = 8;
constexpr int kMaxLevels = 16;
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kHot = RGB(0, 0, 128);
constexpr COLORREF kGrayText = RGB(128, 128, 128);

// A snapshot taken when the level opens; later changes to the menu do not show until it is opened
// again.
struct Item {
    UINT state;
    UINT id;
    HMENU sub;
    std::string label;    // without '&'
    std::string shortcut; // the part after a tab
    RECT rect;            // screen coordinates
    char mnemonic;        // the character after the '&', or 0
    bool separator() const { return (state & MF_SEPARATOR) != 0; }
    // Separators count as disabled, so the keyboard, the mnemonics and the mouse all pass over
    // them with this one test.
    bool enabled() const { return !separator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

// One shown level: its items, its box and the screen it covers.
struct Level {
    HMENU menu = nullptr;
    std::vector<Item> items;
    RECT box{};
    // The index of the highlighted item, or -1. Only enabled items are ever made hot, and the code
    // that acts on the hot item counts on it.
    int hot = -1;
    HDC saveDC = nullptr;
    HBITMAP saved = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

// The character marked with '&' ("&&" is a plain '&'), upper case; 0 when none is.
char mnemonicOf(const std::string& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&')
            continue;
        if (s[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
        // Skips the second '&' of a pair, so that it is not taken as the start of a mark: "A &&
        // &B" gives 'B'.
        ++i;
    }
    return 0;
}

// Drops each marking '&' and keeps the character after it, so "Save && E&xit" becomes "Save &
// Exit". A single '&' at the very end has nothing to mark and stays.
std::string strip(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        out.push_back(s[i]);
    }
    return out;
}

int textWidth(HDC dc, const std::string& s) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
}

// Works in two passes, since the box is as wide as its widest label and shortcut and that is known
// only after all items are measured. The first pass stacks the rows from 2 downwards with no
// horizontal extent; the second moves them to the screen and gives them their sides. The font must
// already be selected in dc.
void layout(HDC dc, Level& l, int x, int y) {
    const int count = GetMenuItemCount(l.menu);
    SIZE one{0, 0};
    GetTextExtentPoint32A(dc, "M", 1, &one);
    const int itemHeight = one.cy + 6;
    int labelWidth = 0, shortcutWidth = 0, height = 2;
    for (int i = 0; i < count; ++i) {
        Item it{};
        it.state = GetMenuState(l.menu, static_cast<UINT>(i), MF_BYPOSITION);
        it.id = GetMenuItemID(l.menu, i);
        it.sub = GetSubMenu(l.menu, i);
        // GetMenuStringA cuts longer texts to 255 characters and terminates them.
        char text[256];
        GetMenuStringA(l.menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string all = text;
        const std::size_t tab = all.find('\t');
        it.label = strip(all.substr(0, tab));
        it.mnemonic = mnemonicOf(all.substr(0, tab));
        if (tab != std::string::npos)
            it.shortcut = all.substr(tab + 1);
        labelWidth = std::max(labelWidth, textWidth(dc, it.label));
        shortcutWidth = std::max(shortcutWidth, textWidth(dc, it.shortcut));
        const int h = it.separator() ? kSeparatorHeight : itemHeight;
        it.rect = RECT{0, height, 0, height + h};
        // With a text height of 16 an item takes 22 rows: the first one spans 2 to 24, a separator
        // after it 24 to 32, and the box ends up 34 high.
        height += h;
        l.items.push_back(it);
    }
    // The margins of 20 hold the check mark on the left and the arrow on the right. The gap of 16
    // is added only when some item has a shortcut.
    const int width = 20 + labelWidth + (shortcutWidth ? 16 + shortcutWidth : 0) + 20;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Shifts the box back onto the screen: on a screen 800 wide, a box of 150 asked for at 700
    // starts at 650. A box larger than the screen starts at 0, so its first items stay in view.
    x = std::max(0, std::min(x, sw - width));
    y = std::max(0, std::min(y, sh - (height + 2)));
    l.box = RECT{x, y, x + width, y + height + 2};
    for (Item& it : l.items)
        it.rect = RECT{x + 2, y + it.rect.top, x + width - 2, y + it.rect.bottom};
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Repaints the whole row, background included, so it can be called again whenever the highlight
// changes. The text is drawn without a background of its own, which relies on the transparent mode
// set by TrackPopupMenu.
void drawItem(HDC dc, const Level& l, int i) {
    const Item& it = l.items[static_cast<std::size_t>(i)];
    const bool hot = i == l.hot && !it.separator();
    fill(dc, it.rect, hot ? kHot : kFace);
    if (it.separator()) {
        const int mid = (it.rect.top + it.rect.bottom) / 2;
        // A dark line above a white one gives the separator an engraved look.
        fill(dc, RECT{it.rect.left + 2, mid - 1, it.rect.right - 2, mid}, kGrayText);
        fill(dc, RECT{it.rect.left + 2, mid, it.rect.right - 2, mid + 1}, RGB(255, 255, 255));
        return;
    }
    const COLORREF ink = !it.enabled() ? kGrayText : hot ? RGB(255, 255, 255) : RGB(0, 0, 0);
    SetTextColor(dc, ink);
    const int ty = it.rect.top + 3;
    TextOutA(dc, it.rect.left + 18, ty, it.label.c_str(), static_cast<int>(it.label.size()));
    if (!it.shortcut.empty())
        TextOutA(dc, it.rect.right - 18 - textWidth(dc, it.shortcut), ty, it.shortcut.c_str(),
                 static_cast<int>(it.shortcut.size()));
    const int cy = (it.rect.top + it.rect.bottom) / 2;
    if (it.state & MF_CHECKED)
        fill(dc, RECT{it.rect.left + 6, cy - 3, it.rect.left + 12, cy + 3}, ink);
    if (it.sub)
        for (int k = 0; k < 4; ++k) // a small arrow
            fill(dc, RECT{it.rect.right - 12 + k, cy - 3 + k, it.rect.right - 11 + k, cy + 4 - k},
                 ink);
}

// The pixels under the box must be copied before the first fill, as they are what hide puts back.
// The box is filled black and then again one pixel smaller, which leaves a black frame.
void show(HDC dc, Level& l) {
    const int w = l.box.right - l.box.left, h = l.box.bottom - l.box.top;
    l.saveDC = CreateCompatibleDC(dc);
    l.saved = CreateCompatibleBitmap(dc, w, h);
    l.oldBitmap = SelectObject(l.saveDC, l.saved);
    BitBlt(l.saveDC, 0, 0, w, h, dc, l.box.left, l.box.top, SRCCOPY);
    fill(dc, l.box, RGB(0, 0, 0));
    fill(dc, RECT{l.box.left + 1, l.box.top + 1, l.box.right - 1, l.box.bottom - 1}, kFace);
    for (int i = 0; i < static_cast<int>(l.items.size()); ++i)
        drawItem(dc, l, i);
}

void hide(HDC dc, Level& l) {
    const int w = l.box.right - l.box.left, h = l.box.bottom - l.box.top;
    BitBlt(dc, l.box.left, l.box.top, w, h, l.saveDC, 0, 0, SRCCOPY);
    // The bitmap has to be out of the device context before it is deleted, so the original one is
    // selected back first.
    SelectObject(l.saveDC, l.oldBitmap);
    DeleteObject(l.saved);
    DeleteDC(l.saveDC);
}

void setHot(HDC dc, Level& l, int i) {
    if (i == l.hot)
        return;
    const int old = l.hot;
    // Changed before the drawing, because drawItem compares with l.hot to pick the colours; the
    // old row would otherwise be painted as still highlighted.
    l.hot = i;
    if (old >= 0)
        drawItem(dc, l, old);
    if (i >= 0)
        drawItem(dc, l, i);
}

// The next enabled item from the hot one in the direction (wrapping), or -1.
int step(const Level& l, int dir) {
    const int n = static_cast<int>(l.items.size());
    int i = l.hot;
    for (int k = 0; k < n; ++k) {
        // Without a hot item the search starts at the first item going down and at the last going
        // up. Adding n keeps the remainder from going negative: with 5 items, going up from 0
        // gives (0 - 1 + 5) % 5 = 4. After n steps it is back at the hot item, which is returned
        // when it is the only enabled one.
        i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
        if (l.items[static_cast<std::size_t>(i)].enabled())
            return i;
    }
    return -1;
}

// Gives the index even for disabled items and separators, so callers test enabled() themselves.
// The frame and the edge rows belong to no item and give -1.
int itemAt(const Level& l, POINT p) {
    for (int i = 0; i < static_cast<int>(l.items.size()); ++i) {
        const RECT& r = l.items[static_cast<std::size_t>(i)].rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Takes the next input message, waiting for the host; false when the program is quitting.
bool nextInput(MSG& out) {
    detail::QueueState& q = queue();
    while (q.input.empty()) {
        if (q.quitPosted)
            return false;
        if (!detail::pumpOneHostEvent()) {
            detail::presentIfDue(false);
            host().waitEvent(10);
        }
    }
    out = q.input.front();
    q.input.pop_front();
    detail::applySyncState(out);
    return true;
}

// Tracking a menu of the menu bar: Left and Right at its top level go to the next title.
constexpr UINT kFromBar = 0x40000000u;
int gBarStep = 0; // -1 or 1 when the tracking ended by one of them

// The device context is borrowed and must outlive the tracker. The destructor closes the levels
// that are still open, so every way out of run leaves the screen restored.
class Tracker {
public:
    Tracker(HDC dc, UINT flags) : dc_(dc), flags_(flags) {}
    ~Tracker() {
        while (!levels_.empty())
            close();
    }

    void open(HMENU menu, int x, int y) {
        levels_.emplace_back();
        Level& l = levels_.back();
        l.menu = menu;
        layout(dc_, l, x, y);
        show(dc_, l);
    }
    void close() {
        hide(dc_, levels_.back());
        levels_.pop_back();
    }

    // Runs until an item is chosen (its command) or the menu is dismissed (0).
    UINT run(HWND owner) {
        // Input is taken from the queue and handled here, never dispatched to a window; messages
        // that match no branch are dropped.
        MSG m;
        while (nextInput(m)) {
            // Fetched anew for each message, because opening a level can move the vector's
            // elements and closing one destroys its element.
            Level& l = levels_.back();
            if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
                switch (m.wParam) {
                case VK_DOWN:
                    setHot(dc_, l, step(l, 1));
                    break;
                case VK_UP:
                    setHot(dc_, l, step(l, -1));
                    break;
                case VK_RIGHT:
                    // openHot comes first, so Right enters a submenu where there is one and moves
                    // along the bar only otherwise.
                    if (!openHot(owner) && (flags_ & kFromBar)) {
                        gBarStep = 1;
                        return 0;
                    }
                    break;
                case VK_LEFT:
                case VK_ESCAPE:
                    if (levels_.size() == 1) {
                        if (m.wParam == VK_LEFT && (flags_ & kFromBar))
                            gBarStep = -1;
                        return 0;
                    }
                    close();
                    break;
                case VK_MENU:
                    return 0;
                case VK_RETURN:
                    if (l.hot >= 0) {
                        // No test for enabled is needed, since a disabled item never becomes hot.
                        const Item& it = l.items[static_cast<std::size_t>(l.hot)];
                        if (it.sub)
                            openHot(owner);
                        else
                            return it.id;
                    }
                    break;
                default:
                    // A letter or digit chooses the item it marks.
                    for (std::size_t i = 0; i < l.items.size(); ++i) {
                        // For letters and digits the key code equals the upper-case character,
                        // which is why mnemonicOf returns upper case. The cast through unsigned
                        // char keeps characters above 127 from turning into huge values. The first
                        // match wins, and a key that marks nothing is ignored.
                        const Item& it = l.items[i];
                        if (!it.enabled() || !it.mnemonic ||
                            static_cast<WPARAM>(static_cast<unsigned char>(it.mnemonic)) !=
                                m.wParam)
                            continue;
                        setHot(dc_, l, static_cast<int>(i));
                        if (!it.sub)
                            return it.id;
                        openHot(owner);
                        break;
                    }
                    break;
                }
            } else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK) {
                if (UINT id = 0; mouse(m, owner, id))
                    return id;
            } else if (m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN) {
                return 0;
            }
        }
        return 0;
    }

private:
    // Opens the hot item's submenu; false when it has none.
    bool openHot(HWND owner) {
        Level& l = levels_.back();
        // The cap also stops a menu that contains itself from opening without end.
        if (l.hot < 0 || levels_.size() >= kMaxLevels)
            return false;
        const Item& it = l.items[static_cast<std::size_t>(l.hot)];
        if (!it.sub || !it.enabled())
            return false;
        // Sent before the level is opened, because layout reads the items at that moment and the
        // owner may still change them in its handler.
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.sub),
                     static_cast<LPARAM>(l.hot));
        // The new box overlaps its parent by 4 pixels. The coordinates are computed before open
        // grows the vector; after that l and it may refer to moved elements, hence the fresh
        // lookup of inner.
        open(it.sub, l.box.right - 4, it.rect.top - 2);
        Level& inner = levels_.back();
        setHot(dc_, inner, step(inner, 1));
        return true;
    }

    // Mouse input; true when the tracking ends (id the command, or 0 when dismissed).
    bool mouse(const MSG& m, HWND owner, UINT& id) {
        const POINT p = m.pt;
        // The innermost level under the point.
        int level = -1;
        // Levels overlap, so the search runs from the innermost, which is drawn on top.
        for (int k = static_cast<int>(levels_.size()) - 1; k >= 0; --k)
            if (inside(levels_[static_cast<std::size_t>(k)].box, p)) {
                level = k;
                break;
            }
        const bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                          m.message == WM_MBUTTONDOWN;
        // The right button chooses only when the caller asked for it with TPM_RIGHTBUTTON.
        const bool up =
            m.message == WM_LBUTTONUP || (m.message == WM_RBUTTONUP && (flags_ & TPM_RIGHTBUTTON));
        // Only a press outside dismisses the menu. A release there is ignored, so letting go of
        // the button that opened the menu does not close it at once.
        if (level < 0) {
            if (down) {
                id = 0;
                return true;
            }
            return false;
        }
        // Closes the deeper levels once the pointer is on another item of this level. On the item
        // that opened them, or on the frame, they stay.
        while (static_cast<int>(levels_.size()) > level + 1 &&
               (down || up || m.message == WM_MOUSEMOVE) && itemAt(levels_[level], p) >= 0 &&
               itemAt(levels_[level], p) != levels_[level].hot)
            close();
        Level& l = levels_[static_cast<std::size_t>(level)];
        const int i = itemAt(l, p);
        // While a submenu is open its parent keeps its highlight, so the open path remains
        // visible.
        if (static_cast<int>(levels_.size()) == level + 1)
            setHot(dc_, l, i >= 0 && l.items[static_cast<std::size_t>(i)].enabled() ? i : -1);
        if (i < 0 || !l.items[static_cast<std::size_t>(i)].enabled())
            return false;
        const Item& it = l.items[static_cast<std::size_t>(i)];
        if (it.sub) {
            // A submenu opens on a press or a release, not on mere movement. After the press has
            // opened it, the release on the same item finds a deeper level and does nothing.
            if ((down || up) && static_cast<int>(levels_.size()) == level + 1)
                openHot(owner);
            return false;
        }
        if (up) {
            id = it.id;
            return true;
        }
        return false;
    }

    HDC dc_;
    UINT flags_;
    std::vector<Level> levels_;
};

// The bar's titles: their rectangles on the screen, left to right.
struct BarTitle {
    RECT rect;
    std::string label;
    bool enabled;
    char mnemonic;
};

// The titles stand directly above the client area, each as wide as its label plus 8 on both sides.
// With the client at x 100 and a label 40 wide, the first title spans 102 to 158 and the next
// starts at 158. Callers must select the system font first, or the hit rectangles would not match
// the drawn text.
std::vector<BarTitle> barTitles(HDC dc, detail::Window* w) {
    std::vector<BarTitle> out;
    const int h = detail::menuBarHeight(w);
    if (!h)
        return out;
    const POINT o = detail::clientOriginOnScreen(w);
    const RECT client = detail::clientRect(w);
    int x = o.x + 2;
    const int count = GetMenuItemCount(w->menu);
    for (int i = 0; i < count; ++i) {
        char text[256];
        GetMenuStringA(w->menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const std::string label = strip(text);
        const int width = textWidth(dc, label) + 16;
        const UINT state = GetMenuState(w->menu, static_cast<UINT>(i), MF_BYPOSITION);
        // Cut at the client's right edge, so a click beyond the window hits no title.
        out.push_back(BarTitle{RECT{x, o.y - h, std::min<LONG>(x + width, o.x + client.right), o.y},
                               label, !(state & (MF_GRAYED | MF_DISABLED)), mnemonicOf(text)});
        x += width;
    }
    return out;
}

} // namespace

namespace detail {

// Paints the bar on the screen itself, so a window that is not really visible is skipped; its bar
// would otherwise appear over whatever is there.
void drawMenuBar(Window* w) {
    const int h = menuBarHeight(w);
    if (!h || !reallyVisible(w))
        return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const POINT o = clientOriginOnScreen(w);
    const RECT client = clientRect(w);
    fill(dc, RECT{o.x, o.y - h, o.x + client.right, o.y - 1}, kFace);
    // The bottom row of the bar is a grey line that sets it off from the client area.
    fill(dc, RECT{o.x, o.y - 1, o.x + client.right, o.y}, kGrayText);
    for (const BarTitle& t : barTitles(dc, w)) {
        SetTextColor(dc, t.enabled ? RGB(0, 0, 0) : kGrayText);
        SIZE ext{0, 0};
        GetTextExtentPoint32A(dc, "M", 1, &ext);
        TextOutA(dc, t.rect.left + 8, t.rect.top + (h - ext.cy) / 2, t.label.c_str(),
                 static_cast<int>(t.label.size()));
    }
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    presentIfDue(true);
}

// Only the horizontal position is compared, so the caller must already know that the point lies on
// the bar. The titles are measured once and reused while the user moves between them.
void trackMenuBar(Window* w, POINT p) {
    // The handle is kept because the messages sent below run the program's own code, which may
    // destroy the window; w is not used after them.
    HWND hwnd = w->handle();
    HMENU bar = w->menu;
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const std::vector<BarTitle> titles = barTitles(dc, w);
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    const int n = static_cast<int>(titles.size());
    for (int i = 0; i < n; ++i) {
        const BarTitle& t = titles[static_cast<std::size_t>(i)];
        if (p.x < t.rect.left || p.x >= t.rect.right || !t.enabled)
            continue;
        SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        // Left and Right move along the titles, skipping the disabled ones; the command
        // arrives later as WM_COMMAND.
        for (int turns = 0; turns <= 2 * n; ++turns) {
            HMENU sub = GetSubMenu(bar, i);
            if (!sub || !windowOf(hwnd) || windowOf(hwnd)->menu != bar)
                return; // gone or changed
            const BarTitle& at = titles[static_cast<std::size_t>(i)];
            gBarStep = 0;
            TrackPopupMenu(sub, kFromBar, at.rect.left, at.rect.bottom, 0, hwnd, nullptr);
            const int stepBy = gBarStep;
            // Copied and cleared at once, so that no step is left over for a later tracking.
            gBarStep = 0;
            if (!stepBy)
                return;
            int next = i;
            for (int k = 0; k < n; ++k) {
                // Wraps at both ends: with 4 titles, Left from title 0 gives (0 - 1 + 4) % 4 = 3.
                // If every other title is disabled, the search returns to the current one and its
                // menu opens again.
                next = (next + stepBy + n) % n;
                if (titles[static_cast<std::size_t>(next)].enabled)
                    break;
            }
            i = next;
        }
        return;
    }
}

// Key 0 takes the first enabled title; any other key must match a title's mnemonic, in either
// case. The title's own corner is then passed on as if it had been clicked.
void keyMenuBar(Window* w, char key) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const std::vector<BarTitle> titles = barTitles(dc, w);
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (const BarTitle& t : titles)
        if (t.enabled && (!key || t.mnemonic == want)) {
            trackMenuBar(w, POINT{t.rect.left, t.rect.top});
            return;
        }
}

} // namespace detail

// A count below zero means the handle is no live menu. Both handles are tested again after the
// message, as the owner's handler may have destroyed either. Without TPM_RETURNCMD the result says
// only that the menu was shown, not that something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (GetMenuItemCount(menu) < 0 || !detail::windowOf(owner))
        return FALSE;
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    if (GetMenuItemCount(menu) < 0 || !detail::windowOf(owner))
        return FALSE; // gone during the notice
    HDC dc = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    UINT chosen = 0;
    {
        // The inner scope ends the tracker, and with it restores the screen, while the device
        // context and its font are still in place.
        Tracker t(dc, flags);
        t.open(menu, x, y);
        detail::presentIfDue(true);
        chosen = t.run(owner);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
    detail::presentIfDue(true);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the command runs after the menu is gone and this call has
    // returned. A dismissed menu gives 0 and posts nothing.
    if (chosen && detail::windowOf(owner))
        PostMessageA(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}

} // namespace win
