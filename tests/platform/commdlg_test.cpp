// The common open and save dialogs: scripted answers, handlers, and the layer's drawn dialog
// driven on the headless host.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "temptree.h"
#include "win/commdlg.h"
#include "win/dialog.h"
#include "win/files.h"
#include "win/headless.h"
#include "win/listbox.h"
#include "win/screen.h"
#include "win/user.h"

namespace {

TEST(FileDialog, AnswersFromTheScriptAndCutsToTheBuffer) {
    win::clearFileDialogAnswers();
    char name[8] = "*.mps";
    win::OPENFILENAMEA ofn;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    // No answer left: cancelled, the buffer untouched.
    EXPECT_FALSE(win::GetOpenFileNameA(&ofn));
    EXPECT_STREQ(name, "*.mps");
    // Answers are used up in the order queued, one by each call, and the open and save dialogs
    // take them from the same queue.
    win::queueFileDialogAnswer("a.mps");
    win::queueFileDialogAnswer("");
    win::queueFileDialogAnswer("C:\\long\\name.mps");
    EXPECT_TRUE(win::GetOpenFileNameA(&ofn));
    EXPECT_STREQ(name, "a.mps");
    EXPECT_FALSE(win::GetSaveFileNameA(&ofn)); // an empty answer cancels
    EXPECT_TRUE(win::GetSaveFileNameA(&ofn));
    // The buffer holds 8 bytes, so the path is cut to its first 7 characters and a NUL.
    EXPECT_STREQ(name, "C:\\long");
    ofn.nMaxFile = 0;
    EXPECT_FALSE(win::GetOpenFileNameA(&ofn));
}

TEST(FileDialog, AHandlerSeesTheRequest) {
    // Static, so that the handler can set it without capturing anything.
    static bool sawSave = false;
    auto handler = [](const win::OPENFILENAMEA& o, bool save, std::string& path) {
        sawSave = save;
        // The path is built from the title, so "Script.mps" in the buffer shows both that the
        // request reached the handler and that its path came back.
        path = std::string(o.lpstrTitle) + ".mps";
        return true;
    };
    // The previous handler is kept and put back at the end, so that later tests do not get this
    // one.
    win::FileDialogHandler old = win::setFileDialogHandler(handler);
    char name[32] = "*.mps";
    win::OPENFILENAMEA ofn;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = "Script";
    EXPECT_TRUE(win::GetSaveFileNameA(&ofn));
    EXPECT_TRUE(sawSave);
    EXPECT_STREQ(name, "Script.mps");
    win::setFileDialogHandler(old);
}

} // namespace

namespace drawn {

using namespace win;

// The drawn dialog's controls: the folder, the list and the name.
constexpr int kFolder = 1088, kList = 1120, kName = 1152;

// Copies the list's texts in their order. A step has to do this while the dialog is up, as its
// controls cannot be asked once the dialog has closed.
std::vector<std::string> items(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    std::vector<std::string> out;
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[MAX_PATH] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

class DrawnFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &useHeadlessHost();
        host->open(screen(), false);
        host->activate(true);
        clearFileDialogAnswers();
        // With this handler in place GetOpenFileNameA runs the drawn dialog instead of answering
        // from a script.
        old = setFileDialogHandler(drawnFileDialog);
        // Two files match the pattern and one does not, and the subfolder holds a further match,
        // so that filtering and entering folders both show in the list.
        tree.write("a.mps", "a");
        tree.write("b.mps", "b");
        tree.write("c.txt", "c");
        tree.write("sub/d.mps", "d");
        pattern = tree.win("*.mps");
    }
    void TearDown() override {
        setFileDialogHandler(old);
        host->onBlock = nullptr;
    }
    // Runs the open dialog; each step acts on the dialog when it waits for input.
    bool run(std::vector<std::function<void(HWND)>> steps, std::string& chosen, DWORD flags = 0) {
        std::size_t next = 0;
        // The hook refers to this call's locals, next and steps, so it must be cleared before run
        // returns. The dialog runs inside GetOpenFileNameA and calls it when it has no input left.
        host->onBlock = [&] {
            // "#32770" is the window class of dialogs. The handle is looked up anew for each step,
            // since GetOpenFileNameA does not give it out.
            HWND dialog = FindWindowA("#32770", nullptr);
            // A dialog that outlasts its steps would wait for ever. The failure is noted and
            // Escape cancels the dialog, so the test ends.
            if (next >= steps.size()) {
                ADD_FAILURE() << "the dialog waits for more";
                host->keyPress(VK_ESCAPE);
                return;
            }
            // The counter moves on before the step runs, so a step that makes the dialog wait
            // again from within gets the following step and not itself.
            steps[next++](dialog);
        };
        char name[MAX_PATH];
        // The buffer starts as the temporary folder followed by *.mps, which sets both the folder
        // shown first and the filter on its files.
        std::snprintf(name, sizeof name, "%s", pattern.c_str());
        OPENFILENAMEA ofn;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrTitle = "Script";
        ofn.Flags = flags;
        const BOOL ok = GetOpenFileNameA(&ofn);
        host->onBlock = nullptr;
        chosen = ok ? name : "";
        return ok;
    }
    // Return goes to the window with the focus, so the focus is put on the name field before the
    // key is pressed.
    void typeName(HWND dialog, const char* text) {
        SetWindowTextA(GetDlgItem(dialog, kName), text);
        SetFocus(GetDlgItem(dialog, kName));
        host->keyPress(VK_RETURN);
    }
    // Does what a double click would: selects the item, then sends the dialog the list's
    // notification. The search starts at -1, which covers the list from its top, and wants the
    // whole text, brackets included.
    static void doubleClickItem(HWND dialog, const char* text) {
        HWND list = GetDlgItem(dialog, kList);
        const LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
        ASSERT_GE(i, 0) << text;
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
    }

    HeadlessHost* host = nullptr;
    FileDialogHandler old = nullptr;
    TempTree tree;
    std::string pattern;
};

TEST_F(DrawnFileDialogTest, FoldersAreEnteredAndAFileIsChosen) {
    std::string chosen;
    // Filled by the steps while the dialog is open and compared after it has closed.
    std::vector<std::string> first, inside;
    std::string folderShown;
    EXPECT_TRUE(run({[&](HWND d) {
                         first = items(d);
                         char text[MAX_PATH] = "";
                         GetWindowTextA(GetDlgItem(d, kFolder), text, sizeof text);
                         folderShown = text;
                         doubleClickItem(d, "[sub]");
                     },
                     [&](HWND d) {
                         inside = items(d);
                         doubleClickItem(d, "[..]");
                     },
                     [&](HWND d) {
                         EXPECT_EQ(items(d), first) << "back up";
                         doubleClickItem(d, "[sub]");
                     },
                     [&](HWND d) { doubleClickItem(d, "d.mps"); }},
                    chosen));
    // Folders come first, in brackets, then the files that match; c.txt is left out by the *.mps
    // pattern.
    EXPECT_EQ(first, (std::vector<std::string>{"[..]", "[sub]", "a.mps", "b.mps"}));
    EXPECT_EQ(folderShown, tree.win(""));
    EXPECT_EQ(inside, (std::vector<std::string>{"[..]", "d.mps"}));
    EXPECT_EQ(chosen, tree.win("sub") + "\\d.mps");
}

TEST_F(DrawnFileDialogTest, NamesTypedChooseListOrAreRefused) {
    std::string chosen;
    // A bare name is taken relative to the folder shown, so b.mps comes back as a full path.
    EXPECT_TRUE(run({[&](HWND d) { typeName(d, "b.mps"); }}, chosen));
    EXPECT_EQ(chosen, tree.win("b.mps"));
    std::vector<std::string> texts;
    // Three waits: the missing name leaves the dialog open because of OFN_FILEMUSTEXIST, the typed
    // pattern becomes the new filter and refills the list, and Escape cancels, which makes run
    // return false.
    EXPECT_FALSE(
        run({[&](HWND d) { typeName(d, "nada.mps"); }, [&](HWND d) { typeName(d, "*.txt"); },
             [&](HWND d) {
                 texts = items(d);
                 host->keyPress(VK_ESCAPE);
             }},
            chosen, OFN_FILEMUSTEXIST))
        << "a missing file is not taken";
    // Folders stay listed whatever the filter is; only the files change from *.mps to *.txt.
    EXPECT_EQ(texts, (std::vector<std::string>{"[..]", "[sub]", "c.txt"}));
}

} // namespace drawn
