// Cached files: a copy of a file kept in memory or on the hard disk, made at
// once or in the background by a worker thread of its own that advances in
// lock-step with a main-loop task.
//
// A disk copy's destination is a plain file name (no separator, drive or "..")
// inside the base directory (setBaseDirectory; the current folder by default).
#pragma once

#include "qzguard.h"
#include "win/types.h"

#include <cstdint>

class QZLink;
class QZTask;

class QZCachedFile : public QZGuarded {
public:
    // A memory copy made at once; null on failure. An existing cache gains a use.
    static QZCachedFile* cache(const char* name);
    // A disk copy made at once, written to the destination in the base directory.
    static QZCachedFile* cache(const char* name, const char* destination);
    // A memory copy made in the background (no use counted); the link is cloned.
    static QZCachedFile* cacheInBkgd(const char* name, const QZLink* link, std::uint32_t priority,
                                     bool startNow = false);
    static QZCachedFile* cacheInBkgd(const char* name, const char* destination, const QZLink* link,
                                     std::uint32_t priority, bool startNow = false);
    static QZCachedFile* find(const char* name);
    static bool isCached(const char* name);
    // Drops one use; at none the cache goes once no stream reads it.
    static void uncache(const char* name);
    // Completes a background copy at once; on failure the cache is deleted.
    static bool finishNow(QZCachedFile* file);
    static std::int32_t getBufferSize(const char* name);
    static void setBufferSize(const char* name, std::int32_t size);
    static void suspendBkgd();
    static void resumeBkgd();
    static void holdAll();
    static void releaseAll();
    static void setPriority(QZCachedFile* file, std::uint32_t priority);
    static void setBaseDirectory(const char* directory);

    // File primitives over CreateFileA handles (INVALID_HANDLE_VALUE as -1).
    static win::HANDLE openRaw(const char* path, bool forWriting);
    static std::int32_t readRaw(win::HANDLE handle, void* buffer, std::int32_t count);
    static std::int32_t writeRaw(win::HANDLE handle, const void* buffer, std::int32_t count);
    static void closeHandle(win::HANDLE handle);
    static std::int32_t fileSize(win::HANDLE handle);

    // Streams reading the cache count themselves; the last one out deletes a cache that
    // has no use left.
    void addStream() { ++streamCount; }
    static void releaseStream(QZCachedFile* file);

    // One background step (the task's work); public for the task and for tests.
    static void backgroundTask();
    // Start-up and closing of the module: the critical section, the workers and the caches.
    static void startModule();
    static void closeModule();

    // Waits until the worker is between steps (its fields may then be read), leaving it so.
    void waitIdle();

    bool isMemory() const { return destPath == nullptr; }
    bool isDone() const { return done; }
    bool isFailed() const { return failed; }
    std::int32_t getState() const { return state; }

    std::int32_t holdCount = 0;
    QZLink* completionLink = nullptr;
    bool inCompletion = false; // the completion link runs (the outermost call frees it)
    std::uint32_t priority = 0;
    bool done = false;
    bool failed = false;
    std::int32_t remaining = 0;
    char* name = nullptr;
    win::HANDLE srcHandle;
    std::int32_t size = 0;
    std::int32_t useCount = 0;
    std::int32_t streamCount = 0;
    std::uint8_t* memory = nullptr;
    std::uint8_t* writePointer = nullptr;
    char* destPath = nullptr;
    win::HANDLE destHandle;
    std::int32_t destSize = 0;
    std::uint8_t* chunkBuffer = nullptr;
    std::int32_t state = 0;
    std::int32_t chunkSize = 8192;
    win::HANDLE goEvent = nullptr;
    win::HANDLE readyEvent = nullptr;
    win::HANDLE thread = nullptr;
    std::int32_t sectorSize = 512;

    ~QZCachedFile();

private:
    QZCachedFile(const char* name, const char* destination, const QZLink* link,
                 std::uint32_t priority);
    QZCachedFile(const QZCachedFile&) = delete;
    QZCachedFile& operator=(const QZCachedFile&) = delete;

    void copyMemoryNow();
    void copyDiskNow();
    void startIO();
    void stopIO();
    void step();
    void setChunkSize(std::int32_t size);
    void callCompletion();
    static win::DWORD workerMain(void* self);
    void workerAct();

    std::int32_t memoryRegion_ = 0; // bytes of the memory region
    std::int32_t chunkFill_ = 0;    // bytes in the transfer buffer
    bool createdCopy_ = false;      // the disk copy was written by this cache
    bool badDestination_ = false;
};
