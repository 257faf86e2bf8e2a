// The program's own resource table and the resource modules it loads.
#include "win/resources.h"

#include "modules.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/neres.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

// A resource key: a number, or an upper-cased name (names are case-blind).
struct Key {
    // Selects which of the other two fields counts. keyOf leaves the unused one at 0 or empty, and
    // both comparisons ignore it.
    bool numbered;
    WORD id;
    std::string name;
    // The registry's maps iterate in this order, so enumerating the program's own table needs no
    // separate sort.
    bool operator<(const Key& o) const {
        if (numbered != o.numbered)
            return !numbered; // named entries first
        return numbered ? id < o.id : name < o.name;
    }
    bool operator==(const Key& o) const {
        return numbered == o.numbered && (numbered ? id == o.id : name == o.name);
    }
};

// A pointer value that fits in 16 bits is itself the number and is not read as text. Null would
// become number 0, so callers turn null away first.
Key keyOf(LPCSTR p) {
    if (IS_INTRESOURCE(p))
        return {true, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(p)), {}};
    std::string n(p);
    // A lone "#" stays a name. Digits are read up to the first other character and cut to 16 bits:
    // "#12x" gives 12, "#65537" gives 1.
    if (n.size() > 1 && n[0] == '#') // "#123" names the number 123
        return {true, static_cast<WORD>(std::atoi(n.c_str() + 1)), {}};
    // toupper is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char& c : n)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {false, 0, n};
}

// Names as the program's own table orders them (without regard to case), then numbers
// ascending.
void sortListing(std::vector<std::string>& names, std::vector<WORD>& ids) {
    // Upper-cased keys are compared but the strings keep their spelling. The stable sort keeps
    // table order among equal names, so b, A, B becomes A, b, B.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return keyOf(a.c_str()).name < keyOf(b.c_str()).name;
    });
    std::sort(ids.begin(), ids.end());
}

// HRSRC and HGLOBAL handles are both the address of one of these.
struct Resource {
    const void* data;
    DWORD size;
    // The id registerResources gave the table this entry came from; library records hold 0.
    int table;
};

struct Registry {
    std::mutex mutex;
    // Resource type first, then resource name. Map nodes stay put when others are inserted or
    // erased, which keeps the addresses handed out as HRSRC valid.
    std::map<Key, std::map<Key, Resource>> types;
    int nextTable = 1;
};

Registry& registry() {
    static Registry* r = new Registry; // lives to the end: static tables register at start-up
    return *r;
}

// A resource library loaded as data: its bytes and its parsed table.
struct LibraryModule {
    // Must not be resized once the records are built, or their data pointers would dangle.
    std::vector<std::uint8_t> bytes;
    NeTable table;
    // One record per resource of the table (in table order), pointing into bytes.
    std::vector<std::vector<Resource>> records;
};

std::mutex gLibMutex;
// A library module's address is its HMODULE, and an entry here is what marks a handle as a
// resource library.
std::set<LibraryModule*> gLibraries;

// Only the pointer's value is looked up, so null or a code module's handle gives null without
// being dereferenced.
LibraryModule* libraryOf(HMODULE module) {
    auto* lib = reinterpret_cast<LibraryModule*>(module);
    std::lock_guard lock(gLibMutex);
    return gLibraries.count(lib) ? lib : nullptr;
}

constexpr std::int64_t kMaxLibraryBytes = std::int64_t{1} << 30;

bool readWhole(const char* name, std::vector<std::uint8_t>& out) {
    std::string host;
    if (!toHostPath(name, host))
        return false;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The size sets the buffer, so directories and pipes are refused. A file of exactly 1 GiB
    // still passes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLibraryBytes;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        // read may deliver less than asked, so it resumes where it stopped. An error or early end
        // leaves done short and the file is refused; an empty file passes without a read.
        while (done < out.size()) {
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ok = done == out.size();
    }
    ::close(fd);
    return ok;
}

// The type record of a library for a type given as a number or a name (case-blind).
const NeTable::Type* libraryType(const NeTable& t, LPCSTR type, std::size_t& index) {
    Key k = keyOf(type);
    // With a name table, record 0 is skipped but still counted, so index fits the library's
    // records list directly.
    for (std::size_t i = t.hasNameTable ? 1 : 0; i < t.types.size(); ++i) {
        const NeTable::Type& rec = t.types[i];
        bool match = false;
        if (k.numbered) {
            // Numbered types carry the top bit: type 10 is stored as 0x800A.
            match = rec.value == (0x8000 | k.id);
        } else if (!t.hasNameTable) {
            // strcasecmp stops at a NUL byte, so the size check keeps a stored name with an
            // embedded NUL from matching its front part.
            match = !(rec.value & 0x8000) && strcasecmp(rec.name.c_str(), k.name.c_str()) == 0 &&
                    rec.name.size() == k.name.size();
        } else {
            // The type's name comes from the name table here. Entries are tied to the record by
            // its type value, and one with the right name is enough.
            for (const NeTable::NameEntry& e : t.names)
                if (e.type == rec.value && e.typeName.size() == k.name.size() &&
                    strcasecmp(e.typeName.c_str(), k.name.c_str()) == 0)
                    match = true;
        }
        if (match) {
            index = i;
            return &rec;
        }
    }
    return nullptr;
}

// Callers must test named, not the returned string, to tell a named resource from a numbered one.
std::string resourceName(const NeTable& t, const NeTable::Type& type, const NeTable::Resource& r,
                         bool& named) {
    named = false;
    if (!t.hasNameTable) {
        named = !(r.id & 0x8000);
        return r.name;
    }
    // The first entry that fits both type and resource id wins; an id of 0 never gets a name.
    for (const NeTable::NameEntry& e : t.names)
        if (e.type == type.value && e.resource == r.id && r.id != 0) {
            named = true;
            return e.resourceName;
        }
    return {};
}

} // namespace

// The returned id is what unregisterResources takes. Only the data pointers are stored, so the
// bytes must outlive the registration.
int registerResources(const ResourceEntry* entries, std::size_t count) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    int id = r.nextTable++;
    for (std::size_t i = 0; i < count; ++i) {
        if (!entries[i].type || !entries[i].name)
            continue;
        // A key already present is overwritten in place and now belongs to this table: old handles
        // to it show the new data, and unregistering the earlier table leaves it alone.
        r.types[keyOf(entries[i].type)][keyOf(entries[i].name)] = {entries[i].data, entries[i].size,
                                                                   id};
    }
    return id;
}

void unregisterResources(int id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto t = r.types.begin(); t != r.types.end();) {
        std::erase_if(t->second, [id](const auto& e) { return e.second.table == id; });
        // Emptied types go too, so EnumResourceTypesA does not list them. erase supplies the next
        // position because an erased iterator cannot be advanced.
        t = t->second.empty() ? r.types.erase(t) : std::next(t);
    }
}

// The program's own module: null or its module handle.
bool ownModule(HMODULE module) {
    return module == nullptr || module == GetModuleHandleA(nullptr);
}

// The handle of a found or loaded resource is its record, valid while it stays registered.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (LibraryModule* lib = libraryOf(module)) {
        if (!name || !type)
            return nullptr;
        std::size_t ti = 0;
        const NeTable::Type* rec = libraryType(lib->table, type, ti);
        if (!rec)
            return nullptr;
        Key k = keyOf(name);
        for (std::size_t ri = 0; ri < rec->resources.size(); ++ri) {
            const NeTable::Resource& r = rec->resources[ri];
            bool named = false;
            std::string n = resourceName(lib->table, *rec, r, named);
            // Number 3 matches id 0x8003, but only if the resource has no name; a named one is
            // found by its name alone.
            bool match = k.numbered ? (!named && (r.id & 0x8000) && (r.id & 0x7FFF) == k.id)
                                    : (named && n.size() == k.name.size() &&
                                       strcasecmp(n.c_str(), k.name.c_str()) == 0);
            // A record that is not inFile has null data, so it is passed over and a later match
            // can still serve. ti and ri address the same entry in table and records.
            if (match && r.inFile)
                return reinterpret_cast<HRSRC>(&lib->records[ti][ri]);
        }
        return nullptr;
    }
    if (!ownModule(module) || !name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto t = r.types.find(keyOf(type));
    if (t == r.types.end())
        return nullptr;
    auto e = t->second.find(keyOf(name));
    if (e == t->second.end())
        return nullptr;
    return reinterpret_cast<HRSRC>(&e->second);
}

// The data is already in memory, so the record pointer is simply passed on and the module is
// ignored.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return reinterpret_cast<HGLOBAL>(resource);
}

// Returns the registered or loaded bytes themselves, not a copy.
LPVOID LockResource(HGLOBAL loaded) {
    if (!loaded)
        return nullptr;
    return const_cast<void*>(reinterpret_cast<Resource*>(loaded)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? reinterpret_cast<Resource*>(resource)->size : 0;
}

// LoadResource acquires nothing, so there is nothing to release; FALSE is this call's success
// value.
BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

// A callback returning FALSE ends the walk, yet the result is still TRUE. FALSE means an unusable
// argument or a type that was not found.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
    if (LibraryModule* lib = libraryOf(module)) {
        std::size_t ti = 0;
        const NeTable::Type* rec = type && proc ? libraryType(lib->table, type, ti) : nullptr;
        if (!rec)
            return FALSE;
        std::vector<std::string> names;
        std::vector<WORD> ids;
        for (const NeTable::Resource& r : rec->resources) {
            bool named = false;
            std::string n = resourceName(lib->table, *rec, r, named);
            if (named)
                names.push_back(n);
            else
                ids.push_back(static_cast<WORD>(r.id & 0x7FFF));
        }
        sortListing(names, ids);
        for (std::string& n : names)
            if (!proc(module, type, n.data(), param))
                return TRUE;
        for (WORD id : ids)
            if (!proc(module, type, const_cast<LPSTR>(MAKEINTRESOURCEA(id)), param))
                return TRUE;
        return TRUE;
    }
    if (!ownModule(module) || !type || !proc)
        return FALSE;
    // Keys are copied under the lock and the callbacks run after it is released. A callback may
    // well call FindResourceA, which takes the same non-recursive mutex and would otherwise
    // deadlock.
    std::vector<Key> keys;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto t = r.types.find(keyOf(type));
        if (t == r.types.end())
            return FALSE;
        for (const auto& e : t->second)
            keys.push_back(e.first);
    }
    for (Key& k : keys) {
        LPSTR name = k.numbered ? const_cast<LPSTR>(MAKEINTRESOURCEA(k.id)) : k.name.data();
        if (!proc(module, type, name, param))
            break;
    }
    return TRUE;
}

BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA proc, LONG_PTR param) {
    if (LibraryModule* lib = libraryOf(module)) {
        if (!proc)
            return FALSE;
        const NeTable& t = lib->table;
        std::vector<std::string> names;
        std::vector<WORD> ids;
        for (std::size_t i = t.hasNameTable ? 1 : 0; i < t.types.size(); ++i) {
            const NeTable::Type& rec = t.types[i];
            std::string name = rec.name;
            if (t.hasNameTable)
                for (const NeTable::NameEntry& e : t.names)
                    if (e.type == rec.value) {
                        name = e.typeName;
                        break;
                    }
            // A numbered type that the name table names is listed by that name; without one,
            // 0x8010 is listed as 16.
            if (!(rec.value & 0x8000) || !name.empty())
                names.push_back(name);
            else
                ids.push_back(static_cast<WORD>(rec.value & 0x7FFF));
        }
        sortListing(names, ids);
        for (std::string& n : names)
            if (!proc(module, n.data(), param))
                return TRUE;
        for (WORD id : ids)
            if (!proc(module, const_cast<LPSTR>(MAKEINTRESOURCEA(id)), param))
                return TRUE;
        return TRUE;
    }
    if (!ownModule(module) || !proc)
        return FALSE;
    // Copied for the same reason as in EnumResourceNamesA: the callbacks must run without the
    // registry lock.
    std::vector<Key> keys;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& t : r.types)
            keys.push_back(t.first);
    }
    // An empty registry gives FALSE, whereas a library without types gives TRUE.
    if (keys.empty())
        return FALSE;
    for (Key& k : keys) {
        LPSTR type = k.numbered ? const_cast<LPSTR>(MAKEINTRESOURCEA(k.id)) : k.name.data();
        if (!proc(module, type, param))
            break;
    }
    return TRUE;
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Code modules get the first try and never enter gLibraries, so libraryOf does not recognise
    // their handles.
    if (HMODULE code = nullptr; detail::loadCodeModule(name, code))
        return code;
    // Anything else loads only as a resource library: its resources, never code.
    auto lib = std::make_unique<LibraryModule>();
    if (!readWhole(name, lib->bytes)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    NeMemorySource source(lib->bytes.data(), static_cast<std::int64_t>(lib->bytes.size()));
    if (!NeTable::parse(source, lib->table)) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // Builds one list per type, including a skipped name table record, so that positions match the
    // parsed table. Entries not inFile still get a null record to keep the indexes aligned.
    for (const NeTable::Type& t : lib->table.types) {
        std::vector<Resource> records;
        for (const NeTable::Resource& r : t.resources)
            records.push_back({r.inFile ? lib->bytes.data() + r.byteOffset : nullptr,
                               r.inFile ? static_cast<DWORD>(r.byteSize) : 0, 0});
        lib->records.push_back(std::move(records));
    }
    // The module is published only once complete. From here the set's entry stands for ownership
    // until FreeLibrary; loading the same file again makes a separate module with its own handle.
    std::lock_guard lock(gLibMutex);
    LibraryModule* module = lib.release();
    gLibraries.insert(module);
    return reinterpret_cast<HMODULE>(module);
}

BOOL FreeLibrary(HMODULE module) {
    if (detail::freeCodeModule(module))
        return TRUE;
    auto* lib = reinterpret_cast<LibraryModule*>(module);
    {
        std::lock_guard lock(gLibMutex);
        // Unknown handles and null erase nothing and never reach the delete. The delete ends the
        // life of every resource handle and data pointer obtained from this library.
        if (!gLibraries.erase(lib))
            return FALSE;
    }
    delete lib;
    return TRUE;
}

} // namespace win
