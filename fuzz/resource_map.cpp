// The "resource.map" parser on arbitrary bytes.
#include "resmap.h"

#include <cstddef>
#include <cstdint>

// Parses the bytes into blocks of entries and traps on an entry whose type is not exactly four
// characters long.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResourceMap map;
    parseResourceMap(reinterpret_cast<const char*>(data), size, map);
    for (const ResourceMapBlock& b : map.blocks)
        for (const ResourceMapEntry& e : b.entries)
            if (e.type.size() != 4)
                __builtin_trap();
    return 0;
}
