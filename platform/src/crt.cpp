// The run-time library's calls that standard C++ does not have.
#include "win/crt.h"

#include <strings.h>

namespace win {

int _stricmp(const char* a, const char* b) {
    return ::strcasecmp(a, b);
}

int _strnicmp(const char* a, const char* b, std::size_t count) {
    return ::strncasecmp(a, b, count);
}

} // namespace win
