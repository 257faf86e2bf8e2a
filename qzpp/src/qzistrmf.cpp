// The stream on a file, read through its cache when one exists.
#include "qzapp.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzreadutil.h"
#include "win/crt.h"
#include "win/files.h"

#include <cstring>
#include <string>

namespace {

// The one-entry information cache.
struct InfoCache {
    // While this is false an entry lives only inside one getInfo call, which empties it before
    // returning.
    bool enabled = false;
    bool holds = false;
    std::int32_t found = 0;
    std::int32_t size = 0;
    std::string name;
    // Descriptor left open by getInfo so that the next fill need not open the file again. It
    // belongs to the cache until a chunked stream takes it; -1 means none.
    int handle = -1;

    // Leaves found and size as they were; has() tests holds first, so the old values are not read.
    void empty() {
        if (handle >= 0)
            win::_close(handle);
        handle = -1;
        holds = false;
        name.clear();
    }
    // The case of letters does not count: "A.DAT" and "a.dat" share one entry.
    bool has(const char* n) const { return holds && win::_stricmp(name.c_str(), n) == 0; }
};
InfoCache gInfo;

} // namespace

QZIStreamFile::QZIStreamFile(const char* name_, std::int32_t bufSize_, void* buffer_,
                             std::int32_t capacity)
    : QZIStream(bufSize_, buffer_, capacity), name(copyText(name_ ? name_ : "")) {
    // A null name was copied as "", so this refuses it too.
    if (!*name)
        valid_ = false;
    if (!valid_)
        return;
    // Comes before attachCachedFile because getInfo may first have to finish a cached file that is
    // not done. It may also leave an open handle in gInfo for the first fill.
    Info info = getInfo(name);
    size = info.found ? info.size : 0;
    cachedFile = attachCachedFile(name);
    if (cachedFile && cachedFile->isMemory()) {
        memCached = true;
        readInPlace(cachedFile->memory, cachedFile->size);
    }
}

QZIStreamFile::~QZIStreamFile() {
    close();
    if (cachedFile) {
        // When the last stream on a cached file outside memory goes, the kept handle for that name
        // is closed before the file is released.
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
        // The handle that getInfo opened for the size serves for reading as well, which saves a
        // second open.
        if (gInfo.has(name) && gInfo.handle >= 0) {
            // A chunked stream takes the handle over, a whole one borrows it.
            handle = gInfo.handle;
            ownHandle_ = !cached;
            // Once the stream owns the handle, the cache must forget it, or empty() would close it
            // in mid-read. The entry still answers for the size, and a second chunked stream on
            // the same name opens its own handle.
            if (ownHandle_)
                gInfo.handle = -1;
        } else {
            handle = openSource(cachedFile, name);
            ownHandle_ = true;
        }
        // A whole stream reads at most the size found when the stream was made.
        if (!startFileRead(handle, ownHandle_, 0))
            return 0;
    }
    return cached ? deliverWhole() : readChunk(handle, 0);
}

void QZIStreamFile::close() {
    dropHandle(handle, ownHandle_);
    // The memory belongs to the cached file, so the buffer is pointed back at it and not released.
    if (memCached)
        buffer = cachedFile ? cachedFile->memory : nullptr;
    else
        releaseBuffer();
    rewind(memCached);
}

std::string QZIStreamFile::sourceName() const {
    return valid_ ? "file:" + std::string(name) : std::string();
}

// A whole stream passes the cache constant, a chunked one its chunk size. The null buffer keeps
// the copy from writing into a buffer that a caller lent to this stream.
QZIStream* QZIStreamFile::clone() {
    auto* copy = new QZIStreamFile(name, cached ? kQZIStreamCache : bufSize, nullptr);
    copy->shareCount = shareCount;
    copy->copyChunkOf(*this);
    return copy;
}

QZIStreamFile::Info QZIStreamFile::getInfo(const char* fileName) {
    Info info{0, 0, 0};
    if (!fileName || !*fileName)
        return info;
    // There is room for one name only, so asking about another closes the handle kept for the
    // previous one.
    if (gInfo.enabled && gInfo.holds && !gInfo.has(fileName))
        gInfo.empty();
    if (gInfo.enabled && gInfo.has(fileName)) {
        info.found = gInfo.found;
        info.size = gInfo.size;
        return info;
    }
    QZCachedFile* cachedFile = QZCachedFile::find(fileName);
    if (cachedFile && cachedFile->useCount == 0 && !cachedFile->done) {
        cachedFile->useCount = 1;
        // If the cached copy cannot be finished, the lookup falls back on the original file.
        if (!QZCachedFile::finishNow(cachedFile))
            cachedFile = nullptr;
    } else if (cachedFile && cachedFile->useCount == 0) {
        cachedFile->useCount = 1;
    }
    if (cachedFile && cachedFile->done && cachedFile->isMemory()) {
        info.found = 1;
        info.size = cachedFile->size;
    } else {
        // A cached file that is not done is passed as null, so that its partial content is not
        // measured.
        int fd = openSource(cachedFile && cachedFile->done ? cachedFile : nullptr, fileName);
        if (fd >= 0) {
            long length = win::_filelength(fd);
            info.found = 1;
            // The size is a signed 32-bit value, so a longer file is reported as 0x7FFFFFFF bytes.
            info.size = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(length);
            // Closes the handle of an earlier entry before its field is overwritten.
            gInfo.empty();
            gInfo.holds = true;
            gInfo.found = 1;
            gInfo.size = info.size;
            gInfo.name = fileName;
            gInfo.handle = fd;
        }
    }
    // With the cache off this closes the descriptor just opened, and the stream's first fill opens
    // another.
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
// The comma expression registers the record while statics are initialized; the constant itself has
// no other use.
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
