/*
 * Finds the resource libraries at start-up, keeps one record for each and opens typed resource
 * streams for the rest of the program. locateResources walks the root folders, registers libraries
 * from a map or by a scan, reports the faulty ones, reads the audio map and installs the hooks.
 * After that, libraries are activated, cached and let go by name through their records, and a name
 * without a record is ignored. All of it shares one locator object, which releaseResourceFiles
 * empties again.
 */
#include "resloc.h"

#include "gamecfg.h"
#include "gamelog.h"
#include "hooks.h"
#include "qzalert.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzpath.h"
#include "qzresmgr.h"
#include "qzsys.h"
#include "rcharctr.h"
#include "syscheck.h"
#include "win/files.h"
#include "win/msgbox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The active flag covers only activations made through activateDLL. A library from a map starts
// with active false and mapActivated true, so the manager can hold two activations for it, and
// releaseResourceFiles gives back both.
struct ResourceRecord {
    std::string name; // lower case; the manager's and the file cache's name of the library
    bool active = false;
    bool activePermanent = false;
    bool cachePermanent = false;
    bool mapActivated = false; // registered active from a map: the manager holds that activation
};

// A library that could not be read at start-up.
struct BadLibrary {
    std::string name;
    bool missing; // else damaged
};

struct Locator {
    // Held by pointer so that a record stays at its address while the vector grows; what find
    // returns is valid until releaseResourceFiles clears the list.
    std::vector<std::unique_ptr<ResourceRecord>> records; // in order of registration
    std::vector<std::string> mapNames;                    // during start-up only
    std::vector<BadLibrary> badLibraries;                 // during start-up only
    std::vector<std::int16_t> markedSounds;
    std::vector<SpeechRecord> speech;
};

Locator& locator() {
    // Built on the first call, so it is ready even if another static object's constructor asks for
    // it.
    static Locator l;
    return l;
}

std::string lower(const char* name) {
    std::string s = name ? name : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // accented letters can have where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares exactly, so the name must already be in lower case; the overload for C strings lowers
// it first.
ResourceRecord* find(const std::string& name) {
    for (auto& r : locator().records)
        if (r->name == name)
            return r.get();
    return nullptr;
}

ResourceRecord* find(const char* name) {
    return find(lower(name));
}

// A library is named by its bare file name; the search directories find the file.
bool isBareName(const std::string& name) {
    // Refuses path separators and the drive colon: "art.rsc" passes, while "..\art.rsc" and
    // "c:art.rsc" do not.
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." &&
           name != "..";
}

bool readFile(const std::string& path, std::string& out) {
    win::HANDLE file = win::CreateFileA(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ,
                                        nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE)
        return false;
    // Cleared only once the file is open, so a failed open leaves the caller's string as it was.
    out.clear();
    char chunk[8192];
    win::DWORD got = 0;
    // A read that succeeds with zero bytes marks the end of the file, hence the test of got as
    // well as of the result.
    while (win::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        out.append(chunk, got);
    win::CloseHandle(file);
    return true;
}

// Checks a library once, when it is registered: it opens, it is a library and every resource
// its map names lies whole in it. A fault is logged and kept for the one alert at the end of the
// start-up; the library stays registered and the game goes on without what it cannot read.
void checkLibrary(const std::string& name, const std::vector<ResourceMapEntry>* entries) {
    switch (QZIStreamDLL16::checkLibrary(name.c_str())) {
    case 1:
        logFormat(kLogError, "Library %s not found", name.c_str());
        locator().badLibraries.push_back({name, true});
        return;
    case 2:
        logFormat(kLogError, "Library %s is damaged: not a resource library", name.c_str());
        locator().badLibraries.push_back({name, false});
        return;
    default:
        break;
    }
    // Without a map there is no list to compare with, so the check ends at the library itself.
    if (!entries)
        return;
    std::int32_t unreadable = 0;
    // Faults are counted rather than logged one by one: a map of 200 resources with 3 unreadable
    // gives one log line, "3 of its 200", and one entry for the alert.
    for (const ResourceMapEntry& e : *entries)
        if (!QZIStreamDLL16::getInfo(e.id, e.type.c_str(), name.c_str()).found)
            ++unreadable;
    if (unreadable == 0)
        return;
    logFormat(kLogError, "Library %s is damaged: %d of its %d resources are missing or cut",
              name.c_str(), unreadable, static_cast<int>(entries->size()));
    locator().badLibraries.push_back({name, false});
}

// One alert for every library that cannot be read: a damaged or missing folder tells it once,
// not in a box per file.
void alertBadLibraries() {
    std::vector<BadLibrary>& bad = locator().badLibraries;
    if (bad.empty())
        return;
    // Limits the height of the box: with 11 bad libraries the first 8 are named and the closing
    // line gives the number 3.
    constexpr std::size_t kNamed = 8;
    std::string text = loadTextResource(kTextBadLibraries) + "\n";
    for (std::size_t i = 0; i < bad.size() && i < kNamed; ++i)
        text += "\n    " + bad[i].name + ": " +
                loadTextResource(bad[i].missing ? kTextLibraryMissing : kTextLibraryDamaged);
    if (bad.size() > kNamed)
        text += "\n    " + loadTextResource(kTextMoreLibraries) + " " +
                std::to_string(bad.size() - kNamed);
    text += "\n\n" + loadTextResource(kTextBadLibrariesEnd);
    // The list can go now, since text holds its own copies of the names.
    bad.clear();
    QZAlert(text.c_str(), kQZAlertStyle | win::MB_ICONEXCLAMATION, kGameCaption);
}

void readResourceMap(const std::string& text) {
    ResourceMap map;
    if (!parseResourceMap(text.data(), text.size(), map))
        return;
    Locator& l = locator();
    // The same map may be reached through more than one root; a name seen before makes the whole
    // map be skipped.
    if (std::find(l.mapNames.begin(), l.mapNames.end(), map.name) != l.mapNames.end())
        return;
    l.mapNames.push_back(map.name);
    for (const ResourceMapBlock& block : map.blocks) {
        if (!isBareName(block.library)) {
            logFormat(kLogError, "Library %s refused: not a bare file name", block.library.c_str());
            continue;
        }
        // The first registration wins, so a library found under an earlier root is not registered
        // again from a later one.
        if (find(block.library))
            continue;
        auto record = std::make_unique<ResourceRecord>();
        record->name = block.library;
        record->mapActivated = true;
        std::vector<QZResMgrEntry> table;
        table.reserve(block.entries.size());
        // The table only borrows the type strings, so the block's entries must stay unchanged
        // while it is in use.
        for (const ResourceMapEntry& e : block.entries)
            table.push_back({e.id, e.type.c_str()});
        QZResMgrUseDLL16(record->name.c_str(), table.data(),
                         static_cast<std::int32_t>(table.size()), true);
        checkLibrary(record->name, &block.entries);
        l.records.push_back(std::move(record));
    }
}

void scanDirectory(const std::string& dir) {
    win::WIN32_FIND_DATAA data;
    // The pattern is simply appended, so dir has to end with a backslash.
    win::HANDLE search = win::FindFirstFileA((dir + "*.*").c_str(), &data);
    if (search == win::INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string name = lower(data.cFileName);
        // Matches anywhere in the lowered name, not just at its end: "art.rsc" and "art.rsc2" are
        // both taken.
        if (name.find(".rsc") == std::string::npos)
            continue;
        if (!find(name)) {
            auto record = std::make_unique<ResourceRecord>();
            record->name = name;
            // Registered inactive, unlike a library from a map; the activateDLL call below
            // switches it on, so deactivateDLL can switch it off again.
            QZResMgrUseDLL16(name.c_str(), false);
            checkLibrary(name, nullptr); // the listing above has read its tables
            locator().records.push_back(std::move(record));
        }
        // Also reached for a library that already has a record; activateDLL does nothing if that
        // record is active.
        activateDLL(name.c_str(), 0);
    } while (win::FindNextFileA(search, &data));
    win::FindClose(search);
}

// Adds the scripts folder and the resource folder under a root and registers the libraries
// of the resource folder from its map or, without one, by scanning it.
void searchRoot(const std::string& root) {
    // Both folders join the search path before any library is registered, because checkLibrary
    // gets only a bare name. The root is a plain prefix: "..\" gives "..\scripts\" and "..\RSC\",
    // and an empty root gives folders relative to the current directory.
    QZPathAddDirectory((root + "scripts\\").c_str(), 1);
    const std::string rsc = root + "RSC\\";
    QZPathAddDirectory(rsc.c_str(), 1);
    std::string text;
    // The scan is chosen only when the map cannot be opened; a map that opens but does not parse
    // registers nothing from this folder.
    if (readFile(rsc + "resource.map", text))
        readResourceMap(text);
    else
        scanDirectory(rsc);
}

void readAudioMap() {
    // The resolved path is an array owned here and freed below; deleting it is harmless when it is
    // null.
    char* path = QZPathResolveFilename("audio.map");
    std::string text;
    if (path && readFile(path, text))
        parseAudioMap(text.data(), text.size(), locator().speech);
    delete[] path;
    for (const SpeechRecord& r : locator().speech)
        RCharacter::addSpeechRecord(r.animation, r.sound, r.sequence);
}

void reportMissing(const char* text) {
    QZAlert(text, kQZAlertStyle, nullptr);
    logMessage(kLogError, text);
}

} // namespace

// Returns false only when no library was registered at all; a missing or damaged one still has its
// record and counts as found. The roots are searched in order of precedence, and the hooks go in
// last, once there is something to load from.
bool locateResources() {
    QZIStreamDLL16::setKeepCurrent(true);
    QZPathSetSearchLastDir(1);
    // Hard-drive caches are bare names in the base directory.
    QZCachedFile::setBaseDirectory(getBaseDirectory());
    searchRoot("");
    searchRoot("..\\");
    if (const char* cd = getCDDrive(); cd && *cd) {
        std::string root = cd;
        // The folder names are appended directly, so "D:" must become "D:\" first.
        if (root.back() != '\\')
            root += '\\';
        searchRoot(root);
    }
    locator().mapNames.clear();
    if (locator().records.empty()) {
        // Dropped without the alert, because the caller reports the lack of libraries with a fatal
        // text of its own.
        locator().badLibraries.clear();
        return false;
    }
    alertBadLibraries();
    readAudioMap();
    installResourceHooks();
    return true;
}

void initResourceLocator() {
    if (!locateResources()) {
        showFatalText(kTextNoLibrary);
        std::_Exit(0); // at once: nothing of the shutdown runs
    }
}

// Rejects a request in three steps: an id below 1 and a resource unknown to the manager raise an
// alert and a log line, while a stream that is absent or empty is only logged. Each failure
// returns null; on success the stream belongs to the caller.
QZIStream* loadTypedResource(std::int32_t id, const char* type, std::int32_t bufferSize) {
    char text[96];
    if (id < 1) {
        std::snprintf(text, sizeof text, "Bad %s resource id: %d", type, id);
        reportMissing(text);
        return nullptr;
    }
    if (!QZResMgrGetIStreamInfo(id, type)) {
        std::snprintf(text, sizeof text, "%s resource %d not found.", type, id);
        reportMissing(text);
        return nullptr;
    }
    QZIStream* stream = QZResMgrGetIStream(id, type, bufferSize);
    // The class name is compared before the cast below, since libraryName exists only in the
    // library stream class and another kind of stream may come back.
    const bool fromLibrary =
        stream && std::strcmp(stream->getClassName(), QZIStreamDLL16::kClassName) == 0;
    const char* library = fromLibrary ? static_cast<QZIStreamDLL16*>(stream)->libraryName : "";
    if (!stream || stream->getSize() <= 0) {
        // Its library was missing or damaged at start-up, and said so then: only the log.
        if (fromLibrary)
            logFormat(kLogError, "%s resource %d cannot be loaded from file %s", type, id,
                      library ? library : "");
        else
            logFormat(kLogError, "%s resource %d cannot be loaded", type, id);
        // Deleted after logging, because the library name was taken from the stream.
        delete stream;
        return nullptr;
    }
    const std::uint32_t ms = QZSysMilliseconds();
    if (fromLibrary) {
        logFormat(kLogMessage, "Loading %s resource %d from file %s(%s), current ms: %d", type, id,
                  library ? library : "",
                  library && QZCachedFile::isCached(library) ? "Cached" : "CD",
                  static_cast<int>(ms));
    } else {
        logFormat(kLogMessage, "Loading %s resource %d, current ms: %d", type, id,
                  static_cast<int>(ms));
    }
    return stream;
}

QZIStream* loadAnimationResource(std::int16_t id) {
    return loadTypedResource(id, "ASEQ", kQZIStreamCache);
}
QZIStream* loadPaletteResource(std::int16_t id) {
    return loadTypedResource(id, "RRGB", kQZIStreamCache);
}
QZIStream* loadFontResource(std::int16_t id) {
    return loadTypedResource(id, "NFNT", kQZIStreamCache);
}
// A number outside the resource range is one no library holds.
QZIStream* loadSelectionListFont(std::int32_t number) {
    // The range is tested before narrowing, as 65537 would otherwise wrap to 1 and load an
    // unrelated font. The 0 put in its place fails the id test in loadTypedResource, which raises
    // the alert and returns null.
    return loadFontResource(static_cast<std::int16_t>(number < 1 || number > 32767 ? 0 : number));
}
QZIStream* loadAnimationSound(std::int16_t id) {
    // A sound marked as speech is opened with a buffer size of 0, so the mark must be set before
    // the sound is loaded.
    return loadTypedResource(id, "WAVE", isSpeechSoundMarked(id) ? 0 : kQZIStreamCache);
}
QZIStream* loadSoundStream(std::int16_t id, std::int32_t bufferSize) {
    return loadTypedResource(id, "WAVE", bufferSize);
}
QZIStream* loadCursorStream(std::int16_t id) {
    // Asks the manager directly instead of going through loadTypedResource, so a cursor that
    // cannot be found brings up no alert and no log line here.
    QZIStream* stream = QZResMgrGetIStream(id, "ASEQ", kQZIStreamCache);
    if (stream && stream->getSize() <= 0) {
        delete stream; // its library cannot be read: no cursor
        return nullptr;
    }
    return stream;
}

void markSpeechSound(std::int16_t id) {
    auto& m = locator().markedSounds;
    // An id is entered once however often it is marked, so a single forgetSpeechSound removes the
    // mark; marks are not counted.
    if (std::find(m.begin(), m.end(), id) == m.end())
        m.push_back(id);
}
void forgetSpeechSound(std::int16_t id) {
    auto& m = locator().markedSounds;
    m.erase(std::remove(m.begin(), m.end(), id), m.end());
}
bool isSpeechSoundMarked(std::int16_t id) {
    const auto& m = locator().markedSounds;
    return std::find(m.begin(), m.end(), id) != m.end();
}

const std::vector<SpeechRecord>& speechRecords() {
    return locator().speech;
}

void activateDLL(const char* name, std::int32_t permanent) {
    ResourceRecord* r = find(name);
    // A library already active keeps the permanence of its first activation: a later permanent
    // request does not upgrade a temporary one.
    if (!r || r->active)
        return;
    QZResMgrActivate(r->name.c_str());
    r->active = true;
    r->activePermanent = permanent != 0;
    logFormat(kLogMessage, "Activating DLL %s%s", r->name.c_str(),
              permanent ? " permanently" : " temporarily");
}

void cacheDLL(const char* name, std::int32_t background, std::int32_t permanent,
              std::int32_t toHardDrive) {
    ResourceRecord* r = find(name);
    // A library already cached is left alone, and its cachePermanent flag with it. Being active is
    // not required.
    if (!r || QZCachedFile::isCached(r->name.c_str()))
        return;
    const char* library = r->name.c_str();
    if (toHardDrive) {
        // The name is given twice, as the source and as the name of the copy, which lands in the
        // base directory set at start-up.
        if (background)
            QZCachedFile::cacheInBkgd(library, library, nullptr, 0);
        else
            QZCachedFile::cache(library, library);
    } else if (background) {
        QZCachedFile::cacheInBkgd(library, nullptr, 0);
    } else {
        QZCachedFile::cache(library);
    }
    r->cachePermanent = permanent != 0;
    logFormat(kLogMessage, "Caching DLL %s%s%s%s", library,
              background ? " in the background" : " immediately",
              permanent ? " permanently" : " temporarily",
              toHardDrive ? " to the Hard Drive" : " to memory");
}

void deactivateDLL(const char* name) {
    ResourceRecord* r = find(name);
    // A permanent activation is refused here; it ends only through deactivateAllDLLs with force or
    // at the final release.
    if (!r || !r->active || r->activePermanent)
        return;
    QZResMgrDeactivate(r->name.c_str());
    r->active = false;
    logFormat(kLogMessage, "Deactivating DLL %s", r->name.c_str());
}

void deactivateAllDLLs(std::int32_t force) {
    for (auto& r : locator().records) {
        if (!r->active || (r->activePermanent && !force))
            continue;
        QZResMgrDeactivate(r->name.c_str());
        // activePermanent is left as it was, which does no harm: it is read only while active is
        // set, and the next activateDLL writes it anew.
        r->active = false;
        logFormat(kLogMessage, "Deactivating DLL %s", r->name.c_str());
    }
}

void uncacheDLL(const char* name) {
    ResourceRecord* r = find(name);
    // Whether a library is cached is asked of the file cache each time; the record remembers only
    // the permanence.
    if (!r || !QZCachedFile::isCached(r->name.c_str()) || r->cachePermanent)
        return;
    QZCachedFile::uncache(r->name.c_str());
    logFormat(kLogMessage, "Uncaching DLL %s", r->name.c_str());
}

void uncacheAllDLLs(std::int32_t force) {
    for (auto& r : locator().records) {
        if (!QZCachedFile::isCached(r->name.c_str()) || (r->cachePermanent && !force))
            continue;
        QZCachedFile::uncache(r->name.c_str());
        logFormat(kLogMessage, "Uncaching DLL %s", r->name.c_str());
    }
}

// Takes each library down in reverse: out of the cache, then the activateDLL activation, then the
// registration. Permanent flags are ignored. The records are cleared after the loop because their
// names are needed for each of these calls.
void releaseResourceFiles() {
    Locator& l = locator();
    for (auto& r : l.records) {
        if (QZCachedFile::isCached(r->name.c_str()))
            QZCachedFile::uncache(r->name.c_str());
        if (r->active)
            QZResMgrDeactivate(r->name.c_str());
        r->active = false;
        // A library registered active from a map gives that activation back too, so that the
        // manager lets go of it.
        QZResMgrStopUsing(r->name.c_str(), r->mapActivated);
    }
    l.records.clear();
    l.markedSounds.clear();
    l.speech.clear();
    l.mapNames.clear();
    l.badLibraries.clear();
    // The reader lets go of the library it kept open, as before the start-up.
    QZIStreamDLL16::setKeepCurrent(false);
    removeResourceHooks();
}

// An unknown name yields a default state, while a known one has true in the first field.
ResourceRecordState resourceRecordState(const char* name) {
    ResourceRecord* r = find(name);
    if (!r)
        return {};
    return {true, r->active, r->activePermanent, r->cachePermanent};
}

std::int32_t resourceRecordCount() {
    return static_cast<std::int32_t>(locator().records.size());
}
