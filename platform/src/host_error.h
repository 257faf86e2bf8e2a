// The host's error numbers as the layer's error codes, and the host's write and flush that
// the file calls make (replaceable by tests).
#pragma once

#include "win/files.h"

namespace win::detail {

// The GetLastError code of a host error number; 0 (a failure the host gave no reason for)
// is ERROR_IO_DEVICE.
DWORD errorOfHost(int hostError);
// Sets the calling thread's last error from a host error number.
void setLastHostError(int hostError);
// The host error number behind a code, or 0 when it has none.
int hostErrorOf(DWORD code);

// write(2) and fsync(2), or what a test put in their place.
LONG_PTR hostWrite(int fd, const void* bytes, std::size_t count);
int hostSync(int fd);

} // namespace win::detail
