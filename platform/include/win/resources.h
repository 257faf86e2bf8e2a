// The program's own resources and resource modules.
//
// The program's resources come from a table compiled into it (generated at
// build time from a text manifest) and from tables registered at run time.
// They answer for a null module and for the program's own module handle.
// LoadLibraryA loads native code only from the program's own folder and those below it
// (the components beside the executable): a shared object there is loaded as a module of
// code (GetProcAddress finds its functions). Anywhere else nothing runs: a 16-bit resource
// library is loaded as data (its resources answer FindResourceA and the rest, by number or
// by name, names without regard to case); any other file fails (ERROR_FILE_NOT_FOUND when
// it is missing, else ERROR_BAD_EXE_FORMAT). FreeLibrary releases either; a module loaded
// twice is one handle, released by its last FreeLibrary.
#pragma once

#include "win/types.h"
#include "win/user.h" // IS_INTRESOURCE, MAKEINTRESOURCEA

#include <cstdint>

namespace win {

inline LPCSTR MAKEINTRESOURCE(WORD id) {
    return MAKEINTRESOURCEA(id);
}

inline LPCSTR const RT_CURSOR = MAKEINTRESOURCEA(1);
inline LPCSTR const RT_BITMAP = MAKEINTRESOURCEA(2);
inline LPCSTR const RT_ICON = MAKEINTRESOURCEA(3);
inline LPCSTR const RT_MENU = MAKEINTRESOURCEA(4);
inline LPCSTR const RT_DIALOG = MAKEINTRESOURCEA(5);
inline LPCSTR const RT_STRING = MAKEINTRESOURCEA(6);
inline LPCSTR const RT_FONTDIR = MAKEINTRESOURCEA(7);
inline LPCSTR const RT_FONT = MAKEINTRESOURCEA(8);
inline LPCSTR const RT_ACCELERATOR = MAKEINTRESOURCEA(9);
inline LPCSTR const RT_RCDATA = MAKEINTRESOURCEA(10);
inline LPCSTR const RT_GROUP_CURSOR = MAKEINTRESOURCEA(12);
inline LPCSTR const RT_GROUP_ICON = MAKEINTRESOURCEA(14);
inline LPCSTR const RT_VERSION = MAKEINTRESOURCEA(16);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

using ENUMRESNAMEPROCA = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
using ENUMRESTYPEPROCA = BOOL (*)(HMODULE module, LPSTR type, LONG_PTR param);
// Named entries first (in name order), then numbered ones (ascending), as Windows lists them.
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);
BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA proc, LONG_PTR param);

HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// One resource of the program: type and name are either texts or numbers
// (MAKEINTRESOURCE); the bytes are not copied and must outlive the table.
struct ResourceEntry {
    LPCSTR type;
    LPCSTR name;
    const void* data;
    DWORD size;
};
// Adds resources to the program's own module; a later entry with the same
// type and name replaces the earlier one. Answers an id for unregisterResources.
int registerResources(const ResourceEntry* entries, std::size_t count);
void unregisterResources(int id);

} // namespace win
