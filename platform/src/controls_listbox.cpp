// The LISTBOX control class: texts in rows (or in columns), one or many selected, sorted on
// request, a scroll strip of its own, selection by mouse and keys, notifications to the parent.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls_internal.h"
#include "win/dialog.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/listbox.h"

namespace win {

namespace {

// State of one list window, held in lists() from WM_NCCREATE until WM_DESTROY. Messages, keys and
// the mouse change it through the helpers below, which invalidate the window, and paint() draws
// purely from it. Positions are item indices, and -1 means none.
struct ListBox {
    std::vector<std::string> items;
    // Always as long as items, in single-selection lists too: inserts, deletes and resets change
    // both vectors together. Entries are 0 or 1, which LB_GETSELCOUNT relies on.
    std::vector<char> selected; // in the lists of many selections
    int current = -1;           // the selection of a single-selection list
    // The item that keys start from and that gets the focus frame. It stays 0 in an empty list, so
    // check for items before indexing with it.
    int caret = 0;
    // The fixed end of a Shift selection in an extended list; the caret is the moving end.
    int anchor = 0;
    // Index of the first item shown. In a list of columns it is a multiple of the row count, so
    // that a column starts there.
    int top = 0;
    // 0 until LB_SETCOLUMNWIDTH; columnWidth() then takes the whole item area as one column.
    int columnWidth = 0;
    int itemHeight = 0; // 0 until measured with the font
    bool border = false;
    // True from a press on an item of a single-selection list until the button is released; the
    // selection then follows the mouse.
    bool tracking = false;
};

// The map is allocated once and not deleted, so static destruction at exit cannot take it from a
// window that still gets messages. References to entries survive the insertion of other lists, but
// not the erasure of their own entry in WM_DESTROY.
std::unordered_map<HWND, ListBox>& lists() {
    static auto* m = new std::unordered_map<HWND, ListBox>();
    return *m;
}

ListBox* listOf(HWND h) {
    auto it = lists().find(h);
    return it == lists().end() ? nullptr : &it->second;
}

DWORD styleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}
bool isMulti(HWND h) {
    return (styleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool isExtended(HWND h) {
    return (styleOf(h) & LBS_EXTENDEDSEL) != 0;
}
bool isColumns(HWND h) {
    return (styleOf(h) & LBS_MULTICOLUMN) != 0;
}
int count(const ListBox& b) {
    return static_cast<int>(b.items.size());
}
// The cast to int turns a WPARAM of -1 into a negative number, so it is refused like an index past
// the end.
bool valid(const ListBox& b, WPARAM index) {
    const int i = static_cast<int>(index);
    return i >= 0 && i < count(b);
}

// Measures on first use and keeps the result; WM_SETFONT sets it back to 0 so that the next call
// measures the new font. If the metrics cannot be read, 16 is used, so the height is never 0 and
// can be divided by.
int itemHeight(HWND h, ListBox& b) {
    if (!b.itemHeight) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = controls::selectFont(h, dc);
        TEXTMETRICA tm{};
        b.itemHeight = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 16;
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return b.itemHeight;
}

// The area of the items, inside the border.
RECT itemArea(HWND h, const ListBox& b) {
    RECT r;
    GetClientRect(h, &r);
    if (b.border)
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    return r;
}

// Counts whole rows only: an area 100 high with items of 16 gives 6, and the 4 pixels left over
// stay empty. The minimum of 1 keeps the divisions by this value valid in a very low window.
int rowsOf(HWND h, ListBox& b) {
    const RECT r = itemArea(h, b);
    return std::max(1, static_cast<int>(r.bottom - r.top) / itemHeight(h, b));
}

// The strip exists only while there are more items than rows, so it comes and goes with inserts
// and deletes. Lists of columns get none.
bool hasBar(HWND h, ListBox& b) {
    return (styleOf(h) & WS_VSCROLL) && !isColumns(h) && count(b) > rowsOf(h, b);
}

// The rightmost 16 pixels of the item area, or all of it when the area is narrower than that.
RECT barArea(HWND h, const ListBox& b) {
    RECT r = itemArea(h, b);
    r.left = std::max(r.left, r.right - controls::kBarWidth);
    return r;
}

int columnWidth(HWND h, const ListBox& b) {
    const RECT r = itemArea(h, b);
    return b.columnWidth > 0 ? b.columnWidth : std::max(1, static_cast<int>(r.right - r.left));
}

// The largest useful top, where the last item is just in view. With columns it is counted in whole
// columns: 23 items in 5 rows make (23 + 4) / 5 = 5 columns; if 3 are visible, the answer is (5 -
// 3) * 5 = 10.
int lastTop(HWND h, ListBox& b) {
    const int rows = rowsOf(h, b);
    if (isColumns(h)) {
        const RECT r = itemArea(h, b);
        const int visible = std::max(1, static_cast<int>(r.right - r.left) / columnWidth(h, b));
        const int columns = (count(b) + rows - 1) / rows;
        return std::max(0, columns - visible) * rows;
    }
    return std::max(0, count(b) - rows);
}

// Every scroll goes through here, so callers may pass values out of range, such as top - 1 at the
// start. With columns the value is rounded down to a column start: 7 with 5 rows becomes 5.
// Nothing is redrawn when top stays the same.
void setTop(HWND h, ListBox& b, int top) {
    top = std::clamp(top, 0, lastTop(h, b));
    if (isColumns(h))
        top -= top % rowsOf(h, b);
    if (top != b.top) {
        b.top = top;
        InvalidateRect(h, nullptr, TRUE);
    }
}

// Scrolls by the least amount that brings item i into view. With 6 rows and top 3, item 12 gives
// 12 - 6 + 1 = 7, which puts it in the last row.
void ensureVisible(HWND h, ListBox& b, int i) {
    const int rows = rowsOf(h, b);
    if (i < 0 || i >= count(b))
        return;
    if (isColumns(h)) {
        const RECT r = itemArea(h, b);
        const int visible = std::max(1, static_cast<int>(r.right - r.left) / columnWidth(h, b));
        const int column = i / rows, first = b.top / rows;
        if (column < first)
            setTop(h, b, column * rows);
        else if (column >= first + visible)
            setTop(h, b, (column - visible + 1) * rows);
        return;
    }
    if (i < b.top)
        setTop(h, b, i);
    else if (i >= b.top + rows)
        setTop(h, b, i - rows + 1);
}

// Answers -1 for the border, the strip below the last whole row and the space after the last item.
// The scroll strip is not excluded, so mouseDown tests that first.
int itemAt(HWND h, ListBox& b, int x, int y) {
    const RECT r = itemArea(h, b);
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom)
        return -1;
    const int rows = rowsOf(h, b), row = (y - r.top) / itemHeight(h, b);
    if (row >= rows)
        return -1;
    // With top 5, 5 rows and columns 40 wide, a point 90 to the right in row 3 is item 5 + 2 * 5 +
    // 3 = 18.
    const int i =
        isColumns(h) ? b.top + (x - r.left) / columnWidth(h, b) * rows + row : b.top + row;
    return i < count(b) ? i : -1;
}

// Focus changes are reported to every parent; the other codes only when the list has LBS_NOTIFY.
// The parent's handler runs inside this call and may destroy the list, so callers that go on
// afterwards must check IsWindow first.
void notify(HWND h, WORD code) {
    const bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
    if (always || (styleOf(h) & LBS_NOTIFY))
        controls::notifyParent(h, code);
}

// The index is not checked here; callers pass one that exists.
bool isSelected(HWND h, const ListBox& b, int i) {
    return isMulti(h) ? b.selected[static_cast<std::size_t>(i)] != 0 : b.current == i;
}

// Both ends are included and may come in either order: 7 and 3 select items 3 to 7. With only set,
// everything else is deselected first; otherwise the range is added. Parts outside the list are
// skipped.
void selectRange(ListBox& b, int from, int to, bool only) {
    if (only)
        std::fill(b.selected.begin(), b.selected.end(), 0);
    if (from > to)
        std::swap(from, to);
    for (int i = std::max(0, from); i <= to && i < count(b); ++i)
        b.selected[static_cast<std::size_t>(i)] = 1;
}

// Inserts at the position; answers it.
int insertAt(HWND h, ListBox& b, int at, const char* text) {
    b.items.insert(b.items.begin() + at, text ? text : "");
    b.selected.insert(b.selected.begin() + at, 0);
    // The selection stays with its item: with item 2 selected, an insert at 1 makes it 3. No
    // selection (-1) is below every position and stays as it is.
    if (b.current >= at)
        ++b.current;
    // The count already includes the new item, so the first item of an empty list leaves the caret
    // at 0 instead of moving it past the end.
    if (b.caret >= at && count(b) > 1)
        ++b.caret;
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

// Binary search without regard to case, so the items must already be in that order. A text equal
// to existing ones goes after them, which keeps equal texts in the order they were added.
int sortedPosition(const ListBox& b, const char* text) {
    const auto it = std::upper_bound(b.items.begin(), b.items.end(), std::string(text ? text : ""),
                                     [](const std::string& a, const std::string& c) {
                                         return strcasecmp(a.c_str(), c.c_str()) < 0;
                                     });
    return static_cast<int>(it - b.items.begin());
}

// Adds the entries that match the pattern and answers the index of the last one inserted, or
// LB_ERR when none was. Directories are added in brackets with DDL_DIRECTORY, and ".." is kept
// among them; DDL_EXCLUSIVE leaves plain files out.
LRESULT addFiles(HWND h, ListBox& b, UINT attributes, const char* pattern) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(pattern ? pattern : "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return LB_ERR;
    LRESULT last = LB_ERR;
    do {
        const bool dir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::string name = found.cFileName;
        if (dir) {
            if (!(attributes & DDL_DIRECTORY) || name == ".")
                continue;
            name = "[" + name + "]";
        } else if (attributes & DDL_EXCLUSIVE) {
            continue;
        }
        // The position is found with the brackets already on the name, so a sorted list orders a
        // directory by its "[".
        const int at = (styleOf(h) & LBS_SORT) ? sortedPosition(b, name.c_str()) : count(b);
        last = insertAt(h, b, at, name.c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return last;
}

// The search begins after start and wraps round, testing start itself last: with 5 items and start
// 3 the order is 4, 0, 1, 2, 3. A start of -1 or out of range begins at item 0. Without exact, the
// text only has to match the beginning of an item; case is ignored both ways.
int findString(const ListBox& b, WPARAM start, const char* text, bool exact) {
    if (!text || b.items.empty())
        return -1;
    const std::size_t n = std::strlen(text);
    const int from = static_cast<int>(start) >= 0 && static_cast<int>(start) < count(b)
                         ? static_cast<int>(start) + 1
                         : 0;
    for (int k = 0; k < count(b); ++k) {
        const int i = (from + k) % count(b);
        const std::string& s = b.items[static_cast<std::size_t>(i)];
        if (exact ? strcasecmp(s.c_str(), text) == 0 : strncasecmp(s.c_str(), text, n) == 0)
            return i;
    }
    return -1;
}

// The caret moves to i by a key: the selection follows it as the list's kind wants.
void moveByKey(HWND h, ListBox& b, int i) {
    if (b.items.empty())
        return;
    // Keys may ask for any position: Page Up near the start or Down on the last item simply stops
    // at the end.
    i = std::clamp(i, 0, count(b) - 1);
    b.caret = i;
    ensureVisible(h, b, i);
    InvalidateRect(h, nullptr, TRUE);
    // A list with LBS_MULTIPLESEL alone takes neither branch below: its caret moves, the selection
    // stays, and Space changes it.
    if (!isMulti(h)) {
        if (b.current != i) {
            b.current = i;
            notify(h, LBN_SELCHANGE);
        }
    } else if (isExtended(h)) {
        // A negative key state means the key is down. The anchor stays put with Shift, so the
        // range grows or shrinks around it as the caret moves; without Shift the item is selected
        // alone and becomes the new anchor.
        if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0) {
            selectRange(b, b.anchor, i, true);
        } else {
            selectRange(b, i, i, true);
            b.anchor = i;
        }
        notify(h, LBN_SELCHANGE);
    }
}

void keyDown(HWND h, ListBox& b, UINT vk) {
    // The parent sees the key first. It answers -2 when it has dealt with the key, an index to
    // have the key act from that item, or -1 for the usual action.
    if (styleOf(h) & LBS_WANTKEYBOARDINPUT) {
        const LRESULT r =
            SendMessageA(GetParent(h), WM_VKEYTOITEM,
                         MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(b.caret)),
                         reinterpret_cast<LPARAM>(h));
        // The parent may have destroyed the list while handling the message; b would then refer to
        // an erased entry, so the window is tested before b is used again.
        if (!IsWindow(h) || r == -2)
            return;
        if (r >= 0 && r < count(b) && vk != VK_RETURN) // Return has no action of its own
            b.caret = static_cast<int>(r);
    }
    const int rows = rowsOf(h, b);
    // In columns, Left and Right jump by a whole column, which is rows items; in a plain list they
    // do the same as Up and Down.
    const int across = isColumns(h) ? rows : 1;
    switch (vk) {
    case VK_UP:
        moveByKey(h, b, b.caret - 1);
        break;
    case VK_DOWN:
        moveByKey(h, b, b.caret + 1);
        break;
    case VK_LEFT:
        moveByKey(h, b, b.caret - across);
        break;
    case VK_RIGHT:
        moveByKey(h, b, b.caret + across);
        break;
    case VK_PRIOR:
        moveByKey(h, b, b.caret - rows);
        break;
    case VK_NEXT:
        moveByKey(h, b, b.caret + rows);
        break;
    case VK_HOME:
        moveByKey(h, b, 0);
        break;
    case VK_END:
        moveByKey(h, b, count(b) - 1);
        break;
    case VK_SPACE:
        if (isMulti(h) && !b.items.empty()) {
            char& s = b.selected[static_cast<std::size_t>(b.caret)];
            // In an extended list Space without Ctrl selects the caret item and leaves the others
            // alone; with Ctrl, or in a plain multiple list, it toggles the item.
            s = isExtended(h) && GetKeyState(static_cast<int>(VK_CONTROL)) >= 0 ? 1 : !s;
            b.anchor = b.caret;
            InvalidateRect(h, nullptr, TRUE);
            notify(h, LBN_SELCHANGE);
        }
        break;
    default:
        break;
    }
}

void mouseDown(HWND h, ListBox& b, WPARAM keys, int x, int y, bool twice) {
    // Taking the focus sends messages that reach the parent, which may destroy the list, hence the
    // IsWindow test before b is read.
    if (GetFocus() != h)
        SetFocus(h);
    if (!IsWindow(h))
        return;
    // A press on the strip scrolls and returns before any item is looked up, so it changes neither
    // caret nor selection. The 16 pixels at each end move by one item; between them, the half
    // above or below the middle moves by a page.
    if (hasBar(h, b)) {
        const RECT bar = barArea(h, b);
        if (x >= bar.left) {
            const int rows = rowsOf(h, b), mid = (bar.top + bar.bottom) / 2;
            if (y < bar.top + controls::kBarWidth)
                setTop(h, b, b.top - 1);
            else if (y >= bar.bottom - controls::kBarWidth)
                setTop(h, b, b.top + 1);
            else
                setTop(h, b, y < mid ? b.top - rows : b.top + rows);
            return;
        }
    }
    const int i = itemAt(h, b, x, y);
    if (i < 0)
        return;
    b.caret = i;
    if (!isMulti(h)) {
        // The capture keeps mouse messages coming when the pointer leaves the window, so the
        // release that ends tracking still arrives.
        b.tracking = true;
        SetCapture(h);
        if (b.current != i) {
            b.current = i;
            InvalidateRect(h, nullptr, TRUE);
            notify(h, LBN_SELCHANGE);
        }
    } else if (!isExtended(h)) {
        char& s = b.selected[static_cast<std::size_t>(i)];
        s = !s;
        InvalidateRect(h, nullptr, TRUE);
        notify(h, LBN_SELCHANGE);
    } else {
        // Ctrl toggles one item and moves the anchor to it; Shift selects from the unmoved anchor
        // to the item; a plain press selects the item alone. Ctrl wins when both are held.
        if (keys & MK_CONTROL) {
            char& s = b.selected[static_cast<std::size_t>(i)];
            s = !s;
            b.anchor = i;
        } else if (keys & MK_SHIFT) {
            selectRange(b, b.anchor, i, true);
        } else {
            selectRange(b, i, i, true);
            b.anchor = i;
        }
        InvalidateRect(h, nullptr, TRUE);
        notify(h, LBN_SELCHANGE);
    }
    // The double-click notification comes after any selection change, so the parent can read the
    // new selection. Its handler for that change may have destroyed the list, so the window is
    // checked again.
    if (twice && IsWindow(h))
        notify(h, LBN_DBLCLK);
}

void paint(HWND h, ListBox& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HGDIOBJ oldFont = controls::selectFont(h, dc);
    controls::paintBackground(h, dc, WM_CTLCOLORLISTBOX, r, controls::kBlack, controls::kWhite);
    // Read back after paintBackground because the parent may have chosen another text colour
    // there.
    const COLORREF text = GetTextColor(dc);
    const bool enabled = !(styleOf(h) & WS_DISABLED);
    SetBkMode(dc, TRANSPARENT);
    if (b.border)
        controls::frame(dc, r, controls::kBlack, 1);
    // The items give up the width of the strip while it is shown, so cells end at its left edge.
    RECT area = itemArea(h, b);
    const bool bar = hasBar(h, b);
    if (bar)
        area.right = barArea(h, b).left;
    const int ih = itemHeight(h, b), rows = rowsOf(h, b);
    const int width = isColumns(h) ? columnWidth(h, b) : area.right - area.left;
    // Item k after top lies in column k / rows and row k % rows: with 5 rows, k = 7 is column 1,
    // row 2. A plain list stops after its last whole row, a list of columns at the first column
    // that begins beyond the right edge.
    for (int i = b.top; i < count(b); ++i) {
        const int k = i - b.top;
        const int column = isColumns(h) ? k / rows : 0, row = isColumns(h) ? k % rows : k;
        if (row >= rows && !isColumns(h))
            break;
        const int x = area.left + column * width, y = area.top + row * ih;
        if (x >= area.right)
            break;
        const RECT cell{x, y, std::min<LONG>(x + width, area.right),
                        std::min<LONG>(y + ih, area.bottom)};
        const bool on = isSelected(h, b, i);
        if (on)
            controls::fill(dc, cell, controls::kTitle);
        // Disabled comes first, so even a selected item has grey text in a disabled list.
        SetTextColor(dc, !enabled ? controls::kGrayText : on ? controls::kWhite : text);
        const std::string& s = b.items[static_cast<std::size_t>(i)];
        TextOutA(dc, x + 2, y, s.c_str(), static_cast<int>(s.size()));
        if (i == b.caret && GetFocus() == h)
            controls::frame(dc, cell, controls::kGrayText, 1);
    }
    if (bar) {
        const RECT s = barArea(h, b);
        controls::fill(dc, s, controls::kFace);
        controls::frame(dc, RECT{s.left, s.top, s.right, s.top + controls::kBarWidth},
                        controls::kBlack, 1);
        controls::frame(dc, RECT{s.left, s.bottom - controls::kBarWidth, s.right, s.bottom},
                        controls::kBlack, 1);
        // The way the thumb can travel: the height less two arrow boxes and the thumb itself. A
        // strip 148 high leaves 100; with lastTop 20 and top 5 the thumb starts 16 + 100 * 5 / 20
        // = 41 below the strip's top.
        const int track = std::max<int>(0, s.bottom - s.top - 3 * controls::kBarWidth);
        // At least 1, because it is the divisor in the next line.
        const int span = std::max(1, lastTop(h, b));
        const int t = s.top + controls::kBarWidth + track * b.top / span;
        controls::frame(dc, RECT{s.left, t, s.right, t + controls::kBarWidth}, controls::kBlack, 1);
    }
    // The control's font must be out of the device context before EndPaint gives the context up.
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

// Handles the LB_ messages and passes the rest to the default procedure. Changes made here send no
// notification: the parent hears only of what the user does by mouse or keys.
LRESULT listMessage(HWND h, ListBox& b, UINT m, WPARAM w, LPARAM l) {
    // Meaningful only for the messages whose lParam is a string; the others read l themselves.
    const auto* text = reinterpret_cast<const char*>(l);
    switch (m) {
    case LB_ADDSTRING:
        return insertAt(h, b, (styleOf(h) & LBS_SORT) ? sortedPosition(b, text) : count(b), text);
    case LB_INSERTSTRING: {
        // -1 appends. The position is taken as given even with LBS_SORT, since only LB_ADDSTRING
        // and LB_DIR look for the sorted place.
        const int at = static_cast<int>(w) == -1 ? count(b) : static_cast<int>(w);
        if (at < 0 || at > count(b))
            return LB_ERR;
        return insertAt(h, b, at, text);
    }
    case LB_DELETESTRING: {
        if (!valid(b, w))
            return LB_ERR;
        const int at = static_cast<int>(w);
        b.items.erase(b.items.begin() + at);
        b.selected.erase(b.selected.begin() + at);
        // Deleting the selected item leaves nothing selected; a selection further down moves up
        // with its item.
        if (b.current == at)
            b.current = -1;
        else if (b.current > at)
            --b.current;
        // The caret follows its item up, and the clamp covers deletion of the last one: caret 4 of
        // 5 items becomes 3. In an emptied list it becomes 0.
        b.caret = std::clamp(b.caret > at ? b.caret - 1 : b.caret, 0, std::max(0, count(b) - 1));
        b.anchor = std::clamp(b.anchor, 0, std::max(0, count(b) - 1));
        // Fewer items can lower lastTop, so the old top is clamped again: 10 items in 6 rows at
        // top 4 go to 3 after one deletion. setTop redraws only if top changes, so the
        // invalidation below is still needed.
        setTop(h, b, b.top);
        InvalidateRect(h, nullptr, TRUE);
        return count(b);
    }
    case LB_RESETCONTENT:
        b.items.clear();
        b.selected.clear();
        b.current = -1;
        b.caret = b.anchor = b.top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETSEL: {
        if (!isMulti(h))
            return LB_ERR;
        // Here lParam holds the index and wParam the new state; index -1 sets all the items at
        // once.
        const int at = static_cast<int>(l);
        if (at == -1)
            std::fill(b.selected.begin(), b.selected.end(), w ? 1 : 0);
        else if (valid(b, static_cast<WPARAM>(at)))
            b.selected[static_cast<std::size_t>(at)] = w ? 1 : 0;
        else
            return LB_ERR;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_SETCURSEL: {
        if (isMulti(h))
            return LB_ERR;
        const int at = static_cast<int>(w);
        if (at == -1) {
            b.current = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR; // as the system answers it
        }
        if (!valid(b, w))
            return LB_ERR;
        // The caret goes along so that the next arrow key starts from the new selection.
        b.current = b.caret = at;
        ensureVisible(h, b, at);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LB_GETSEL:
        return valid(b, w) ? (isSelected(h, b, static_cast<int>(w)) ? 1 : 0) : LB_ERR;
    case LB_GETCURSEL:
        // A list of many selections has no single current item, so the caret is answered instead.
        if (isMulti(h))
            return b.items.empty() ? LB_ERR : b.caret;
        return b.current;
    case LB_GETTEXT: {
        if (!valid(b, w) || !l)
            return LB_ERR;
        const std::string& s = b.items[w];
        // Copies the closing zero too, so the caller's buffer needs one byte more than
        // LB_GETTEXTLEN answers. The length returned leaves that byte out.
        std::memcpy(reinterpret_cast<char*>(l), s.c_str(), s.size() + 1);
        return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN:
        return valid(b, w) ? static_cast<LRESULT>(b.items[w].size()) : LB_ERR;
    case LB_GETCOUNT:
        return count(b);
    case LB_DIR:
        return addFiles(h, b, static_cast<UINT>(w), text);
    case LB_GETTOPINDEX:
        return b.top;
    case LB_SETTOPINDEX:
        if (!valid(b, w))
            return LB_ERR;
        setTop(h, b, static_cast<int>(w));
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return findString(b, w, text, m == LB_FINDSTRINGEXACT);
    case LB_GETSELCOUNT:
        return isMulti(h) ? std::count(b.selected.begin(), b.selected.end(), 1) : LB_ERR;
    case LB_GETSELITEMS: {
        if (!isMulti(h) || !l)
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(l);
        int n = 0;
        // wParam is the room in the caller's array; indices are written in ascending order until
        // it is full, and the number written is answered.
        for (int i = 0; i < count(b) && n < static_cast<int>(w); ++i)
            if (b.selected[static_cast<std::size_t>(i)])
                out[n++] = i;
        return n;
    }
    case LB_SETCOLUMNWIDTH:
        b.columnWidth = static_cast<int>(w);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETCARETINDEX:
        if (!valid(b, w))
            return LB_ERR;
        b.caret = static_cast<int>(w);
        // In a single-selection list the selection is tied to the caret and moves with it.
        if (!isMulti(h))
            b.current = b.caret;
        ensureVisible(h, b, b.caret);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCARETINDEX:
        return b.caret;
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

LRESULT listProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The entry is made here, before the other branches need it; messages that arrive earlier find
    // no entry and get the default handling.
    if (m == WM_NCCREATE) {
        // The border is drawn inside: a child's frame has no painter.
        ListBox& b = lists()[h];
        const DWORD style = styleOf(h);
        if (style & WS_BORDER) {
            b.border = true;
            // The style bit is removed so that the border is not counted twice; b.border remembers
            // it for itemArea and paint.
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(style & ~WS_BORDER));
        }
        return TRUE;
    }
    // Must come before fontMessage, which takes the message and returns from this procedure.
    if (m == WM_SETFONT)
        if (ListBox* b = listOf(h))
            b->itemHeight = 0;
    if (LRESULT r = 0; controls::fontMessage(h, m, w, l, r))
        return r;
    ListBox* b = listOf(h);
    if (!b)
        return DefWindowProcA(h, m, w, l);
    switch (m) {
    case WM_PAINT:
        paint(h, *b);
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased here because paint fills the whole client area itself.
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!(styleOf(h) & WS_DISABLED))
            mouseDown(h, *b, w, GET_X_LPARAM(l), GET_Y_LPARAM(l), m == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            const int i = itemAt(h, *b, GET_X_LPARAM(l), GET_Y_LPARAM(l));
            // Outside the items itemAt answers -1 and the last selection stays. The parent is told
            // once for each new item, not for each mouse move.
            if (i >= 0 && i != b->current) {
                b->current = b->caret = i;
                InvalidateRect(h, nullptr, TRUE);
                notify(h, LBN_SELCHANGE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (b->tracking) {
            b->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        keyDown(h, *b, static_cast<UINT>(w));
        return 0;
    case WM_CHAR:
        // Space and control characters are left out, since WM_KEYDOWN already deals with Space.
        if (w > ' ') {
            const char typed[2] = {static_cast<char>(w), 0};
            // The search starts after the caret, so typing the same letter again steps through the
            // items that begin with it and wraps round at the end.
            const int i = findString(*b, static_cast<WPARAM>(b->caret), typed, false);
            if (i >= 0)
                moveByKey(h, *b, i);
        }
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        notify(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        notify(h, LBN_KILLFOCUS);
        return 0;
    case WM_DESTROY:
        // This ends the life of *b, so nothing after it may use b.
        lists().erase(h);
        controls::forgetControl(h);
        return 0;
    default:
        return listMessage(h, *b, m, w, l);
    }
}

} // namespace

namespace controls {

void registerListBox() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = listProc;
    wc.lpszClassName = "LISTBOX";
    // Without this style the system sends a second plain press instead of WM_LBUTTONDBLCLK, and
    // LBN_DBLCLK would not be sent.
    wc.style = CS_DBLCLKS;
    RegisterClassA(&wc);
}

} // namespace controls

} // namespace win
