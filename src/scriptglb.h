// The script global functions of the game shell, the death callbacks of the scriptable
// objects and the start-up script "Startup.mps".
#pragma once

#include <cstdint>
#include <string>

class QZIStream;

// Registers the global functions (this module's sixteen, then the resource libraries' and the
// log's), installs the death callback, switches to synchronous events and starts the thread on
// "Startup.mps". Without that script (after "Script Startup.mps not found!"), or when it does
// not load or compile (after the load's or the compiler's own alert), it asks the application
// to quit at its first turn and answers false.
bool registerScriptGlobals();
// Deletes the start-up thread, empties the death-interest registry and clears the hooks.
void unregisterScriptGlobals();
// The start-up thread's loader: the whole file found through the search directories, or null
// (with the error "Script %s not found!").
QZIStream* loadScriptStream(const char* name);

// Whether a script may open a file of that name for writing: a relative name under the current
// folder (no drive, no leading separator, no "..", no device name) that is none of the
// program's own files (BRIVAL.DAT, BRIVAL.INI, brivalog.txt, *.rsc, *.mps, *.map).
bool isScriptWritableName(const char* name);

// The global functions, callable directly (tests); each reads its arguments with nextArg.
void scriptCloseFile();
void scriptOpenFile();
void scriptWriteToFile();
void scriptRandomNumber();
void scriptStartTransition();
void scriptEndTransition();
void scriptScene();
