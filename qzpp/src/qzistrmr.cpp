// The stream on a resource of a resource file.
#include "qzistream.h"
#include "qzreadutil.h"
#include "qzres.h"
#include "win/resources.h"

#include <cstdio>
#include <cstring>
#include <string>

// Delivers the bytes of one module resource, whole or in chunks, from the memory the resource
// occupies. Construction only looks up the size; the first fill() attaches and locks a QZRes, and
// later fills of a chunked stream continue from resData. That QZRes is held until close() when
// reading in chunks or when the buffer points straight into the resource. With a user buffer the
// bytes are copied and it is dropped at once. A null file is accepted and stands for the default
// one.
QZIStreamRes::QZIStreamRes(std::int32_t id_, const char* type_, QZResFile* file_,
                           std::int32_t bufSize_, void* buffer_, std::int32_t capacity)
    : QZIStream(bufSize_, buffer_, capacity), id(static_cast<std::int16_t>(id_)),
      type(copyText(type_)), file(file_) {
    if (id_ <= 0 || !type_ || !*type_ || !QZResFile::isLive(file_))
        valid_ = false;
    // A missing resource gives size 0 but leaves the stream valid; its first fill then returns 0.
    if (valid_)
        size = QZRes::getInfo(id, type, file).size;
}

QZIStreamRes::~QZIStreamRes() {
    close();
    delete[] type;
}

const char* QZIStreamRes::getClassName() const {
    return "QZIStreamRes";
}

std::int32_t QZIStreamRes::fill() {
    if (!valid_)
        return 0;
    if (!committed) {
        if (!QZResFile::isLive(file)) {
            // The file went (its owner released it): nothing is found any more.
            committed = true;
            return 0;
        }
        if (!cached) {
            if (!prepareBuffer())
                return 0;
            // The resource stays attached to its file while the stream reads, which keeps
            // the module loaded should the file be deleted meanwhile.
            res = new QZRes(id, type, file);
            void* bytes = nullptr;
            // The size was taken at construction, so a resource that is now smaller is refused:
            // with size 100 and 80 bytes present, reading would run past its end.
            if (res->lock(&bytes) == 0 && static_cast<std::int32_t>(res->size) >= size)
                resData = static_cast<const std::uint8_t*>(bytes);
            if (!resData) {
                res->unlock();
                delete res;
                res = nullptr;
                // Marks the failure as final, so that the next fill does not attach the resource
                // again.
                committed = true;
                return 0;
            }
        } else {
            res = new QZRes(id, type, file);
            void* bytes = nullptr;
            if (res->lock(&bytes) != 0 || static_cast<std::int32_t>(res->size) < size) {
                res->unlock();
                delete res;
                res = nullptr;
                committed = true;
                return 0;
            }
            resData = static_cast<const std::uint8_t*>(bytes);
            if (!userBuffer) {
                // No copy is made: the buffer is the resource's own memory, so res must stay
                // locked until close().
                buffer = const_cast<std::uint8_t*>(resData);
                bufSize = size;
            } else {
                if (!prepareBuffer()) {
                    res->unlock();
                    delete res;
                    res = nullptr;
                    return 0;
                }
                std::memcpy(buffer, resData, static_cast<std::size_t>(size));
                // The bytes are in the user's buffer now, so nothing keeps the resource attached.
                res->unlock();
                delete res;
                res = nullptr;
            }
        }
    }
    if (cached)
        return deliverWhole();
    // Reached by a chunked stream whose first fill found no usable resource.
    if (!resData)
        return 0;
    return deliverChunk(resData);
}

void QZIStreamRes::close() {
    if (res) {
        res->unlock();
        delete res;
        res = nullptr;
    }
    releaseBuffer();
    // The pointer led into the resource just released and must not outlive it.
    resData = nullptr;
    rewind(false);
}

std::string QZIStreamRes::sourceName() const {
    if (!valid_)
        return {};
    char text[48];
    // The file's address is part of the name, so equal ids and types in two files stay apart. Id
    // 128 of type NFNT ends in ":128:NFNT". The type is appended outside the fixed buffer because
    // its length has no limit.
    std::snprintf(text, sizeof text, "res:%p:%d:", static_cast<const void*>(file), id);
    return text + std::string(type);
}

QZIStream* QZIStreamRes::clone() {
    auto* copy = new QZIStreamRes(id, type, file, cached ? kQZIStreamCache : bufSize, nullptr);
    copy->shareCount = shareCount;
    copy->copyChunkOf(*this);
    return copy;
}

// The array belongs to QZResFile and lasts only until the next such call; the caller must not free
// it.
void QZIStreamRes::getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                                  std::int32_t* count) {
    QZResFile::getResourceIds(file, type, ids, count);
}

void QZIStreamRes::getResourceTypes(QZResFile* file, char*** names, std::int32_t* count) {
    QZResFile::getResourceTypes(file, names, count);
}
