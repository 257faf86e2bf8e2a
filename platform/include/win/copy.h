// Copies of memory at the machine's speed. The C library's copy takes the processor's string
// move for blocks from about 2 KB up, which some processors run many times slower than plain
// vector moves; these never use it. Pixels, rows and frames go through them.
#pragma once

#include <cstddef>

namespace win {

// Copies n bytes between blocks that do not overlap.
void CopyMemory(void* dst, const void* src, std::size_t n);
// Copies n bytes; the blocks may overlap.
void MoveMemory(void* dst, const void* src, std::size_t n);

} // namespace win
