// Resource libraries in the 16-bit New Executable format: a writer driven by a
// description or a text manifest, and mutations that break one rule each for
// negative tests.
//
// Manifest (one statement a line; lines starting with '#' are comments):
//   module NAME              module name (resident-name table), default "RSCLIB"
//   shift N                  alignment shift, 0..15, default 4
//   nametable                write the name-table variant
//   type NAME | type #N      start a named or a numbered type
//   resource ID|NAME SOURCE  a numbered or named resource of the current type, whose bytes are
//     file PATH              the file's bytes (relative to the manifest's folder)
//     text TEXT              the rest of the line
//     hex XX XX ...          bytes in hexadecimal
//     fill COUNT BYTE        COUNT bytes of value BYTE
//     pattern COUNT          COUNT bytes (i * 7 + id) & 0xFF
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct RscResource {
    std::uint16_t id = 0; // a number (1..0x7FFF) when name is empty
    std::string name;
    Bytes data;
    std::uint16_t flags = 0x0C30; // moveable, pure, discardable
};

struct RscType {
    std::uint16_t number = 0; // a number (1..0x7FFF) when name is empty
    std::string name;
    std::vector<RscResource> resources;
};

struct RscLibrary {
    std::string moduleName = "RSCLIB";
    int shift = 4;
    bool nameTable = false;
    std::vector<RscType> types;
};

// Where the parts of a written library are, for mutations and tests.
struct RscLayout {
    std::size_t newHeader = 0; // offset of the new header in the file
    std::size_t table = 0;     // offset of the resource table in the file
    std::size_t tableLength = 0;
    std::size_t firstType = 0;            // offset (in the file) of the first real type record
    std::size_t terminator = 0;           // offset (in the file) of the type terminator
    std::size_t firstNamed = 0;           // offset of the first named type record, 0 when none
    std::vector<std::size_t> dataOffsets; // of each resource's bytes, in table order
};

// A library image; false (with a reason) when a count, offset or length passes the format's
// 16-bit units.
bool buildRscLibrary(const RscLibrary& lib, Bytes& out, std::string* error = nullptr,
                     RscLayout* layout = nullptr);

// Reads a manifest; baseDir is where "file" sources are looked for.
bool parseRscManifest(const std::string& text, const std::string& baseDir, RscLibrary& out,
                      std::string& error);

enum class RscMutation {
    BadMzSignature,
    LowRelocationOffset, // below 64
    BadNeSignature,
    NewHeaderPastEnd,
    TableRunsBackwards, // resident-name table before the resource table
    MissingTerminator,  // the table ends before its terminator
    CountPastTable,     // a resource count that runs past the table
    NamePastTable,      // a name offset outside the table
    Shift31,
    ResourcePastEnd, // a resource whose bytes lie past the end of the file
};
// All mutations, for tables of cases.
const std::vector<RscMutation>& allRscMutations();
const char* rscMutationName(RscMutation m);
// Applies one mutation to a library written by buildRscLibrary with that layout.
Bytes mutateRscLibrary(const Bytes& image, const RscLayout& layout, RscMutation m);

// Writes bytes to a host file; false on failure.
bool writeFileBytes(const std::string& path, const Bytes& bytes);

} // namespace fixtures
