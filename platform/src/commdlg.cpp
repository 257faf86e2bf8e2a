#include "win/commdlg.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace win {
namespace {

std::mutex gLock;
std::deque<std::string> gAnswers;

bool scriptedAnswer(const OPENFILENAMEA&, bool, std::string& path) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gAnswers.empty())
        return false;
    path = gAnswers.front();
    gAnswers.pop_front();
    return !path.empty();
}

FileDialogHandler gHandler = scriptedAnswer;

BOOL runDialog(OPENFILENAMEA* ofn, bool save) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    std::string path;
    FileDialogHandler handler;
    {
        std::lock_guard<std::mutex> hold(gLock);
        handler = gHandler;
    }
    if (!handler(*ofn, save, path))
        return FALSE;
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
