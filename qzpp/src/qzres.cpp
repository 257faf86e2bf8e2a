// Resource files and their resources.
#include "qzres.h"
#include "qzapp.h"

#include "qzappguard.h"
#include "qzpath.h"
#include "qzreadutil.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/resources.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Loads resource modules and finds, loads and locks the resources in them. A QZResFile lists the
// QZRes objects attached to it, and each QZRes takes itself off that list when it is deleted. If
// the file goes first, its resources lose their link to it, and gOrphans keeps the module loaded
// until the last of them is gone. This table translates predefined type names into the numbers
// that lookups need, and back when types are enumerated.
struct TypeName {
    const char* name;
    std::uint16_t number;
};
constexpr TypeName kTypes[] = {
    {"CURSOR", 12}, {"BITMAP", 2},  {"ICON", 14}, {"MENU", 4},        {"DIALOG", 5},
    {"STRING", 6},  {"FONTDIR", 7}, {"FONT", 8},  {"ACCELERATOR", 9}, {"RCDATA", 10},
};

// Files that exist at the moment, including those whose module failed to load. isLive only
// compares addresses, so it can be asked about a deleted file.
std::vector<QZResFile*> gFiles;
QZResFile* gDefault = nullptr;
// Modules of deleted files, with the number of their resources that still exist.
std::map<win::HMODULE, std::int32_t> gOrphans;
std::vector<std::int16_t> gIds;
NameList gTypesHolder;
std::vector<char*>& gTypes = gTypesHolder.names;

void freeTypes() {
    gTypesHolder.clear();
}

win::BOOL collectId(win::HMODULE, const char*, char* name, win::LONG_PTR) {
    // Resources known by a name have no number and are skipped. The mask keeps the id from turning
    // negative in 16 bits.
    if (win::IS_INTRESOURCE(name))
        gIds.push_back(static_cast<std::int16_t>(reinterpret_cast<std::uintptr_t>(name) & 0x7FFF));
    return win::TRUE;
}

win::BOOL collectType(win::HMODULE, char* type, win::LONG_PTR) {
    const char* name = QZResFile::typeNameOf(type);
    // A numbered type that is missing from the table comes back as a number still, and is left out
    // of the list.
    if (!win::IS_INTRESOURCE(name))
        gTypes.push_back(copyText(name));
    return win::TRUE;
}

} // namespace

// Cleared by getInfo for as long as it only measures a resource.
bool QZRes::lockOnLoad = true;

QZResFile::QZResFile(const char* fileName) : status(0), module(nullptr), name(nullptr) {
    QZ_REQUIRE_APP("QZResFile::QZResFile - global instances of QZResFile are not allowed!",
                   "QZResFile::QZResFile - must have an QZApp instance before creating an "
                   "QZResFile!");
    gFiles.push_back(this);
    // Without a name the module stays null and the status 0; resource calls then search the module
    // of the running program.
    if (!fileName || !*fileName)
        return;
    char* path = QZPathResolveFilename(fileName);
    if (!path) {
        status = 7;
        return;
    }
    // Keeps Windows from showing an error box for a file it cannot open; the previous mode is put
    // back right after the load.
    win::UINT mode = win::SetErrorMode(win::SEM_NOOPENFILEERRORBOX);
    module = win::LoadLibraryA(path);
    win::SetErrorMode(mode);
    bool exists = win::GetFileAttributesA(path) != win::INVALID_FILE_ATTRIBUTES;
    delete[] path;
    if (!module) {
        // The module is not there, or the file is not a module that can be loaded.
        status = exists ? 5 : 7;
        return;
    }
    // Keeps the name as it was given, not the path it resolved to.
    name = copyText(fileName);
}

QZResFile::~QZResFile() {
    std::erase(gFiles, this);
    delete[] name;
    name = nullptr;
    // Resources still attached are left not found, so that nothing points at this file.
    for (QZRes* res : resources) {
        // Once this is null, the resource's destructor no longer touches the list of the deleted
        // file.
        res->file = nullptr;
        res->status = 1;
        res->handle = nullptr;
        res->found_ = nullptr;
        res->size = 0;
        res->lockCount = 0;
        // With three resources attached the count becomes 3, and deleting the third one unloads
        // the module.
        if (module)
            res->orphanOf_ = module;
    }
    // The module stays loaded while resources were attached: their users may still hold
    // pointers into it. The last of them unloads it.
    if (module && resources.empty())
        win::FreeLibrary(module);
    else if (module)
        gOrphans[module] += static_cast<std::int32_t>(resources.size());
    resources.clear();
}

QZResFile* QZResFile::defaultFile() {
    // Made on first use and deleted by closeModule.
    if (!gDefault)
        gDefault = new QZResFile(nullptr);
    return gDefault;
}

bool QZResFile::isLive(const QZResFile* file) {
    // Null counts as live, because it stands for the default file.
    return !file || std::find(gFiles.begin(), gFiles.end(), file) != gFiles.end();
}

void QZResFile::closeModule() {
    gIds.clear();
    gIds.shrink_to_fit();
    freeTypes();
    delete gDefault;
    gDefault = nullptr;
}

// Numbers and unknown names pass through unchanged, so custom types are looked up by name. The
// comparison is exact: "BITMAP" becomes 2, but "Bitmap" stays a name.
const char* QZResFile::typeNumberOf(const char* type) {
    if (!type || win::IS_INTRESOURCE(type))
        return type;
    for (const TypeName& t : kTypes)
        if (std::strcmp(t.name, type) == 0)
            return win::MAKEINTRESOURCEA(t.number);
    return type;
}

const char* QZResFile::typeNameOf(const char* type) {
    if (!win::IS_INTRESOURCE(type))
        return type;
    auto number = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(type));
    for (const TypeName& t : kTypes)
        if (t.number == number)
            return t.name;
    return type;
}

// The result points into gIds and lasts until the next call or closeModule. If nothing is found,
// the pointer is null and the count 0.
void QZResFile::getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                               std::int32_t* count) {
    gIds.clear();
    *ids = nullptr;
    *count = 0;
    if (!type)
        return;
    win::EnumResourceNamesA(file ? file->module : nullptr, typeNumberOf(type), collectId, 0);
    if (!gIds.empty()) {
        *ids = gIds.data();
        *count = static_cast<std::int32_t>(gIds.size());
    }
}

void QZResFile::getResourceTypes(QZResFile* file, char*** names, std::int32_t* count) {
    freeTypes();
    *names = nullptr;
    *count = 0;
    win::EnumResourceTypesA(file ? file->module : nullptr, collectType, 0);
    if (gTypes.empty())
        return;
    *count = static_cast<std::int32_t>(gTypes.size());
    // A closing null is added after the count is taken: two types fill three slots and report 2.
    // The pointer is fetched last because adding may move the array.
    gTypes.push_back(nullptr);
    *names = gTypes.data();
}

QZRes::QZRes(std::int32_t id, const char* type, QZResFile* resFile)
    : status(1), handle(nullptr), lockCount(0), file(resFile), size(0) {
    QZ_REQUIRE_APP("QZRes::QZRes - global instances of QZRes are not allowed!",
                   "QZRes::QZRes - must have an QZApp instance before creating an QZRes!");
    if (!file)
        file = QZResFile::defaultFile();
    // Attached before any early return, so that even a resource that is not found is known to its
    // file and cut loose when the file goes.
    file->resources.push_back(this);
    if (file->status != 0 || !type)
        return;
    found_ = win::FindResourceA(file->module, win::MAKEINTRESOURCEA(static_cast<win::WORD>(id)),
                                QZResFile::typeNumberOf(type));
    if (!found_)
        return;
    handle = win::LoadResource(file->module, found_);
    if (!handle)
        return;
    // This lock does not raise lockCount, so it needs no unlock().
    if (lockOnLoad)
        win::LockResource(handle);
    size = win::SizeofResource(file->module, found_);
    // Set only when every step has worked; each return above leaves the status at 1.
    status = 0;
}

QZRes::~QZRes() {
    if (file)
        std::erase(file->resources, this);
    if (handle && lockCount == 0)
        win::FreeResource(handle);
    if (orphanOf_) {
        auto it = gOrphans.find(orphanOf_);
        // The last resource of a deleted file unloads the module, after which pointers into it are
        // no longer valid.
        if (it != gOrphans.end() && --it->second <= 0) {
            gOrphans.erase(it);
            win::FreeLibrary(orphanOf_);
        }
    }
}

// The status stays 3 unless data was obtained. The count rises whenever there is a handle, even if
// no data came back, so each call on a handle needs its own unlock().
std::int32_t QZRes::lock(void** data) {
    status = 3;
    if (data)
        *data = nullptr;
    if (handle) {
        void* p = win::LockResource(handle);
        if (p) {
            status = 0;
            if (data)
                *data = p;
        }
        ++lockCount;
    }
    return status;
}

// Returns 4 when there is no handle or no lock left to undo; the count does not fall below 0.
std::int32_t QZRes::unlock() {
    status = 4;
    if (handle && lockCount > 0) {
        --lockCount;
        status = 0;
    }
    return status;
}

// Also sets the status: 3 without a handle, otherwise 0.
bool QZRes::isLocked() {
    if (!handle) {
        status = 3;
        return false;
    }
    status = 0;
    return lockCount > 0;
}

QZRes::Info QZRes::getInfo(std::int32_t id, const char* type, QZResFile* file) {
    // Must be set back after the temporary resource is done; the inner block deletes that one
    // first. A missing resource gives found 0 and size 0.
    lockOnLoad = false;
    Info info{};
    {
        QZRes res(id, type, file);
        info.found = res.status == 0 ? 1 : 0;
        info.size = static_cast<std::int32_t>(res.size);
    }
    lockOnLoad = true;
    return info;
}

namespace {
// At termination closeModule frees the lists and deletes the default file.
QZAppInitTerm gInitTerm{nullptr, &QZResFile::closeModule, 2};
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);
} // namespace
