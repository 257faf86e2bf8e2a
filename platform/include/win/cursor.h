// Cursor resources: the hot spot (two 16-bit words) and a DIB of twice the cursor's height,
// the XOR picture above the AND mask (1, 4, 8, 24 or 32 bits a pixel; the mask 1 bit).
#pragma once

#include <cstddef>

#include "win/host.h"

namespace win {

// Decodes the resource bytes; false (out unchanged) when they do not hold a whole cursor of
// 1 to 256 pixels each way.
bool decodeCursorResource(const void* bytes, std::size_t size, HostCursorImage& out);

} // namespace win
