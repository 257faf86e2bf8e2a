// The profile-string rules of the configuration file on arbitrary bytes.
#include "win/sysinfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (const char* key : {"UseDirectDraw", "DisplayFullScreen", "CDDrive"}) {
        const char* value = nullptr;
        std::size_t n = 0;
        // A value found must lie wholly inside the input, though it may end exactly at its end:
        // with size 20 and a value at offset 15, a length of 5 passes and 6 traps.
        if (win::profileLookup(text, size, "Brivalo Quests - CD", key, &value, &n) &&
            (value < text || value + n > text + size))
            __builtin_trap();
    }
    return 0;
}
