// Modules of native code: the shared objects that LoadLibraryA loads from the program's own
// folder.
#pragma once

#include "win/types.h"

namespace win::detail {

// When name is a shared object in the folder of the program or below it: loads it (null,
// with the error, when the loader refuses it) and answers true. False for any other file,
// which is then no module of code.
bool loadCodeModule(LPCSTR name, HMODULE& module);
// Lets go of a module of code: false when the handle is none.
bool freeCodeModule(HMODULE module);
// An exported function of a module of code by name; null when there is none, or the handle
// is no module of code.
FARPROC codeModuleProc(HMODULE module, LPCSTR name);

} // namespace win::detail
