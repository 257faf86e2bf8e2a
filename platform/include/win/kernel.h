// Module, version-information and clock calls of the layer.
#pragma once

#include "win/types.h"

namespace win {

// The executable's path; answers its length (0 on failure).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The program's own module for a null name; null for any other name.
// Null: the program's module; "USER32" (or "USER32.DLL", any case): the window layer's.
HMODULE GetModuleHandleA(LPCSTR name);
// The window layer's entry points by name ("EnumDisplayMonitors"), and the exported
// functions of a module of code that LoadLibraryA loaded; null for anything else.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Version information. The executable carries one block whose string table
// "\StringFileInfo\040904E4\" holds ProductName and ProductVersion, fixed at
// build time (BRIVAL_PRODUCT_NAME, BRIVAL_PRODUCT_VERSION). Any other file has none.
DWORD GetFileVersionInfoSizeA(LPCSTR file, DWORD* handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

// Test seam: replaces the product name and version the version block reports
// (null for either removes that entry); answers nothing. Both null restores the build's.
void setVersionInfoForTesting(LPCSTR productName, LPCSTR productVersion, bool present = true);

// Lets ms pass through the audio host in use, which plays what falls due meanwhile (on the
// virtual device the headless host's clock advances instead of waiting); really waits while
// no audio host is in use yet.
void Sleep(DWORD ms);

} // namespace win
