// 16-bit resource libraries: the writer, its manifest and the mutations.
#include "rsclib.h"
#include "manifest.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fixtures {
namespace {

// Overwrites two existing bytes, low byte first, and drops the bits above 16; callers check the
// range where it matters.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void push16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
std::uint16_t get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Lets a caller report and return in one statement; a null error pointer means the message is not
// wanted.
bool fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Numbers given to named types and resources in the name-table variant.
constexpr std::uint16_t kFirstNamedType = 0x100;
constexpr std::uint16_t kFirstNamedResource = 0x4000;

} // namespace

// Works in two passes, since data offsets depend on the table's length. The first builds the table
// with zeros where offsets and lengths go and remembers those places; the second writes the
// headers, appends the data and fills the places in. On failure out may hold a partial image, and
// layout is set only on success.
bool buildRscLibrary(const RscLibrary& lib, Bytes& out, std::string* error, RscLayout* layout) {
    out.clear();
    if (lib.shift < 0 || lib.shift > 15)
        return fail(error, "shift must be 0..15");
    // The length is stored in one byte ahead of the name, as it is for type and resource names.
    if (lib.moduleName.size() > 255)
        return fail(error, "module name longer than 255 characters");
    // Offsets and lengths are stored in units of this size: a shift of 4 means 16 bytes.
    const std::size_t align = std::size_t{1} << lib.shift;
    const std::size_t newHeader = 64, tableAt = newHeader + 64;

    // The resource table: shift, type records, terminator, then the names.
    Bytes table;
    push16(table, static_cast<std::uint32_t>(lib.shift));
    // Holds a position in the table, not a pointer, because the table still grows. The data is
    // borrowed from lib, which must stay unchanged during the call.
    struct Pending {
        std::size_t at; // where a resource's offset and length go
        const Bytes* data;
    };
    std::vector<Pending> pending;
    std::vector<std::pair<std::size_t, std::string>> nameRefs; // field -> name to place
    // The name table of the variant: entries of {length, type, resource, type name, name}.
    Bytes nameTable;
    std::size_t nameTableRecord = 0;
    // Adds a type of number 15 with a single resource, ahead of the library's own types. Its
    // record of six words stays zero until place() writes the offset and length.
    if (lib.nameTable) {
        push16(table, 0x800F);
        push16(table, 1);
        push16(table, 0);
        push16(table, 0);
        nameTableRecord = table.size();
        for (int i = 0; i < 6; ++i)
            push16(table, 0);
    }
    // Taken after the name table's records, so it marks the first type of lib: byte 2 of the table
    // without them, byte 22 with them. When firstNamed stays 0 there is no named type; no record
    // can be at 0, where the shift word is.
    std::size_t firstType = table.size(), firstNamed = 0;
    std::uint16_t nextType = kFirstNamedType;
    for (const RscType& type : lib.types) {
        if (type.resources.size() > 0xFFFF)
            return fail(error, "more than 65535 resources in a type");
        bool named = !type.name.empty();
        if (named && type.name.size() > 255)
            return fail(error, "type name longer than 255 characters");
        if (!named && (type.number == 0 || type.number > 0x7FFF))
            return fail(error, "type number must be 1..32767");
        std::uint16_t value = 0;
        if (named && lib.nameTable) {
            // The high bit marks a number rather than a name offset, so the first named type
            // becomes 0x8100.
            value = static_cast<std::uint16_t>(0x8000 | nextType++);
            Bytes entry;
            push16(entry, 0);
            push16(entry, value);
            push16(entry, 0);
            entry.insert(entry.end(), type.name.begin(), type.name.end());
            entry.push_back(0);
            entry.push_back(0);
            // The length is known only now, and it includes its own two bytes: a type named "ABC"
            // gives 6 + 3 + 2 = 11.
            put16(entry, 0, static_cast<std::uint32_t>(entry.size()));
            nameTable.insert(nameTable.end(), entry.begin(), entry.end());
        } else if (!named) {
            value = static_cast<std::uint16_t>(0x8000 | type.number);
        }
        if (named && !lib.nameTable && !firstNamed)
            firstNamed = table.size();
        // Must run before the value is pushed, while the table's size is still the position of
        // that field. The zero pushed for it is replaced once the names have been placed.
        if (named && !lib.nameTable)
            nameRefs.emplace_back(table.size(), type.name);
        push16(table, value);
        push16(table, static_cast<std::uint32_t>(type.resources.size()));
        push16(table, 0);
        push16(table, 0);
        // Starts again for each type, so resources of different types may share a number; the name
        // table's entries carry the type as well.
        std::uint16_t nextRes = kFirstNamedResource;
        for (const RscResource& res : type.resources) {
            // A resource record is six words: offset, length, flags, identifier and two zero
            // words. Only the first two wait for place().
            std::size_t at = table.size();
            push16(table, 0);
            push16(table, 0);
            push16(table, res.flags);
            std::uint16_t id = 0;
            // A name takes precedence: the number is looked at, and checked, only when the name is
            // empty.
            if (res.name.empty()) {
                if (res.id == 0 || res.id > 0x7FFF)
                    return fail(error, "resource number must be 1..32767");
                id = static_cast<std::uint16_t>(0x8000 | res.id);
            } else if (res.name.size() > 255) {
                return fail(error, "resource name longer than 255 characters");
            } else if (lib.nameTable) {
                id = static_cast<std::uint16_t>(0x8000 | nextRes++);
                Bytes entry;
                push16(entry, 0);
                push16(entry, value);
                push16(entry, id);
                std::string typeName = named ? type.name : std::string();
                entry.insert(entry.end(), typeName.begin(), typeName.end());
                entry.push_back(0);
                entry.insert(entry.end(), res.name.begin(), res.name.end());
                entry.push_back(0);
                put16(entry, 0, static_cast<std::uint32_t>(entry.size()));
                nameTable.insert(nameTable.end(), entry.begin(), entry.end());
            } else {
                nameRefs.emplace_back(table.size(), res.name);
            }
            push16(table, id);
            push16(table, 0);
            push16(table, 0);
            pending.push_back({at, &res.data});
        }
    }
    // A zero type word ends the records. The names come after it, outside the part that is read as
    // types.
    std::size_t terminator = table.size();
    push16(table, 0);
    for (auto& [field, name] : nameRefs) {
        // A name's offset must keep its high bit clear, or it would read as a number.
        if (table.size() > 0x7FFF)
            return fail(error, "resource table too long for its names");
        put16(table, field, static_cast<std::uint32_t>(table.size()));
        table.push_back(static_cast<std::uint8_t>(name.size()));
        table.insert(table.end(), name.begin(), name.end());
    }
    table.push_back(0); // end of the names
    // The header gives the end of this table as an offset from the new header, 64 bytes before the
    // table, so that sum has to fit in a word too.
    if (tableAt - newHeader + table.size() > 0xFFFF)
        return fail(error, "resource table longer than the 16-bit offsets reach");

    // Headers, table, resident names, then the aligned data.
    out.assign(tableAt, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put16(out, 2, 0x90);
    put16(out, 4, 1);
    put16(out, 8, 4);
    // The relocation offset of the old header; mutateRscLibrary lowers it to 63 for one of its
    // cases.
    put16(out, 24, 64);
    put32(out, 60, static_cast<std::uint32_t>(newHeader));
    out[newHeader] = 'N';
    out[newHeader + 1] = 'E';
    out[newHeader + 2] = 5;             // linker version
    put16(out, newHeader + 12, 0x8000); // library module
    // This offset and the next count from the new header, not from the start of the file. The
    // second is both the end of the resource table and the start of the resident names, which is
    // why those must follow directly.
    put16(out, newHeader + 36, static_cast<std::uint32_t>(tableAt - newHeader));
    put16(out, newHeader + 38, static_cast<std::uint32_t>(tableAt - newHeader + table.size()));
    put16(out, newHeader + 50, static_cast<std::uint32_t>(lib.shift));
    out[newHeader + 54] = 2; // Windows
    out.insert(out.end(), table.begin(), table.end());
    // One resident name with its ordinal word of 0, then a zero length byte that ends the list.
    out.push_back(static_cast<std::uint8_t>(lib.moduleName.size()));
    out.insert(out.end(), lib.moduleName.begin(), lib.moduleName.end());
    push16(out, 0);
    out.push_back(0);

    // Appends one block at the next aligned position and writes its offset and length, in units,
    // into the table already copied to out. With a shift of 4, an image of 300 bytes and a block
    // of 20, the block starts at 304 (unit 19), takes 2 units and leaves the image at 336 bytes.
    // An empty block has length 0. Both limits are tested before out changes.
    auto place = [&](std::size_t field, const Bytes& bytes, std::size_t* where) {
        std::size_t at = (out.size() + align - 1) / align * align;
        std::size_t units = (bytes.size() + align - 1) / align;
        if (at / align > 0xFFFF)
            return fail(error, "resource offset past the 16-bit units of the shift");
        if (units > 0xFFFF)
            return fail(error, "resource longer than the 16-bit units of the shift");
        out.resize(at, 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize(at + units * align, 0); // the padding every resource carries
        put16(out, tableAt + field, static_cast<std::uint32_t>(at / align));
        put16(out, tableAt + field + 2, static_cast<std::uint32_t>(units));
        if (where)
            *where = at;
        return true;
    };
    // The zero word reads as an entry of length 0 and ends the list. It must be added before the
    // table is placed, since place() copies the bytes.
    if (lib.nameTable) {
        push16(nameTable, 0);
        if (!place(nameTableRecord, nameTable, nullptr))
            return false;
    }
    std::vector<std::size_t> offsets;
    // Goes in table order, so dataOffsets follows the types and, within each, their resources.
    for (const Pending& p : pending) {
        std::size_t where = 0;
        if (!place(p.at, *p.data, &where))
            return false;
        offsets.push_back(where);
    }
    // Positions become offsets into the whole file here, while tableLength stays a length and a
    // firstNamed of 0 still means none.
    if (layout) {
        layout->newHeader = newHeader;
        layout->table = tableAt;
        layout->tableLength = table.size();
        layout->firstType = tableAt + firstType;
        layout->terminator = tableAt + terminator;
        layout->firstNamed = firstNamed ? tableAt + firstNamed : 0;
        layout->dataOffsets = offsets;
    }
    return true;
}

namespace {

// The whole string must be a number. Base 0 accepts "16" and "0x10" alike, and reads "010" as 8. A
// value too large for long is clamped by strtol and still answers true, so callers test the range.
bool parseNumber(const std::string& s, long& v) {
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 0);
    return end && *end == 0;
}

} // namespace

// Each resource joins the type named last, so the order of those statements matters; module, shift
// and nametable may stand anywhere. On failure out keeps what was read before the bad line.
bool parseRscManifest(const std::string& text, const std::string& baseDir, RscLibrary& out,
                      std::string& error) {
    out = RscLibrary{};
    ManifestLines lines(text);
    auto bad = [&](const std::string& why) { return lines.fail(error, why); };
    std::string line;
    while (lines.next(line)) {
        // Only the first word can make a comment, so the '#' of "type #10" is not taken for one.
        if (std::size_t first = line.find_first_not_of(" \t");
            first != std::string::npos && line[first] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "module") {
            if (!(words >> out.moduleName))
                return bad("module needs a name");
        } else if (word == "shift") {
            std::string v;
            long shift = 0;
            if (!(words >> v) || !parseNumber(v, shift) || shift < 0 || shift > 15)
                return bad("shift needs a number 0..15");
            out.shift = static_cast<int>(shift);
        } else if (word == "nametable") {
            out.nameTable = true;
        } else if (word == "type") {
            std::string v;
            if (!(words >> v))
                return bad("type needs a name or #number");
            RscType type;
            long n = 0;
            if (v[0] == '#') {
                // A lone "#" leaves an empty string, which parseNumber refuses.
                if (!parseNumber(v.substr(1), n) || n < 1 || n > 0x7FFF)
                    return bad("type number must be 1..32767");
                type.number = static_cast<std::uint16_t>(n);
            } else {
                type.name = v;
            }
            out.types.push_back(type);
        } else if (word == "resource") {
            if (out.types.empty())
                return bad("resource before any type");
            std::string key, kind;
            if (!(words >> key >> kind))
                return bad("resource needs an id and a source");
            RscResource res;
            long n = 0;
            // A key that reads as a number is an id and must be in range; anything else, such as
            // "12a", is a name.
            if (parseNumber(key, n)) {
                if (n < 1 || n > 0x7FFF)
                    return bad("resource number must be 1..32767");
                res.id = static_cast<std::uint16_t>(n);
            } else {
                res.name = key;
            }
            // The reader's message goes through a local string, so that bad() can put the line
            // number before it.
            if (kind == "file") {
                std::string why;
                if (!readManifestFile(words, baseDir, res.data, why))
                    return bad(why);
            } else if (kind == "text") {
                readManifestText(words, res.data);
            } else if (kind == "hex") {
                std::string why;
                if (!readManifestHex(words, res.data, why))
                    return bad(why);
            } else if (kind == "fill" || kind == "pattern") {
                // The default is for "pattern", which takes no value word. The count is capped at
                // 16777216 bytes.
                std::string c, v = "0";
                long count = 0, value = 0;
                if (!(words >> c) || !parseNumber(c, count) || count < 0 || count > (1L << 24))
                    return bad(kind + " needs a byte count");
                if (kind == "fill" && (!(words >> v) || !parseNumber(v, value)))
                    return bad("fill needs a byte value");
                // The pattern steps by 7 from the resource's number, so neighbours differ and a
                // shifted copy shows: id 3 gives 3, 10, 17. It repeats after 256 bytes, and a
                // named resource starts from 0.
                for (long i = 0; i < count; ++i)
                    res.data.push_back(static_cast<std::uint8_t>(
                        kind == "fill" ? value : (i * 7 + res.id) & 0xFF));
            } else {
                return bad("unknown source " + kind);
            }
            out.types.back().resources.push_back(std::move(res));
        } else {
            return bad("unknown statement " + word);
        }
    }
    return true;
}

// Kept by hand: a new mutation has to be added here, in rscMutationName and in mutateRscLibrary.
const std::vector<RscMutation>& allRscMutations() {
    static const std::vector<RscMutation> all = {
        RscMutation::BadMzSignature,
        RscMutation::LowRelocationOffset,
        RscMutation::BadNeSignature,
        RscMutation::NewHeaderPastEnd,
        RscMutation::TableRunsBackwards,
        RscMutation::MissingTerminator,
        RscMutation::CountPastTable,
        RscMutation::NamePastTable,
        RscMutation::Shift31,
        RscMutation::ResourcePastEnd,
    };
    return all;
}

const char* rscMutationName(RscMutation m) {
    switch (m) {
    case RscMutation::BadMzSignature:
        return "BadMzSignature";
    case RscMutation::LowRelocationOffset:
        return "LowRelocationOffset";
    case RscMutation::BadNeSignature:
        return "BadNeSignature";
    case RscMutation::NewHeaderPastEnd:
        return "NewHeaderPastEnd";
    case RscMutation::TableRunsBackwards:
        return "TableRunsBackwards";
    case RscMutation::MissingTerminator:
        return "MissingTerminator";
    case RscMutation::CountPastTable:
        return "CountPastTable";
    case RscMutation::NamePastTable:
        return "NamePastTable";
    case RscMutation::Shift31:
        return "Shift31";
    case RscMutation::ResourcePastEnd:
        return "ResourcePastEnd";
    }
    return "?";
}

// Damages a copy and leaves image as it was. The layout must come from the build that made the
// image, as its offsets are used unchecked; the cases that touch a type or resource record need a
// first type with at least one resource.
Bytes mutateRscLibrary(const Bytes& image, const RscLayout& layout, RscMutation m) {
    Bytes b = image;
    const std::size_t nh = layout.newHeader;
    switch (m) {
    case RscMutation::BadMzSignature:
        b[1] = 'X';
        break;
    case RscMutation::LowRelocationOffset:
        put16(b, 24, 63);
        break;
    case RscMutation::BadNeSignature:
        b[nh + 1] = 'X';
        break;
    case RscMutation::NewHeaderPastEnd:
        // The header would start 10 bytes before the end, so its 64 bytes do not fit.
        put32(b, 60, static_cast<std::uint32_t>(b.size() - 10));
        break;
    case RscMutation::TableRunsBackwards:
        // Puts the table's end 2 bytes before its start.
        put16(b, nh + 38, get16(b, nh + 36) - 2);
        break;
    case RscMutation::MissingTerminator:
        // Ends the table exactly where the zero type word begins, so the records are whole but
        // nothing closes them.
        put16(b, nh + 38, static_cast<std::uint32_t>(layout.terminator - nh));
        break;
    case RscMutation::CountPastTable:
        put16(b, layout.firstType + 2, 0xFFFF);
        break;
    case RscMutation::NamePastTable:
        // A name offset 10 bytes past the table's length. Without a named type, the identifier of
        // the first resource takes it: 8 bytes for the type record, then 6 into the resource
        // record.
        if (layout.firstNamed)
            put16(b, layout.firstNamed, static_cast<std::uint32_t>(layout.tableLength + 10));
        else // a resource name outside the table instead
            put16(b, layout.firstType + 8 + 6, static_cast<std::uint32_t>(layout.tableLength + 10));
        break;
    case RscMutation::Shift31:
        put16(b, layout.table, 31);
        break;
    case RscMutation::ResourcePastEnd:
        // The offset is in units, so with a shift of 4 the data would start at byte 1048560,
        // beyond the end of a smaller image.
        put16(b, layout.firstType + 8, 0xFFFF);
        break;
    }
    return b;
}

// Binary mode keeps newline bytes as they are. A failed open leaves the stream in error and the
// write does nothing, so the one test at the end covers both.
bool writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace fixtures
