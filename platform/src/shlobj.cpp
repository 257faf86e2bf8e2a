// The user's own folders of the shell, over the host's folders of the user.
#include "win/shlobj.h"

#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace win {
namespace {

// $XDG_STATE_HOME, else ~/.local/state; empty without either.
std::string stateFolder() {
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

// stat follows links, so a link to a folder counts as one; a path that can't be read counts as no
// folder.
bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and those above it that are missing, private to the user.
bool makeFolders(const std::string& path) {
    // The search starts after the leading slash, so no empty part is made. For /a/b the parts are
    // /a and then, with npos, the whole path.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        // EEXIST also comes for a plain file of that name, so the last part is still checked with
        // isFolder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    return isFolder(path);
}

} // namespace

HRESULT SHGetFolderPathAndSubDirA(HWND, int csidl, HANDLE, DWORD, LPCSTR subFolder, LPSTR path) {
    // The create flag is masked off first, so the folder is accepted with or without it.
    if (!path || (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_LOCAL_APPDATA)
        return E_FAIL;
    std::string host = stateFolder();
    if (host.empty())
        return E_FAIL;
    if (subFolder && *subFolder) {
        std::string sub(subFolder);
        std::replace(sub.begin(), sub.end(), '\\', '/');
        // A host folder of "/" already ends in the separator.
        host += (host == "/" ? "" : "/") + sub;
    }
    std::string windows = "C:" + host;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    // The terminator has to fit in MAX_PATH too. Checking before makeFolders means no folder is
    // made for a path that can't be returned.
    if (windows.size() >= MAX_PATH)
        return E_FAIL;
    const bool there = csidl & CSIDL_FLAG_CREATE ? makeFolders(host) : isFolder(host);
    if (!there && (csidl & CSIDL_FLAG_CREATE))
        return E_FAIL;
    std::memcpy(path, windows.c_str(), windows.size() + 1);
    // Without the create flag a missing folder still yields its path, marked by S_FALSE.
    return there ? S_OK : S_FALSE;
}

} // namespace win
