// The resource manager: registered files, their text tables and the look-up of resources.
#include "qzresmgr.h"

#include "qzistream.h"
#include "qzreadutil.h"
#include "qzres.h"
#include "win/crt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps a registry that leads from a numeric id and a type name to the file holding that resource.
// A use call makes an unknown file, whose constructor enters it in gFiles, and puts its ids into
// one table per type in gTypes; for a known file it just raises the counts. A look-up finds the
// type's table, sorts it if needed and takes the first matching entry whose file is activated, so
// a file must be registered and activated before its resources can be opened. Deleting a file
// takes its entries out of the tables, and tables left empty go too.
std::vector<QZResMgrFile*> gFiles;    // in registration order
std::vector<QZResMgrResType*> gTypes; // in creation order

// File names match without regard to case, whereas QZResMgrGetResType compares type names exactly.
QZResMgrFile* fileNamed(const char* name) {
    if (!name)
        return nullptr;
    for (QZResMgrFile* f : gFiles)
        if (win::_stricmp(f->name, name) == 0)
            return f;
    return nullptr;
}

// The exchange sort of the tables: duplicates keep the order that it leaves them in.
void exchangeSort(std::vector<QZResMgrResType::Entry>& e) {
    // The order of duplicates decides which file QZResMgrFindFile tries first, so another sort
    // could change the file chosen. With 5 from A, 5 from B and 3 from C, the swap of the first
    // and last entries gives 3C, 5B, 5A: the two fives have changed places.
    const std::size_t n = e.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (e[j].id < e[i].id)
                std::swap(e[i], e[j]);
}

template <class MakeFile> QZResMgrFile* takeOrMake(const char* name, MakeFile make, bool& made) {
    made = false;
    if (QZResMgrFile* f = fileNamed(name))
        return f;
    made = true;
    return make();
}

// The entries are registered just when this call makes the file. A known file keeps its entries
// and its kind, whatever dll16 says, and has its counts raised.
template <class Register>
void use(const char* name, bool activate, bool dll16, Register registerEntries) {
    if (!name || !*name)
        return;
    bool made = false;
    QZResMgrFile* f = takeOrMake(
        name,
        [&]() -> QZResMgrFile* {
            if (dll16)
                return new QZResMgrFileDLL16(name);
            return new QZResMgrFileRes(name);
        },
        made);
    if (made)
        registerEntries(f);
    ++f->useCount;
    if (activate)
        QZResMgrActivate(name);
}

bool tooLarge(const QZIStream* table) {
    return table && table->size >= kQZResMgrMaxTextTable;
}

bool readTextTable(QZIStream* stream, std::vector<std::pair<std::int16_t, std::string>>& out) {
    if (!stream)
        return false;
    if (stream->size >= kQZResMgrMaxTextTable)
        return false;
    // The stream may have been read before, so it is taken from its start. An empty or failed read
    // still returns true, and the file is then made without entries.
    stream->seek(0);
    std::int32_t n = stream->fill();
    if (n > 0 && stream->data)
        QZResMgrReadTextTable(reinterpret_cast<const char*>(stream->data), n, out);
    return true;
}

void registerPairs(QZResMgrFile* f,
                   const std::vector<std::pair<std::int16_t, std::string>>& pairs) {
    // These entries borrow the strings of pairs, which must outlive the call below;
    // addToResTypeList copies the type name for a new table and keeps no pointer to the entries.
    std::vector<QZResMgrEntry> entries;
    entries.reserve(pairs.size());
    for (const auto& p : pairs)
        entries.push_back({p.first, p.second.c_str()});
    f->addToResTypeList(entries.data(), static_cast<std::int32_t>(entries.size()));
}

// The table ends at the first entry with id 0 or a null type, so a resource with id 0 can be
// passed only through the overloads that take a count.
std::int32_t terminatedCount(const QZResMgrEntry* table) {
    std::int32_t n = 0;
    if (table)
        while (table[n].id != 0 && table[n].type != nullptr)
            ++n;
    return n;
}

} // namespace

void QZResMgrReadTextTable(const char* text, std::int32_t length,
                           std::vector<std::pair<std::int16_t, std::string>>& out) {
    // The signed comparison also makes bytes from 128 up negative, so they are skipped at the
    // start of a line along with control characters. A space is not skipped here; sscanf passes
    // over it.
    auto skippable = [](char c) { return static_cast<signed char>(c) < 32; };
    std::int32_t pos = 0;
    while (pos < length) {
        while (pos < length && skippable(text[pos]))
            ++pos;
        if (pos >= length)
            break;
        // Up to 81 bytes of the line, read as a number and a name; the line's end bounds it,
        // so that a line without a name does not take one from the next line.
        std::int32_t end = pos;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        char line[82];
        // 81 bytes and the closing zero fill line exactly, and a name taken from it cannot overrun
        // type.
        std::int32_t take = std::min<std::int32_t>(81, end - pos);
        std::memcpy(line, text + pos, static_cast<std::size_t>(take));
        line[take] = 0;
        int id = 0;
        char type[82];
        // Both fields are needed: "12 WAVE" gives (12, "WAVE"), while "12" alone converts one
        // field and is dropped. The name stops at white space, so "12 MY WAVE" gives "MY". The id
        // is cut to 16 bits.
        if (std::sscanf(line, "%d %81s", &id, type) == 2)
            out.emplace_back(static_cast<std::int16_t>(id), type);
        // Goes to the line's end even if just 81 bytes were used, so the rest of a long line is
        // not read as another entry.
        pos = end;
    }
}

QZResMgrFile::QZResMgrFile(const char* name_) : name(copyText(name_)) {
    gFiles.push_back(this);
}

QZResMgrFile::~QZResMgrFile() {
    // The tables hold bare pointers to this file, so its entries must leave before it is gone, or
    // a later look-up would follow a dangling pointer.
    for (auto it = gTypes.begin(); it != gTypes.end();) {
        QZResMgrResType* t = *it;
        // Erasing keeps the order of the remaining entries, so the table's sorted flag stays true
        // to its contents.
        std::erase_if(t->entries,
                      [this](const QZResMgrResType::Entry& e) { return e.file == this; });
        t->count = static_cast<std::int32_t>(t->entries.size());
        if (t->count == 0) {
            delete[] t->typeName;
            delete t;
            it = gTypes.erase(it);
        } else {
            ++it;
        }
    }
    delete[] name;
    std::erase(gFiles, this);
}

void QZResMgrFile::addToResTypeList(const QZResMgrEntry* entries, std::int32_t count) {
    if (!entries || count <= 0)
        return;
    // Marks entries already put in a group, so each type is handled once. For (1, A), (2, B), (3,
    // A) the first pass takes 1 and 3 for A, the second takes 2 for B, and the third finds its
    // entry taken.
    std::vector<bool> taken(static_cast<std::size_t>(count), false);
    for (std::int32_t first = 0; first < count; ++first) {
        if (taken[first] || !entries[first].type)
            continue;
        const char* type = entries[first].type;
        std::vector<QZResMgrResType::Entry> group;
        for (std::int32_t i = first; i < count; ++i) {
            if (!taken[i] && entries[i].type && std::strcmp(entries[i].type, type) == 0) {
                taken[i] = true;
                group.push_back({entries[i].id, this});
            }
        }
        QZResMgrResType* table = QZResMgrGetResType(type);
        std::int32_t groupSize = static_cast<std::int32_t>(group.size());
        if (!table) {
            // A group that would exceed the limit is left out whole, while the file's other types
            // are still entered. The test comes before the table is made, so no empty table is
            // left in gTypes.
            if (groupSize > kQZResMgrMaxEntries)
                continue;
            table = new QZResMgrResType;
            table->typeName = copyText(type);
            gTypes.push_back(table);
        } else if (table->count + groupSize > kQZResMgrMaxEntries) {
            continue;
        }
        // The group goes first, the table's previous entries after it.
        group.insert(group.end(), table->entries.begin(), table->entries.end());
        // New ids 1 and 3 before old ids 10 and 11 give 1, 3, 10, 11. The order may now be wrong,
        // so the flag is cleared and the next look-up sorts again.
        table->entries = std::move(group);
        table->count = static_cast<std::int32_t>(table->entries.size());
        table->sorted = false;
    }
}

void QZResMgrFile::addOwnResources() {
    char** names = nullptr;
    std::int32_t typeCount = 0;
    getResourceTypes(&names, &typeCount);
    // The names are copied before the calls for the ids, so the loop below does not depend on the
    // returned array staying as it was.
    std::vector<std::string> types;
    for (std::int32_t i = 0; i < typeCount; ++i)
        types.emplace_back(names[i]);
    std::vector<std::pair<std::int16_t, std::string>> pairs;
    for (const std::string& type : types) {
        std::int16_t* ids = nullptr;
        std::int32_t n = 0;
        getResourceIds(type.c_str(), &ids, &n);
        for (std::int32_t i = 0; i < n; ++i)
            pairs.emplace_back(ids[i], type);
    }
    registerPairs(this, pairs);
}

QZIStream* QZResMgrFileDLL16::openStream(std::int16_t id, const char* type, std::int32_t bufSize) {
    return new QZIStreamDLL16(id, type, name, bufSize, nullptr);
}
void QZResMgrFileDLL16::getResourceTypes(char*** names, std::int32_t* count) {
    QZIStreamDLL16::getResourceTypes(name, names, count);
}
void QZResMgrFileDLL16::getResourceIds(const char* type, std::int16_t** ids, std::int32_t* count) {
    QZIStreamDLL16::getResourceIds(name, type, ids, count);
}

QZResMgrFileRes::QZResMgrFileRes(const char* name_)
    : QZResMgrFile(name_), resFile(new QZResFile(name_)) {}
QZResMgrFileRes::~QZResMgrFileRes() {
    delete resFile;
}
QZIStream* QZResMgrFileRes::openStream(std::int16_t id, const char* type, std::int32_t bufSize) {
    return new QZIStreamRes(id, type, resFile, bufSize, nullptr);
}
void QZResMgrFileRes::getResourceTypes(char*** names, std::int32_t* count) {
    QZIStreamRes::getResourceTypes(resFile, names, count);
}
void QZResMgrFileRes::getResourceIds(const char* type, std::int16_t** ids, std::int32_t* count) {
    QZIStreamRes::getResourceIds(resFile, type, ids, count);
}

QZResMgrFile* QZResMgrGetFile(const char* name) {
    return fileNamed(name);
}

QZResMgrResType* QZResMgrGetResType(const char* type) {
    if (!type)
        return nullptr;
    for (QZResMgrResType* t : gTypes)
        if (std::strcmp(t->typeName, type) == 0)
            return t;
    return nullptr;
}

void QZResMgrUseDLL16(const char* name, bool activate) {
    use(name, activate, true, [](QZResMgrFile* f) { f->addOwnResources(); });
}
// The table is read before a file is made, so a null stream makes nothing for an unknown name. For
// a known file the table stays unread and may be null.
void QZResMgrUseDLL16(const char* name, QZIStream* textTable, bool activate) {
    std::vector<std::pair<std::int16_t, std::string>> pairs;
    // A table too large is refused whole, even for a file already known: neither made nor
    // counted.
    if (tooLarge(textTable) || (!fileNamed(name) && !readTextTable(textTable, pairs)))
        return;
    use(name, activate, true, [&](QZResMgrFile* f) { registerPairs(f, pairs); });
}
void QZResMgrUseDLL16(const char* name, const QZResMgrEntry* table, bool activate) {
    QZResMgrUseDLL16(name, table, terminatedCount(table), activate);
}
void QZResMgrUseDLL16(const char* name, const QZResMgrEntry* table, std::int32_t count,
                      bool activate) {
    use(name, activate, true, [&](QZResMgrFile* f) { f->addToResTypeList(table, count); });
}

void QZResMgrUseRes(const char* name, bool activate) {
    use(name, activate, false, [](QZResMgrFile* f) { f->addOwnResources(); });
}
void QZResMgrUseRes(const char* name, QZIStream* textTable, bool activate) {
    std::vector<std::pair<std::int16_t, std::string>> pairs;
    // A table too large is refused whole, even for a file already known: neither made nor
    // counted.
    if (tooLarge(textTable) || (!fileNamed(name) && !readTextTable(textTable, pairs)))
        return;
    use(name, activate, false, [&](QZResMgrFile* f) { registerPairs(f, pairs); });
}
void QZResMgrUseRes(const char* name, const QZResMgrEntry* table, bool activate) {
    QZResMgrUseRes(name, table, terminatedCount(table), activate);
}
void QZResMgrUseRes(const char* name, const QZResMgrEntry* table, std::int32_t count,
                    bool activate) {
    use(name, activate, false, [&](QZResMgrFile* f) { f->addToResTypeList(table, count); });
}

void QZResMgrActivate(const char* name) {
    if (QZResMgrFile* f = fileNamed(name))
        ++f->activationCount;
}

// Lowers the count alone and stops at zero. It never deletes the file, even when its useCount is
// zero too.
void QZResMgrDeactivate(const char* name) {
    if (QZResMgrFile* f = fileNamed(name); f && f->activationCount >= 1)
        --f->activationCount;
}

void QZResMgrStopUsing(const char* name, bool deactivate) {
    QZResMgrFile* f = fileNamed(name);
    if (!f)
        return;
    if (deactivate)
        --f->activationCount;
    if (f->useCount > 0)
        --f->useCount;
    // An activation outlasts the last use: with useCount 0 and activationCount 1 the file stays
    // and its resources can still be found.
    if (f->useCount == 0 && f->activationCount < 1)
        delete f;
}

// Finds any entry with the id by halving, goes back to the first of its duplicates, then takes the
// first one whose file is activated. Null means an unknown type, an unknown id or no activated
// file.
QZResMgrFile* QZResMgrFindFile(std::int32_t id, const char* type) {
    QZResMgrResType* t = QZResMgrGetResType(type);
    if (!t || t->entries.empty())
        return nullptr;
    auto& e = t->entries;
    if (!t->sorted) {
        exchangeSort(e);
        t->sorted = true;
    }
    // The tables store 16-bit ids, so the search compares in that width.
    const auto key = static_cast<std::int16_t>(id);
    const std::int32_t last = static_cast<std::int32_t>(e.size()) - 1;
    if (key < e[0].id || key > e[last].id)
        return nullptr;
    std::int32_t found = -1;
    std::int32_t low = 0, high = last;
    // Both ends are tested first because the halving below never looks at them.
    if (e[low].id == key) {
        found = low;
    } else if (e[high].id == key) {
        found = high;
    } else {
        // Here the id at low is below the key and the id at high above it, and each step keeps
        // that, so neighbours mean the key is absent. In 2, 5, 9, 12 the key 9 gives mid 1, low
        // becomes 1, and mid 2 hits.
        while (high - low > 1) {
            std::int32_t mid = (low + high) / 2;
            if (e[mid].id == key) {
                found = mid;
                break;
            }
            if (key < e[mid].id)
                high = mid;
            else
                low = mid;
        }
    }
    if (found < 0)
        return nullptr;
    // The halving may land in the middle of equal ids; the scan must start at the first, or an
    // activated file ahead of the hit would be passed over.
    while (found > 0 && e[found - 1].id == key)
        --found;
    for (std::int32_t i = found; i <= last && e[i].id == key; ++i)
        if (e[i].file->activationCount > 0)
            return e[i].file;
    return nullptr;
}

// The stream comes from the file's openStream, which allocates a new one for each call.
QZIStream* QZResMgrGetIStream(std::int32_t id, const char* type, std::int32_t bufSize) {
    if (id <= 0 || !type || !*type)
        return nullptr;
    QZResMgrFile* f = QZResMgrFindFile(id, type);
    return f ? f->openStream(static_cast<std::int16_t>(id), type, bufSize) : nullptr;
}

std::int32_t QZResMgrGetIStreamInfo(std::int32_t id, const char* type) {
    if (id <= 0 || !type || !*type)
        return 0;
    return QZResMgrFindFile(id, type) ? 1 : 0;
}

void QZResMgrReset() {
    // Each destructor removes its file from gFiles, which ends the loop. Use and activation counts
    // are not looked at.
    while (!gFiles.empty())
        delete gFiles.back();
}
