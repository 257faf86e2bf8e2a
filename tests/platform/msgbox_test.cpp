// MessageBoxA on a host that has no system box to show: the layer draws the box on the screen
// with the style's buttons and answers as the system's box does, from clicks and keys; the
// windows under it are drawn again when it goes. Without a window to draw in, the first button.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/headless.h"
#include "win/msgbox.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// A headless host whose system box is missing, as on an X server without the fonts SDL needs.
struct NoSystemBoxHost : HeadlessHost {
    // Claims to show dialogs, so the layer asks this host first; the 0 from messageBox is no
    // button's id and makes the layer draw its own box.
    bool showsDialogs() const override { return true; }
    int messageBox(const char*, const char*, UINT) override {
        ++asked;
        return 0;
    }
    // Counts the questions, so that tests can tell that the host was asked before the layer drew
    // or answered.
    int asked = 0;
};

// The drawing test expects this green at palette index 2 and takes any other index under the
// vanished box for a leftover.
constexpr COLORREF kOwnerColour = RGB(0, 128, 0);
// The dialog named by the last WM_ENTERIDLE, written by ownerProc and read while the box waits.
HWND gIdleDialog = nullptr;

LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Fills just the part that needs painting, so green coming back under a closed box shows that
    // this area was invalidated. BeginPaint also marks it as valid, without which WM_PAINT would
    // keep coming.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(kOwnerColour);
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    // A modal dialog's loop sends this to the owner when its queue runs empty; lParam is then the
    // dialog's handle.
    if (m == WM_ENTERIDLE && w == MSGF_DIALOGBOX)
        gIdleDialog = reinterpret_cast<HWND>(l);
    return DefWindowProcA(h, m, w, l);
}

class DrawnMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        auto h = std::make_unique<NoSystemBoxHost>();
        // Taken before the move, since setHost becomes the owner and h is null afterwards.
        host = h.get();
        setHost(std::move(h));
        host->open(screen(), false);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "DrawnBoxOwner";
        RegisterClassA(&wc);
        // Covers the whole screen, so wherever the box stands there is green under it.
        owner =
            CreateWindowExA(0, "DrawnBoxOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0,
                            screen().width, screen().height, nullptr, nullptr, nullptr, nullptr);
        host->activate(true);
        MSG msg;
        // Lets the owner paint itself before any box appears.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
            DispatchMessageA(&msg);
        gIdleDialog = nullptr;
    }
    void TearDown() override {
        // The window goes while its host is still installed; the plain headless host is then put
        // back, so later tests do not meet one without a box.
        DestroyWindow(owner);
        useHeadlessHost();
    }

    // The box shown for MessageBoxA; each time its loop waits for input the next step runs on
    // it. Answers MessageBoxA's result; steps counts the steps that ran.
    int show(const char* text, UINT type, std::vector<std::function<void(HWND)>> steps,
             std::size_t* ran = nullptr, bool owned = true) {
        std::size_t next = 0;
        // Called at each wait of the box's modal loop. Both failure branches also end that loop,
        // so a broken box gives a failed test and not one that hangs.
        host->onBlock = [&] {
            // "#32770" is the system's class name for dialogs; the title is the one passed to
            // MessageBoxA below.
            HWND box = FindWindowA("#32770", "Aviso");
            if (!box) {
                ADD_FAILURE() << "the loop waits, but no box is up";
                PostQuitMessage(0);
            } else if (next == steps.size()) {
                ADD_FAILURE() << "the box is still up after every step";
                EndDialog(box, 0);
            } else {
                // The index moves on before the step runs, so a wait inside a step would go to the
                // following one and not repeat it.
                steps[next++](box);
            }
        };
        const int answer = MessageBoxA(owned ? owner : nullptr, text, "Aviso", type);
        // The hook refers to this call's locals and must be gone before they are.
        host->onBlock = nullptr;
        if (ran)
            *ran = next;
        return answer;
    }

    // GetWindowRect answers in screen coordinates, which the host's click takes too, so the middle
    // of the button needs no conversion. With no such button the step ends without a click.
    std::function<void(HWND)> click(int id) {
        return [this, id](HWND box) {
            RECT r;
            ASSERT_TRUE(GetWindowRect(GetDlgItem(box, id), &r)) << "button " << id;
            host->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
    }
    // All the keys are queued in one step, and the box works through them before its next wait.
    std::function<void(HWND)> keys(std::vector<UINT> vks) {
        return [this, vks](HWND) {
            for (UINT vk : vks)
                host->keyPress(vk);
        };
    }
    std::function<void(HWND)> endSession() {
        return [this](HWND) { host->endSession(); };
    }
    // Aims 12 pixels in from the box's top-right corner, where the close box is drawn.
    std::function<void(HWND)> closeBox() {
        return [this](HWND box) {
            RECT r;
            GetWindowRect(box, &r);
            host->click(r.right - 12, r.top + 12);
        };
    }

    NoSystemBoxHost* host = nullptr;
    HWND owner = nullptr;
};

std::string textOf(HWND h) {
    // Starts empty, so a window that yields no text gives an empty string and not stray bytes.
    char buf[256] = "";
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

TEST_F(DrawnMessageBox, EachStyleAnswersAsTheSystemBoxDoes) {
    // A row gives the style, the steps played on the box, the expected answer, and the exact
    // buttons by id and label.
    struct Case {
        const char* name;
        UINT type;
        std::vector<std::function<void(HWND)>> steps;
        int want;
        std::vector<std::pair<int, const char*>> buttons;
    };
    const std::vector<std::pair<int, const char*>> ok{{IDOK, "OK"}};
    const std::vector<std::pair<int, const char*>> okCancel{{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    const std::vector<std::pair<int, const char*>> yesNo{{IDYES, "Yes"}, {IDNO, "No"}};
    // Esc and the close box answer Cancel where there is one, answer OK in a box with OK alone,
    // and do nothing for Yes/No and Abort/Retry/Ignore. The end of the session must close any box:
    // it gives Cancel for OK/Cancel, but Yes for Yes/No. A default beyond the last button falls
    // back to the first.
    const Case cases[] = {
        {"OK: Return", MB_OK, {keys({VK_RETURN})}, IDOK, ok},
        {"OK: Esc answers OK", MB_OK | MB_ICONHAND, {keys({VK_ESCAPE})}, IDOK, ok},
        {"OK: the close box answers OK", MB_OK, {closeBox()}, IDOK, ok},
        {"an alert's OK and Cancel: Cancel clicked", 0x3001, {click(IDCANCEL)}, IDCANCEL, okCancel},
        {"OK and Cancel: OK clicked", MB_OKCANCEL, {click(IDOK)}, IDOK, okCancel},
        {"OK and Cancel: Esc",
         MB_OKCANCEL | MB_ICONEXCLAMATION,
         {keys({VK_ESCAPE})},
         IDCANCEL,
         okCancel},
        {"OK and Cancel, Cancel the default: Return",
         MB_OKCANCEL | MB_DEFBUTTON2,
         {keys({VK_RETURN})},
         IDCANCEL,
         okCancel},
        {"Yes and No: Esc and the close box do nothing, No clicked",
         MB_YESNO | MB_ICONQUESTION,
         {keys({VK_ESCAPE}), closeBox(), click(IDNO)},
         IDNO,
         yesNo},
        {"Yes and No: Tab to No, Space", MB_YESNO, {keys({VK_TAB, VK_SPACE})}, IDNO, yesNo},
        {"Yes and No: Return", MB_YESNO, {keys({VK_RETURN})}, IDYES, yesNo},
        {"Abort, Retry, Ignore: Ignore clicked",
         MB_ABORTRETRYIGNORE,
         {keys({VK_ESCAPE}), click(IDIGNORE)},
         IDIGNORE,
         {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}},
        {"Yes, No, Cancel: the close box",
         MB_YESNOCANCEL,
         {closeBox()},
         IDCANCEL,
         {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}},
        {"Yes and No: the session ends", MB_YESNO, {endSession()}, IDYES, yesNo},
        {"OK and Cancel: the session ends", MB_OKCANCEL, {endSession()}, IDCANCEL, okCancel},
        {"Retry and Cancel, a third default is the first: Return",
         MB_RETRYCANCEL | MB_DEFBUTTON3,
         {keys({VK_RETURN})},
         IDRETRY,
         {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::function<void(HWND)>> steps = c.steps;
        // First the buttons the box holds, and none other.
        steps.insert(steps.begin(), [this, &c](HWND box) {
            for (const auto& [id, label] : c.buttons)
                EXPECT_EQ(textOf(GetDlgItem(box, id)), label) << c.name;
            // Counts the children that are not labels; 0xFFFF is the id of the static text.
            // Together with the loop above this proves that the box has the listed buttons and no
            // more.
            int buttons = 0;
            for (HWND ch = GetWindow(box, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT))
                buttons += GetDlgCtrlID(ch) != 0xFFFF;
            EXPECT_EQ(buttons, static_cast<int>(c.buttons.size())) << c.name;
            // The owner is disabled while the box is up, which is what makes the box modal, and
            // enabled again after it closes.
            EXPECT_FALSE(IsWindowEnabled(GetWindow(box, GW_OWNER))) << c.name;
            EXPECT_EQ(gIdleDialog, box) << c.name << ": the owner hears that the box waits";
            // A system-modal box stands above every window, and the host above the others'.
            const bool systemModal = (c.type & MB_SYSTEMMODAL) != 0;
            // The literal style 0x3001 contains the MB_SYSTEMMODAL bit, 0x1000, so that row is
            // expected to be topmost as well.
            EXPECT_EQ((GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, systemModal)
                << c.name;
            EXPECT_EQ(host->alwaysOnTop, systemModal) << c.name;
        });
        std::size_t ran = 0;
        EXPECT_EQ(show("Uma mensagem.", c.type, steps, &ran), c.want) << c.name;
        // The inserted check counts as a step too, so a row with one step of its own expects two.
        EXPECT_EQ(ran, steps.size()) << c.name << ": the box ended before its last step";
        EXPECT_EQ(FindWindowA("#32770", "Aviso"), nullptr) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
    }
    // Asked once for each row.
    EXPECT_EQ(host->asked, static_cast<int>(std::size(cases))) << "the host was asked first";
}

// Without an owner, as the fatal report and the start-up checks show it.
TEST_F(DrawnMessageBox, TheBoxIsDrawnOverTheWindowsAndTheyComeBack) {
    const PixelGrid grid = screenPixels();
    const BYTE ownerIndex = grid.at(5, 5);
    ASSERT_EQ(ownerIndex, 2) << "the owner is painted in its green, a static colour";
    // Long enough to be cut: words, a word wider than a line, more lines than the screen holds.
    std::string text = "Script Startup.mps not found!\n";
    // Far wider than a line, so it can fit only by being broken inside the word. The 400 words
    // after it add 3200 characters.
    text += std::string(300, 'W') + "\n";
    for (int i = 0; i < 400; ++i)
        text += "palavra ";
    // Filled in while the box is up and checked after it is gone.
    RECT box{}, label{};
    std::string shown;
    bool titleDrawn = false, textDrawn = false;
    const int answer =
        show(text.c_str(), MB_OK | MB_SYSTEMMODAL,
             {[&](HWND h) {
                  GetWindowRect(h, &box);
                  HWND t = GetDlgItem(h, 0xFFFF);
                  GetWindowRect(t, &label);
                  // One more than the length makes room for the terminator, and the second resize
                  // drops it again, because GetWindowTextA answers the count without it.
                  shown.resize(static_cast<std::size_t>(GetWindowTextLengthA(t)) + 1);
                  shown.resize(static_cast<std::size_t>(
                      GetWindowTextA(t, shown.data(), static_cast<int>(shown.size()))));
                  // Compares a point in the title bar with one at the bottom of the box; a
                  // different colour means that the title bar was painted.
                  titleDrawn =
                      grid.at(box.left + 4, box.top + 4) != grid.at(box.left + 4, box.bottom - 4);
                  // Looks through the first 16 rows of the label for a pixel unlike the
                  // background, which is sampled in the label's bottom-left corner.
                  for (int y = label.top; y < label.top + 16 && !textDrawn; ++y)
                      for (int x = label.left; x < label.right && !textDrawn; ++x)
                          textDrawn = grid.at(x, y) != grid.at(label.left, label.bottom - 1);
              },
              click(IDOK)},
             nullptr, false);
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(titleDrawn);
    EXPECT_TRUE(textDrawn);
    // The whole box on the screen, its text in lines that fit it.
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, screen().width);
    EXPECT_LE(box.bottom, screen().height);
    // Searching backwards from position 0 can match just at the start. The line break of the text
    // is kept, and the long word begins on a line of its own.
    EXPECT_EQ(shown.rfind("Script Startup.mps not found!\nWWW", 0), 0u) << shown.substr(0, 60);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << "a cut text ends in an ellipsis";
    EXPECT_EQ(shown.find(std::string(300, 'W')), std::string::npos) << "the long word is broken";
    HDC dc = GetDC(nullptr);
    // The widths are measured in the system font, so the check means something just while the box
    // draws its text in that font.
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    std::size_t lines = 0;
    // Runs up to and including the size so that the last line, which has no newline, counts too.
    // For "ab\ncd" the starts are 0 and 3, and 6 ends the loop with two lines.
    for (std::size_t at = 0; at <= shown.size(); ++lines) {
        std::size_t end = shown.find('\n', at);
        if (end == std::string::npos)
            end = shown.size();
        SIZE ext{};
        GetTextExtentPoint32A(dc, shown.c_str() + at, static_cast<int>(end - at), &ext);
        EXPECT_LE(ext.cx, label.right - label.left) << "line " << lines;
        at = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_GT(lines, 5u);
    // The window under the box painted again where the box was.
    MSG msg;
    // The repaint comes as WM_PAINT, so the messages have to be handled before the pixels are
    // compared.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
        DispatchMessageA(&msg);
    int stale = 0;
    // The right and bottom edges lie outside the rectangle, so both loops stop before them.
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            stale += grid.at(x, y) != ownerIndex;
    EXPECT_EQ(stale, 0) << "pixels of the box left on the window under it";
}

// A program that hides the pointer, or draws its own, still sees it over the box.
TEST_F(DrawnMessageBox, ThePointerShowsOverTheBox) {
    // Two calls take the display count from 0 to -2, so showing the pointer takes more than a
    // single step up.
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    SetCursor(nullptr);
    ASSERT_FALSE(host->cursorVisible);
    bool shown = false;
    // Starts with the value that the check rejects, so a step that never ran cannot pass.
    HostCursor shape = HostCursor::Hidden;
    EXPECT_EQ(show("Uma mensagem.", MB_OK,
                   {[&](HWND) {
                        shown = host->cursorVisible;
                        shape = host->cursor;
                    },
                    keys({VK_RETURN})}),
              IDOK);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shape, HostCursor::Arrow);
    EXPECT_FALSE(host->cursorVisible) << "hidden again after";
    // ShowCursor answers the new count: -1 here means it was back at -2, whatever the box did to
    // it. The next call restores 0 for later tests.
    EXPECT_EQ(ShowCursor(TRUE), -1) << "the program's count is given back";
    ShowCursor(TRUE);
}

TEST_F(DrawnMessageBox, WithoutAWindowToDrawInTheFirstButtonAnswers) {
    // The host stays installed but has no window, so no loop can run, and the style's first button
    // is the answer.
    host->close();
    EXPECT_EQ(MessageBoxA(owner, "Sem janela.", "Aviso", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Sem janela.", nullptr, MB_RETRYCANCEL), IDRETRY);
    // Both calls still asked the host before falling back.
    EXPECT_EQ(host->asked, 2);
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
}

TEST(MessageBoxOnHeadless, ScriptedAnswersStayAsTheyAre) {
    HeadlessHost& h = useHeadlessHost();
    // One scripted answer for two calls: the first gets No, and the second finds the list used up
    // and gets the first button, Yes.
    h.answers = {IDNO};
    EXPECT_EQ(MessageBoxA(nullptr, "Pergunta?", "Aviso", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Pergunta?", "Aviso", MB_YESNO), IDYES);
    ASSERT_EQ(h.boxes.size(), 2u);
    EXPECT_EQ(h.boxes[0].text, "Pergunta?");
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr) << "nothing is drawn";
}

} // namespace
