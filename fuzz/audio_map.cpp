// The "audio.map" parser on arbitrary bytes.
#include "resmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<SpeechRecord> out;
    parseAudioMap(reinterpret_cast<const char*>(data), size, out);
    return 0;
}
