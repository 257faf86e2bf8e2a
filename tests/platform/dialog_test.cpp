// Modal dialogs from DIALOG templates and their buttons on the headless host: answered by a
// script, by clicks and by keys; the drawn frame and controls read back from the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogfix.h"
#include "image.h"
#include "win/dialog.h"
#include "win/headless.h"
#include "win/resources.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// Filled by warningProc while a dialog runs. It is global because a dialog procedure is a plain
// function that can capture nothing. One test may show several dialogs, and the commands pile up
// across them until the struct is reset.
struct Outcome {
    std::vector<int> commands;
    // State of check box 102 as read just before EndDialog. It keeps its older value when a dialog
    // is ended by other code, such as an init hook.
    UINT checkedAtEnd = 0;
    std::string message;
};
Outcome gOutcome;
// Runs inside WM_INITDIALOG, before the modal loop takes any input, so clicks and keys made here
// wait for the loop. The lambdas put here mostly capture test locals by reference, hence the
// clearing before and after each test.
std::function<void(HWND)> gOnInit;

// Procedure shared by the dialogs of these tests. It fills in the texts, hands over to gOnInit,
// records the command ids and ends the dialog on IDOK or IDCANCEL. Other messages answer FALSE,
// which leaves them to the dialog manager.
INT_PTR warningProc(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        SetDlgItemTextA(h, 101, "Clique em Continuar.");
        SetDlgItemTextA(h, 103, "Assinale aqui.");
        // The text is read back from control 101 instead of being copied from the literal, so
        // gOutcome.message shows that the control exists and kept what it was given.
        char text[64];
        GetWindowTextA(GetDlgItem(h, 101), text, sizeof text);
        gOutcome.message = text;
        if (gOnInit)
            gOnInit(h);
        // TRUE leaves the first focus to the dialog manager. The key tests count their Tabs from
        // that starting control.
        return TRUE;
    }
    if (m == WM_COMMAND) {
        const int id = LOWORD(w);
        // Recorded before the id is looked at, so the button that closes the dialog is the last
        // entry of the list.
        gOutcome.commands.push_back(id);
        if (id == IDOK || id == IDCANCEL) {
            // Must come before EndDialog, while the check box can still be asked for its state.
            gOutcome.checkedAtEnd = IsDlgButtonChecked(h, 102);
            // The id becomes the return value of the DialogBox call, which is why the tests
            // compare show() with IDOK or IDCANCEL.
            EndDialog(h, id);
        }
        return TRUE;
    }
    return FALSE;
}

// Answers in screen coordinates, the same ones host->click takes. With left 10 and right 61, x is
// 71 / 2 = 35.
POINT centreOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Gives each test an owner window and a registered warning dialog under resource id 129. The tests
// then put input in place first and call show(), which does not return until the dialog has ended.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &useHeadlessHost();
        host->open(screen(), false);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DialogTestOwner";
        RegisterClassA(&wc);
        // The owner starts at the screen's corner, so its client coordinates equal screen
        // coordinates and a click at (5, 5) lands on it.
        owner = CreateWindowExA(0, "DialogTestOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                480, nullptr, nullptr, nullptr, nullptr);
        host->activate(true);
        MSG msg;
        // Empties the queue of what creation and activation left there, so that the modal loop
        // starts with the test's own input.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Kept in a member because the resource entry below points into this buffer. It has to
        // outlive the registration, which ends in TearDown.
        bytes = fixtures::writeDialogTemplate(fixtures::warningDialog());
        const ResourceEntry e{RT_DIALOG, MAKEINTRESOURCEA(129), bytes.data(),
                              static_cast<DWORD>(bytes.size())};
        table = registerResources(&e, 1);
        gOutcome = Outcome{};
        gOnInit = nullptr;
    }
    void TearDown() override {
        unregisterResources(table);
        // Scripted clicks that were not used up would otherwise answer the first dialog of the
        // next test.
        clearDialogClicks();
        gOnInit = nullptr;
        // The host is shared between tests, and this callback may hold references to locals of a
        // test body that has already returned. It has to be gone before DestroyWindow below sets
        // off more work.
        host->onBlock = nullptr;
        DestroyWindow(owner);
    }
    // Blocks until EndDialog. A test that queues no answer beforehand, and sets no hook that gives
    // one, would hang here.
    INT_PTR show() {
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(129), owner, warningProc, 0);
    }

    HeadlessHost* host = nullptr;
    HWND owner = nullptr;
    std::vector<std::uint8_t> bytes;
    int table = 0;
};

TEST_F(DialogTest, AScriptAnswersTheWarningDialog) {
    HWND dialog = nullptr;
    gOnInit = [&](HWND h) { dialog = h; };
    // The script is a list of control ids: 102 ticks the box and 2 is IDCANCEL. The recorded
    // commands must therefore be the same two numbers in the same order.
    queueDialogClicks({102, 2});
    EXPECT_EQ(show(), IDCANCEL);
    EXPECT_EQ(gOutcome.message, "Clique em Continuar.");
    EXPECT_EQ(gOutcome.commands, (std::vector<int>{102, 2}));
    EXPECT_EQ(gOutcome.checkedAtEnd, BST_CHECKED);
    // The owner is enabled again and the dialog is gone.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialog));
    // A second dialog from the same template gets new controls, so the box starts unticked again
    // although the first run ticked it. The commands are not compared here, since they still hold
    // those of the first run.
    queueDialogClicks({1});
    EXPECT_EQ(show(), IDOK);
    EXPECT_EQ(gOutcome.checkedAtEnd, BST_UNCHECKED);
}

// The clicks are made during WM_INITDIALOG and handled later by the modal loop. The positions
// measured here stay valid because the dialog already has its place by then.
TEST_F(DialogTest, ClicksOnTheControlsAnswer) {
    gOnInit = [this](HWND h) {
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled while the dialog is up";
        const POINT box = centreOf(GetDlgItem(h, 102)), ok = centreOf(GetDlgItem(h, IDOK));
        host->click(box.x, box.y);
        host->click(5, 5); // on the owner: ignored
        host->click(ok.x, ok.y);
    };
    EXPECT_EQ(show(), IDOK);
    // Two entries for three clicks: the one on the disabled owner reached neither the procedure
    // nor a control.
    EXPECT_EQ(gOutcome.commands, (std::vector<int>{102, IDOK}));
    EXPECT_EQ(gOutcome.checkedAtEnd, BST_CHECKED);
}

// The focus starts on IDOK, and Tab goes to IDCANCEL, then to check box 102, then back to IDOK. So
// two Tabs and Space tick the box, while three Tabs and Space press IDOK. Return presses IDOK even
// with the focus on the check box.
TEST_F(DialogTest, KeysAndTheCloseBoxAnswer) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        INT_PTR want;
        UINT checked;
    } cases[] = {
        {"Return presses the first button", {VK_RETURN}, IDOK, BST_UNCHECKED},
        {"Esc cancels", {VK_ESCAPE}, IDCANCEL, BST_UNCHECKED},
        {"Tab to the check box, Space ticks it",
         {VK_TAB, VK_TAB, VK_SPACE, VK_RETURN},
         IDOK,
         BST_CHECKED},
        {"Space presses the focused button", {VK_TAB, VK_SPACE}, IDCANCEL, BST_UNCHECKED},
        {"Tab wraps", {VK_TAB, VK_TAB, VK_TAB, VK_SPACE}, IDOK, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        // Without the reset, the tick of one case could be read as the result of the next.
        gOutcome = Outcome{};
        gOnInit = [&](HWND) {
            for (UINT k : c.keys)
                host->keyPress(k);
        };
        EXPECT_EQ(show(), c.want) << c.name;
        EXPECT_EQ(gOutcome.checkedAtEnd, c.checked) << c.name;
    }
    // The close box in the title bar's right end, and WM_CLOSE.
    gOnInit = [this](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        host->click(r.right - 12, r.top + 12);
    };
    EXPECT_EQ(show(), IDCANCEL);
    // Posted, not sent, so that the message is handled by the modal loop once initialisation is
    // over. warningProc does not handle WM_CLOSE; the dialog manager turns it into IDCANCEL.
    gOnInit = [](HWND h) { PostMessageA(h, WM_CLOSE, 0, 0); };
    EXPECT_EQ(show(), IDCANCEL);
}

// The pixels are sampled from the host's onBlock callback, which runs from within the modal loop.
// Step 0 samples the fresh dialog and ticks the box, step 1 samples the box again and closes the
// dialog.
TEST_F(DialogTest, TheDialogIsDrawnAndTheCheckBoxShowsItsState) {
    const PixelGrid grid = screenPixels();
    HWND dialog = nullptr;
    std::uint8_t title = 0, face = 0, boxBefore = 0, boxAfter = 0, buttonText = 0;
    int step = 0;
    gOnInit = [&](HWND h) { dialog = h; };
    host->onBlock = [&] {
        RECT r, box;
        GetWindowRect(dialog, &r);
        GetWindowRect(GetDlgItem(dialog, 102), &box);
        // Six pixels in from the control's left edge, at half its height: a point on the square
        // that takes the tick, not on the label to its right.
        const int bx = box.left + 6, by = (box.top + box.bottom) / 2;
        if (step == 0) {
            title = grid.at(r.left + 3, r.top + 4);
            face = grid.at(r.left + 3, r.bottom - 4);
            boxBefore = grid.at(bx, by);
            RECT ok;
            GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
            // Some pixel of the button's caption differs from its face.
            for (int y = ok.top + 3; y < ok.bottom - 3 && !buttonText; ++y)
                for (int x = ok.left + 6; x < ok.right - 6; ++x)
                    if (grid.at(x, y) != grid.at(ok.left + 3, ok.top + 3)) {
                        // The break leaves only the inner loop; the test of buttonText in the
                        // outer loop's condition then stops the search through the remaining rows.
                        buttonText = 1;
                        break;
                    }
            CheckDlgButton(dialog, 102, BST_CHECKED);
            // Paints the check box at once, so that step 1 reads the ticked state whatever paint
            // messages are still waiting.
            UpdateWindow(GetDlgItem(dialog, 102));
        } else if (step == 1) {
            boxAfter = grid.at(bx, by);
            // This key is what ends the dialog. Without it show() would not return.
            host->keyPress(VK_ESCAPE);
        }
        ++step;
    };
    EXPECT_EQ(show(), IDCANCEL);
    EXPECT_NE(title, face) << "the title bar is drawn";
    EXPECT_NE(boxBefore, boxAfter) << "the tick is drawn";
    EXPECT_TRUE(buttonText) << "the button's caption is drawn";
}

TEST_F(DialogTest, BadTemplatesAreRefused) {
    // Every proper prefix is tried, from 0 bytes up to one short of the whole. The pointer stays
    // the same and only the size shrinks, so the parser has to respect the size it is given, at
    // whatever field the cut falls.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), static_cast<DWORD>(n), owner,
                                          warningProc, 0),
                  -1)
            << n;
    std::vector<std::uint8_t> extended = bytes;
    extended[2] = extended[3] = 0xFF; // the extended form's signature
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, extended.data(), static_cast<DWORD>(extended.size()),
                                      owner, warningProc, 0),
              -1);
    // Id 130 was not registered, and the next call has a registered template but no procedure.
    // Both answer -1, which cannot be mistaken for a button's id.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(130), owner, warningProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(129), owner, nullptr, 0), -1);
    EXPECT_FALSE(EndDialog(owner, 1));
}

// A dialog of its own, shown from its template: the procedure records, the init runs gOnInit.
INT_PTR showTemplate(const fixtures::DialogTemplate& t, HWND owner) {
    // The buffer may be a local because the call below returns only after the dialog has ended.
    // The template is written out anew on each call, so a test can change its fields between two
    // calls.
    const std::vector<std::uint8_t> b = fixtures::writeDialogTemplate(t);
    return DialogBoxIndirectParamA(nullptr, b.data(), static_cast<DWORD>(b.size()), owner,
                                   warningProc, 0);
}

TEST_F(DialogTest, ArrowsMoveAmongAGroupsRadioButtons) {
    fixtures::DialogTemplate t;
    t.style = WS_POPUP | DS_CENTER;
    t.cx = 200;
    t.cy = 100;
    const std::uint32_t radio = BS_AUTORADIOBUTTON;
    // WS_GROUP starts a group that runs until the next control with that style. So 11, 12 and 13
    // belong together, while 21 and IDOK each start their own. The arrows must stay within the
    // first three.
    t.controls = {{11, 0x80, radio | WS_GROUP | WS_TABSTOP, 4, 4, 80, 12, "Um"},
                  {12, 0x80, radio, 4, 18, 80, 12, "Dois"},
                  {13, 0x80, radio, 4, 32, 80, 12, "Tres"},
                  {21, 0x80, radio | WS_GROUP | WS_TABSTOP, 100, 4, 80, 12, "Outro"},
                  {IDOK, 0x80, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 100, 60, 50, 14, "OK"}};
    std::vector<std::vector<UINT>> seen;
    gOnInit = [&](HWND h) {
        // Ticks the radio button of the other group, so that the test can see it survive each
        // move. This sets the state without a command, as the expected list of commands begins
        // with 12.
        CheckDlgButton(h, 21, BST_CHECKED);
        auto state = [h] {
            std::vector<UINT> v;
            for (int id : {11, 12, 13, 21})
                v.push_back(IsDlgButtonChecked(h, id));
            return v;
        };
        // The callback is called after this init hook has returned, so h and state are captured by
        // value. seen belongs to the test body and outlives the dialog.
        host->onBlock = [this, h, state, &seen] {
            seen.push_back(state());
            if (seen.size() == 1) {
                host->keyPress(VK_DOWN);
            } else if (seen.size() == 2) {
                // Two keys before the next look: Down chooses 13 and Right wraps to 11. The state
                // with 13 chosen is therefore missing from seen, but its command is in the list
                // checked at the end.
                host->keyPress(VK_DOWN);
                host->keyPress(VK_RIGHT);
            } else if (seen.size() == 3) {
                host->keyPress(VK_UP);
            } else {
                EXPECT_EQ(GetFocus(), GetDlgItem(h, 13));
                host->keyPress(VK_RETURN);
            }
        };
    };
    EXPECT_EQ(showTemplate(t, owner), IDOK);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::vector<UINT>{0, 0, 0, 1})) << "focus on the first, nothing chosen";
    EXPECT_EQ(seen[1], (std::vector<UINT>{0, 1, 0, 1})) << "Down chooses the next";
    EXPECT_EQ(seen[2], (std::vector<UINT>{1, 0, 0, 1})) << "and wraps, the other group kept";
    EXPECT_EQ(seen[3], (std::vector<UINT>{0, 0, 1, 1})) << "Up wraps back to the last";
    EXPECT_EQ(gOutcome.commands, (std::vector<int>{12, 13, 11, 13, IDOK}));
}

TEST_F(DialogTest, TheTemplatePlacesTheDialogAndGivesItsFont) {
    fixtures::DialogTemplate t;
    t.style = WS_POPUP;
    t.x = 10;
    t.y = 10;
    t.cx = 100;
    t.cy = 50;
    t.font = "DejaVu Sans";
    t.points = 8;
    t.controls = {{IDOK, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 50, 14, "OK"}};
    struct Seen {
        RECT r{};
        HFONT font = nullptr;
        int buttonWidth = 0;
    };
    // Makes an init hook that measures the dialog and ends it while still in WM_INITDIALOG, so
    // these dialogs need no input. It keeps a reference to s, which must live until showTemplate
    // returns.
    auto look = [](Seen& s) {
        return [&s](HWND h) {
            GetWindowRect(h, &s.r);
            s.font = reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(h, IDOK), WM_GETFONT, 0, 0));
            RECT b;
            GetWindowRect(GetDlgItem(h, IDOK), &b);
            s.buttonWidth = b.right - b.left;
            EndDialog(h, IDOK);
        };
    };
    // Moves the owner off the screen's corner, so that a place counted from the owner differs from
    // one counted from the screen.
    SetWindowPos(owner, nullptr, 40, 30, 400, 300, SWP_NOZORDER);
    Seen placed, centred, clamped, plain;
    gOnInit = look(placed);
    showTemplate(t, owner);
    EXPECT_GT(placed.r.left, 40) << "from the owner's corner";
    EXPECT_GT(placed.r.top, 30);
    // The template's x is in dialog units, a quarter of the font's average character width each.
    // With a width of 8, x = 10 gives 10 * 8 / 4 = 20 pixels, so the left edge is near 60. The
    // bounds leave room for other widths.
    EXPECT_LT(placed.r.left, 120);
    EXPECT_NE(placed.font, nullptr) << "the template's font";
    t.style |= DS_CENTER;
    gOnInit = look(centred);
    showTemplate(t, owner);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(centred.r.left, (sw - (centred.r.right - centred.r.left)) / 2);
    EXPECT_EQ(centred.r.top, (sh - (centred.r.bottom - centred.r.top)) / 2);
    // Centring has to go, or the x set next would have no effect.
    t.style &= ~DS_CENTER;
    t.x = 3000;
    gOnInit = look(clamped);
    showTemplate(t, owner);
    EXPECT_EQ(clamped.r.right, sw) << "kept on the screen";
    t.x = 10;
    t.font.clear();
    gOnInit = look(plain);
    showTemplate(t, owner);
    EXPECT_EQ(plain.font, nullptr) << "the system font";
    EXPECT_NE(plain.buttonWidth, placed.buttonWidth) << "dialog units follow the font";
}

TEST_F(DialogTest, ButtonsOutsideDialogs) {
    // For a child window the menu argument carries the control id, here 7, which GetDlgCtrlID
    // reads back at the end.
    HWND b = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 80,
                             20, owner, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    if (!b) { // the classes are registered with the first dialog
        queueDialogClicks({1});
        show();
        b = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 80,
                            20, owner, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // EnableWindow answers whether the window was disabled before the call, so FALSE here means
    // that it had been enabled, not that the call failed.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_FALSE(IsWindowEnabled(b));
    // The button covers x 10 to 90 and y 10 to 30 on an owner at the screen's corner, so this
    // point is inside it. The click has its effect, if any, when the loop below dispatches the
    // messages.
    host->click(20, 20);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED))
        << "a disabled button ignores clicks";
    EXPECT_EQ(GetDlgCtrlID(b), 7);
    DestroyWindow(b);
}

} // namespace
