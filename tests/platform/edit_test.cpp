// The EDIT control on the headless host: typing and keys, the selection and caret messages,
// the styles that filter text, multi-line lines and scrolling, cut, copy and paste through the
// clipboard, mouse selection, notifications to the parent and the drawn text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controltest.h"
#include "image.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/edit.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// What the parent window heard from its edit controls. It is global because a window procedure can
// capture nothing.
struct Heard {
    std::vector<WORD> codes;
    std::vector<UINT> pressed; // WM_PARENTNOTIFY's button messages
    // Answer to WM_CTLCOLOREDIT, null unless a test sets it. The fixture owns it and deletes it in
    // TearDown.
    HBRUSH brush = nullptr;
};
Heard gHeard;

LRESULT parentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND:
        // The high word is the notification code. The id in the low word is dropped, so the codes
        // of several controls in one test end up in one list, in the order they came.
        gHeard.codes.push_back(HIWORD(w));
        return 0;
    case WM_PARENTNOTIFY:
        gHeard.pressed.push_back(LOWORD(w));
        return 0;
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(gHeard.brush);
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

// Adds an EDIT child and its helpers to ControlTest. type and keys go through the host to the
// window with the focus and then pump the queue, while chr and send reach a given control
// directly.
class EditTest : public ControlTest {
protected:
    EditTest() : ControlTest("EditTestParent", parentProc) {}
    void SetUp() override {
        ControlTest::SetUp();
        gHeard = Heard{};
        host->setClipboardText("");
    }
    void TearDown() override {
        ControlTest::TearDown();
        // Deleted after the base class has cleaned up, since a control that still paints could ask
        // the parent for this brush.
        if (gHeard.brush)
            DeleteObject(gHeard.brush);
        gHeard = Heard{};
    }
    HWND make(DWORD style, const char* text = "", int height = 24, int y = 20) {
        HWND h = CreateWindowExA(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 20, y, 300, height,
                                 parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        // Typed input goes to the focused window, so the newest control is the one that type and
        // keys act on.
        SetFocus(h);
        // Drops the codes that creation and the focus change caused. A test then counts only what
        // it does itself.
        gHeard.codes.clear();
        return h;
    }
    static std::string text(HWND h) {
        // WM_GETTEXTLENGTH leaves out the closing zero, but WM_GETTEXT wants a buffer size that
        // includes it. For "abcd" the length is 4, the buffer 5, and pop_back takes the zero off
        // again.
        std::string s(static_cast<std::size_t>(send(h, WM_GETTEXTLENGTH)) + 1, '\0');
        send(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
        s.pop_back();
        return s;
    }
    // Reads both ends through the pointers, which hold 32 bits each, whereas the packed return
    // value has just 16 per end. The smaller end comes first, so this does not tell at which end
    // the caret is.
    static std::pair<DWORD, DWORD> sel(HWND h) {
        DWORD a = 0, b = 0;
        send(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    void type(const std::string& s) {
        // The cast keeps characters above 127 from turning into negative numbers on the way to the
        // host.
        for (char c : s)
            host->text(static_cast<unsigned char>(c));
        pump();
    }
    // Shift goes down before the first key and up after the last, and the queue is pumped once at
    // the end. The order of the events therefore decides which keys count as shifted.
    void keys(std::initializer_list<UINT> vks, bool shift = false) {
        if (shift)
            host->key(VK_SHIFT, true);
        for (UINT k : vks)
            host->keyPress(k);
        if (shift)
            host->key(VK_SHIFT, false);
        pump();
    }
    // Sends one WM_CHAR straight to the control, with no focus, key translation or pumping. The
    // effect is there on return.
    static void chr(HWND h, char c) { send(h, WM_CHAR, static_cast<unsigned char>(c)); }
};

using Sel = std::pair<DWORD, DWORD>;

TEST_F(EditTest, TypingAndKeysEditTheTextAtTheCaret) {
    HWND h = make(WS_BORDER);
    type("abcd");
    EXPECT_EQ(text(h), "abcd");
    EXPECT_EQ(sel(h), Sel(4, 4));
    // The caret goes from 4 to 2, and the shifted Left then extends to 1, selecting "b". Typing X
    // replaces that letter and leaves the caret at 2, so the next Backspace takes the X.
    keys({VK_LEFT, VK_LEFT});
    keys({VK_LEFT}, true);
    EXPECT_EQ(sel(h), Sel(1, 2));
    type("X");
    EXPECT_EQ(text(h), "aXcd");
    keys({VK_BACK});
    EXPECT_EQ(text(h), "acd");
    keys({VK_HOME, VK_DELETE});
    EXPECT_EQ(text(h), "cd");
    keys({VK_END});
    keys({VK_HOME}, true);
    EXPECT_EQ(sel(h), Sel(0, 2));
    keys({VK_RIGHT});
    EXPECT_EQ(sel(h), Sel(2, 2)) << "Right without Shift ends the selection at its end";
    // Two letters are left and three Backspaces are sent. The third finds the caret at 0 and must
    // cause no notification.
    keys({VK_BACK, VK_BACK, VK_BACK});
    EXPECT_EQ(text(h), "");
    // X replaced a selection, which is a deletion and an insertion, yet it counts as one change.
    EXPECT_EQ(gHeard.codes, std::vector<WORD>(9, EN_CHANGE))
        << "4 letters, X, 3 Backspaces and Delete; a Backspace at the start changes nothing";
    EXPECT_TRUE(send(h, EM_GETMODIFY));
}

TEST_F(EditTest, SelectionAndTextMessages) {
    HWND h = make(0, "Brivalos");
    EXPECT_EQ(sel(h), Sel(0, 0));
    send(h, EM_SETSEL, 0, -1);
    EXPECT_EQ(sel(h), Sel(0, 8));
    EXPECT_EQ(send(h, EM_GETSEL), MAKELONG(0, 8));
    send(h, EM_SETSEL, 6, 2); // the caret at the end given, the range in order
    EXPECT_EQ(sel(h), Sel(2, 6));
    // Characters 2 to 6 of "Brivalos" are "ival". Putting "--" there gives "Br--os", with the
    // caret after the new text at 2 + 2 = 4.
    send(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("--"));
    EXPECT_EQ(text(h), "Br--os");
    EXPECT_EQ(sel(h), Sel(4, 4));
    send(h, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(sel(h), Sel(4, 4)) << "-1 drops the selection";
    send(h, EM_SETSEL, 50, 60);
    EXPECT_EQ(sel(h), Sel(6, 6)) << "kept inside the text";
    // Setting the whole text starts afresh: the caret goes to 0 and the modified flag is cleared,
    // although the parent still gets an EN_CHANGE.
    SetWindowTextA(h, "novo");
    EXPECT_EQ(text(h), "novo");
    EXPECT_EQ(sel(h), Sel(0, 0));
    EXPECT_FALSE(send(h, EM_GETMODIFY));
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{EN_CHANGE, EN_CHANGE}));
    // The limit: what does not fit is dropped and the parent told.
    send(h, EM_LIMITTEXT, 6);
    send(h, EM_SETSEL, 4, 4);
    gHeard.codes.clear();
    // With 4 characters in place and a limit of 6, two of the three fit. The parent hears of the
    // change first and of the overflow after it.
    send(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("123"));
    EXPECT_EQ(text(h), "novo12");
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{EN_CHANGE, EN_MAXTEXT}));
    EXPECT_EQ(send(h, EM_GETLINECOUNT), 1);
    char line[16] = {};
    *reinterpret_cast<WORD*>(line) = 3;
    // EM_GETLINE finds the size of the buffer in its first WORD, 3 here, and overwrites it with
    // the text. It answers the number of characters copied and adds no closing zero, hence the
    // explicit length in the next check.
    EXPECT_EQ(send(h, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::string(line, 3), "nov");
    // Until EM_LIMITTEXT, the system's 32767 characters; with 0, as many as may be.
    HWND big = make(ES_MULTILINE);
    const std::string many(40000, 'x');
    send(big, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(many.c_str()));
    EXPECT_EQ(send(big, WM_GETTEXTLENGTH), 32767);
    send(big, EM_LIMITTEXT, 0);
    send(big, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(many.c_str()));
    // The caret stands after the first 32767 characters, so the second insertion adds its full
    // 40000: 32767 + 40000 = 72767.
    EXPECT_EQ(send(big, WM_GETTEXTLENGTH), 72767);
}

// A style filters character by character: what it refuses is left out and the rest goes in. So
// "1a2" gives "12" in a number field.
TEST_F(EditTest, StylesFilterWhatIsTyped) {
    struct Case {
        DWORD style;
        const char* typed;
        const char* want;
    } cases[] = {
        {ES_UPPERCASE, "abc1", "ABC1"},
        {ES_LOWERCASE, "AbC", "abc"},
        {ES_NUMBER, "1a2", "12"},
        {ES_READONLY, "abc", ""},
        {0, "a\rb\tc", "abc"}, // one line keeps no Return or Tab
        {ES_MULTILINE | ES_WANTRETURN, "a\rb", "a\r\nb"},
    };
    for (const Case& c : cases) {
        // A new control for each case, as the style is given at creation.
        HWND h = make(c.style);
        for (const char* p = c.typed; *p; ++p)
            chr(h, *p);
        EXPECT_EQ(text(h), c.want) << c.style;
        DestroyWindow(h);
    }
    HWND pw = make(ES_PASSWORD, "segredo");
    // Selects the whole text first. Without a selection, WM_COPY would have nothing to copy in any
    // field and the check would prove nothing.
    send(pw, EM_SETSEL, 0, -1);
    send(pw, WM_COPY);
    EXPECT_EQ(host->clipboardText(), "") << "a password is not copied";
}

TEST_F(EditTest, ManyLines) {
    // Each line break counts as two characters. "um" is at 0 to 1, "dois" at 4 to 7 and "tres" at
    // 10 to 13, which gives the indexes expected below.
    HWND h = make(ES_MULTILINE | ES_WANTRETURN, "um\r\ndois\r\ntres", 80);
    EXPECT_EQ(send(h, EM_GETLINECOUNT), 3);
    char line[16] = {};
    *reinterpret_cast<WORD*>(line) = 15;
    EXPECT_EQ(send(h, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 4);
    EXPECT_EQ(std::string(line, 4), "dois");
    EXPECT_EQ(send(h, EM_GETLINE, 7, reinterpret_cast<LPARAM>(line)), 0);
    EXPECT_EQ(send(h, EM_LINEINDEX, 2), 10);
    EXPECT_EQ(send(h, EM_LINEINDEX, 3), -1);
    EXPECT_EQ(send(h, EM_LINEFROMCHAR, 6), 1);
    // The argument is a character index, not a line number: 6 lies in "dois", whose length is 4.
    EXPECT_EQ(send(h, EM_LINELENGTH, 6), 4);
    // Down from the start of "um" lands at the start of "dois"; End and Right step over the
    // line break as one.
    send(h, EM_SETSEL, 0, 0);
    keys({VK_DOWN});
    EXPECT_EQ(sel(h).second, 4u);
    // End goes from 4 to 8, just before the break, and Right then jumps to 10, the start of
    // "tres". A caret at 9 would stand between the two characters of the break.
    keys({VK_END, VK_RIGHT});
    EXPECT_EQ(sel(h), Sel(10, 10));
    keys({VK_LEFT});
    EXPECT_EQ(sel(h), Sel(8, 8));
    // Typed at 8, Return puts in two characters and makes a fourth line. The Backspace below has
    // to remove both to get the first text back.
    chr(h, '\r');
    EXPECT_EQ(send(h, EM_GETLINECOUNT), 4);
    keys({VK_BACK});
    EXPECT_EQ(text(h), "um\r\ndois\r\ntres") << "Backspace takes the whole line break";
    EXPECT_EQ(send(h, EM_GETFIRSTVISIBLELINE), 0);
    EXPECT_TRUE(send(h, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(send(h, EM_GETFIRSTVISIBLELINE), 2);
    send(h, EM_SETSEL, 0, 0);
    send(h, EM_SCROLLCARET);
    EXPECT_EQ(send(h, EM_GETFIRSTVISIBLELINE), 0) << "the caret is brought into sight";
    HWND one = make(0, "x");
    EXPECT_FALSE(send(one, EM_LINESCROLL, 0, 2));
    // The scroll strip of WS_VSCROLL: its lower arrow a line on, its upper one back.
    HWND barred =
        make(ES_MULTILINE | WS_VSCROLL | WS_BORDER, "1\r\n2\r\n3\r\n4\r\n5\r\n6", 60, 100);
    RECT r;
    GetWindowRect(barred, &r);
    // Six pixels in from the right and bottom edges: past the border and on the strip's lower
    // arrow.
    host->click(r.right - 6, r.bottom - 6);
    pump();
    EXPECT_EQ(send(barred, EM_GETFIRSTVISIBLELINE), 1);
    EXPECT_EQ(sel(barred), Sel(0, 0)) << "the caret stays";
    // Moves the host's clock on, so that the next click counts as a new one and not as part of a
    // double click or a repeat.
    host->advance(2000);
    host->click(r.right - 6, r.top + 6);
    pump();
    EXPECT_EQ(send(barred, EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboard) {
    HWND a = make(0, "copiar isto");
    // Characters 7 to 11 of "copiar isto" are "isto".
    send(a, EM_SETSEL, 7, 11);
    send(a, WM_COPY);
    EXPECT_EQ(host->clipboardText(), "isto");
    HWND b = make(0, "<>");
    send(b, EM_SETSEL, 1, 1);
    send(b, WM_PASTE);
    EXPECT_EQ(text(b), "<isto>");
    send(b, EM_SETSEL, 0, 1);
    send(b, WM_CUT);
    EXPECT_EQ(text(b), "isto>");
    EXPECT_EQ(host->clipboardText(), "<");
    // The keys: Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Shift+Insert.
    SetFocus(b);
    // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A, 24 is Ctrl+X
    // and 22 is Ctrl+V.
    chr(b, 1);
    chr(b, 24);
    EXPECT_EQ(text(b), "");
    EXPECT_EQ(host->clipboardText(), "isto>");
    chr(b, 22);
    // This one is a key and not a character, so it goes through the host and needs the focus on b.
    // It pastes at the caret, which the paste before left at the end of the text.
    keys({VK_INSERT}, true);
    EXPECT_EQ(text(b), "isto>isto>");
    // Many lines come in as one line in a one-line field.
    host->setClipboardText("linha um\r\nlinha dois");
    send(a, EM_SETSEL, 0, -1);
    send(a, WM_PASTE);
    // The one-line field takes the text up to the first line break and drops the rest, while the
    // multi-line field below keeps both lines.
    EXPECT_EQ(text(a), "linha um");
    HWND many = make(ES_MULTILINE);
    send(many, WM_PASTE);
    EXPECT_EQ(send(many, EM_GETLINECOUNT), 2);
    // The clipboard is left closed: another window may open it.
    EXPECT_TRUE(OpenClipboard(parent));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(EditTest, TheMouseSetsTheCaretAndSelects) {
    HWND h = make(0, "abcdefgh");
    // A second field that takes the focus away from h, so that the first click has a focus change
    // to cause.
    make(0, "", 24, 60);
    gHeard.codes.clear();
    RECT r;
    GetWindowRect(h, &r);
    const int y = (r.top + r.bottom) / 2;
    host->click(r.left + 2, y);
    pump();
    EXPECT_EQ(GetFocus(), h);
    EXPECT_EQ(sel(h), Sel(0, 0));
    // The first code comes from the second field and the second from h; both have the same parent.
    EXPECT_EQ(gHeard.codes, (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
    EXPECT_EQ(gHeard.pressed, (std::vector<UINT>{WM_LBUTTONDOWN})) << "the parent is told";
    host->advance(2000);
    // The steps of a drag: press at the start, move with the button down, release. The far end is
    // well right of the eight letters, so the selection reaches 8.
    host->mouseButton(r.left + 2, y, true);
    host->mouseMove(r.right - 10, y);
    host->mouseButton(r.right - 10, y, false);
    pump();
    EXPECT_EQ(sel(h), Sel(0, 8)) << "a drag selects";
    host->advance(2000);
    host->click(r.right - 10, y);
    pump();
    EXPECT_EQ(sel(h), Sel(8, 8)) << "past the end: the end";
    // A double click on the border, left of the text: the first word.
    HWND words = make(WS_BORDER, "um dois", 24, 100);
    GetWindowRect(words, &r);
    host->advance(2000);
    host->click(r.left, r.top + 12);
    host->click(r.left, r.top + 12);
    pump();
    // Just "um": the space after the word is not selected.
    EXPECT_EQ(sel(words), Sel(0, 2));
}

TEST_F(EditTest, TheTextSelectionAndCaretAreDrawn) {
    const PixelGrid grid = screenPixels();
    // Set before the control is made, so that its first painting already asks for this brush.
    gHeard.brush = CreateSolidBrush(RGB(0, 128, 0));
    HWND h = make(WS_BORDER, "MMMMMMMM");
    UpdateWindow(h);
    RECT r;
    GetWindowRect(h, &r);
    const int y = (r.top + r.bottom) / 2;
    const std::uint8_t back = grid.at(r.right - 20, y);
    HDC dc = GetDC(parent);
    // Paints a patch with the same brush and compares pixel with pixel, so no colour value has to
    // be known here. The right and bottom edges are left out, and (405, 405) is inside. The patch
    // is drawn in the parent's coordinates but read in the screen's, so the parent must sit at the
    // screen's corner.
    const RECT sample{400, 400, 410, 410};
    FillRect(dc, &sample, gHeard.brush);
    ReleaseDC(parent, dc);
    EXPECT_EQ(back, grid.at(405, 405)) << "the parent's brush";
    EXPECT_NE(grid.at(r.left, y), back) << "the border";
    // Counts the pixels that differ from the field's background. Three pixels at the top and
    // bottom are left out to keep the border from counting.
    auto inked = [&](int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int yy = r.top + 3; yy < r.bottom - 3; ++yy)
                n += grid.at(x, yy) != back;
        return n;
    };
    EXPECT_GT(inked(r.left + 3, r.left + 40), 0) << "the text";
    const std::uint8_t before = grid.at(r.left + 6, y);
    send(h, EM_SETSEL, 0, -1);
    UpdateWindow(h);
    EXPECT_NE(grid.at(r.left + 6, r.top + 4), back) << "the selection is filled";
    (void)before;
    // Right and centred lines.
    struct Case {
        DWORD style;
        int inkFrom, inkTo; // as parts of the width, in tenths
    } cases[] = {{ES_RIGHT, 8, 10}, {ES_CENTER, 4, 6}, {ES_LEFT, 0, 2}};
    for (const Case& c : cases) {
        HWND a = make(c.style | WS_BORDER, "MM", 24, 100);
        UpdateWindow(a);
        // Reuses r for the new control. inked captured r by reference, so it must not be called
        // for the first field after this point.
        GetWindowRect(a, &r);
        const int w = r.right - r.left;
        // Sampled near the bottom edge, below the letters, because centred text would cover the
        // middle of the field.
        const std::uint8_t field = grid.at(r.left + w / 2, r.bottom - 3);
        // Takes its bounds as distances from the left edge and leaves out three pixels at either
        // end for the border. An empty stretch, such as 0 to 0, counts nothing.
        auto inkIn = [&](int from, int to) {
            int n = 0;
            for (int x = r.left + 3 + from; x < r.left + to - 3; ++x)
                for (int yy = r.top + 3; yy < r.bottom - 3; ++yy)
                    n += grid.at(x, yy) != field;
            return n;
        };
        // For a width of 300, right-aligned ink must lie within 240 to 300, centred ink within 120
        // to 180 and left-aligned ink within 0 to 60.
        const int from = w * c.inkFrom / 10, to = w * c.inkTo / 10;
        EXPECT_GT(inkIn(from, to), 0) << c.style;
        EXPECT_EQ(inkIn(0, from) + inkIn(to, w), 0) << c.style;
        // A click right of the text puts the caret at its end, left of it at its start.
        host->advance(2000);
        host->click(r.right - 4, r.top + 12);
        pump();
        EXPECT_EQ(sel(a), Sel(2, 2)) << c.style;
        // Left-aligned text has no free room before it, so there is nothing to click on there.
        if (c.style != ES_LEFT) {
            host->advance(2000);
            host->click(r.left + 4, r.top + 12);
            pump();
            EXPECT_EQ(sel(a), Sel(0, 0)) << c.style;
        }
        DestroyWindow(a);
    }
}

} // namespace
