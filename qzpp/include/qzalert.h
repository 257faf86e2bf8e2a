// A plain message in front of the user.
#pragma once

#include <cstdint>

// MessageBoxA owned by the application window (none while there is no
// application) with the text, the caption ("Alert" when null) and the style.
std::int32_t QZAlert(const char* text, std::uint32_t style = 0x3000, const char* caption = nullptr);
