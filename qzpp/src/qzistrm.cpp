// The input stream base and the stream over bytes in memory.
#include "qzistream.h"

#include "qzappguard.h"
#include "win/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// A size_ of kQZIStreamCache asks for the whole content at once, 0 for the default chunk, which
// prepareBuffer fills in later. The capacity counts only with a caller's buffer; -1 stands for not
// stated.
QZIStream::QZIStream(std::int32_t size_, void* buffer_, std::int32_t capacity)
    : buffer(static_cast<std::uint8_t*>(buffer_)), bufSize(size_), userBuffer(buffer_ != nullptr),
      cached(size_ == kQZIStreamCache), capacity_(buffer_ ? capacity : -1) {
    QZ_REQUIRE_APP("QZIStream::QZIStream - global instances of QZIStream are not allowed!",
                   "QZIStream::QZIStream - must have an QZApp instance before creating an "
                   "QZIStream!");
    if (size_ < kQZIStreamCache)
        valid_ = false;
}

QZIStream::QZIStream(const QZIStream& other)
    : bufSize(other.bufSize), size(other.size), userBuffer(false), cached(other.cached),
      shareCount(other.shareCount), valid_(other.valid_) {
    // A clone of a whole stream over memory it does not own reads its own copy.
}

QZIStream::~QZIStream() = default;

// Turns the requested size into a real one and sees that buffer can hold it, so it must succeed
// before bytes are written there. Afterwards bufSize is the chunk length or, for a whole stream,
// the full size.
bool QZIStream::prepareBuffer() {
    if (!valid_)
        return false;
    if (bufSize == 0)
        bufSize = kQZIStreamDefaultChunk;
    else if (bufSize == kQZIStreamCache)
        bufSize = size;
    if (userBuffer) {
        // A caller buffer must hold what a fill writes into it.
        std::int32_t need = cached ? size : bufSize;
        // Without a stated capacity a chunked caller is taken to have bufSize bytes. A whole
        // stream has no such figure, so -1 makes the test fail. With a capacity of 200 and a size
        // of 300 it fails as well.
        std::int32_t have = capacity_ >= 0 ? capacity_ : (cached ? -1 : bufSize);
        return have >= need;
    }
    if (!buffer) {
        // One byte at least, so that an empty stream still gets a buffer; nothrow turns a lack of
        // memory into a plain false.
        buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max(bufSize, 1))];
        if (!buffer)
            return false;
        ownsBuffer_ = true;
    }
    return true;
}

// Deletes only a buffer the stream allocated itself. A caller's pointer is kept, so the stream can
// be filled again after a close.
void QZIStream::releaseBuffer() {
    if (ownsBuffer_)
        delete[] buffer;
    ownsBuffer_ = false;
    if (!userBuffer)
        buffer = nullptr;
}

std::int32_t QZIStream::deliverChunk(const std::uint8_t* source) {
    committed = true;
    if (position >= size)
        return 0;
    // The last chunk is shorter: a size of 1000 with a bufSize of 400 gives 400, 400 and 200, then
    // 0.
    std::int32_t count = position + bufSize < size ? bufSize : size - position;
    std::memcpy(buffer, source + position, static_cast<std::size_t>(count));
    data = buffer;
    chunkOffset = position;
    position += count;
    return count;
}

// Hands out all that is left in one call and copies nothing: after a seek to 300 in 1000 bytes,
// data is buffer + 300 and the answer 700. The next call answers 0.
std::int32_t QZIStream::deliverWhole() {
    committed = true;
    if (position >= size)
        return 0;
    data = buffer + position;
    std::int32_t count = size - position;
    chunkOffset = position;
    position = size;
    return count;
}

namespace {

// Reads count bytes from offset; answers the bytes read, or -1 on an error.
std::int32_t readAt(int fd, long offset, std::uint8_t* into, std::int32_t count) {
    if (win::_lseek(fd, offset, SEEK_SET) != offset)
        return -1;
    return win::_read(fd, into, static_cast<unsigned>(count));
}

} // namespace

std::int32_t QZIStream::readChunk(int handle, std::int32_t base) {
    committed = true;
    if (position >= size || handle < 0)
        return 0;
    std::int32_t want = position + bufSize < size ? bufSize : size - position;
    std::int32_t got = readAt(handle, static_cast<long>(base) + position, buffer, want);
    // An error or an early end of the file finishes the stream. With position at size, later calls
    // answer 0 without reading again.
    if (got <= 0) {
        position = size;
        data = nullptr;
        return 0;
    }
    data = buffer;
    chunkOffset = position;
    // Advances by the bytes that came, so after a short read the next chunk starts where this one
    // stopped.
    position += got;
    return got;
}

bool QZIStream::startFileRead(int& handle, bool& ownsHandle, std::int32_t base) {
    // On failure the stream counts as committed and at its end, so the next fill skips the setup
    // and delivers 0.
    if (handle < 0 || !prepareBuffer()) {
        committed = true;
        position = size;
        return false;
    }
    if (cached) {
        // The whole content is read now, so the handle can go at once. size shrinks to what was
        // read, which keeps deliverWhole from handing out bytes that were never filled in.
        std::int32_t got = size > 0 ? readAt(handle, base, buffer, size) : 0;
        size = got > 0 ? got : 0;
        dropHandle(handle, ownsHandle);
    }
    return true;
}

// Borrows bytes that must outlive their use here; ownsBuffer_ is not set, so releaseBuffer does
// not delete them. The closing fill commits the stream, so whatever the class's fill looks at has
// to be set before this call.
void QZIStream::readInPlace(std::uint8_t* bytes, std::int32_t count) {
    cached = true;
    userBuffer = false;
    capacity_ = -1;
    buffer = bytes;
    size = count;
    bufSize = count;
    fill();
}

// With stayCommitted the next fill delivers from the start without any setup, as a stream over
// borrowed memory needs. Otherwise it prepares its source again.
void QZIStream::rewind(bool stayCommitted) {
    data = nullptr;
    chunkOffset = 0;
    position = 0;
    committed = stayCommitted;
}

// Closes an owned handle and merely forgets a borrowed one. Both variables are reset, so a second
// call does nothing.
void QZIStream::dropHandle(int& handle, bool& owned) {
    if (handle >= 0 && owned)
        win::_close(handle);
    handle = -1;
    owned = false;
}

// Goes to the start of the original's chunk, not to its position, because fill advances the clone
// itself. If the original delivered bytes 400 to 799, the clone seeks to 400 and ends at 800 too.
// An uncommitted original leaves the clone unread.
void QZIStream::copyChunkOf(const QZIStream& original) {
    if (!original.committed)
        return;
    seek(original.chunkOffset);
    fill();
}

void QZIStream::seek(std::int32_t offset) {
    position = std::clamp(offset, 0, std::max(size, 0));
    data = nullptr;
}

// Before the first fill the size, the mode and the buffer may all change. Later only a chunked
// stream accepts a new buffer, and it goes on from its position; for a whole stream the call is
// ignored.
void QZIStream::setDstBuffer(std::int32_t newSize, void* newBuffer, std::int32_t capacity) {
    if (newSize < kQZIStreamCache)
        return;
    if (committed && cached)
        return;
    if (committed && newSize == kQZIStreamCache)
        return; // a chunked stream in progress stays chunked
    auto* given = static_cast<std::uint8_t*>(newBuffer);
    if (!committed) {
        releaseBuffer();
        bufSize = newSize;
        cached = newSize == kQZIStreamCache;
        userBuffer = given != nullptr;
        buffer = given;
        capacity_ = given ? capacity : -1;
    } else {
        if (newSize == 0)
            newSize = kQZIStreamDefaultChunk;
        releaseBuffer();
        bufSize = newSize;
        userBuffer = given != nullptr;
        capacity_ = given ? (capacity >= 0 ? capacity : newSize) : -1;
        if (given && capacity_ < bufSize) {
            // Too small for the chunks: the stream delivers nothing more.
            buffer = given;
            valid_ = false;
        } else if (given) {
            buffer = given;
        } else {
            // Allocated here because a committed stream does not go through prepareBuffer again.
            buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bufSize)];
            ownsBuffer_ = buffer != nullptr;
            if (!buffer)
                valid_ = false;
        }
    }
    data = nullptr;
}

// QZIStreamMem

QZIStreamMem::QZIStreamMem(const void* bytes, std::int32_t size_, std::int32_t bufSize_,
                           void* buffer_, std::int32_t capacity)
    : QZIStream(bufSize_, buffer_, capacity), source_(static_cast<const std::uint8_t*>(bytes)) {
    if (!bytes || size_ < 0)
        valid_ = false;
    size = valid_ ? size_ : 0;
}

QZIStreamMem::~QZIStreamMem() {
    close();
}

const char* QZIStreamMem::getClassName() const {
    return "QZIStreamMem";
}

std::int32_t QZIStreamMem::fill() {
    if (!valid_)
        return 0;
    if (!committed) {
        if (cached && !userBuffer) {
            // Read in place.
            buffer = const_cast<std::uint8_t*>(source_);
            bufSize = size;
        } else if (!prepareBuffer()) {
            return 0;
        } else if (cached) {
            std::memcpy(buffer, source_, static_cast<std::size_t>(size));
        }
    }
    return cached ? deliverWhole() : deliverChunk(source_);
}

void QZIStreamMem::close() {
    if (cached && !userBuffer)
        buffer = nullptr;
    releaseBuffer();
    rewind(false);
}

std::string QZIStreamMem::sourceName() const {
    if (!valid_)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "mem:%p:%d", static_cast<const void*>(source_), size);
    return text;
}

QZIStream* QZIStreamMem::clone() {
    // After a fill bufSize of a whole stream holds the byte count, so the marker is passed again
    // to keep the clone whole.
    auto* copy = new QZIStreamMem(source_, size, cached ? kQZIStreamCache : bufSize);
    copy->shareCount = shareCount;
    copy->copyChunkOf(*this);
    return copy;
}

// Forwarders of the listings.

void QZIStream::getResourceIds(const char* libraryName, const char* type, std::int16_t** ids,
                               std::int32_t* count) {
    QZIStreamDLL16::getResourceIds(libraryName, type, ids, count);
}
void QZIStream::getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                               std::int32_t* count) {
    QZIStreamRes::getResourceIds(file, type, ids, count);
}
void QZIStream::getResourceTypes(const char* libraryName, char*** names, std::int32_t* count) {
    QZIStreamDLL16::getResourceTypes(libraryName, names, count);
}
void QZIStream::getResourceTypes(QZResFile* file, char*** names, std::int32_t* count) {
    QZIStreamRes::getResourceTypes(file, names, count);
}
