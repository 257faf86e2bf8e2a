/*
 * Feeds a file to its stream in one of three ways: in place from a cached file's memory, whole
 * into one buffer, or chunk by chunk. The constructor finds the size and any finished cached copy,
 * and the first fill opens the file. close rewinds the stream, so the next fill starts from the
 * beginning. All streams share gInfo, which remembers one file's size and may keep its descriptor
 * open for the next stream to use.
 */
#include "qzapp.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzpath.h"
#include "win/files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

char* copyText(const char* s) {
    std::size_t n = std::strlen(s);
    char* out = new char[n + 1];
    std::memcpy(out, s, n + 1);
    return out;
}

// The one-entry information cache.
struct InfoCache {
    bool enabled = false;
    bool holds = false;
    std::int32_t found = 0;
    std::int32_t size = 0;
    std::string name;
    // Owned by the cache until a stream takes it over. After that it is -1 while holds stays true,
    // so the size can still be answered.
    int handle = -1;

    void empty() {
        if (handle >= 0)
            win::_close(handle);
        handle = -1;
        // found and size keep their old values, which count for nothing while holds is false.
        holds = false;
        name.clear();
    }
    bool has(const char* n) const { return holds && strcasecmp(name.c_str(), n) == 0; }
};
InfoCache gInfo;

int openForReading(QZCachedFile* cachedFile, const char* name) {
    // A cached copy on disk is opened directly and goes before the search for the original name.
    if (cachedFile && cachedFile->destPath)
        return win::_open(cachedFile->destPath, win::_O_RDONLY | win::_O_BINARY);
    char* path = QZPathResolveFilename(name);
    if (!path)
        return -1;
    int fd = win::_open(path, win::_O_RDONLY | win::_O_BINARY);
    delete[] path;
    return fd;
}

// Reads count bytes from offset; answers the bytes read, or -1 on an error.
std::int32_t readAt(int fd, std::int32_t offset, std::uint8_t* into, std::int32_t count) {
    if (win::_lseek(fd, offset, SEEK_SET) != offset)
        return -1;
    return win::_read(fd, into, static_cast<unsigned>(count));
}

} // namespace

QZIStreamFile::QZIStreamFile(const char* name_, std::int32_t bufSize_, void* buffer_,
                             std::int32_t capacity)
    : QZIStream(bufSize_, buffer_, capacity), name(copyText(name_ ? name_ : "")) {
    if (!*name)
        valid_ = false;
    if (!valid_)
        return;
    // This comes before the look-up because getInfo may finish a pending cached file. One that is
    // still unfinished afterwards is ignored, and the original is read.
    Info info = getInfo(name);
    size = info.found ? info.size : 0;
    cachedFile = QZCachedFile::find(name);
    if (cachedFile && !cachedFile->done)
        cachedFile = nullptr;
    if (!cachedFile)
        return;
    // Balanced by releaseStream in the destructor.
    cachedFile->addStream();
    if (cachedFile->isMemory()) {
        // Read in place: whole, whatever was asked.
        memCached = true;
        bufSize = kQZIStreamCache;
        cached = true;
        userBuffer = false;
        capacity_ = -1;
        buffer = cachedFile->memory;
        size = cachedFile->size;
        bufSize = size;
        fill();
    }
}

QZIStreamFile::~QZIStreamFile() {
    // close still reads cachedFile->memory, so it must run before the cached file is released.
    close();
    if (cachedFile) {
        // For the last stream on a disk copy, the descriptor that gInfo may hold on that copy is
        // closed first, so none stays open past the release.
        if (cachedFile->streamCount == 1 && !cachedFile->isMemory() && gInfo.enabled &&
            gInfo.has(name))
            gInfo.empty();
        QZCachedFile::releaseStream(cachedFile);
    }
    delete[] name;
}

const char* QZIStreamFile::getClassName() const {
    return "QZIStreamFile";
}

std::int32_t QZIStreamFile::fill() {
    if (!valid_)
        return 0;
    if (memCached) {
        committed = true;
        return deliverWhole();
    }
    if (!committed) {
        // Reuses the descriptor left by getInfo. A chunked stream needs it for many reads and
        // takes it over; a whole-file read needs it once, so it borrows it and the cache stays the
        // owner.
        if (gInfo.has(name) && gInfo.handle >= 0) {
            handle = gInfo.handle;
            if (!cached) {
                gInfo.handle = -1; // taken over
                ownHandle_ = true;
            } else {
                ownHandle_ = false;
            }
        } else {
            handle = openForReading(cachedFile, name);
            ownHandle_ = true;
        }
        if (handle < 0 || !prepareBuffer()) {
            // Being committed at the end of the data makes later fills return 0 without another
            // attempt to open, until close resets both.
            committed = true;
            position = size;
            return 0;
        }
        if (cached) {
            // The whole file, at most the size found when the stream was made.
            std::int32_t got = size > 0 ? readAt(handle, 0, buffer, size) : 0;
            // If the file has shrunk since its size was taken, the size follows what was read: 100
            // expected and 80 read leaves 80. An error leaves 0.
            size = got > 0 ? got : 0;
            if (ownHandle_)
                win::_close(handle);
            handle = -1;
            ownHandle_ = false;
        }
    }
    if (cached)
        return deliverWhole();
    committed = true;
    if (position >= size || handle < 0)
        return 0;
    // The last chunk is cut to what remains. With a size of 10000 and a buffer of 4096, the reads
    // are 4096, 4096 and 1808 bytes.
    std::int32_t want = position + bufSize < size ? bufSize : size - position;
    std::int32_t got = readAt(handle, position, buffer, want);
    if (got <= 0) {
        // An error or a file cut short ends the stream.
        position = size;
        data = nullptr;
        return 0;
    }
    data = buffer;
    chunkOffset = position;
    position += got;
    return got;
}

void QZIStreamFile::close() {
    if (handle >= 0 && ownHandle_)
        win::_close(handle);
    handle = -1;
    ownHandle_ = false;
    // The memory belongs to the cached file, so the stream just points back to its start instead
    // of releasing it, and stays committed.
    if (memCached)
        buffer = cachedFile ? cachedFile->memory : nullptr;
    else
        releaseBuffer();
    data = nullptr;
    chunkOffset = 0;
    position = 0;
    committed = memCached;
}

QZIStream* QZIStreamFile::clone() {
    // The copy opens the file for itself and gets no caller's buffer. A memory-backed stream has
    // overwritten bufSize with the file's size, so cached streams pass kQZIStreamCache instead.
    auto* copy = new QZIStreamFile(name, cached ? kQZIStreamCache : bufSize, nullptr);
    copy->shareCount = shareCount;
    copy->copyChunkOf(*this);
    return copy;
}

QZIStreamFile::Info QZIStreamFile::getInfo(const char* fileName) {
    Info info{0, 0, 0};
    if (!fileName || !*fileName)
        return info;
    // Another name evicts the held entry, so at most one descriptor is kept open here.
    if (gInfo.enabled && gInfo.holds && !gInfo.has(fileName))
        gInfo.empty();
    if (gInfo.enabled && gInfo.has(fileName)) {
        info.found = gInfo.found;
        info.size = gInfo.size;
        return info;
    }
    QZCachedFile* cachedFile = QZCachedFile::find(fileName);
    // The first request for an unfinished cached file completes it on the spot. If that fails, the
    // original file is opened below as if it had no cached copy.
    if (cachedFile && cachedFile->useCount == 0 && !cachedFile->done) {
        cachedFile->useCount = 1;
        if (!QZCachedFile::finishNow(cachedFile))
            cachedFile = nullptr;
    } else if (cachedFile && cachedFile->useCount == 0) {
        cachedFile->useCount = 1;
    }
    if (cachedFile && cachedFile->done && cachedFile->isMemory()) {
        info.found = 1;
        info.size = cachedFile->size;
    } else {
        int fd = openForReading(cachedFile && cachedFile->done ? cachedFile : nullptr, fileName);
        if (fd >= 0) {
            long length = win::_filelength(fd);
            info.found = 1;
            // Sizes are 32-bit signed, so a longer file is reported as 0x7FFFFFFF bytes.
            info.size = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(length);
            gInfo.empty();
            gInfo.holds = true;
            gInfo.found = 1;
            gInfo.size = info.size;
            gInfo.name = fileName;
            gInfo.handle = fd;
        }
    }
    // The descriptor opened above was stored in gInfo even with the cache off, and this closes it.
    if (!gInfo.enabled)
        gInfo.empty();
    return info;
}

void QZIStreamFile::getInfo(Info* info, const char* fileName) {
    Info got = getInfo(fileName);
    if (info)
        *info = got;
}

void QZIStreamFile::setInfoCacheEnabled(bool enabled) {
    gInfo.enabled = enabled;
    if (!enabled)
        gInfo.empty();
}

void QZIStreamFile::closeModule() {
    gInfo.empty();
}

namespace {
QZAppInitTerm gInitTerm{nullptr, &QZIStreamFile::closeModule, 5};
// Static initialisation registers closeModule, so a descriptor still held is closed at
// termination.
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
