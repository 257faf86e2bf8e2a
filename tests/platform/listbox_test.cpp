// The LISTBOX control on the headless host: its messages, sorting, the three selection modes by
// message, click and key, the notifications to the parent, LB_DIR over the file layer, and
// the drawn rows read back from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controltest.h"
#include "image.h"
#include "temptree.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/headless.h"
#include "win/listbox.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// What the parent window heard and how it answers. A window procedure is a plain function that
// cannot reach the fixture, so the tests and parentProc share the one global gHeard: parentProc
// appends to codes and keys in order of arrival, and a test sets keyAnswer, brush and ink before
// the messages that use them.
struct Heard {
    std::vector<WORD> codes; // notification codes of WM_COMMAND
    std::vector<UINT> keys;  // WM_VKEYTOITEM
    // With -1 the list goes on with its own action for the key; with -2 it leaves the key alone,
    // so VK_DOWN does not move the selection.
    LRESULT keyAnswer = -1;
    // Null means the parent offers no colours. A brush put here by a test is deleted in TearDown.
    HBRUSH brush = nullptr;
    COLORREF ink = RGB(0, 0, 0);
};
Heard gHeard;

LRESULT parentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND:
        // The high word is the notification code. The control id in the low word is dropped, so
        // codes from two lists in one test end up in the same vector.
        gHeard.codes.push_back(HIWORD(w));
        return 0;
    case WM_VKEYTOITEM:
        gHeard.keys.push_back(LOWORD(w));
        return gHeard.keyAnswer;
    case WM_CTLCOLORLISTBOX:
        if (!gHeard.brush)
            return 0;
        SetTextColor(reinterpret_cast<HDC>(w), gHeard.ink);
        return reinterpret_cast<LRESULT>(gHeard.brush);
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

class ListBoxTest : public ControlTest {
protected:
    ListBoxTest() : ControlTest("ListBoxTestParent", parentProc) {}
    void SetUp() override {
        ControlTest::SetUp();
        // Reset after the base SetUp, so nothing heard while it ran counts in the test.
        gHeard = Heard{};
    }
    void TearDown() override {
        ControlTest::TearDown();
        // The brush goes after the base TearDown and before the reset below, which would lose its
        // handle.
        if (gHeard.brush)
            DeleteObject(gHeard.brush);
        gHeard = Heard{};
    }
    // Lists made here share one position and the id 5, so a second one in the same test lies over
    // the first. A failed creation is reported but the null handle is still returned.
    HWND make(DWORD style, int height = 160) {
        HWND h = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | style, 20, 20, 200,
                                 height, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        return h;
    }
    static LRESULT add(HWND h, const char* text) {
        return send(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, so the buffer is one
    // longer and then cut back: "pera" gives 4, a buffer of 5 and a string of 4. A bad index
    // yields "<err>" instead of a negative size.
    static std::string text(HWND h, int i) {
        const LRESULT n = send(h, LB_GETTEXTLEN, static_cast<WPARAM>(i));
        if (n < 0)
            return "<err>";
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        send(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
    static std::vector<std::string> texts(HWND h) {
        std::vector<std::string> all;
        for (int i = 0; i < send(h, LB_GETCOUNT); ++i)
            all.push_back(text(h, i));
        return all;
    }
    // The screen point of an item's row (the font's rows from the top, inside the border).
    POINT rowPoint(HWND h, int row) {
        // The row counts from the top visible one, not from item 0, so on a scrolled list it is
        // not the item's index. With a font 16 high, row 1 gives top + 1 + 16 + 8, the middle of
        // that row.
        RECT r;
        GetWindowRect(h, &r);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return POINT{r.left + 30, r.top + 1 + row * tm.tmHeight + tm.tmHeight / 2};
    }
    // The input is pumped here, so the list has handled it on return. The clock does not move by
    // itself: two calls in a row on one row can make a double click, which is why tests advance
    // the host between separate clicks.
    void click(HWND h, int row) {
        const POINT p = rowPoint(h, row);
        host->click(p.x, p.y);
        pump();
    }
    std::vector<int> selected(HWND h) {
        std::vector<int> out;
        for (int i = 0; i < send(h, LB_GETCOUNT); ++i)
            if (send(h, LB_GETSEL, static_cast<WPARAM>(i)) > 0)
                out.push_back(i);
        return out;
    }
};

TEST_F(ListBoxTest, StringsAreKeptSortedAndAddressedByIndex) {
    HWND h = make(LBS_SORT);
    EXPECT_EQ(add(h, "pera"), 0);
    EXPECT_EQ(add(h, "Banana"), 0);
    // Sorting ignores case: by byte values "Banana" would stay ahead of "abacaxi" and this would
    // return 1.
    EXPECT_EQ(add(h, "abacaxi"), 0);
    EXPECT_EQ(add(h, "Uva"), 3);
    EXPECT_EQ(texts(h), (std::vector<std::string>{"abacaxi", "Banana", "pera", "Uva"}));
    // Inserting does not sort; -1 appends; past the end is refused.
    EXPECT_EQ(send(h, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zz")), 1);
    // Five items stand before this call, so the appended one gets index 5 and the list holds six;
    // index 9 below is then out of range.
    EXPECT_EQ(send(h, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")),
              5);
    EXPECT_EQ(send(h, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // The answer is the number of items left, five, which makes index 5 invalid for the next
    // delete.
    EXPECT_EQ(send(h, LB_DELETESTRING, 0), 5);
    EXPECT_EQ(send(h, LB_DELETESTRING, 5), LB_ERR);
    EXPECT_EQ(texts(h), (std::vector<std::string>{"zz", "Banana", "pera", "Uva", "end"}));
    EXPECT_EQ(send(h, LB_GETTEXTLEN, 7), LB_ERR);
    // A start of -1 searches from the first item. The match is by prefix and ignores case, so "PE"
    // finds "pera"; the exact search below needs the whole string.
    EXPECT_EQ(send(h, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PE")), 2);
    EXPECT_EQ(send(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pe")),
              LB_ERR);
    EXPECT_EQ(send(h, LB_RESETCONTENT), 0);
    EXPECT_EQ(send(h, LB_GETCOUNT), 0);
    EXPECT_EQ(send(h, LB_GETCURSEL), LB_ERR);
    HWND plain = make(0);
    add(plain, "b");
    add(plain, "a");
    EXPECT_EQ(texts(plain), (std::vector<std::string>{"b", "a"})) << "unsorted without LBS_SORT";
}

TEST_F(ListBoxTest, SingleSelectionByMessageClickAndKey) {
    HWND h = make(LBS_NOTIFY);
    for (const char* s : {"um", "dois", "tres", "quatro"})
        add(h, s);
    EXPECT_EQ(send(h, LB_SETSEL, TRUE, 1), LB_ERR) << "LB_SETSEL is for many selections";
    EXPECT_EQ(send(h, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(h, LB_GETCURSEL), 2);
    EXPECT_EQ(send(h, LB_SETCURSEL, 9), LB_ERR);
    EXPECT_EQ(send(h, LB_GETCURSEL), 2);
    EXPECT_TRUE(gHeard.codes.empty()) << "a change by message is not told";
    click(h, 1);
    EXPECT_EQ(send(h, LB_GETCURSEL), 1);
    // Focus comes first, because the click gives the list the focus before it changes the
    // selection.
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    gHeard.codes.clear();
    click(h, 1);
    EXPECT_TRUE(gHeard.codes.empty() || gHeard.codes == std::vector<WORD>{LBN_DBLCLK})
        << "the same row again changes nothing";
    host->advance(2000);
    gHeard.codes.clear();
    host->keyPress(VK_DOWN);
    pump();
    EXPECT_EQ(send(h, LB_GETCURSEL), 2);
    host->keyPress(VK_END);
    pump();
    EXPECT_EQ(send(h, LB_GETCURSEL), 3);
    host->keyPress(VK_DOWN); // already the last
    pump();
    // Three keys but two notices: VK_DOWN goes from 1 to 2 and VK_END from 2 to 3, while the last
    // VK_DOWN changes nothing.
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));
    // The search starts after item 3 and wraps round to "dois" at 1.
    host->text('d');
    pump();
    EXPECT_EQ(send(h, LB_GETCURSEL), 1) << "a typed letter finds the next item it begins";
    // LB_ERR is also the answer when clearing succeeds, so the next line has to ask for the
    // selection itself.
    EXPECT_EQ(send(h, LB_SETCURSEL, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(send(h, LB_GETCURSEL), LB_ERR) << "-1 clears the selection";
}

TEST_F(ListBoxTest, ManySelectionsToggleAndExtendedSelectionsTakeRanges) {
    HWND multi = make(LBS_NOTIFY | LBS_MULTIPLESEL);
    for (const char* s : {"a", "b", "c", "d", "e"})
        add(multi, s);
    click(multi, 1);
    host->advance(2000);
    click(multi, 3);
    EXPECT_EQ(selected(multi), (std::vector<int>{1, 3}));
    host->advance(2000);
    click(multi, 1);
    EXPECT_EQ(selected(multi), (std::vector<int>{3}));
    host->keyPress(VK_DOWN); // the caret moves, the selection stays
    pump();
    EXPECT_EQ(send(multi, LB_GETCARETINDEX), 2);
    // The last click left the caret on row 1 though it deselected it, so VK_DOWN reached 2 and the
    // space bar toggles that row on.
    host->keyPress(VK_SPACE);
    pump();
    EXPECT_EQ(selected(multi), (std::vector<int>{2, 3}));
    // Here the item index travels in lParam and the state in wParam; index -1 means all items.
    EXPECT_EQ(send(multi, LB_SETSEL, TRUE, static_cast<LPARAM>(-1)), 0);
    EXPECT_EQ(send(multi, LB_GETSELCOUNT), 5);
    int items[8] = {};
    send(multi, LB_SETSEL, FALSE, 0);
    // Items 1 to 4 are selected, but wParam limits the copy to two entries, so only 1 and 2 come
    // back.
    EXPECT_EQ(send(multi, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 2);
    EXPECT_EQ(send(multi, LB_SETCURSEL, 1), LB_ERR);
    // The next list takes the same place, so this one goes before the clicks meant for the other.
    DestroyWindow(multi);

    HWND ext = make(LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
    for (const char* s : {"a", "b", "c", "d", "e"})
        add(ext, s);
    click(ext, 1);
    host->advance(2000);
    host->key(VK_SHIFT, true);
    // The plain click on row 1 set the anchor, and Shift selects from there to row 3.
    click(ext, 3);
    host->key(VK_SHIFT, false);
    EXPECT_EQ(selected(ext), (std::vector<int>{1, 2, 3}));
    host->advance(2000);
    host->key(VK_CONTROL, true);
    click(ext, 2);
    host->key(VK_CONTROL, false);
    EXPECT_EQ(selected(ext), (std::vector<int>{1, 3}));
    host->advance(2000);
    click(ext, 4);
    EXPECT_EQ(selected(ext), (std::vector<int>{4})) << "a plain click selects only its row";
    host->key(VK_SHIFT, true);
    host->keyPress(VK_UP);
    host->keyPress(VK_UP);
    host->key(VK_SHIFT, false);
    pump();
    // The click on row 4 is the anchor; two steps up with Shift take the caret to 2 and the range
    // with it.
    EXPECT_EQ(selected(ext), (std::vector<int>{2, 3, 4}));
}

TEST_F(ListBoxTest, DoubleClicksFocusAndKeysAreTold) {
    HWND h = make(LBS_NOTIFY | LBS_WANTKEYBOARDINPUT);
    for (const char* s : {"a", "b", "c"})
        add(h, s);
    click(h, 0);
    // No time passes between the clicks, so the second arrives as a double click and brings no
    // further LBN_SELCHANGE.
    click(h, 0);
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
    gHeard.keyAnswer = -2; // the parent does all of it
    host->keyPress(VK_DOWN);
    pump();
    EXPECT_EQ(send(h, LB_GETCURSEL), 0);
    gHeard.keyAnswer = -1;
    host->keyPress(VK_RETURN);
    host->keyPress(VK_DOWN);
    pump();
    // The parent is asked about each key before the list acts, so the VK_DOWN it took for itself
    // is recorded too.
    EXPECT_EQ(gHeard.keys, (std::vector<UINT>{VK_DOWN, VK_RETURN, VK_DOWN}));
    EXPECT_EQ(send(h, LB_GETCURSEL), 1);
    gHeard.codes.clear();
    SetFocus(parent);
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{LBN_KILLFOCUS}));
    // Without LBS_NOTIFY only the focus is told.
    HWND quiet = make(0);
    add(quiet, "x");
    host->advance(2000);
    gHeard.codes.clear();
    click(quiet, 0);
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{LBN_SETFOCUS}));
    // The selection still moves without LBS_NOTIFY; only the notice is missing.
    EXPECT_EQ(send(quiet, LB_GETCURSEL), 0);
}

TEST_F(ListBoxTest, DirListsThePlainFilesOfAPattern) {
    TempTree tree;
    tree.write("b.txt", "1");
    tree.write("A.txt", "2");
    tree.write("c.bin", "3");
    // A directory whose name fits the pattern shows that the attributes, not just the name, decide
    // what is listed.
    tree.mkdir("pasta.txt");
    HWND h = make(LBS_SORT);
    const std::string pattern = tree.win("*.txt");
    // The answer is the last index, 1 for two files, not a count.
    EXPECT_EQ(send(h, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(pattern.c_str())), 1);
    EXPECT_EQ(texts(h), (std::vector<std::string>{"A.txt", "b.txt"}));
    // LB_DIR adds to what the list holds, so the files must go before the directories are listed.
    send(h, LB_RESETCONTENT);
    send(h, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>(pattern.c_str()));
    EXPECT_EQ(texts(h), (std::vector<std::string>{"[pasta.txt]"}));
    const std::string none = tree.win("*.none");
    EXPECT_EQ(send(h, LB_DIR, 0, reinterpret_cast<LPARAM>(none.c_str())), LB_ERR);
    EXPECT_EQ(send(h, LB_DIR, 0, reinterpret_cast<LPARAM>("Q:\\nowhere\\*.*")), LB_ERR);
}

TEST_F(ListBoxTest, RowsAreDrawnInTheParentsColours) {
    const PixelGrid grid = screenPixels();
    // Set before the list exists, so its first painting already gets the parent's colours.
    gHeard.brush = CreateSolidBrush(RGB(0, 128, 0));
    gHeard.ink = RGB(255, 255, 0);
    HWND h = make(WS_BORDER | WS_VSCROLL, 40);
    for (const char* s : {"um", "dois", "tres", "quatro", "cinco", "seis"})
        add(h, s);
    send(h, LB_SETCURSEL, 0);
    // Paints at once; the pixels below are read without a pump in between.
    UpdateWindow(h);
    RECT r;
    GetWindowRect(h, &r);
    const POINT first = rowPoint(h, 0), second = rowPoint(h, 1);
    const std::uint8_t border = grid.at(r.left, r.top + 5);
    // Column 150 lies to the right of these short texts, so the sample is the row's background and
    // not a letter.
    const std::uint8_t chosen = grid.at(r.left + 150, first.y);
    const std::uint8_t back = grid.at(r.left + 150, second.y);
    EXPECT_NE(border, back) << "the border";
    EXPECT_NE(chosen, back) << "the selected row";
    HDC dc = GetDC(parent);
    const RECT sample{400, 400, 410, 410};
    // The grid yields one byte per pixel, not an RGB value, so the brush is painted elsewhere for
    // comparison. The fill uses the parent's client coordinates and the read uses screen ones, so
    // the two origins may differ by only a few pixels.
    FillRect(dc, &sample, gHeard.brush);
    ReleaseDC(parent, dc);
    EXPECT_EQ(back, grid.at(405, 405)) << "the parent's brush";
    bool inked = false;
    // Any pixel unlike the background counts as text; the ink's exact colour is not checked. Row
    // two is used because row one has the selection's colours.
    for (int x = r.left + 2; x < r.left + 60 && !inked; ++x)
        for (int y = second.y - 6; y < second.y + 6; ++y)
            inked = inked || grid.at(x, y) != back;
    EXPECT_TRUE(inked) << "the second row's text";
    // The scroll strip's arrow below moves the rows on by one.
    host->click(r.right - 8, r.bottom - 4);
    pump();
    EXPECT_EQ(send(h, LB_GETTOPINDEX), 1);
    // Lets the double-click time pass, so the press on the upper arrow is a click of its own.
    host->advance(2000);
    host->click(r.right - 8, r.top + 4);
    pump();
    EXPECT_EQ(send(h, LB_GETTOPINDEX), 0);
}

} // namespace
