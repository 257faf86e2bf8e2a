// Cached files: the raw file calls, the worker thread and the copy steps.
#include "qzcachfi.h"
#include "qzapp.h"
#include "qzcachef.h"
#include "qzpath.h"
#include "win/crt.h"
#include "win/files.h"
#include "win/threads.h"

#include <algorithm>
#include <string>

namespace qzcache {
namespace {

// Moves a file's data through raw Win32 calls on a worker thread, one step at a time. The thread
// waits on goEvent, lets workerAct carry out the step named by state, then sets readyEvent. State
// 1 opens and allocates, 3 reads, 5 writes and 7 closes; success leaves the next even state,
// failure leaves 0. With destPath set the data goes through chunkBuffer into a second file,
// otherwise straight into memory. The critical section is shared by all files, so startModule has
// to run before the first open.
win::CRITICAL_SECTION gSection;
bool gSectionReady = false;

// The bytes per sector of the drive of a path.
std::int32_t sectorSizeOf(const char* path) {
    char full[win::MAX_PATH];
    win::DWORD n = win::GetFullPathNameA(path, sizeof full, full, nullptr);
    // A result as large as the buffer means that the name did not fit, and under three characters
    // there is no root such as "C:\" to cut off.
    if (n < 3 || n >= sizeof full)
        return 512;
    std::string root(full, 3);
    win::DWORD perCluster = 0, sector = 0, freeClusters = 0, total = 0;
    if (!win::GetDiskFreeSpaceA(root.c_str(), &perCluster, &sector, &freeClusters, &total) ||
        sector == 0)
        return 512;
    return static_cast<std::int32_t>(sector);
}

} // namespace

// A size of 5000 with 512-byte sectors goes 512, 1024, 2048, 4096, 8192 and returns 8192. A size
// of zero or less gives one sector.
std::int32_t roundChunk(std::int32_t size, std::int32_t sectorSize) {
    if (sectorSize <= 0)
        sectorSize = 512;
    std::int64_t chunk = sectorSize;
    // A chunk below 2^30 doubles to less than 2^31, so the result fits 32 bits; a larger size
    // stops here with a chunk smaller than asked.
    while (chunk < size && chunk < (std::int64_t{1} << 30))
        chunk *= 2;
    return static_cast<std::int32_t>(chunk);
}

void closeSection() {
    // The flag makes a second close, or a close without a start, harmless: deleting an
    // uninitialised section is undefined.
    if (gSectionReady)
        win::DeleteCriticalSection(&gSection);
    gSectionReady = false;
}

} // namespace qzcache

using namespace qzcache;

void QZCachedFile::startModule() {
    if (!gSectionReady) {
        win::InitializeCriticalSection(&gSection);
        gSectionReady = true;
    }
}

win::HANDLE QZCachedFile::openRaw(const char* path, bool forWriting) {
    if (!path)
        return win::INVALID_HANDLE_VALUE;
    win::HANDLE h =
        forWriting ? win::CreateFileA(path, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                      win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_WRITE_THROUGH |
                                          win::FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr)
                   : win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                      win::OPEN_EXISTING,
                                      win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_NO_BUFFERING |
                                          win::FILE_FLAG_SEQUENTIAL_SCAN,
                                      nullptr);
    if (h == win::INVALID_HANDLE_VALUE)
        return h;
    // Only paths on a drive: a network path is refused.
    char full[win::MAX_PATH];
    win::DWORD n = win::GetFullPathNameA(path, sizeof full, full, nullptr);
    // The full name must have a colon at index 1, which a name starting with two backslashes
    // lacks. The handle is already open here, so it is closed before the refusal.
    if (n < 2 || n >= sizeof full || full[1] != ':') {
        win::CloseHandle(h);
        return win::INVALID_HANDLE_VALUE;
    }
    if (!forWriting) {
        // Touch the first sector, as the drive is woken up by it.
        char scratch[512];
        win::DWORD got = 0;
        win::ReadFile(h, scratch, sizeof scratch, &got, nullptr);
        // Back to offset 0, so that the first readRaw gets the start of the file.
        win::SetFilePointer(h, 0, nullptr, win::FILE_BEGIN);
    }
    return h;
}

// Returns the bytes read, 0 at the end of the file and -1 on failure. Short reads are passed on,
// so the caller compares the result with what it asked for.
std::int32_t QZCachedFile::readRaw(win::HANDLE handle, void* into, std::int32_t count) {
    if (handle == win::INVALID_HANDLE_VALUE || count < 0)
        return -1;
    win::DWORD got = 0;
    if (!win::ReadFile(handle, into, static_cast<win::DWORD>(count), &got, nullptr))
        return -1;
    return static_cast<std::int32_t>(got);
}

std::int32_t QZCachedFile::writeRaw(win::HANDLE handle, const void* from, std::int32_t count) {
    if (handle == win::INVALID_HANDLE_VALUE || count < 0)
        return -1;
    win::DWORD put = 0;
    if (!win::WriteFile(handle, from, static_cast<win::DWORD>(count), &put, nullptr))
        return -1;
    return static_cast<std::int32_t>(put);
}

// The handle comes by value: the caller must reset its own copy, or a later close would hit a dead
// handle.
void QZCachedFile::closeHandle(win::HANDLE handle) {
    if (handle != win::INVALID_HANDLE_VALUE && handle != nullptr)
        win::CloseHandle(handle);
}

// A failed query gives 0, the same as an empty file. Sizes beyond 31 bits are capped, so 3 GiB is
// reported as 0x7FFFFFFF.
std::int32_t QZCachedFile::fileSize(win::HANDLE handle) {
    if (handle == win::INVALID_HANDLE_VALUE)
        return 0;
    win::DWORD high = 0;
    win::DWORD low = win::GetFileSize(handle, &high);
    if (low == win::INVALID_FILE_SIZE)
        return 0;
    if (high || low > 0x7FFFFFFFu)
        return 0x7FFFFFFF;
    return static_cast<std::int32_t>(low);
}

win::DWORD QZCachedFile::workerMain(void* self) {
    auto* file = static_cast<QZCachedFile*>(self);
    for (;;) {
        // While a copy runs the next go follows within microseconds: look a while before
        // going to sleep.
        bool go = false;
        for (int spin = 0; spin < 200 && !go; ++spin) {
            go = win::WaitForSingleObject(file->goEvent, 0) == win::WAIT_OBJECT_0;
            if (!go)
                win::SwitchToThread();
        }
        if (!go)
            win::WaitForSingleObject(file->goEvent, win::INFINITE);
        // The state is looked at after waking, so ending the thread takes state 0 or 9 and a
        // signal on goEvent. After a failed step the thread reports ready and stays until that
        // next signal.
        if (file->state == 0 || file->state == 9)
            break;
        file->workerAct();
        win::SetEvent(file->readyEvent);
    }
    // Whoever waits for the thread's last answer is released as well.
    win::SetEvent(file->readyEvent);
    return 0;
}

// One odd state, on the worker thread, while the main thread leaves the file alone.
void QZCachedFile::workerAct() {
    // Works at any step, because closeHandle skips handles that were never opened.
    auto fail = [this] {
        closeHandle(srcHandle);
        closeHandle(destHandle);
        srcHandle = destHandle = win::INVALID_HANDLE_VALUE;
        state = 0;
    };
    switch (state) {
    case 1: {
        win::EnterCriticalSection(&gSection);
        char* path = badDestination_ ? nullptr : QZPathResolveFilename(name);
        bool ok = path != nullptr;
        if (ok) {
            // The source first, so that a missing one leaves the destination untouched.
            srcHandle = openRaw(path, false);
            ok = srcHandle != win::INVALID_HANDLE_VALUE;
        }
        if (ok && destPath) {
            char a[win::MAX_PATH], b[win::MAX_PATH];
            // Full names are compared without regard to case, so "a.dat" and ".\A.DAT" are the
            // same file; such a destination is not opened, as creating it would empty the source.
            bool same = win::GetFullPathNameA(path, sizeof a, a, nullptr) &&
                        win::GetFullPathNameA(destPath, sizeof b, b, nullptr) &&
                        win::_stricmp(a, b) == 0;
            if (!same) {
                destHandle = openRaw(destPath, true);
                createdCopy_ = destHandle != win::INVALID_HANDLE_VALUE;
            }
            ok = destHandle != win::INVALID_HANDLE_VALUE;
        }
        if (ok) {
            size = fileSize(srcHandle);
            remaining = size;
            sectorSize = sectorSizeOf(path);
            // The source is opened without buffering, where transfers go by whole sectors, so the
            // chunk becomes a sector multiple before the buffer is allocated.
            chunkSize = roundChunk(chunkSize, sectorSize);
            if (destPath) {
                chunkBuffer = static_cast<std::uint8_t*>(
                    win::VirtualAlloc(nullptr, static_cast<std::size_t>(chunkSize),
                                      win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE));
                ok = chunkBuffer != nullptr;
            } else {
                // Asking for zero bytes would fail, so an empty file gets one byte and still has a
                // non-null memory pointer.
                memory = static_cast<std::uint8_t*>(
                    win::VirtualAlloc(nullptr, static_cast<std::size_t>(std::max(size, 1)),
                                      win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE));
                writePointer = memory;
                ok = memory != nullptr;
            }
        }
        delete[] path;
        win::LeaveCriticalSection(&gSection);
        if (ok)
            state = 2;
        else
            fail();
        break;
    }
    case 3: {
        if (remaining == 0) {
            chunkFill_ = 0; // an empty file: nothing to read
        } else if (destPath) {
            std::int32_t want = std::min(remaining, chunkSize);
            std::int32_t got = readRaw(srcHandle, chunkBuffer, want);
            chunkFill_ = got;
            if (got <= 0 || got != want) {
                fail(); // a short read before the end is an error
                break;
            }
        } else {
            // Whole chunks, then the tail sector by sector, never past what remains.
            std::int32_t want = remaining < chunkSize ? sectorSize : chunkSize;
            want = std::min(want, remaining);
            std::int32_t got = readRaw(srcHandle, writePointer, want);
            if (got <= 0 || got != want) {
                fail();
                break;
            }
            writePointer += got;
            // When loading to memory the count falls here; in a copy it falls in state 5, once the
            // chunk is written.
            remaining -= got;
        }
        state = 4;
        break;
    }
    case 5: {
        std::int32_t put = writeRaw(destHandle, chunkBuffer, chunkFill_);
        // For an empty file both numbers are 0 and the step passes; a short write, as on a full
        // disk, fails the copy.
        if (put != chunkFill_) {
            fail();
            break;
        }
        remaining -= put;
        state = 6;
        break;
    }
    case 7: {
        closeHandle(srcHandle);
        srcHandle = win::INVALID_HANDLE_VALUE;
        if (destPath) {
            if (chunkBuffer)
                win::VirtualFree(chunkBuffer, 0, win::MEM_RELEASE);
            chunkBuffer = nullptr;
            closeHandle(destHandle);
            destHandle = win::INVALID_HANDLE_VALUE;
            win::StatInfo st{};
            // Measured by name after the handle is closed. A failed query gives -1, which cannot
            // equal a size, so the state becomes 0.
            destSize = win::_stat(destPath, &st) == 0 ? static_cast<std::int32_t>(st.size) : -1;
            state = destSize == size ? 8 : 0;
        } else {
            state = 8;
        }
        break;
    }
    default:
        break;
    }
}

namespace {
QZAppInitTerm gInitTerm{&QZCachedFile::startModule, &QZCachedFile::closeModule, 8};
// The comma expression exists for its call: initialising this constant registers gInitTerm, which
// is defined above it and so is ready first.
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
