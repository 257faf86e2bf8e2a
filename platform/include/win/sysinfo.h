// Processor and memory information, the Windows directory and the profile-string
// reader of the system services.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <cstdint>

namespace win {

inline constexpr DWORD PROCESSOR_INTEL_386 = 386;
inline constexpr DWORD PROCESSOR_INTEL_486 = 486;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType; // always PROCESSOR_INTEL_PENTIUM here
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
void GetSystemInfo(SYSTEM_INFO* info);

// Sizes in bytes. The available virtual space is the memory the system can still
// give (its available memory), or the process's address-space limit when one is
// set and lower.
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    std::size_t dwTotalPhys;
    std::size_t dwAvailPhys;
    std::size_t dwTotalPageFile;
    std::size_t dwAvailPageFile;
    std::size_t dwTotalVirtual;
    std::size_t dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

// The Windows directory: the user's data folder of the game in Windows form
// ($XDG_DATA_HOME/brivalos, or ~/.local/share/brivalos), created when missing.
// Answers the length without the zero, the size needed when the buffer is too
// small, or 0 on failure.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// GetPrivateProfileStringA over a Windows path. Section and key are matched without
// regard to case, the first match wins; names and values are trimmed of blanks and
// one pair of enclosing quotes is taken off the value; lines starting with ';' are
// comments. The value (or the default) is cut to size - 1 characters; answers the
// characters copied. A null section or key (listings) is not supported and copies
// the default.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);

// The profile rules over a text in memory: true with the value when the key stands
// in the section.
bool profileLookup(const char* text, std::size_t length, const char* section, const char* key,
                   const char** value, std::size_t* valueLength);

} // namespace win
