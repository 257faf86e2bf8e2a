// Error codes of the host's failures, their texts, and the host's write and flush.
#include "host_error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace win {
namespace detail {
namespace {

// The host's failures that a Windows code means; every other one is ERROR_HOST_FLAG plus its
// number. One code a number, so that a code gives the host's text back.
struct Twin {
    int host;
    DWORD code;
};
// Searched from both sides, by host number in errorOfHost and by code in hostErrorOf. The first
// match wins, so a repeated number or code would hide the later entry in one direction.
constexpr Twin kTwins[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EISDIR, ERROR_DIRECTORY_NOT_SUPPORTED},
    {EIO, ERROR_IO_DEVICE},
    {EDQUOT, ERROR_DISK_QUOTA_EXCEEDED},
    {EPERM, ERROR_PRIVILEGE_NOT_HELD},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

LONG_PTR realWrite(int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int realSync(int fd) {
    return ::fsync(fd);
}
// Atomic, so a test can swap the calls while other threads use them. Neither is ever null, because
// the setter puts the real call in place of a null one.
std::atomic<HostWriteCall> gWrite{realWrite};
std::atomic<HostSyncCall> gSync{realSync};

} // namespace

// A number outside the table keeps its value under the flag: ENOENT gives ERROR_FILE_NOT_FOUND,
// but EPIPE gives ERROR_HOST_FLAG with EPIPE in the low bits.
DWORD errorOfHost(int hostError) {
    if (hostError == 0)
        hostError = EIO;
    for (const Twin& t : kTwins)
        if (t.host == hostError)
            return t.code;
    return ERROR_HOST_FLAG | static_cast<DWORD>(hostError);
}

void setLastHostError(int hostError) {
    SetLastError(errorOfHost(hostError));
}

int hostErrorOf(DWORD code) {
    // A flagged code carries the host number itself, so the table is not needed.
    if (code & ERROR_HOST_FLAG)
        return static_cast<int>(code & ~ERROR_HOST_FLAG);
    for (const Twin& t : kTwins)
        if (t.code == code)
            return t.host;
    return 0;
}

LONG_PTR hostWrite(int fd, const void* bytes, std::size_t count) {
    return gWrite.load()(fd, bytes, count);
}

int hostSync(int fd) {
    return gSync.load()(fd);
}

} // namespace detail

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     void*) {
    if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int host = detail::hostErrorOf(messageId);
    // 0 comes back both for success and for an unknown code; only messageId tells them apart.
    if (host == 0 && messageId != ERROR_SUCCESS) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    char text[256];
    // This strerror_r returns the text, which may lie outside the local array, so the returned
    // pointer is the one to read.
    const char* message = ::strerror_r(host, text, sizeof text);
    const std::size_t n = std::strlen(message);
    // The terminator needs room too: a 10-character text needs a size of at least 11. A smaller
    // buffer is left untouched.
    if (n >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, message, n + 1);
    return static_cast<DWORD>(n);
}

void setHostFileCallsForTesting(HostWriteCall write, HostSyncCall sync) {
    detail::gWrite.store(write ? write : detail::realWrite);
    detail::gSync.store(sync ? sync : detail::realSync);
}

} // namespace win
