// Cached files: the caches, their queue and background task, and their completion.
#include "qzcachef.h"

#include "qzapp.h"
#include "qzcachfi.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzpath.h"
#include "qztask.h"
#include "win/crt.h"
#include "win/files.h"
#include "win/threads.h"
#include "win/user.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace qzcache {

std::vector<QZCachedFile*> gFiles; // in creation order
std::vector<QZCachedFile*> gQueue; // ascending priority, equal ones in arrival order
bool gSuspended = false;
std::string gBaseDir;
QZTask* gTask = nullptr;

} // namespace qzcache

using namespace qzcache;

namespace {

char* copyText(const char* s) {
    std::size_t n = std::strlen(s);
    char* out = new char[n + 1];
    std::memcpy(out, s, n + 1);
    return out;
}

// A destination must be a plain file name: no folder, drive or parent step.
bool plainFileName(const char* name) {
    if (!name || !*name || std::strpbrk(name, "\\/:"))
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

std::string fullPath(const char* path) {
    char buf[win::MAX_PATH];
    win::DWORD n = win::GetFullPathNameA(path, sizeof buf, buf, nullptr);
    if (n == 0 || n >= sizeof buf)
        return {};
    return buf;
}

bool gInTask = false;     // the background task's link is running
bool gTaskParked = false; // the queue emptied during the task's own run

// The file the background task works on: the first in the queue not held.
QZCachedFile* inWork();

// One turn of the main loop takes as many steps as the worker finishes within about a
// millisecond, waiting for it in between rather than handing the processor back to the loop.
constexpr auto kTurnBudget = std::chrono::microseconds(1000);
constexpr int kMaxStepsPerTurn = 512;

void runBackground(void*) {
    gInTask = true;
    const auto until = std::chrono::steady_clock::now() + kTurnBudget;
    for (int i = 0; i < kMaxStepsPerTurn; ++i) {
        QZCachedFile::backgroundTask();
        QZCachedFile* f = inWork();
        if (!f || !f->thread || gTaskParked || std::chrono::steady_clock::now() >= until)
            break;
        // A chunk takes the worker some microseconds: look again before going to sleep.
        bool ready = false;
        for (int spin = 0; spin < 200 && !ready; ++spin) {
            ready = win::WaitForSingleObject(f->readyEvent, 0) == win::WAIT_OBJECT_0;
            if (!ready)
                win::SwitchToThread();
        }
        if (!ready && win::WaitForSingleObject(f->readyEvent, 1) != win::WAIT_OBJECT_0)
            break;
        win::SetEvent(f->readyEvent); // the step takes it
    }
    gInTask = false;
}

// The background task: made when the first file enters the queue, deleted when it empties.
void addTask() {
    if (gTask) {
        gTaskParked = false;
        gTask->suspended = gSuspended;
        return;
    }
    QZLinkToFct link(&runBackground);
    gTask = new QZTask(&link, 0);
    gTask->suspended = gSuspended;
    if (QZApp* app = QZApp::getApp()) {
        app->removeTask(gTask);
        app->addTask(gTask);
    }
}

void removeTask() {
    if (gInTask && gTask) {
        // Not during its own call: it is parked and deleted, or used again, later.
        gTask->suspended = true;
        gTaskParked = true;
        return;
    }
    delete gTask; // leaves the application's task list
    gTask = nullptr;
    gTaskParked = false;
}

void leaveQueue(QZCachedFile* file) {
    auto it = std::find(gQueue.begin(), gQueue.end(), file);
    if (it == gQueue.end())
        return;
    gQueue.erase(it);
    if (gQueue.empty())
        removeTask();
}

void enterQueue(QZCachedFile* file) {
    if (gQueue.empty())
        addTask();
    auto at = std::upper_bound(
        gQueue.begin(), gQueue.end(), file,
        [](const QZCachedFile* a, const QZCachedFile* b) { return a->priority < b->priority; });
    gQueue.insert(at, file);
}

void yieldBriefly() {
    win::SwitchToThread();
}

} // namespace

QZCachedFile::QZCachedFile(const char* fileName, const char* destination, const QZLink* link,
                           std::uint32_t priority_)
    : completionLink(link ? link->clone() : nullptr), priority(priority_), name(copyText(fileName)),
      srcHandle(win::INVALID_HANDLE_VALUE), destHandle(win::INVALID_HANDLE_VALUE) {
    if (destination) {
        if (plainFileName(destination)) {
            std::string base = gBaseDir;
            if (base.empty()) {
                char cwd[win::MAX_PATH];
                if (win::GetCurrentDirectoryA(sizeof cwd, cwd) < sizeof cwd)
                    base = cwd;
            }
            if (!base.empty() && base.back() != '\\')
                base += '\\';
            destPath = copyText((base + destination).c_str());
            // One copy per destination: a second cache would overwrite, and later delete,
            // the copy that another one's streams read.
            std::string mine = fullPath(destPath);
            for (const QZCachedFile* other : gFiles)
                if (other->destPath && !mine.empty() &&
                    win::_stricmp(fullPath(other->destPath).c_str(), mine.c_str()) == 0)
                    badDestination_ = true;
        } else {
            // Still a disk cache, but one that cannot be made.
            destPath = copyText(destination);
            badDestination_ = true;
        }
    }
    gFiles.push_back(this);
}

QZCachedFile::~QZCachedFile() {
    stopIO();
    QZIStreamDLL16::cachedFileGone(this);
    closeHandle(srcHandle);
    closeHandle(destHandle);
    srcHandle = destHandle = win::INVALID_HANDLE_VALUE;
    delete[] name;
    if (chunkBuffer)
        win::VirtualFree(chunkBuffer, 0, win::MEM_RELEASE);
    if (memory)
        win::VirtualFree(memory, 0, win::MEM_RELEASE);
    if (destPath && createdCopy_)
        win::DeleteFileA(destPath);
    delete[] destPath;
    std::erase(gFiles, this);
    if (!inCompletion)
        delete completionLink; // else the call that runs it deletes it afterwards
}

QZCachedFile* QZCachedFile::find(const char* fileName) {
    if (!fileName)
        return nullptr;
    for (QZCachedFile* f : gFiles)
        if (win::_stricmp(f->name, fileName) == 0)
            return f;
    return nullptr;
}

bool QZCachedFile::isCached(const char* fileName) {
    return fileName && *fileName && find(fileName) != nullptr;
}

QZCachedFile* QZCachedFile::cache(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    if (QZCachedFile* existing = find(fileName)) {
        ++existing->useCount;
        return finishNow(existing) ? existing : nullptr;
    }
    auto* f = new QZCachedFile(fileName, nullptr, nullptr, 0);
    f->copyMemoryNow();
    if (f->failed) {
        delete f;
        return nullptr;
    }
    f->useCount = 1;
    return f;
}

QZCachedFile* QZCachedFile::cache(const char* fileName, const char* destination) {
    if (!fileName || !*fileName)
        return nullptr;
    if (QZCachedFile* existing = find(fileName)) {
        ++existing->useCount;
        return finishNow(existing) ? existing : nullptr;
    }
    auto* f = new QZCachedFile(fileName, destination ? destination : "", nullptr, 0);
    f->copyDiskNow();
    if (f->failed) {
        delete f;
        return nullptr;
    }
    f->useCount = 1;
    return f;
}

QZCachedFile* QZCachedFile::cacheInBkgd(const char* fileName, const QZLink* link,
                                        std::uint32_t priority, bool startNow) {
    if (!fileName || !*fileName)
        return nullptr;
    if (QZCachedFile* existing = find(fileName))
        return existing;
    auto* f = new QZCachedFile(fileName, nullptr, link, priority);
    f->startIO();
    if (startNow) {
        f->step();
        f->waitIdle();
    }
    return f;
}

QZCachedFile* QZCachedFile::cacheInBkgd(const char* fileName, const char* destination,
                                        const QZLink* link, std::uint32_t priority, bool startNow) {
    if (!fileName || !*fileName)
        return nullptr;
    if (QZCachedFile* existing = find(fileName))
        return existing;
    auto* f = new QZCachedFile(fileName, destination ? destination : "", link, priority);
    f->startIO();
    if (startNow) {
        f->step();
        f->waitIdle();
    }
    return f;
}

void QZCachedFile::uncache(const char* fileName) {
    QZCachedFile* f = find(fileName);
    if (!f)
        return;
    if (f->useCount > 0)
        --f->useCount;
    if (f->useCount == 0 && f->streamCount <= 0)
        delete f;
}

void QZCachedFile::releaseStream(QZCachedFile* file) {
    if (!file || std::find(gFiles.begin(), gFiles.end(), file) == gFiles.end())
        return;
    if (file->streamCount > 0)
        --file->streamCount;
    if (file->streamCount == 0 && file->useCount == 0)
        delete file;
}

bool QZCachedFile::finishNow(QZCachedFile* file) {
    if (!file)
        return false;
    if (file->done)
        return true;
    std::int32_t former = file->chunkSize;
    if (!file->failed && file->thread && file->chunkSize < 65536)
        file->setChunkSize(65536);
    while (!file->done && !file->failed) {
        if (!file->thread) {
            file->failed = true; // nothing left to finish the copy
            break;
        }
        file->step();
        if (!file->done && !file->failed)
            yieldBriefly();
    }
    file->chunkSize = former;
    if (file->failed) {
        delete file;
        return false;
    }
    file->callCompletion();
    return true;
}

std::int32_t QZCachedFile::getBufferSize(const char* fileName) {
    QZCachedFile* f = find(fileName);
    return f ? f->chunkSize : 0;
}

void QZCachedFile::setBufferSize(const char* fileName, std::int32_t newSize) {
    if (QZCachedFile* f = find(fileName))
        f->setChunkSize(newSize);
}

void QZCachedFile::suspendBkgd() {
    gSuspended = true;
    if (gTask)
        gTask->suspended = true;
}

void QZCachedFile::resumeBkgd() {
    gSuspended = false;
    if (gTask && !gTaskParked)
        gTask->suspended = false;
}

void QZCachedFile::holdAll() {
    for (QZCachedFile* f : gFiles)
        ++f->holdCount;
}

void QZCachedFile::releaseAll() {
    for (QZCachedFile* f : gFiles)
        if (f->holdCount > 0)
            --f->holdCount;
}

void QZCachedFile::setPriority(QZCachedFile* file, std::uint32_t newPriority) {
    if (!file)
        return;
    auto it = std::find(gQueue.begin(), gQueue.end(), file);
    file->priority = newPriority;
    if (it == gQueue.end())
        return;
    gQueue.erase(it);
    auto at = std::upper_bound(
        gQueue.begin(), gQueue.end(), file,
        [](const QZCachedFile* a, const QZCachedFile* b) { return a->priority < b->priority; });
    gQueue.insert(at, file);
}

void QZCachedFile::setBaseDirectory(const char* directory) {
    gBaseDir = directory ? directory : "";
}

void QZCachedFile::callCompletion() {
    if (!completionLink)
        return;
    // A handler that deletes this file leaves the link to the outermost call running it,
    // which deletes it afterwards: no link goes during its own call.
    QZLink* link = completionLink;
    const bool outermost = !inCompletion;
    inCompletion = true;
    QZGuard guard(*this);
    link->call();
    if (!guard) {
        if (outermost)
            delete link;
        return;
    }
    if (outermost)
        inCompletion = false;
}

void QZCachedFile::copyMemoryNow() {
    char* path = QZPathResolveFilename(name);
    if (path) {
        srcHandle = openRaw(path, false);
        delete[] path;
    }
    bool ok = srcHandle != win::INVALID_HANDLE_VALUE;
    if (ok) {
        size = fileSize(srcHandle);
        memory = static_cast<std::uint8_t*>(
            win::VirtualAlloc(nullptr, static_cast<std::size_t>(std::max(size, 1)),
                              win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE));
        ok = memory != nullptr;
    }
    if (ok) {
        win::MEMORY_BASIC_INFORMATION info{};
        win::VirtualQuery(memory, &info, sizeof info);
        memoryRegion_ = static_cast<std::int32_t>(info.RegionSize);
        remaining = memoryRegion_;
        // One read of the whole region stops at the end of the file.
        std::int32_t got = readRaw(srcHandle, memory, memoryRegion_);
        ok = got == size;
    }
    closeHandle(srcHandle);
    srcHandle = win::INVALID_HANDLE_VALUE;
    (ok ? done : failed) = true;
    callCompletion();
}

void QZCachedFile::copyDiskNow() {
    bool ok = !badDestination_;
    char* path = ok ? QZPathResolveFilename(name) : nullptr;
    if (path) {
        // Never overwrite the source with its own copy.
        std::string from = fullPath(path), to = fullPath(destPath);
        if (!from.empty() && win::_stricmp(from.c_str(), to.c_str()) != 0) {
            // The source first, so that a missing one leaves the destination untouched.
            srcHandle = openRaw(path, false);
            if (srcHandle != win::INVALID_HANDLE_VALUE) {
                destHandle = openRaw(destPath, true);
                createdCopy_ = destHandle != win::INVALID_HANDLE_VALUE;
            }
        }
        delete[] path;
    }
    ok = ok && destHandle != win::INVALID_HANDLE_VALUE && srcHandle != win::INVALID_HANDLE_VALUE;
    if (ok) {
        size = fileSize(srcHandle);
        remaining = size;
        auto* transfer = static_cast<std::uint8_t*>(win::VirtualAlloc(
            nullptr, 65536, win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE));
        ok = transfer != nullptr;
        while (ok && remaining > 0) {
            std::int32_t want = std::min(remaining, 65536);
            std::int32_t got = readRaw(srcHandle, transfer, want);
            // A short read before the end fails the copy.
            if (got != want || writeRaw(destHandle, transfer, got) != got) {
                ok = false;
                break;
            }
            remaining -= got;
        }
        if (transfer)
            win::VirtualFree(transfer, 0, win::MEM_RELEASE);
    }
    closeHandle(srcHandle);
    closeHandle(destHandle);
    srcHandle = destHandle = win::INVALID_HANDLE_VALUE;
    if (ok) {
        win::StatInfo st{};
        destSize = win::_stat(destPath, &st) == 0 ? static_cast<std::int32_t>(st.size) : -1;
        ok = destSize == size;
    }
    (ok ? done : failed) = true;
    callCompletion();
}

void QZCachedFile::startIO() {
    enterQueue(this);
    state = 1;
    goEvent = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    readyEvent = win::CreateEventA(nullptr, win::FALSE, win::TRUE, nullptr);
    startModule();
    thread = win::CreateThread(nullptr, 4096, &QZCachedFile::workerMain, this, 0, nullptr);
    if (!thread) {
        win::CloseHandle(goEvent);
        win::CloseHandle(readyEvent);
        goEvent = readyEvent = nullptr;
        leaveQueue(this);
        failed = true;
    }
}

void QZCachedFile::step() {
    if (!thread)
        return;
    if (win::WaitForSingleObject(readyEvent, 0) != win::WAIT_OBJECT_0)
        return; // the worker is busy
    switch (state) {
    case 2:
        state = 3;
        break;
    case 4:
        state = destPath ? 5 : (remaining == 0 ? 7 : 3);
        break;
    case 6:
        state = remaining == 0 ? 7 : 3;
        break;
    case 8:
        state = 9;
        break;
    default:
        break; // odd states are the worker's
    }
    bool last = state == 0 || state == 9;
    win::SetEvent(goEvent);
    if (last) {
        leaveQueue(this);
        win::WaitForSingleObject(thread, win::INFINITE);
        win::CloseHandle(thread);
        win::CloseHandle(goEvent);
        win::CloseHandle(readyEvent);
        thread = goEvent = readyEvent = nullptr;
        (state == 0 ? failed : done) = true;
    }
}

void QZCachedFile::waitIdle() {
    if (!thread)
        return;
    win::WaitForSingleObject(readyEvent, win::INFINITE);
    win::SetEvent(readyEvent);
}

void QZCachedFile::setChunkSize(std::int32_t newSize) {
    if (newSize <= 0 || newSize == chunkSize)
        return;
    if (done || failed || !thread) {
        chunkSize = newSize;
        return;
    }
    if (state == 1)
        step(); // let the worker open, which tells the sector size
    waitIdle();
    if (!thread || state == 0) {
        return;
    }
    std::int32_t rounded = roundChunk(newSize, sectorSize);
    if (destPath && state == 4) {
        // A chunk read but not written goes out first.
        step();
        waitIdle();
        if (!thread || state == 0)
            return;
    }
    if (destPath) {
        auto* fresh = static_cast<std::uint8_t*>(
            win::VirtualAlloc(nullptr, static_cast<std::size_t>(rounded),
                              win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE));
        if (!fresh)
            return; // keeps the old buffer and size
        if (chunkBuffer)
            win::VirtualFree(chunkBuffer, 0, win::MEM_RELEASE);
        chunkBuffer = fresh;
    }
    chunkSize = rounded;
    step();
}

void QZCachedFile::stopIO() {
    leaveQueue(this);
    if (!thread)
        return;
    win::WaitForSingleObject(readyEvent, win::INFINITE);
    state = 9;
    win::SetEvent(goEvent);
    win::WaitForSingleObject(thread, win::INFINITE);
    win::CloseHandle(thread);
    win::CloseHandle(goEvent);
    win::CloseHandle(readyEvent);
    thread = goEvent = readyEvent = nullptr;
}

namespace {
QZCachedFile* inWork() {
    if (gSuspended)
        return nullptr;
    for (QZCachedFile* f : gQueue)
        if (f->holdCount <= 0)
            return f;
    return nullptr;
}
} // namespace

void QZCachedFile::backgroundTask() {
    QZCachedFile* file = inWork();
    if (!file)
        return;
    // The copy goes on next turn: the main loop does not wait in between.
    win::yieldNoWait();
    file->step();
    if (file->failed)
        delete file;
    else if (file->done)
        file->callCompletion();
}

void QZCachedFile::closeModule() {
    // Workers stop and caches (with their disk copies) go before the critical section. A
    // cache that streams still read is complete and has no worker; it goes, with its copy,
    // when the last of them closes.
    std::vector<QZCachedFile*> files = gFiles;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if ((*it)->streamCount > 0) {
            (*it)->stopIO();
            (*it)->useCount = 0;
        } else {
            delete *it;
        }
    }
    gQueue.clear();
    removeTask();
    closeSection();
}
