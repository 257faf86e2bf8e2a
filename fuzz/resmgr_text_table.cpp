// The resource manager's text table over arbitrary bytes.
#include "qzresmgr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Sizes at or above the limit are left out, so the reader only meets smaller tables.
    if (size >= kQZResMgrMaxTextTable)
        return 0;
    std::vector<std::pair<std::int16_t, std::string>> entries;
    QZResMgrReadTextTable(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size),
                          entries);
    // An entry that is kept must have 1 to 81 characters; an empty one or one of 82 traps.
    for (const auto& e : entries)
        if (e.second.empty() || e.second.size() > 81)
            __builtin_trap();
    return 0;
}
