// What the backends need of the message layer: resetting the input state and the key tables.
#pragma once

#include "win/types.h"

namespace win::detail {

// Empties the queues and forgets focus, capture, keys and clicks (a new host starts clean).
void resetInputState();

// Set-1 scan code of a virtual key (0xE0xx for extended keys), and back.
UINT scanCodeForVk(UINT vk);
UINT vkForScanCode(UINT scan);
// The character a key makes with the given shift state on the layer's layout
// (US), or 0 for none.
unsigned char charForKey(UINT vk, bool shift);

} // namespace win::detail
