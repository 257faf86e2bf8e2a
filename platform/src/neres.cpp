// Reading and checking the resource table of a 16-bit resource library.
#include "win/neres.h"

#include <cstring>

namespace win {
namespace {

// Low byte first, whatever the byte order of the host: bytes 34 12 give 0x1234. Nothing is checked
// here, so the caller must know that at + 1 lies inside b.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The widening casts matter for the top byte: shifted by 24 as an int, a value of 0x80 or more
    // would run into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A counted string at an offset of the table; false when it leaves the table.
bool countedString(const std::vector<std::uint8_t>& table, std::size_t at, std::string& out) {
    if (at >= table.size())
        return false;
    // The first byte is the length: with at = 10 and n = 5 the text is bytes 11 to 15, so the
    // table must hold at least 16.
    std::size_t n = table[at];
    if (at + 1 + n > table.size())
        return false;
    out.assign(reinterpret_cast<const char*>(table.data() + at + 1), n);
    return true;
}

} // namespace

bool NeMemorySource::read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) {
    // Comparing count with size_ - offset, rather than offset + count with size_, keeps a huge
    // count from overflowing the sum. A refused read leaves out as it was.
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
        return false;
    out.assign(bytes_ + offset, bytes_ + offset + count);
    return true;
}

bool NeTable::parse(NeSource& source, NeTable& out) {
    // A failed parse can leave some types or names behind in out; valid turns true at the very
    // end.
    out = NeTable{};
    const std::int64_t fileSize = source.length();
    std::vector<std::uint8_t> oldHeader, newHeader, table;
    if (!source.read(0, 64, oldHeader) || u16(oldHeader, 0) != 0x5A4D || u16(oldHeader, 24) < 64)
        return false;
    const std::int64_t newAt = u32(oldHeader, 60);
    if (!source.read(newAt, 64, newHeader) || u16(newHeader, 0) != 0x454E)
        return false;
    // Both fields count from the new header, not from the start of the file.
    const std::int64_t tableField = u16(newHeader, 36);
    const std::int64_t namesField = u16(newHeader, 38);
    // The table runs up to the resident-name table: it must not run backwards, and needs
    // room for the shift and a terminator.
    if (namesField - tableField < 4)
        return false;
    if (!source.read(newAt + tableField, namesField - tableField, table))
        return false;
    // The mask limits the shift to 31, so a 16-bit offset or length shifted by it still fits in 64
    // bits.
    out.shift = u16(table, 0) & 31;
    const std::size_t len = table.size();
    std::size_t pos = 2;
    bool terminated = false;
    while (pos + 2 <= len) {
        std::uint16_t value = u16(table, pos);
        if (value == 0) {
            terminated = true;
            break;
        }
        // A type takes 8 bytes and then 12 per resource: a count of 3 needs 44. Both checks must
        // precede the reads below, which check nothing.
        if (pos + 8 > len)
            return false;
        std::uint16_t count = u16(table, pos + 2);
        if (pos + 8 + std::size_t{12} * count > len)
            return false;
        Type type;
        type.value = value;
        // A set high bit marks a number; otherwise the value is the offset of a counted string in
        // this same table.
        if (!(value & 0x8000) && !countedString(table, value, type.name))
            return false;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::size_t r = pos + 8 + std::size_t{12} * i;
            Resource res;
            res.offset = u16(table, r);
            res.length = u16(table, r + 2);
            res.id = u16(table, r + 6);
            if (!(res.id & 0x8000) && !countedString(table, res.id, res.name))
                return false;
            // Offset 0x20 with a shift of 4 is byte 0x200. A resource that leaves the file does
            // not fail the parse but is marked by inFile.
            res.byteOffset = static_cast<std::int64_t>(res.offset) << out.shift;
            res.byteSize = static_cast<std::int64_t>(res.length) << out.shift;
            // Streams keep offsets and sizes in 32 bits.
            res.inFile = res.byteSize <= 0x7FFFFFFF && res.byteOffset <= 0x7FFFFFFF &&
                         res.byteOffset <= fileSize && res.byteSize <= fileSize - res.byteOffset;
            type.resources.push_back(res);
        }
        out.types.push_back(std::move(type));
        pos += 8 + std::size_t{12} * count;
    }
    if (!terminated)
        return false;
    if (!out.types.empty() && out.types[0].value == 0x800F) {
        // The first record locates the name table in the file.
        const Type& first = out.types[0];
        if (first.resources.size() != 1 || !first.resources[0].inFile)
            return false;
        std::vector<std::uint8_t> names;
        if (!source.read(first.resources[0].byteOffset, first.resources[0].byteSize, names))
            return false;
        out.hasNameTable = true;
        std::size_t at = 0;
        while (at + 2 <= names.size()) {
            std::size_t entryLength = u16(names, at);
            if (entryLength == 0)
                break;
            // Six fixed bytes and at least the zero that ends the type name make 7. The minimum
            // also guarantees that at moves on.
            if (entryLength < 7 || at + entryLength > names.size())
                return false;
            NameEntry e;
            e.type = u16(names, at + 2);
            e.resource = u16(names, at + 4);
            const char* text = reinterpret_cast<const char*>(names.data() + at + 6);
            std::size_t room = entryLength - 6;
            const void* zero = std::memchr(text, 0, room);
            if (!zero)
                return false;
            std::size_t typeLength =
                static_cast<std::size_t>(static_cast<const char*>(zero) - text);
            e.typeName.assign(text, typeLength);
            // The resource's name follows, ended by a zero byte within the entry.
            const char* second = text + typeLength + 1;
            std::size_t left = room - typeLength - 1;
            // A resource name without its zero byte stays empty, while a type name without one
            // fails the parse.
            const void* end = left ? std::memchr(second, 0, left) : nullptr;
            if (end)
                e.resourceName.assign(second, static_cast<const char*>(end) - second);
            out.names.push_back(std::move(e));
            at += entryLength;
        }
    }
    out.valid = true;
    return true;
}

} // namespace win
