// The stream on a resource of a 16-bit resource library, and the library it keeps open.
#include "qzapp.h"
#include "qzcachef.h"
#include "qzdll16.h"
#include "qzistream.h"
#include "qzreadutil.h"
#include "qzres.h"
#include "win/crt.h"
#include "win/files.h"
#include "win/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the reader parsed of one library, kept while the library's information is cached.
struct InfoCacheEntry {
    std::string name;
    // Empty until currentTable has parsed the library once.
    std::optional<QZDLL16Table> table;
    std::int64_t fileSize = 0;
    // Shared with the reader, and -1 while nothing is open or after a chunked stream took it over.
    int handle = -1;
    std::int32_t useCount = 1;
};
// Held by pointer, so gCur.entry stays valid when the vector grows.
std::vector<std::unique_ptr<InfoCacheEntry>> gInfoCache;

InfoCacheEntry* entryOf(const char* name) {
    for (auto& e : gInfoCache)
        if (win::_stricmp(e->name.c_str(), name) == 0)
            return e.get();
    return nullptr;
}

// Reads through an open file handle.
class HandleSource : public QZDLL16Source {
public:
    HandleSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    std::int64_t length() const override { return size_; }
    bool read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) override {
        // Comparing count with the rest of the file avoids a sum that could overflow: of 1000
        // bytes, 200 from offset 900 fail because only 100 remain. The last test keeps the offset
        // within a 32-bit long for _lseek.
        if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset ||
            offset > 0x7FFFFFFF)
            return false;
        out.resize(static_cast<std::size_t>(count));
        if (win::_lseek(fd_, static_cast<long>(offset), SEEK_SET) != offset)
            return false;
        // A short read counts as a failure, so a true answer means that out is completely filled.
        return win::_read(fd_, out.data(), static_cast<unsigned>(count)) == count;
    }

private:
    int fd_;
    std::int64_t size_;
};

// The reader's current file.
struct Current {
    bool open = false;
    std::string name;
    int handle = -1;
    // Set when the handle belongs to entry; closeCurrent then leaves it open.
    bool handleOfEntry = false;
    const std::uint8_t* image = nullptr;
    std::int64_t imageSize = 0;
    QZCachedFile* cachedFile = nullptr; // a disk copy to open instead of the library
    std::optional<QZDLL16Table> table;
    InfoCacheEntry* entry = nullptr;
};
Current gCur;
// While set, finishOperation leaves the current file open for the next query.
bool gKeepCurrent = false;
// Backs the array that getResourceIds hands out, which therefore lasts only until the next such
// call or closeModule. gTypeNamesHolder does the same for the type names.
std::vector<std::int16_t> gIds;
NameList gTypeNamesHolder;
std::vector<char*>& gTypeNames = gTypeNamesHolder.names;

void freeTypeNames() {
    gTypeNamesHolder.clear();
}

// A cached file of that name, finished when nobody uses it yet; null when there is none
// or finishing failed.
QZCachedFile* usableCache(const char* name) {
    QZCachedFile* cached = QZCachedFile::find(name);
    if (cached && cached->useCount == 0) {
        cached->useCount = 1;
        if (!QZCachedFile::finishNow(cached))
            return nullptr;
    }
    return cached && cached->done ? cached : nullptr;
}

// Also switches gKeepCurrent off, so callers that want to keep the switch save it first and set it
// again afterwards.
void closeCurrent() {
    if (gCur.handle >= 0 && !gCur.handleOfEntry)
        win::_close(gCur.handle);
    gCur = Current{};
    gKeepCurrent = false;
}

// The parsed tables of the current file; reopens a file whose handle a stream took over.
const QZDLL16Table* currentTable() {
    if (!gCur.open)
        return nullptr;
    // The cheapest source comes first: the table already here, then the one kept in the cache
    // entry, and only then a parse of the file. A known table therefore needs no open handle.
    if (gCur.table)
        return &*gCur.table;
    if (gCur.entry && gCur.entry->table) {
        gCur.table = gCur.entry->table;
        return &*gCur.table;
    }
    QZDLL16Table parsed;
    if (gCur.image) {
        QZDLL16MemorySource source(gCur.image, gCur.imageSize);
        QZDLL16Table::parse(source, parsed);
    } else {
        if (gCur.handle < 0) {
            gCur.handle = openSource(gCur.cachedFile, gCur.name.c_str());
            gCur.handleOfEntry = false;
            // The entry lost its handle to a stream, so it receives the reopened one and becomes
            // its owner.
            if (gCur.handle >= 0 && gCur.entry && gCur.entry->handle < 0) {
                gCur.entry->handle = gCur.handle;
                gCur.handleOfEntry = true;
            }
        }
        if (gCur.handle < 0)
            return nullptr;
        long size = win::_filelength(gCur.handle);
        HandleSource source(gCur.handle, size < 0 ? 0 : size);
        QZDLL16Table::parse(source, parsed);
        if (gCur.entry)
            gCur.entry->fileSize = size;
    }
    // Kept whatever the parse came to, so a file that is no proper library is not parsed again;
    // QZIStreamDLL16IsValidDLL looks at the valid flag.
    gCur.table = std::move(parsed);
    if (gCur.entry)
        gCur.entry->table = gCur.table;
    return &*gCur.table;
}

void finishOperation() {
    if (!gKeepCurrent)
        closeCurrent();
}

} // namespace

const char* const QZIStreamDLL16::kClassName = "QZIStreamDLL16";

// Makes the library the current file and answers 0, or 1 when it could not be opened. Even then
// gCur.open and the name stay set, so currentTable can still answer from a cached entry or try the
// file again.
std::int32_t QZIStreamDLL16::openDLL(const char* libraryName) {
    if (!libraryName || !*libraryName)
        return 1;
    if (gKeepCurrent && gCur.open && win::_stricmp(gCur.name.c_str(), libraryName) == 0)
        return 0;
    // closeCurrent clears the switch, and a mere change of library must not turn it off.
    bool keep = gKeepCurrent;
    if (gCur.open)
        closeCurrent();
    gKeepCurrent = keep;
    gCur.open = true;
    gCur.name = libraryName;
    QZCachedFile* cached = usableCache(libraryName);
    // A copy in memory needs neither a handle nor a cache entry.
    if (cached && cached->isMemory()) {
        gCur.image = cached->memory;
        gCur.imageSize = cached->size;
        return 0;
    }
    gCur.cachedFile = cached;
    gCur.entry = entryOf(libraryName);
    // Uses the entry's open handle if there is one. Otherwise the newly opened file is given to
    // the entry, which then keeps it open across closeCurrent.
    if (gCur.entry && gCur.entry->handle >= 0) {
        gCur.handle = gCur.entry->handle;
        gCur.handleOfEntry = true;
    } else {
        gCur.handle = openSource(cached, libraryName);
        if (gCur.handle >= 0 && gCur.entry) {
            gCur.entry->handle = gCur.handle;
            gCur.handleOfEntry = true;
        }
    }
    return gCur.handle < 0 ? 1 : 0;
}

void QZIStreamDLL16::closeDLL() {
    bool keep = gKeepCurrent;
    closeCurrent();
    gKeepCurrent = keep;
}

std::int32_t QZIStreamDLL16IsValidDLL() {
    const QZDLL16Table* t = currentTable();
    return t && t->valid ? 1 : 0;
}

// Switching off closes the current file at once; switching on only affects what later operations
// leave open.
void QZIStreamDLL16::setKeepCurrent(bool keep) {
    gKeepCurrent = keep;
    if (!keep && gCur.open)
        closeCurrent();
}

bool QZIStreamDLL16::getKeepCurrent() {
    return gKeepCurrent;
}

QZIStreamDLL16::Info QZIStreamDLL16::getInfo(std::int16_t id, const char* type,
                                             const char* libraryName) {
    Info info{0, 0, 0};
    if (!type || !*type || !libraryName || !*libraryName)
        return info;
    // A failed open is not the end: a cached entry may already hold the table, and currentTable
    // needs no handle for that.
    if (openDLL(libraryName) == 0 || gCur.open) {
        if (const QZDLL16Table* t = currentTable()) {
            if (const QZDLL16Table::Type* rec = t->findType(type)) {
                const QZDLL16Table::Resource* res = t->findResource(*rec, id);
                // A resource that is empty or does not lie in the file is reported as not found,
                // with size and offset left at 0.
                if (res && res->inFile && res->byteSize > 0) {
                    info.found = 1;
                    info.size = static_cast<std::int32_t>(res->byteSize);
                    info.offset = static_cast<std::int32_t>(res->byteOffset);
                }
            }
        }
    }
    finishOperation();
    return info;
}

// Answers 0 for a usable library, 1 when it cannot be opened and 2 when it opens but its tables
// are not valid.
std::int32_t QZIStreamDLL16::checkLibrary(const char* libraryName) {
    if (!libraryName || !*libraryName)
        return 1;
    std::int32_t result = 0;
    if (openDLL(libraryName) != 0)
        result = 1;
    else if (!QZIStreamDLL16IsValidDLL())
        result = 2;
    finishOperation();
    return result;
}

void QZIStreamDLL16::getResourceIds(const char* libraryName, const char* type, std::int16_t** ids,
                                    std::int32_t* count) {
    gIds.clear();
    *ids = nullptr;
    *count = 0;
    if (!libraryName || !*libraryName || !type)
        return;
    openDLL(libraryName);
    if (const QZDLL16Table* t = currentTable()) {
        if (const QZDLL16Table::Type* rec = t->findType(type)) {
            for (const QZDLL16Table::Resource& r : rec->resources)
                if (r.inFile && !t->isNamed(*rec, r))
                    gIds.push_back(static_cast<std::int16_t>(r.id & 0x7FFF));
        }
    }
    if (!gIds.empty()) {
        *ids = gIds.data();
        *count = static_cast<std::int32_t>(gIds.size());
    }
    finishOperation();
}

void QZIStreamDLL16::getResourceTypes(const char* libraryName, char*** names, std::int32_t* count) {
    freeTypeNames();
    *names = nullptr;
    *count = 0;
    if (!libraryName || !*libraryName)
        return;
    openDLL(libraryName);
    if (const QZDLL16Table* t = currentTable(); t && t->valid) {
        for (const QZDLL16Table::Type& rec : t->types) {
            const char* name = nullptr;
            // Without a name table, a clear top bit means that the type carries its own text.
            // Other types are looked up by number, 0x8006 as 6, first among the standard names and
            // then in the library's name table.
            if (!t->hasNameTable && !(rec.value & 0x8000)) {
                name = rec.name.c_str();
            } else {
                const char* standard =
                    QZResFile::typeNameOf(win::MAKEINTRESOURCEA(rec.value & 0x7FFF));
                // A small number instead of a pointer means that typeNameOf supplied no text, and
                // using it as a string would crash.
                if (!win::IS_INTRESOURCE(standard)) {
                    name = standard;
                } else if (t->hasNameTable) {
                    for (const QZDLL16Table::NameEntry& e : t->names)
                        if (e.type == rec.value) {
                            name = e.typeName.c_str();
                            break;
                        }
                }
            }
            // A type for which no name turned up is left out, so the count can be lower than the
            // number of types.
            if (name)
                gTypeNames.push_back(copyText(name));
        }
    }
    if (!gTypeNames.empty()) {
        *count = static_cast<std::int32_t>(gTypeNames.size());
        // Added after counting: three names give a count of 3 and a fourth, null pointer that ends
        // the list.
        gTypeNames.push_back(nullptr);
        *names = gTypeNames.data();
    }
    finishOperation();
}

// Calls are counted, and each needs its own uncacheInfo. A library that already has a QZCachedFile
// gets no entry.
void QZIStreamDLL16::cacheInfo(const char* libraryName) {
    if (!libraryName || !*libraryName || QZCachedFile::find(libraryName))
        return;
    if (InfoCacheEntry* e = entryOf(libraryName)) {
        ++e->useCount;
        return;
    }
    auto entry = std::make_unique<InfoCacheEntry>();
    entry->name = libraryName;
    gInfoCache.push_back(std::move(entry));
    // The current file may be this very library, opened before the entry existed. openDLL would
    // then return early and gCur.entry would stay null, so the file is closed first.
    if (gKeepCurrent && gCur.open)
        closeDLL();
    openDLL(libraryName);
    // Called for its side effect: it parses the library and stores the table in the new entry.
    currentTable();
    finishOperation();
}

void QZIStreamDLL16::uncacheInfo(const char* libraryName) {
    if (!libraryName)
        return;
    InfoCacheEntry* e = entryOf(libraryName);
    if (!e)
        return;
    if (--e->useCount > 0)
        return;
    // Must come before the entry is erased, or gCur would keep a pointer to it and perhaps its
    // closed handle.
    if (gCur.entry == e) {
        // The current file goes with its entry; the switch stays as it was.
        closeDLL();
    }
    // closeCurrent does not close an entry's handle, so this is the one place where it is closed
    // here.
    if (e->handle >= 0)
        win::_close(e->handle);
    std::erase_if(gInfoCache, [e](const auto& p) { return p.get() == e; });
}

bool QZIStreamDLL16::isInfoCached(const char* libraryName) {
    return libraryName && entryOf(libraryName) != nullptr;
}

// Drops the current file if it reads from this cached file, be it the disk copy or the bytes in
// memory, so that gCur keeps no pointer into it.
void QZIStreamDLL16::cachedFileGone(const QZCachedFile* file) {
    if (!gCur.open || !file)
        return;
    if (gCur.cachedFile == file || (gCur.image && gCur.image == file->memory))
        closeDLL();
}

void QZIStreamDLL16::closeModule() {
    gIds.clear();
    gIds.shrink_to_fit();
    freeTypeNames();
    // The current file goes first. It leaves an entry's handle alone, so the loop below closes
    // each of those just once.
    closeCurrent();
    for (auto& e : gInfoCache)
        if (e->handle >= 0)
            win::_close(e->handle);
    gInfoCache.clear();
}

// The stream.

QZIStreamDLL16::QZIStreamDLL16(std::int32_t id_, const char* type_, const char* library,
                               std::int32_t bufSize_, void* buffer_, std::int32_t capacity)
    : QZIStream(bufSize_, buffer_, capacity), id(static_cast<std::int16_t>(id_)),
      type(copyText(type_)), libraryName(copyText(library ? library : "")) {
    if (id_ <= 0 || !type_ || !*type_ || !*libraryName)
        valid_ = false;
    if (!valid_)
        return;
    // With the keep switch on, this leaves the library open, and the first fill can use that
    // handle instead of opening the file again.
    Info info = getInfo(id, type, libraryName);
    size = info.found ? info.size : 0;
    resOffset = info.offset;
    cachedFile = attachCachedFile(libraryName);
    if (cachedFile && cachedFile->isMemory()) {
        // Set before readInPlace, which calls fill; without it fill would take the path that reads
        // from a file.
        memCached = true;
        // A resource that does not lie inside the file delivers nothing.
        if (size > 0 && resOffset >= 0 && resOffset <= cachedFile->size &&
            size <= cachedFile->size - resOffset)
            readInPlace(cachedFile->memory + resOffset, size);
        else
            readInPlace(nullptr, 0);
    }
}

QZIStreamDLL16::~QZIStreamDLL16() {
    // Comes first because close still reads cachedFile->memory, which may not be touched once the
    // stream is released.
    close();
    if (cachedFile) {
        // This is the last stream on a disk copy, so the reader lets go of the library before the
        // cached file is released.
        if (cachedFile->streamCount == 1 && !cachedFile->isMemory() && gKeepCurrent && gCur.open &&
            win::_stricmp(gCur.name.c_str(), libraryName) == 0)
            closeDLL();
        QZCachedFile::releaseStream(cachedFile);
    }
    delete[] type;
    delete[] libraryName;
}

const char* QZIStreamDLL16::getClassName() const {
    return kClassName;
}

std::int32_t QZIStreamDLL16::fill() {
    if (!valid_)
        return 0;
    // The bytes lie in the cached file, so there is nothing to open; a null buffer is the mark of
    // a resource outside the file.
    if (memCached) {
        committed = true;
        return buffer ? deliverWhole() : 0;
    }
    if (!committed) {
        if (size <= 0) {
            committed = true;
            return 0;
        }
        if (gCur.open && !gCur.image && gCur.handle >= 0 &&
            win::_stricmp(gCur.name.c_str(), libraryName) == 0) {
            // A chunked stream takes the handle over (the reader opens the file again when it
            // needs it), a whole one borrows it.
            handle = gCur.handle;
            ownHandle_ = !cached;
            if (ownHandle_) {
                // The entry must forget the handle as well, or it and the stream would both close
                // it.
                if (gCur.handleOfEntry && gCur.entry)
                    gCur.entry->handle = -1;
                gCur.handle = -1;
                gCur.handleOfEntry = false;
            }
        } else {
            handle = openSource(cachedFile, libraryName);
            ownHandle_ = true;
        }
        // A whole stream reads at most the size found; what was read becomes the size.
        if (!startFileRead(handle, ownHandle_, resOffset))
            return 0;
    }
    return cached ? deliverWhole() : readChunk(handle, resOffset);
}

void QZIStreamDLL16::close() {
    dropHandle(handle, ownHandle_);
    if (memCached) {
        // The stream points at its resource again and stays committed, so a fill after close
        // delivers it from the start.
        if (cachedFile && size > 0)
            buffer = cachedFile->memory + resOffset;
    } else {
        releaseBuffer();
    }
    rewind(memCached);
}

std::string QZIStreamDLL16::sourceName() const {
    if (!valid_)
        return {};
    return "dll16:" + std::string(libraryName) + ":" + type + ":" + std::to_string(id);
}

QZIStream* QZIStreamDLL16::clone() {
    // The constructor looks the resource up again and attaches to the cached file itself, so the
    // clone shares no handle with this stream and either may be deleted first.
    auto* copy =
        new QZIStreamDLL16(id, type, libraryName, cached ? kQZIStreamCache : bufSize, nullptr);
    copy->shareCount = shareCount;
    copy->copyChunkOf(*this);
    return copy;
}

namespace {
QZAppInitTerm gInitTerm{nullptr, &QZIStreamDLL16::closeModule, 6};
// Exists only for its initializer, which registers closeModule while the program's static objects
// are set up.
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
