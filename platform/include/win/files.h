// Files, paths, directory listings and disk space.
//
// Paths stay in Windows form ("C:\dir\file", "..\RSC\a.rsc") everywhere above
// this layer; they are translated only where a file is opened, tested or
// listed:
// - "\" becomes "/";
// - a drive letter maps to a folder through the drive map. "C:" is the drive
//   of the current folder and maps to "/". Any other letter maps to the folder
//   set with setDriveFolder or, failing that, named by the environment variable
//   BRIVAL_DRIVE_<letter> (for example BRIVAL_DRIVE_D=/media/cdrom for the CD
//   drive "D:"). An unmapped drive does not exist;
// - every component that is not found as spelt is matched without regard to
//   case against its directory (the first match in name order); components
//   before the last match directories only.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <string>

namespace win {

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD MAX_PATH = 260;

// Error codes of GetLastError. A failure of the host's file system is the code of the same
// meaning (ENOENT is ERROR_FILE_NOT_FOUND, EISDIR ERROR_DIRECTORY_NOT_SUPPORTED, EIO
// ERROR_IO_DEVICE, ...); one that no Windows code means is ERROR_HOST_FLAG plus the host's
// own number, so that no two host failures share a code.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
inline constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_DISK_QUOTA_EXCEEDED = 1295;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
// The application-defined bit of error codes: set, the rest is the host's error number.
inline constexpr DWORD ERROR_HOST_FLAG = 0x20000000u;

DWORD GetLastError();
void SetLastError(DWORD code);

// FormatMessageA, for the system's text of an error code only: FORMAT_MESSAGE_FROM_SYSTEM
// with FORMAT_MESSAGE_IGNORE_INSERTS, into the caller's buffer. The system's texts are the
// host's own ("Permission denied"), without a line end. Answers the characters written
// without the zero; 0 for another use (ERROR_INVALID_PARAMETER), a code without a text
// (ERROR_MR_MID_NOT_FOUND) or a buffer too small (ERROR_INSUFFICIENT_BUFFER).
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);

// CreateFileA.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// Access 0 opens the file for its metadata only (a template, GetFileSize), without reading
// rights. A folder is never opened (ERROR_DIRECTORY_NOT_SUPPORTED). A file created with a
// template file (any handle of a plain file) takes the template's permissions.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
// Writes all of the bytes or fails: a disk that takes nothing more is ERROR_DISK_FULL.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped);
// Waits until the file's bytes are on the disk.
BOOL FlushFileBuffers(HANDLE file);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Closes any handle of this layer: files, threads and events. FALSE, with the error, when
// the host reports a failure at the close of a file (the handle is closed all the same).
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR name);

// MoveFileExA for a file within its drive. MOVEFILE_REPLACE_EXISTING puts it in place of an
// existing file at once (without it an existing target fails with ERROR_ALREADY_EXISTS);
// MOVEFILE_WRITE_THROUGH answers once the move is on the disk: the target's folder is
// flushed (a folder that cannot be flushed does not undo the move). Other flags are
// ERROR_INVALID_PARAMETER.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
DWORD GetFileAttributesA(LPCSTR name);

// The full Windows path of a name; answers its length (without the zero), or
// the size needed when the buffer is too small, or 0 on failure. Names that
// start with two backslashes (network paths) are returned as they are.
DWORD GetFullPathNameA(LPCSTR name, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// The current folder in Windows form ("C:\home\me").
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// Directory listings: names in their on-disk case, in name order.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Free space of the drive of a root ("C:\"); FALSE when the drive does not
// exist or cannot be asked.
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters);

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x1;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// Stores the mode and answers the previous one; there are no system boxes to suppress.
UINT SetErrorMode(UINT mode);

// The run-time library's unbuffered file calls.
inline constexpr int _O_RDONLY = 0x0;
inline constexpr int _O_WRONLY = 0x1;
inline constexpr int _O_RDWR = 0x2;
inline constexpr int _O_CREAT = 0x100;
inline constexpr int _O_TRUNC = 0x200;
inline constexpr int _O_BINARY = 0x8000;
int _open(const char* name, int flags, int mode = 0644);
int _read(int fd, void* buffer, unsigned count);
int _write(int fd, const void* buffer, unsigned count);
long _lseek(int fd, long offset, int origin);
int _close(int fd);
long _filelength(int fd);
struct StatInfo {
    long size;
    bool directory;
};
// 0 when the name exists (filling info when given), -1 otherwise.
int _stat(const char* name, StatInfo* info);

// Test seam: the host's write and flush behind WriteFile, FlushFileBuffers and
// MoveFileExA's flush of the folder, replaceable to inject failures and delays (null: the
// host's own). They take the host's file descriptor and answer as the host's calls do, with
// errno set on a failure; any thread calls them. Change them while no file is being written.
using HostWriteCall = LONG_PTR (*)(int fd, const void* bytes, std::size_t count);
using HostSyncCall = int (*)(int fd);
void setHostFileCallsForTesting(HostWriteCall write, HostSyncCall sync);

// Layer settings and translation, for the program's set-up and for tests.
// Maps a drive letter to a host folder (null or empty removes the mapping).
void setDriveFolder(char letter, const char* folder);
// Overrides the sector size that GetDiskFreeSpaceA reports (0: the default, 512).
void setDiskSectorSize(DWORD bytes);
// The host path of a Windows path, with every existing component in its
// on-disk case; false when the drive is not mapped. Components that do not
// exist are kept as spelt.
bool toHostPath(const char* windowsPath, std::string& hostPath);

} // namespace win
