// The resource table of a 16-bit (New Executable) resource library, checked against the
// file: every offset, length and count is tested in 64-bit arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Where the bytes of a library come from: an open file or a memory image.
class NeSource {
public:
    virtual ~NeSource() = default;
    virtual std::int64_t length() const = 0;
    // Copies count bytes at offset; false when they are not all there.
    virtual bool read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) = 0;
};

class NeMemorySource : public NeSource {
public:
    NeMemorySource(const std::uint8_t* bytes, std::int64_t size) : bytes_(bytes), size_(size) {}
    std::int64_t length() const override { return size_; }
    bool read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) override;

private:
    const std::uint8_t* bytes_;
    std::int64_t size_;
};

// The parsed tables. Any offset, length or count that leaves the table or the file makes the
// whole library invalid, except resources whose bytes lie outside the file: those are kept
// and marked, and count as not found.
struct NeTable {
    struct Resource {
        std::uint16_t offset; // in alignment units
        std::uint16_t length; // in alignment units
        std::uint16_t id;     // top bit: a number; else the offset of a name
        std::string name;     // the counted-string name of a named resource
        std::int64_t byteOffset;
        std::int64_t byteSize;
        bool inFile;
    };
    struct Type {
        std::uint16_t value; // top bit: a number; else the offset of a name
        std::string name;    // the counted-string name of a named type
        std::vector<Resource> resources;
    };
    struct NameEntry {
        std::uint16_t type;
        std::uint16_t resource;
        std::string typeName;
        std::string resourceName;
    };

    bool valid = false;
    bool hasNameTable = false;
    int shift = 0;
    std::vector<Type> types; // every record, in table order (the name table's own too)
    std::vector<NameEntry> names;

    // Checks the headers and parses the resource table (and name table).
    static bool parse(NeSource& source, NeTable& out);
};

} // namespace win
