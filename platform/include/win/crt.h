// The run-time library's calls that standard C++ does not have.
#pragma once

#include <cstddef>

namespace win {

// Compares two texts without regard to the case of the letters A to Z: below 0, 0 or above 0.
int _stricmp(const char* a, const char* b);
// The same over at most count characters.
int _strnicmp(const char* a, const char* b, std::size_t count);

} // namespace win
