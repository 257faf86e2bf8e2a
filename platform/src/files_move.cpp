// The calls that put a file's bytes and its place in a folder on the disk.
#include "host_error.h"
#include "kobject.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace win {

// Carries out flush and move requests with host calls, turning failures into FALSE plus a last
// error. A flush works on the descriptor behind its handle, while a move works on two paths that
// must first translate to host form.
BOOL FlushFileBuffers(HANDLE file) {
    const detail::FileObject* f = detail::fileOf(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    errno = 0;
    if (detail::hostSync(f->fd) != 0) {
        detail::setLastHostError(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    if (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from;
    std::string to;
    if (!existing || !target || !toHostPath(existing, from) || !toHostPath(target, to)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Without the replace flag, RENAME_NOREPLACE makes the kernel refuse an existing target in the
    // same step as the move, so no other process can slip a file in between.
    const int moved =
        flags & MOVEFILE_REPLACE_EXISTING
            ? ::rename(from.c_str(), to.c_str())
            : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
        detail::setLastHostError(errno);
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The move reaches the disk with its folder.
        const std::string folder = to.substr(0, to.find_last_of('/') + 1);
        // A target without a slash leaves the folder empty, because npos + 1 wraps to 0, and the
        // current directory is opened instead.
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            detail::hostSync(dir);
            ::close(dir);
        }
    }
    return TRUE;
}

} // namespace win
