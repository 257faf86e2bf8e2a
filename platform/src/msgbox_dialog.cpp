// The message box drawn by the layer: a dialog template made for the text and the style's
// buttons, run by the layer's own modal dialog.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/msgbox.h"
#include "win/screen.h"
#include "win/user.h"

#include "template_writer.h"

namespace win {

namespace {

constexpr WORD kTextId = 0xFFFF;
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
// In dialog units, as the system's boxes have them.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// The dialog's own frame and title bar, in pixels.
constexpr int kFramePixels = 2 * 2 + 20;
// A message is cut after this many characters: nothing longer fits a screen.
constexpr std::size_t kMaxText = 16384;

struct Button {
    int id;
    const char* label;
};

std::vector<Button> buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

class Measure {
public:
    Measure() : dc_(GetDC(nullptr)), old_(SelectObject(dc_, GetStockObject(SYSTEM_FONT))) {}
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    int width(const std::string& s, std::size_t from, std::size_t count) const {
        SIZE ext{0, 0};
        GetTextExtentPoint32A(dc_, s.c_str() + from, static_cast<int>(count), &ext);
        return ext.cx;
    }
    int width(const std::string& s) const { return width(s, 0, s.size()); }
    int lineHeight() const {
        SIZE ext{0, 0};
        GetTextExtentPoint32A(dc_, "Ag", 2, &ext);
        return std::max<int>(1, ext.cy);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The text in lines no wider than maxWidth: broken at its line ends, then between words, and
// inside a word that is wider than a line alone; at most maxLines, the last of a cut text
// ending in "...".
std::vector<std::string> wrap(const Measure& m, const std::string& text, int maxWidth,
                              std::size_t maxLines) {
    std::vector<std::string> lines;
    bool cut = false;
    std::string all = text.substr(0, kMaxText);
    const bool truncated = all.size() < text.size();
    while (!all.empty() && (all.back() == '\n' || all.back() == '\r'))
        all.pop_back();
    std::size_t start = 0;
    while (start <= all.size() && !cut) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string para = all.substr(start, end - start);
        std::replace(para.begin(), para.end(), '\t', ' ');
        para.erase(std::remove(para.begin(), para.end(), '\r'), para.end());
        std::string line;
        std::size_t i = 0;
        bool any = false;
        while (i < para.size() && !cut) {
            std::size_t j = para.find(' ', i);
            if (j == std::string::npos)
                j = para.size();
            const std::string word = para.substr(i, j - i);
            const std::string candidate = any ? line + ' ' + word : word;
            // No character is narrower than a pixel: longer texts are not measured.
            if (candidate.size() <= static_cast<std::size_t>(maxWidth) &&
                m.width(candidate) <= maxWidth) {
                line = candidate;
                any = true;
                i = j + 1;
                continue;
            }
            if (any) { // the word starts the next line
                lines.push_back(line);
                line.clear();
                any = false;
                cut = lines.size() >= maxLines;
                continue;
            }
            // A word wider than a line: as much of it as fits, at least one character.
            std::size_t n = 1;
            while (n < word.size() && m.width(word, 0, n + 1) <= maxWidth)
                ++n;
            lines.push_back(word.substr(0, n));
            cut = lines.size() >= maxLines;
            i += n;
        }
        if (!cut) {
            lines.push_back(line);
            cut = lines.size() >= maxLines && end < all.size();
        }
        start = end + 1;
    }
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    if ((cut || truncated) && !lines.empty()) {
        std::string& last = lines.back();
        while (!last.empty() && m.width(last + "...") > maxWidth)
            last.pop_back();
        last += "...";
    }
    return lines;
}

INT_PTR boxProc(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_ENDSESSION && w) {
        // Nobody answers any more: Cancel, or OK alone, or the first button.
        const int first = GetDlgItem(h, IDOK)      ? IDOK
                          : GetDlgItem(h, IDYES)   ? IDYES
                          : GetDlgItem(h, IDABORT) ? IDABORT
                                                   : IDRETRY;
        EndDialog(h, GetDlgItem(h, IDCANCEL) ? IDCANCEL : first);
        return TRUE;
    }
    if (m == WM_INITDIALOG) {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                GetDlgCtrlID(c) != kTextId)
                SetFocus(c);
        return FALSE;
    }
    if (m != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(w);
    if (id != kTextId && GetDlgItem(h, id)) {
        EndDialog(h, id);
        return TRUE;
    }
    // Esc and the close box without a Cancel button: OK when OK is the only button.
    if (id == IDCANCEL && GetDlgItem(h, IDOK))
        EndDialog(h, IDOK);
    return TRUE;
}

} // namespace

int drawMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const LONG units = GetDialogBaseUnits();
    const int baseX = std::max(1, static_cast<int>(LOWORD(units)));
    const int baseY = std::max(1, static_cast<int>(HIWORD(units)));
    auto dluX = [&](int px) { return (px * 4 + baseX - 1) / baseX; };
    auto dluY = [&](int py) { return (py * 8 + baseY - 1) / baseY; };
    auto pxY = [&](int dlu) { return dlu * baseY / 8; };

    const std::vector<Button> buttons = buttonsOf(type);
    const int count = static_cast<int>(buttons.size());
    // A default past the last button is the first.
    std::size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    if (defaultIndex >= buttons.size())
        defaultIndex = 0;

    const Screen& s = screen();
    const Measure measure;
    const int lineHeight = measure.lineHeight();
    const int room = s.height - kFramePixels - pxY(3 * kMargin + kButtonHeight) - baseY;
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, room / lineHeight));
    const std::vector<std::string> lines =
        wrap(measure, text ? text : "", std::max(64, s.width * 5 / 8), maxLines);
    std::string body;
    int textWidth = 0;
    for (const std::string& line : lines) {
        if (!body.empty())
            body += '\n';
        body += line;
        textWidth = std::max(textWidth, measure.width(line));
    }
    const std::string title = caption ? caption : "";

    const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    // Room for the title, and its close box, in the title bar.
    const int titleWidth = dluX(measure.width(title) + 40);
    const int maxWidth = dluX(s.width - 8);
    const int cx =
        std::min(maxWidth, std::max({dluX(textWidth), buttonsWidth, titleWidth}) + 2 * kMargin);
    const int textHeight = dluY(static_cast<int>(lines.size()) * lineHeight);
    const int cy = textHeight + 3 * kMargin + kButtonHeight;

    TemplateWriter t;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.dword(style);
    t.dword(type & (MB_SYSTEMMODAL | MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    t.word(static_cast<unsigned>(count + 1));
    for (int v : {0, 0, cx, cy})
        t.word(static_cast<unsigned>(static_cast<short>(v)) & 0xFFFF);
    t.word(0); // no menu
    t.word(0); // the dialog class
    t.text(title);
    t.control(kTextId, kStaticAtom, 0, kMargin, kMargin, cx - 2 * kMargin, textHeight, body);
    const int y = kMargin + textHeight + kMargin;
    int x = (cx - buttonsWidth) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DWORD kind = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        t.control(buttons[i].id, kButtonAtom, kind | WS_TABSTOP, x, y, kButtonWidth, kButtonHeight,
                  buttons[i].label);
        x += kButtonWidth + kButtonGap;
    }
    // The pointer shows over the box, even where the program hides it or draws its own.
    const HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    int shown = 0;
    for (int count = -1; count < 0 && shown < 1000; ++shown)
        count = ShowCursor(TRUE);
    const INT_PTR r = DialogBoxIndirectParamA(
        nullptr, t.bytes.data(), static_cast<DWORD>(t.bytes.size()), owner, boxProc, 0);
    while (shown-- > 0)
        ShowCursor(FALSE);
    SetCursor(cursor);
    return r > 0 ? static_cast<int>(r) : 0;
}

} // namespace win
