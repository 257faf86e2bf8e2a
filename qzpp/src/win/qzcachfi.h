// Shared state of the cached-file class and its worker code.
#pragma once

#include <cstdint>

namespace qzcache {

// The chunk size rounded up to the sector size times the smallest power of two that reaches it.
std::int32_t roundChunk(std::int32_t size, std::int32_t sectorSize);
void closeSection();

} // namespace qzcache
