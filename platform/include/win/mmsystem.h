// The multimedia clock.
#pragma once

#include "win/types.h"

namespace win {

// Milliseconds from the host's clock (the virtual clock under the headless
// backend), unsigned 32 bits, wrapping after 2^32 ms.
DWORD timeGetTime();

} // namespace win
