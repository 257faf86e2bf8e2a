// The EDIT control class: the window's text, edited in place. One line, or many lines broken
// at CR LF; a selection from an anchor to the caret; typing, keys and the mouse; cut, copy and
// paste through the clipboard; EN_ notifications to the parent.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "controls_internal.h"
#include "user_internal.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/edit.h"
#include "win/gdi.h"
#include "win/gdiobj.h"

namespace win {

namespace {

// Typed and pasted text stops at the limit: the system's 32767 characters until EM_LIMITTEXT
// sets another; EM_LIMITTEXT with 0 sets the largest.
constexpr std::size_t kDefaultLimit = 32767;
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;
// Pixels left free between the border and the text on every side.
constexpr int kMargin = 2;

// The state of one control beside its text, which stays in the window object. anchor and caret are
// byte offsets into that text, from 0 to its size; equal means no selection, and the caret may be
// the smaller one. scrollX counts pixels, firstLine counts lines. Whoever shortens the text must
// bring the offsets back inside it, as replaceSelection and WM_SETTEXT do.
struct Edit {
    std::size_t anchor = 0, caret = 0;
    int scrollX = 0;
    int firstLine = 0;
    bool modified = false;
    bool border = false;
    bool dragging = false;
    std::size_t limit = kDefaultLimit;
};

struct Line {
    std::size_t start, end; // end before the line break
};

// An entry is made on WM_NCCREATE and erased on WM_DESTROY. The map does not move its entries when
// others are added, so an Edit reference holds until the control is destroyed.
std::unordered_map<HWND, Edit>& edits() {
    static auto* m = new std::unordered_map<HWND, Edit>();
    return *m;
}

DWORD styleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}
bool isMultiLine(HWND h) {
    return (styleOf(h) & ES_MULTILINE) != 0;
}
// This is the window's own string, not a copy: a change made through it is a change of the window
// text. h must be a live window.
std::string& textOf(HWND h) {
    return detail::windowOf(h)->text;
}

// "ab\r\nc" gives {0, 2} and {4, 5}. Text ending in a break has an empty last line, and empty text
// has one line, so the result has at least one element and callers index it without a test.
std::vector<Line> linesOf(HWND h) {
    const std::string& t = textOf(h);
    if (!isMultiLine(h))
        return {Line{0, t.size()}};
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') {
            // A lone LF breaks a line too; a CR right before it is left out of the line. The test
            // of i keeps t[i - 1] from being read at 0.
            lines.push_back(Line{start, i > start && t[i - 1] == '\r' ? i - 1 : i});
            start = i + 1;
        }
    lines.push_back(Line{start, t.size()});
    return lines;
}

int lineOf(const std::vector<Line>& lines, std::size_t pos) {
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (pos < lines[i].start)
            return static_cast<int>(i - 1);
    return static_cast<int>(lines.size() - 1);
}

// A device context for measuring with the control's font.
class Measure {
public:
    explicit Measure(HWND h) : dc_(GetDC(nullptr)), old_(controls::selectFont(h, dc_)), h_(h) {}
    ~Measure() {
        // The old font goes back in before the device context is released.
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    // A copy would release the same device context twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HDC dc() const { return dc_; }
    int width(std::size_t from, std::size_t to) const { return widthIn(dc_, h_, from, to); }
    // The result is above zero even when the metrics fail, since callers divide by it.
    int height() const {
        TEXTMETRICA tm{};
        return GetTextMetricsA(dc_, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 16;
    }
    static int widthIn(HDC dc, HWND h, std::size_t from, std::size_t to) {
        if (to <= from)
            return 0;
        SIZE ext{0, 0};
        // A password field is measured as the stars it is drawn with, so that caret and clicks
        // agree with the screen.
        if (styleOf(h) & ES_PASSWORD) {
            const std::string stars(to - from, '*');
            GetTextExtentPoint32A(dc, stars.c_str(), static_cast<int>(stars.size()), &ext);
        } else {
            GetTextExtentPoint32A(dc, textOf(h).c_str() + from, static_cast<int>(to - from), &ext);
        }
        return ext.cx;
    }

private:
    // Must stay declared before old_: members are initialised in this order, and selecting the
    // font needs the device context.
    HDC dc_;
    HGDIOBJ old_;
    HWND h_;
};

// A multi-line field with WS_VSCROLL keeps a scroll strip at its right, inside the border.
bool hasBar(HWND h) {
    return isMultiLine(h) && (styleOf(h) & WS_VSCROLL);
}

RECT barArea(HWND h, const Edit& e) {
    RECT r;
    GetClientRect(h, &r);
    const int b = e.border ? 1 : 0;
    // In a control narrower than the bar the left edge stops at the border.
    return RECT{std::max(r.left + b, r.right - b - controls::kBarWidth), r.top + b, r.right - b,
                r.bottom - b};
}

RECT textArea(HWND h, const Edit& e) {
    RECT r;
    GetClientRect(h, &r);
    if (hasBar(h))
        r.right = barArea(h, e).left;
    // With a border and no bar, a client area of 100 by 20 leaves the text 3 to 97 across and 3 to
    // 17 down. The lower limits keep a tiny control from getting a negative area.
    const int inset = (e.border ? 1 : 0) + kMargin;
    return RECT{r.left + inset, r.top + inset, std::max(r.left + inset, r.right - inset),
                std::max(r.top + inset, r.bottom - inset)};
}

// How far a line of that width starts right of the area's left edge: ES_CENTER and ES_RIGHT
// place a line shorter than the area.
int alignOffset(HWND h, const RECT& area, int lineWidth) {
    // One pixel is kept for the caret after the last character. In an area 94 wide a line of 50
    // has 43 to spare, so it starts at 21 centred and at 43 on the right.
    const int room = static_cast<int>(area.right - area.left) - 1 - lineWidth;
    if (room <= 0)
        return 0;
    switch (styleOf(h) & (ES_CENTER | ES_RIGHT)) {
    case ES_CENTER:
        return room / 2;
    case ES_RIGHT:
        return room;
    default:
        return 0;
    }
}

// The position in the line whose distance from the line's start is nearest to want pixels;
// widths grow with the position, so a binary search finds the first one past it.
std::size_t nearestIn(const Measure& m, const Line& line, int want) {
    if (want <= 0)
        return line.start;
    // hi starts one beyond the end, so lo can come out past line.end, which means the whole line
    // is narrower than want.
    std::size_t lo = line.start, hi = line.end + 1; // the first past want lies in [lo, hi)
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m.width(line.start, mid) > want)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo > line.end)
        return line.end;
    const int here = m.width(line.start, lo), before = m.width(line.start, lo - 1);
    // With positions at 0, 8 and 16 pixels, want 11 finds the one at 16 first; 11 - 8 is less than
    // 16 - 11, so the one at 8 wins. At 12, a tie, the later one is taken.
    return want - before < here - want ? lo - 1 : lo;
}

// The text position nearest to a point of the client area.
std::size_t positionAt(HWND h, const Edit& e, int x, int y) {
    const Measure m(h);
    const RECT area = textArea(h, e);
    const std::vector<Line> lines = linesOf(h);
    const int row = isMultiLine(h) ? std::max(0, (y - static_cast<int>(area.top)) / m.height()) : 0;
    // The clamp puts a click below the last line on the last line.
    const Line& line = lines[static_cast<std::size_t>(
        std::clamp(e.firstLine + row, 0, static_cast<int>(lines.size()) - 1))];
    // Undoes the shift paint gives the line, scroll and alignment, so the two formulas have to
    // change together.
    const int want = x - static_cast<int>(area.left) + e.scrollX -
                     alignOffset(h, area, m.width(line.start, line.end));
    return nearestIn(m, line, want);
}

void scrollToCaret(HWND h, Edit& e) {
    const Measure m(h);
    const RECT area = textArea(h, e);
    const std::vector<Line> lines = linesOf(h);
    const int line = lineOf(lines, e.caret);
    const int x = m.width(lines[static_cast<std::size_t>(line)].start, e.caret);
    const int width = std::max(1, static_cast<int>(area.right - area.left) - 1);
    const int old = e.scrollX, oldLine = e.firstLine;
    // Scrolling goes a third of the width further than needed, so the caret does not stick to the
    // edge. With a width of 90 and no scroll, a caret at 100 sets scrollX to 40 and shows at 60.
    if (x < e.scrollX)
        e.scrollX = std::max(0, x - width / 3);
    else if (x > e.scrollX + width)
        e.scrollX = x - width + width / 3;
    if (isMultiLine(h)) {
        const int rows = std::max(1, static_cast<int>(area.bottom - area.top) / m.height());
        if (line < e.firstLine)
            e.firstLine = line;
        else if (line >= e.firstLine + rows)
            e.firstLine = line - rows + 1;
    }
    if (e.scrollX != old || e.firstLine != oldLine)
        InvalidateRect(h, nullptr, TRUE);
}

std::pair<std::size_t, std::size_t> selection(const Edit& e) {
    return {std::min(e.anchor, e.caret), std::max(e.anchor, e.caret)};
}

// A position past the end is cut to it. With extend the anchor stays, so a caller can set the
// anchor first and then select up to pos.
void setCaret(HWND h, Edit& e, std::size_t pos, bool extend) {
    e.caret = std::min(pos, textOf(h).size());
    if (!extend)
        e.anchor = e.caret;
    scrollToCaret(h, e);
    // Needed even without scrolling, since the caret and the highlight have moved.
    InvalidateRect(h, nullptr, TRUE);
}

// Replaces the selection; the caret goes after the new text. False when nothing changed.
bool replaceSelection(HWND h, Edit& e, std::string s) {
    std::string& t = textOf(h);
    const DWORD style = styleOf(h);
    // A one-line field takes the text up to the first break: pasting "a\r\nb" inserts "a".
    if (!isMultiLine(h)) {
        const std::size_t cut = s.find_first_of("\r\n");
        if (cut != std::string::npos)
            s.resize(cut);
    }
    if (style & ES_UPPERCASE)
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [lo, hi] = selection(e);
    // The selected text does not count, as it is about to go. With a limit of 10, 9 characters and
    // 2 of them selected, 7 are kept and an insertion of 5 is cut to 3.
    const std::size_t kept = t.size() - (hi - lo);
    bool full = false;
    if (kept + s.size() > e.limit) {
        s.resize(e.limit > kept ? e.limit - kept : 0);
        full = true;
    }
    // Nothing to insert and nothing to delete: no EN_CHANGE and no modified flag, though the
    // parent still hears that the limit was hit.
    if (s.empty() && lo == hi) {
        if (full)
            controls::notifyParent(h, EN_MAXTEXT);
        return false;
    }
    t.replace(lo, hi - lo, s);
    e.anchor = e.caret = lo + s.size();
    e.modified = true;
    scrollToCaret(h, e);
    InvalidateRect(h, nullptr, TRUE);
    // Sent once text, caret and flags agree, because the parent may read the control, change it or
    // destroy it in the handler. After this, e and t may be gone; hence the window test before the
    // second notification.
    controls::notifyParent(h, EN_CHANGE);
    if (full && IsWindow(h))
        controls::notifyParent(h, EN_MAXTEXT);
    return true;
}

// One character back or on, a CR LF being one.
std::size_t stepBack(const std::string& t, std::size_t p) {
    if (p == 0)
        return 0;
    // In "a\r\nb" a step back from 3 lands on 1, and stepOn goes from 1 to 3, so the caret does
    // not stop inside a break.
    return p >= 2 && t[p - 1] == '\n' && t[p - 2] == '\r' ? p - 2 : p - 1;
}
std::size_t stepOn(const std::string& t, std::size_t p) {
    if (p >= t.size())
        return t.size();
    return t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n' ? p + 2 : p + 1;
}

bool isWordChar(char c) {
    // Words are split at white space alone; punctuation belongs to the word. The cast keeps bytes
    // above 127 from reaching isspace as negative values.
    return !std::isspace(static_cast<unsigned char>(c));
}
std::size_t wordBack(const std::string& t, std::size_t p) {
    // Skips the spaces first and the word after them: in "one two " it goes from 8 to 4. wordOn
    // works the other way round and goes from 0 to 4, the start of the next word.
    while (p > 0 && !isWordChar(t[p - 1]))
        --p;
    while (p > 0 && isWordChar(t[p - 1]))
        --p;
    return p;
}
std::size_t wordOn(const std::string& t, std::size_t p) {
    while (p < t.size() && isWordChar(t[p]))
        ++p;
    while (p < t.size() && !isWordChar(t[p]))
        ++p;
    return p;
}

bool readOnly(HWND h) {
    return (styleOf(h) & ES_READONLY) != 0;
}

void copy(HWND h, const Edit& e) {
    const auto [lo, hi] = selection(e);
    // Leaves before EmptyClipboard when nothing is selected or the field holds a password, so the
    // clipboard keeps what it had.
    if (lo == hi || (styleOf(h) & ES_PASSWORD) || !OpenClipboard(h))
        return;
    EmptyClipboard();
    // The clipboard takes a movable block, and CF_TEXT ends in a zero byte, hence the extra one.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, hi - lo + 1)) {
        auto* p = static_cast<char*>(GlobalLock(block));
        std::memcpy(p, textOf(h).c_str() + lo, hi - lo);
        p[hi - lo] = 0;
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the block belongs to the system; it is freed here just
        // when it was refused.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

void paste(HWND h, Edit& e) {
    if (readOnly(h) || !OpenClipboard(h))
        return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        auto block = reinterpret_cast<HGLOBAL>(data);
        const auto* p = static_cast<const char*>(GlobalLock(block));
        // The block may come from another program, so the search for its terminator stops at the
        // block's size.
        if (p)
            text.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    // Closed before the text goes in, because the parent's EN_CHANGE handler may want the
    // clipboard itself.
    CloseClipboard();
    if (!text.empty())
        replaceSelection(h, e, text);
}

void clearSelection(HWND h, Edit& e) {
    const auto [lo, hi] = selection(e);
    if (lo != hi && !readOnly(h))
        replaceSelection(h, e, "");
}

void keyDown(HWND h, Edit& e, UINT vk) {
    const std::string& t = textOf(h);
    const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    const bool ctrl = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
    // Selection and lines are taken before the key acts; they describe the old text and must not
    // be used after a replacement.
    const auto [lo, hi] = selection(e);
    const std::vector<Line> lines = linesOf(h);
    const int line = lineOf(lines, e.caret);
    const Line& here = lines[static_cast<std::size_t>(line)];
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to the end it points at: with 2
        // to 5 selected, Left goes to 2 and Right to 5. Ctrl moves by words either way.
        setCaret(h, e,
                 ctrl                   ? wordBack(t, e.caret)
                 : (!shift && lo != hi) ? lo
                                        : stepBack(t, e.caret),
                 shift);
        break;
    case VK_RIGHT:
        setCaret(h, e,
                 ctrl                   ? wordOn(t, e.caret)
                 : (!shift && lo != hi) ? hi
                                        : stepOn(t, e.caret),
                 shift);
        break;
    case VK_HOME:
        setCaret(h, e, ctrl ? 0 : here.start, shift);
        break;
    case VK_END:
        setCaret(h, e, ctrl ? t.size() : here.end, shift);
        break;
    case VK_UP:
    case VK_DOWN: {
        const int to = line + (vk == VK_UP ? -1 : 1);
        if (!isMultiLine(h) || to < 0 || to >= static_cast<int>(lines.size()))
            break;
        const Measure m(h);
        // Up and Down keep the distance in pixels from the line's start, not the number of
        // characters, so the caret stays in place with a proportional font. A shorter line takes
        // it at its end.
        const int x = m.width(here.start, e.caret);
        setCaret(h, e, nearestIn(m, lines[static_cast<std::size_t>(to)], x), shift);
        break;
    }
    case VK_DELETE:
        if (readOnly(h))
            break;
        // Shift+Delete is the old key for cut. Without a selection neither call does anything.
        if (shift) {
            copy(h, e);
            clearSelection(h, e);
        } else if (lo != hi) {
            replaceSelection(h, e, "");
        } else if (e.caret < t.size()) {
            // Selects the next character and lets replaceSelection delete it, so a CR LF goes as
            // one and the parent is notified as for other edits.
            e.anchor = stepOn(t, e.caret);
            replaceSelection(h, e, "");
        }
        break;
    case VK_INSERT:
        if (ctrl)
            copy(h, e);
        else if (shift)
            paste(h, e);
        break;
    default:
        break;
    }
}

// Handles the characters of WM_CHAR. The Ctrl codes come before the read-only test so that
// selecting and copying work in a read-only field; paste and clearSelection make that test
// themselves.
void typed(HWND h, Edit& e, unsigned char c) {
    switch (c) {
    case 1: // Ctrl+A
        e.anchor = 0;
        setCaret(h, e, textOf(h).size(), true);
        return;
    case 3: // Ctrl+C
        copy(h, e);
        return;
    case 22: // Ctrl+V
        paste(h, e);
        return;
    case 24: // Ctrl+X
        copy(h, e);
        clearSelection(h, e);
        return;
    default:
        break;
    }
    if (readOnly(h))
        return;
    if (c == 8) {
        // At the start of the text stepBack gives 0, the selection stays empty and
        // replaceSelection reports nothing.
        if (e.anchor == e.caret)
            e.anchor = stepBack(textOf(h), e.caret);
        replaceSelection(h, e, "");
        return;
    }
    if (c == '\r') {
        // The text stores CR LF for Enter, the break linesOf leaves out of the line. Without
        // ES_WANTRETURN the key is dropped.
        if (isMultiLine(h) && (styleOf(h) & ES_WANTRETURN))
            replaceSelection(h, e, "\r\n");
        return;
    }
    if (c == '\t') {
        if (isMultiLine(h))
            replaceSelection(h, e, "\t");
        return;
    }
    // Drops the remaining control characters; bytes above 127 go through as text.
    if (c < 32 || c == 127)
        return;
    if ((styleOf(h) & ES_NUMBER) && !std::isdigit(c))
        return;
    replaceSelection(h, e, std::string(1, static_cast<char>(c)));
}

// Paints from back to front: background, lines, highlight, caret, margins, scroll strip, border.
// Text is not clipped to its area, so the margins have to come after it, and the strip and the
// border after the margins.
void paint(HWND h, const Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HGDIOBJ oldFont = controls::selectFont(h, dc);
    const bool enabled = !(styleOf(h) & WS_DISABLED);
    const bool plain = enabled && !readOnly(h);
    // A read-only or disabled field asks the parent for static colours and falls back to the face
    // colour; an editable one is white.
    HBRUSH parentBrush =
        controls::paintBackground(h, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, r,
                                  controls::kBlack, plain ? controls::kWhite : controls::kFace);
    // Reads back the colour the parent may have chosen. It has to be saved, since drawing a
    // selection changes the text colour.
    const COLORREF ink = enabled ? GetTextColor(dc) : controls::kGrayText;
    SetBkMode(dc, TRANSPARENT);
    const RECT area = textArea(h, e);
    TEXTMETRICA tm{};
    const int lh = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 16;
    const std::vector<Line> lines = linesOf(h);
    const std::string& t = textOf(h);
    const bool password = (styleOf(h) & ES_PASSWORD) != 0;
    const auto [lo, hi] = selection(e);
    const bool focused = GetFocus() == h;
    auto draw = [&](int x, int y, std::size_t from, std::size_t to) {
        if (to <= from)
            return;
        const std::string s = password ? std::string(to - from, '*') : t.substr(from, to - from);
        TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size()));
    };
    for (int i = e.firstLine; i < static_cast<int>(lines.size()); ++i) {
        const int y = area.top + (i - e.firstLine) * lh;
        if (y >= area.bottom)
            break;
        const Line& line = lines[static_cast<std::size_t>(i)];
        const int x0 = area.left - e.scrollX +
                       alignOffset(h, area, Measure::widthIn(dc, h, line.start, line.end));
        SetTextColor(dc, ink);
        draw(x0, y, line.start, line.end);
        // The part of the selection on this line: for a line from 4 to 9 and a selection from 2 to
        // 6 it is 4 to 6. Where the two do not meet, a is not below b.
        const std::size_t a = std::max(lo, line.start), b = std::min(hi, line.end);
        // The selected part is drawn a second time over the highlight. A field without the focus
        // keeps its selection but does not show it.
        if (a < b && focused) {
            const int xa = x0 + Measure::widthIn(dc, h, line.start, a);
            const int xb = x0 + Measure::widthIn(dc, h, line.start, b);
            controls::fill(dc, RECT{xa, y, xb, y + lh}, controls::kTitle);
            SetTextColor(dc, controls::kWhite);
            draw(xa, y, a, b);
        }
        if (focused && e.caret >= line.start && e.caret <= line.end &&
            lineOf(lines, e.caret) == i) {
            const int xc = x0 + Measure::widthIn(dc, h, line.start, e.caret);
            controls::fill(dc, RECT{xc, y, xc + 1, y + lh}, ink);
        }
    }
    // What overran the text's area is covered by the margin again.
    const RECT margins[] = {{r.left, r.top, area.left, r.bottom},
                            {area.right, r.top, r.right, r.bottom}};
    for (const RECT& m : margins) {
        if (parentBrush)
            FillRect(dc, &m, parentBrush);
        else
            controls::fill(dc, m, plain ? controls::kWhite : controls::kFace);
    }
    if (hasBar(h)) {
        const RECT s = barArea(h, e);
        const int count = static_cast<int>(lines.size());
        controls::fill(dc, s, controls::kFace);
        controls::frame(dc, RECT{s.left, s.top, s.right, s.top + controls::kBarWidth},
                        controls::kBlack, 1);
        controls::frame(dc, RECT{s.left, s.bottom - controls::kBarWidth, s.right, s.bottom},
                        controls::kBlack, 1);
        const int track = std::max<int>(0, s.bottom - s.top - 3 * controls::kBarWidth);
        const int t =
            s.top + controls::kBarWidth + (count > 1 ? track * e.firstLine / (count - 1) : 0);
        controls::frame(dc, RECT{s.left, t, s.right, t + controls::kBarWidth}, controls::kBlack, 1);
    }
    if (e.border)
        controls::frame(dc, r, controls::kBlack, 1);
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

// Serves the EM_ and clipboard messages once editProc has found the control's state; other
// messages go to the default procedure.
LRESULT editMessage(HWND h, Edit& e, UINT m, WPARAM w, LPARAM l) {
    std::string& t = textOf(h);
    switch (m) {
    case EM_GETSEL: {
        const auto [lo, hi] = selection(e);
        if (w)
            *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(lo);
        if (l)
            *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(hi);
        // Each half has 16 bits, so larger positions are capped at 65535; the two DWORDs give them
        // uncapped.
        return MAKELONG(static_cast<WORD>(std::min<std::size_t>(lo, 0xFFFF)),
                        static_cast<WORD>(std::min<std::size_t>(hi, 0xFFFF)));
    }
    case EM_SETSEL: {
        const auto start = static_cast<int>(w), end = static_cast<int>(l);
        // A start of -1 drops the selection where the caret is. A negative end means the end of
        // the text, so 0 and -1 select it all. The view does not follow; EM_SCROLLCARET does that.
        if (start == -1) {
            e.anchor = e.caret;
        } else {
            e.anchor =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(0, start)), t.size());
            e.caret =
                end < 0 ? t.size() : std::min<std::size_t>(static_cast<std::size_t>(end), t.size());
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        replaceSelection(h, e, l ? reinterpret_cast<const char*>(l) : "");
        return 0;
    case EM_LINESCROLL: {
        if (!isMultiLine(h))
            return FALSE;
        const int lines = static_cast<int>(linesOf(h).size());
        // The last line may be scrolled up to the top, but not beyond it.
        e.firstLine = std::clamp(e.firstLine + static_cast<int>(l), 0, std::max(0, lines - 1));
        const Measure mm(h);
        TEXTMETRICA tm{};
        const int cw =
            GetTextMetricsA(mm.dc(), &tm) && tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
        // w counts characters, turned into pixels by the font's average width.
        e.scrollX = std::max(0, e.scrollX + static_cast<int>(w) * cw);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_SCROLLCARET:
        scrollToCaret(h, e);
        return TRUE;
    case EM_GETMODIFY:
        return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e.modified = w != 0;
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(linesOf(h).size());
    case EM_LINEINDEX: {
        const std::vector<Line> lines = linesOf(h);
        // -1 asks for the caret's line; a line that does not exist gives -1.
        const int line = static_cast<int>(w) == -1 ? lineOf(lines, e.caret) : static_cast<int>(w);
        return line >= 0 && line < static_cast<int>(lines.size())
                   ? static_cast<LRESULT>(lines[static_cast<std::size_t>(line)].start)
                   : -1;
    }
    case EM_LINELENGTH: {
        const std::vector<Line> lines = linesOf(h);
        // w is a character position here, not a line number: in "ab\r\nc" position 4 gives 1, the
        // length of "c".
        const std::size_t at =
            static_cast<int>(w) == -1 ? e.caret : std::min<std::size_t>(w, t.size());
        const Line& line = lines[static_cast<std::size_t>(lineOf(lines, at))];
        return static_cast<LRESULT>(line.end - line.start);
    }
    case EM_LINEFROMCHAR: {
        const std::size_t at =
            static_cast<int>(w) == -1 ? selection(e).first : std::min<std::size_t>(w, t.size());
        return lineOf(linesOf(h), at);
    }
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char*>(l);
        if (!buffer)
            return 0;
        WORD room = 0;
        // The caller passes the buffer's size in its first two bytes, so it must be read before
        // the text overwrites it. No terminator is added; the result tells how much was copied.
        std::memcpy(&room, buffer, sizeof room);
        const std::vector<Line> lines = linesOf(h);
        const std::size_t index = isMultiLine(h) ? w : 0;
        if (index >= lines.size())
            return 0;
        const Line& line = lines[index];
        const std::size_t n = std::min<std::size_t>(line.end - line.start, room);
        std::memcpy(buffer, t.data() + line.start, n);
        return static_cast<LRESULT>(n);
    }
    case EM_LIMITTEXT:
        // Text already longer than the new limit is not cut; the limit applies to the next
        // insertion.
        e.limit = w ? static_cast<std::size_t>(w) : kLargestLimit;
        return 0;
    case EM_GETFIRSTVISIBLELINE:
        return isMultiLine(h) ? e.firstLine : 0;
    case EM_SETREADONLY:
        SetWindowLongA(h, GWL_STYLE,
                       static_cast<LONG>(w ? styleOf(h) | ES_READONLY : styleOf(h) & ~ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_COPY:
        copy(h, e);
        return 0;
    case WM_CUT:
        copy(h, e);
        clearSelection(h, e);
        return 0;
    case WM_PASTE:
        paste(h, e);
        return 0;
    case WM_CLEAR:
        clearSelection(h, e);
        return 0;
    default:
        return DefWindowProcA(h, m, w, l);
    }
}

LRESULT editProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        // Makes the state before the other messages need it. Those that come before this one or
        // after WM_DESTROY find no entry and go to the default procedure.
        Edit& e = edits()[h];
        const DWORD style = styleOf(h);
        if (style & WS_BORDER) { // drawn inside: a child's frame has no painter
            e.border = true;
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(style & ~WS_BORDER));
        }
        return TRUE;
    }
    if (LRESULT r = 0; controls::fontMessage(h, m, w, l, r))
        return r;
    auto it = edits().find(h);
    if (it == edits().end())
        return DefWindowProcA(h, m, w, l);
    Edit& e = it->second;
    switch (m) {
    case WM_PAINT:
        paint(h, e);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTEXT: {
        // The new text is stored first, then the offsets go to 0, since those of the old text
        // could lie past the end of a shorter one.
        DefWindowProcA(h, m, w, l);
        e.anchor = e.caret = 0;
        e.scrollX = e.firstLine = 0;
        e.modified = false;
        InvalidateRect(h, nullptr, TRUE);
        // Of the two kinds, just the one-line field reports EN_CHANGE for text set by the program.
        if (!isMultiLine(h))
            controls::notifyParent(h, EN_CHANGE);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (styleOf(h) & WS_DISABLED)
            return 0;
        if (GetFocus() != h)
            SetFocus(h);
        // Taking the focus notifies the parent, which may destroy the control in its handler; e
        // would then be gone.
        if (!IsWindow(h))
            return 0;
        if (hasBar(h) && GET_X_LPARAM(l) >= barArea(h, e).left) {
            // The strip: an arrow scrolls a line, the track above or below the thumb a page.
            const RECT s = barArea(h, e);
            const int y = GET_Y_LPARAM(l);
            const RECT area = textArea(h, e);
            const int rows =
                std::max(1, static_cast<int>(area.bottom - area.top) / Measure(h).height());
            const int lines = static_cast<int>(linesOf(h).size());
            const int track = std::max<int>(0, s.bottom - s.top - 3 * controls::kBarWidth);
            const int thumb =
                s.top + controls::kBarWidth + (lines > 1 ? track * e.firstLine / (lines - 1) : 0);
            // Lines to move: one for an arrow, a page of whole rows for the track, and 0 for a
            // press on the thumb itself.
            int by = 0;
            if (y < s.top + controls::kBarWidth)
                by = -1;
            else if (y >= s.bottom - controls::kBarWidth)
                by = 1;
            else if (y < thumb)
                by = -rows;
            else if (y >= thumb + controls::kBarWidth)
                by = rows;
            const int first = std::clamp(e.firstLine + by, 0, std::max(0, lines - 1));
            if (first != e.firstLine) {
                e.firstLine = first;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        }
        const std::size_t p = positionAt(h, e, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        if (m == WM_LBUTTONDBLCLK) {
            const std::string& t = textOf(h);
            // Widens from the clicked position to the white space on both sides: position 5 in
            // "one two" selects 4 to 7.
            std::size_t a = p, b = p;
            while (a > 0 && isWordChar(t[a - 1]))
                --a;
            while (b < t.size() && isWordChar(t[b]))
                ++b;
            e.anchor = a;
            setCaret(h, e, b, true);
            return 0;
        }
        // A Shift+click keeps the anchor and extends the selection. The capture then lets a drag
        // go on outside the control until the button is released.
        setCaret(h, e, p, (w & MK_SHIFT) != 0);
        e.dragging = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.dragging)
            setCaret(h, e, positionAt(h, e, GET_X_LPARAM(l), GET_Y_LPARAM(l)), true);
        return 0;
    case WM_LBUTTONUP:
        if (e.dragging) {
            e.dragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        keyDown(h, e, static_cast<UINT>(w));
        return 0;
    case WM_CHAR:
        typed(h, e, static_cast<unsigned char>(w));
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        controls::notifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        controls::notifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_DESTROY:
        // e refers to the erased entry from here on and must not be used again.
        edits().erase(it);
        controls::forgetControl(h);
        return 0;
    default:
        return editMessage(h, e, m, w, l);
    }
}

} // namespace

namespace controls {

void registerEdit() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = editProc;
    wc.lpszClassName = "EDIT";
    // Without this style the double click that selects a word would not arrive.
    wc.style = CS_DBLCLKS;
    RegisterClassA(&wc);
}

} // namespace controls

} // namespace win
