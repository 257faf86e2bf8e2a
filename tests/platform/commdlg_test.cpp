#include <gtest/gtest.h>

#include "win/commdlg.h"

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
    win::queueFileDialogAnswer("a.mps");
    win::queueFileDialogAnswer("");
    win::queueFileDialogAnswer("C:\\long\\name.mps");
    EXPECT_TRUE(win::GetOpenFileNameA(&ofn));
    EXPECT_STREQ(name, "a.mps");
    EXPECT_FALSE(win::GetSaveFileNameA(&ofn)); // an empty answer cancels
    EXPECT_TRUE(win::GetSaveFileNameA(&ofn));
    EXPECT_STREQ(name, "C:\\long");
    ofn.nMaxFile = 0;
    EXPECT_FALSE(win::GetOpenFileNameA(&ofn));
}

TEST(FileDialog, AHandlerSeesTheRequest) {
    static bool sawSave = false;
    auto handler = [](const win::OPENFILENAMEA& o, bool save, std::string& path) {
        sawSave = save;
        path = std::string(o.lpstrTitle) + ".mps";
        return true;
    };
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
