// Input streams: the bytes of a resource, a file or a resource of a 16-bit
// resource library, delivered in chunks through a buffer or whole.
//
//   stream->seek(0);
//   while (std::int32_t n = stream->fill())
//       use(stream->data, n);   // data points at the n bytes delivered
//
// A whole stream (bufSize kQZIStreamCache) delivers everything at its first
// fill; a chunked one delivers bufSize bytes per fill (0: 4096).
#pragma once

#include <cstdint>
#include <string>

class QZResFile;
class QZRes;
class QZCachedFile;

inline constexpr std::int32_t kQZIStreamCache = -1;
inline constexpr std::int32_t kQZIStreamDefaultChunk = 4096;

class QZIStream {
public:
    virtual const char* getClassName() const = 0;
    virtual ~QZIStream();
    // Delivers the next chunk: the bytes delivered (0 at the end), at data.
    virtual std::int32_t fill() = 0;
    // Ends reading and releases the buffer and the source; a later fill starts from 0.
    virtual void close() = 0;
    // A new stream over the same source, owned by the caller.
    virtual QZIStream* clone() = 0;
    // Names the source of the bytes, for owners that keep one copy per source: streams over
    // the same bytes of the same source answer the same text; empty when it cannot be named.
    virtual std::string sourceName() const { return {}; }

    // Changes the chunk size and the buffer. A caller buffer holds capacity bytes; for a
    // chunked stream capacity defaults to the chunk size. A whole stream takes a caller buffer
    // only with a capacity of at least its size. Refused on a committed whole stream and, on a
    // committed chunked stream, for kQZIStreamCache.
    void setDstBuffer(std::int32_t newSize, void* newBuffer, std::int32_t capacity = -1);
    // Sets the position (clamped to 0..size); the next fill delivers from there.
    void seek(std::int32_t offset);

    const std::uint8_t* getData() const { return data; }
    std::int32_t getSize() const { return size; }
    std::int32_t getPosition() const { return position; }
    std::int32_t getChunkOffset() const { return chunkOffset; }
    std::int32_t getBufSize() const { return bufSize; }
    bool isCached() const { return cached; }
    bool isCommitted() const { return committed; }

    // Listings of a resource module or of a 16-bit library, by their first argument.
    static void getResourceIds(const char* libraryName, const char* type, std::int16_t** ids,
                               std::int32_t* count);
    static void getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                               std::int32_t* count);
    static void getResourceTypes(const char* libraryName, char*** names, std::int32_t* count);
    static void getResourceTypes(QZResFile* file, char*** names, std::int32_t* count);

    std::uint8_t* data = nullptr;   // the last chunk delivered
    std::uint8_t* buffer = nullptr; // own, the caller's, or the source's memory
    std::int32_t bufSize;           // chunk size; 0 default; kQZIStreamCache whole
    std::int32_t size = 0;          // bytes of the source
    std::int32_t position = 0;      // offset of the next byte delivered
    std::int32_t chunkOffset = 0;   // offset of the last chunk
    bool userBuffer;                // buffer belongs to the caller
    bool cached;                    // whole stream
    bool committed = false;         // the first fill ran
    std::int32_t shareCount = 0;    // kept for owners that share one stream

protected:
    QZIStream(std::int32_t bufSize, void* buffer, std::int32_t capacity);
    QZIStream(const QZIStream& other); // same chunk size, size and kind; own buffer
    QZIStream& operator=(const QZIStream&) = delete;

    // Sets the chunk size and makes the buffer for the first fill; false when the stream
    // cannot be read (bad arguments, a caller buffer too small, no memory).
    bool prepareBuffer();
    // Frees the buffer when the stream allocated it.
    void releaseBuffer();
    // Fill rules over bytes already in memory: a chunked stream copies from source, a whole
    // stream points into buffer.
    std::int32_t deliverChunk(const std::uint8_t* source);
    std::int32_t deliverWhole();
    // Fill rules over a file whose source starts at base. The first fill makes the buffer and,
    // for a whole stream, reads the whole source (what was read becomes the size) and lets go
    // of the file; false when the file could not be opened (handle -1) or no buffer made, and
    // the stream delivers nothing. Later, a chunked stream reads the next chunk into buffer (an
    // error or a file cut short ends the stream).
    bool startFileRead(int& handle, bool& ownsHandle, std::int32_t base);
    std::int32_t readChunk(int handle, std::int32_t base);
    // Makes the stream whole over count bytes it does not own (a cached file's memory), whatever
    // was asked, and delivers them.
    void readInPlace(std::uint8_t* bytes, std::int32_t count);
    // Back at the start with nothing delivered; committed stays set for a stream that reads in
    // place.
    void rewind(bool stayCommitted);
    // Positions a fresh clone at the chunk the original holds.
    void copyChunkOf(const QZIStream& original);

    // Closes handle when owned and forgets it.
    static void dropHandle(int& handle, bool& owned);

    bool valid_ = true;          // false: arguments out of range, the stream stays empty
    bool ownsBuffer_ = false;    // buffer was allocated by the stream
    std::int32_t capacity_ = -1; // bytes of a caller buffer, -1 when unknown
};

// A stream over bytes in memory that the caller keeps alive (content built by tests and tools).
class QZIStreamMem : public QZIStream {
public:
    QZIStreamMem(const void* bytes, std::int32_t size, std::int32_t bufSize = kQZIStreamCache,
                 void* buffer = nullptr, std::int32_t capacity = -1);
    ~QZIStreamMem() override;
    const char* getClassName() const override;
    std::int32_t fill() override;
    void close() override;
    QZIStream* clone() override;
    std::string sourceName() const override;

private:
    const std::uint8_t* source_;
};

// A resource of a Windows module (the program's own module when file is null).
class QZIStreamRes : public QZIStream {
public:
    QZIStreamRes(std::int32_t id, const char* type, QZResFile* file, std::int32_t bufSize,
                 void* buffer, std::int32_t capacity = -1);
    ~QZIStreamRes() override;
    const char* getClassName() const override;
    std::int32_t fill() override;
    void close() override;
    QZIStream* clone() override;
    std::string sourceName() const override;

    static void getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                               std::int32_t* count);
    static void getResourceTypes(QZResFile* file, char*** names, std::int32_t* count);

    std::int16_t id;
    char* type;
    QZResFile* file;
    QZRes* res = nullptr;
    const std::uint8_t* resData = nullptr;
};

// A file found through the search paths, or its cached copy.
class QZIStreamFile : public QZIStream {
public:
    QZIStreamFile(const char* name, std::int32_t bufSize, void* buffer, std::int32_t capacity = -1);
    ~QZIStreamFile() override;
    const char* getClassName() const override;
    std::int32_t fill() override;
    void close() override;
    QZIStream* clone() override;
    std::string sourceName() const override;

    struct Info {
        std::int32_t found;
        std::int32_t size;
        std::int32_t reserved; // always 0
    };
    static Info getInfo(const char* name);
    static void getInfo(Info* info, const char* name);
    // The one-entry information cache, off at start.
    static void setInfoCacheEnabled(bool enabled);
    static void closeModule();

    char* name;
    int handle = -1;
    QZCachedFile* cachedFile = nullptr;
    bool memCached = false;

private:
    bool ownHandle_ = false;
};

// A resource of a 16-bit resource library, read as a plain file.
class QZIStreamDLL16 : public QZIStream {
public:
    QZIStreamDLL16(std::int32_t id, const char* type, const char* libraryName, std::int32_t bufSize,
                   void* buffer, std::int32_t capacity = -1);
    ~QZIStreamDLL16() override;
    const char* getClassName() const override;
    std::int32_t fill() override;
    void close() override;
    QZIStream* clone() override;
    std::string sourceName() const override;

    static const char* const kClassName;

    // Numbered ids of a type in table order; the array belongs to the reader until the next call.
    static void getResourceIds(const char* libraryName, const char* type, std::int16_t** ids,
                               std::int32_t* count);
    // Type names and a null entry; owned by the reader until the next call.
    static void getResourceTypes(const char* libraryName, char*** names, std::int32_t* count);
    // Makes the library the reader's current file: 0 on success, 1 when it cannot be opened.
    static std::int32_t openDLL(const char* libraryName);
    static void closeDLL();
    struct Info {
        std::int32_t found;
        std::int32_t size;
        std::int32_t offset;
    };
    static Info getInfo(std::int16_t id, const char* type, const char* libraryName);
    // Whether a library can be read: 0 it opens and its headers and resource table are whole,
    // 1 it cannot be opened, 2 it is no 16-bit library (or its tables are cut). Leaves it the
    // current file while the reader keeps one, so that look-ups of its resources follow
    // without parsing it again.
    static std::int32_t checkLibrary(const char* libraryName);
    // Keeps the current library open between operations.
    static void setKeepCurrent(bool keep);
    static bool getKeepCurrent();
    static void cacheInfo(const char* libraryName);
    static void uncacheInfo(const char* libraryName);
    static bool isInfoCached(const char* libraryName);
    // A cached file is going: the current file lets go of its memory or its disk copy.
    static void cachedFileGone(const QZCachedFile* file);
    static void closeModule();

    std::int16_t id;
    char* type;
    char* libraryName;
    int handle = -1;
    std::int32_t resOffset = 0;
    QZCachedFile* cachedFile = nullptr;
    bool memCached = false;

private:
    bool ownHandle_ = false;
};

// 1 when the reader's current file is a 16-bit library.
std::int32_t QZIStreamDLL16IsValidDLL();
