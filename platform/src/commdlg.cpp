// The common open and save dialogs: scripted answers, or a dialog of the layer's own controls
// when the host shows dialogs.
#include "win/commdlg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "win/dialog.h"
#include "win/edit.h"
#include "win/files.h"
#include "win/host.h"
#include "win/listbox.h"
#include "win/user.h"

#include "template_writer.h"

namespace win {
namespace {

// Answers the open and save dialogs with a path copied into the caller's buffer. GetOpenFileNameA
// and GetSaveFileNameA share runDialog, which picks up the current handler and calls it; the
// default handler takes a queued answer first and otherwise draws a dialog when the host shows
// them. The drawn dialog is a template built in memory and run modally, and its procedure reaches
// its state through gShown. gLock guards the answer queue and the handler pointer, not gShown.
std::mutex gLock;
std::deque<std::string> gAnswers;

bool scriptedAnswer(const OPENFILENAMEA& ofn, bool save, std::string& path) {
    {
        // The lock ends with this block, before the drawn dialog runs its message loop. Code run
        // from that loop can then queue an answer without blocking on a mutex its own thread
        // holds.
        std::lock_guard<std::mutex> hold(gLock);
        if (!gAnswers.empty()) {
            path = gAnswers.front();
            gAnswers.pop_front();
            // An empty queued answer is used up and counts as a cancel; it does not fall through
            // to the drawn dialog.
            return !path.empty();
        }
    }
    return host().showsDialogs() && drawnFileDialog(ofn, save, path);
}

// ---- the drawn dialog ----------------------------------------------------------------

constexpr int kFolderId = 1088, kListId = 1120, kNameId = 1152;

// Lives on the stack of drawnFileDialog while the dialog runs, and borrows ofn from its caller.
// chosen stays empty until takeName accepts a file.
struct FileDialog {
    const OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    std::string folder; // without a closing backslash, except a drive's root
    std::string pattern = "*.*";
    std::string chosen;
};
// Set just while a drawn dialog runs: it hands the state to fileDialogProc and also refuses a
// second dialog.
FileDialog* gShown = nullptr;

// "C:\" and "a.txt" give "C:\a.txt", "C:\dir" and "a.txt" give "C:\dir\a.txt"; an empty folder
// leaves the name as it is.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

bool isAbsolute(const std::string& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
}

bool isFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has the directory bit set too, so a missing path must be ruled out
    // first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void refill(HWND dialog, const FileDialog& d) {
    HWND list = GetDlgItem(dialog, kListId);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const std::string all = inFolder(d.folder, "*.*"), files = inFolder(d.folder, d.pattern);
    // Folders are listed with "*.*" whatever the pattern is, so a filter such as "*.txt" does not
    // hide the way into them. LB_DIR writes them in brackets, and takeName tells them from files
    // by that.
    SendMessageA(list, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE,
                 reinterpret_cast<LPARAM>(all.c_str()));
    SendMessageA(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(files.c_str()));
    // For "C:\" the last backslash is at 2 and the size is 3, so no "[..]" is added; "C:\dir" gets
    // one.
    const std::size_t cut = d.folder.find_last_of('\\');
    if (cut != std::string::npos && cut + 1 < d.folder.size()) // not a drive's root
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
    SetDlgItemTextA(dialog, kFolderId, d.folder.c_str());
}

void enterFolder(HWND dialog, FileDialog& d, const std::string& path) {
    d.folder = path;
    refill(dialog, d);
}

// A name typed or picked: a pattern lists, a folder is entered, a file ends the dialog.
void takeName(HWND dialog, FileDialog& d, std::string name) {
    if (name.empty())
        return;
    if (name.find_first_of("*?") != std::string::npos) {
        const std::size_t cut = name.find_last_of('\\');
        if (cut != std::string::npos) {
            // With the folder at "C:\work", typing "src\*.cpp" moves to "C:\work\src" and leaves
            // "*.cpp" as the pattern.
            d.folder =
                isAbsolute(name) ? name.substr(0, cut) : inFolder(d.folder, name.substr(0, cut));
            name = name.substr(cut + 1);
        }
        d.pattern = name;
        refill(dialog, d);
        return;
    }
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const std::string sub = name.substr(1, name.size() - 2);
        if (sub == "..") {
            const std::size_t cut = d.folder.find_last_of('\\');
            // "C:\a\b" goes up to "C:\a". From "C:\a" the cut is at 2, and the backslash is kept
            // so that the root stays "C:\".
            if (cut != std::string::npos)
                enterFolder(dialog, d,
                            cut <= 2 ? d.folder.substr(0, cut + 1) : d.folder.substr(0, cut));
            return;
        }
        enterFolder(dialog, d, inFolder(d.folder, sub));
        return;
    }
    const std::string path = isAbsolute(name) ? name : inFolder(d.folder, name);
    if (isFolder(path)) {
        enterFolder(dialog, d, path);
        return;
    }
    // With OFN_FILEMUSTEXIST an open dialog stays up when the file is missing; a save dialog
    // accepts a new name.
    const bool mustExist = !d.save && (d.ofn->Flags & OFN_FILEMUSTEXIST);
    if (mustExist && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    d.chosen = path;
    EndDialog(dialog, IDOK);
}

std::string itemText(HWND dialog, int id) {
    char text[MAX_PATH] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

std::string pickedItem(HWND list) {
    // No selection gives a negative index, which ends as an empty string. The buffer has one byte
    // more than the text for the terminator LB_GETTEXT writes, and is then cut back.
    const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const LRESULT n = i < 0 ? -1 : SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0)
        return "";
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(n));
    return s;
}

INT_PTR fileDialogProc(HWND dialog, UINT m, WPARAM w, LPARAM) {
    FileDialog* d = gShown;
    if (!d)
        return FALSE;
    if (m == WM_INITDIALOG) {
        refill(dialog, *d);
        SetDlgItemTextA(dialog, kNameId, d->pattern.c_str());
        // Selects the whole name, so that the first key typed replaces it.
        SendMessageA(GetDlgItem(dialog, kNameId), EM_SETSEL, 0, -1);
        return TRUE;
    }
    if (m != WM_COMMAND)
        return FALSE;
    HWND list = GetDlgItem(dialog, kListId);
    switch (LOWORD(w)) {
    case kListId:
        if (HIWORD(w) == LBN_SELCHANGE) {
            const std::string picked = pickedItem(list);
            // A single click copies a file's name to the name field; a click on a folder leaves
            // what was typed there.
            if (!picked.empty() && picked.front() != '[')
                SetDlgItemTextA(dialog, kNameId, picked.c_str());
        } else if (HIWORD(w) == LBN_DBLCLK) {
            takeName(dialog, *d, pickedItem(list));
        }
        return TRUE;
    case IDOK: {
        // With the focus on a folder of the list that folder counts, else the name typed.
        const std::string picked = pickedItem(list);
        const bool folder = GetFocus() == list && !picked.empty() && picked.front() == '[';
        takeName(dialog, *d, folder ? picked : itemText(dialog, kNameId));
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool drawnFileDialog(const OPENFILENAMEA& ofn, bool save, std::string& path) {
    if (gShown)
        return false; // one at a time
    FileDialog d;
    d.ofn = &ofn;
    d.save = save;
    char here[MAX_PATH] = "";
    if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir)
        d.folder = ofn.lpstrInitialDir;
    else if (GetCurrentDirectoryA(sizeof here, here))
        d.folder = here;
    // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its
    // end.
    std::string initial =
        ofn.lpstrFile ? std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile)) : "";
    const std::size_t cut = initial.find_last_of('\\');
    if (cut != std::string::npos) {
        // A path in lpstrFile wins over the initial folder: "C:\docs\a.txt" opens "C:\docs" with
        // "a.txt" as both pattern and proposed name.
        d.folder = isAbsolute(initial) ? initial.substr(0, cut)
                                       : inFolder(d.folder, initial.substr(0, cut));
        initial = initial.substr(cut + 1);
    }
    if (!initial.empty())
        d.pattern = initial;

    TemplateWriter t;
    const char* title = ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle
                        : save                            ? "Save As"
                                                          : "Open";
    t.dword(WS_POPUP | DS_MODALFRAME | DS_CENTER);
    t.dword(0);
    // The number of controls in the template; it must match the t.control calls below.
    t.word(5);
    for (int v : {0, 0, 200, 150})
        t.word(static_cast<unsigned>(v));
    t.word(0);
    t.word(0);
    t.text(title);
    t.control(kFolderId, 0x82, 0, 6, 4, 188, 10, "");
    t.control(kNameId, 0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 188, 12, "");
    t.control(kListId, 0x83, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 6, 32,
              188, 92, "");
    t.control(IDOK, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 130, 50, 14, save ? "Save" : "Open");
    t.control(IDCANCEL, 0x80, BS_PUSHBUTTON | WS_TABSTOP, 140, 130, 50, 14, "Cancel");
    gShown = &d;
    const INT_PTR r =
        DialogBoxIndirectParamA(ofn.hInstance, t.bytes.data(), static_cast<DWORD>(t.bytes.size()),
                                ofn.hwndOwner, fileDialogProc, 0);
    gShown = nullptr;
    if (r != IDOK || d.chosen.empty())
        return false;
    path = d.chosen;
    return true;
}

namespace {

FileDialogHandler gHandler = scriptedAnswer;

BOOL runDialog(OPENFILENAMEA* ofn, bool save) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    std::string path;
    FileDialogHandler handler;
    {
        std::lock_guard<std::mutex> hold(gLock);
        // The handler is copied and then called with the lock released, because scriptedAnswer
        // takes gLock itself and std::mutex is not recursive.
        handler = gHandler;
    }
    if (!handler(*ofn, save, path))
        return FALSE;
    // nMaxFile is at least 1 here, so the subtraction cannot wrap. With nMaxFile 8, a path of 12
    // characters is cut to 7 and the terminator goes to index 7.
    std::size_t n = std::min<std::size_t>(path.size(), ofn->nMaxFile - 1);
    std::memcpy(ofn->lpstrFile, path.data(), n);
    ofn->lpstrFile[n] = '\0';
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) {
    return runDialog(ofn, false);
}
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
    return runDialog(ofn, true);
}

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) {
    std::lock_guard<std::mutex> hold(gLock);
    FileDialogHandler old = gHandler;
    // A null handler brings back the scripted default; the returned old handler lets the caller
    // restore it later.
    gHandler = handler ? handler : scriptedAnswer;
    return old;
}

void queueFileDialogAnswer(const std::string& path) {
    std::lock_guard<std::mutex> hold(gLock);
    gAnswers.push_back(path);
}

void clearFileDialogAnswers() {
    std::lock_guard<std::mutex> hold(gLock);
    gAnswers.clear();
}

} // namespace win
