// The class-wide hooks through which the classes of the game, the trinkets and the engine reach
// the game shell's services. Every hook the game installs is installed here; each group at
// its step of the set-up, in this order:
//
//   installStartupHooks   the palette filter of the effects window and of the movies, and the
//                         handler of failed allocations: first thing in gameMain
//   installResourceHooks  the resource locator's loaders, once it has found a library
//                         (locateResources)
//   installCursorHooks    getCursor, for the classes whose scripts name cursors by id (appInit,
//                         after the cursor assignments)
//   installFontHook       the font factory's NFNT loader (gameMain, after appInit)
//   installSoundHooks     playing and stopping sounds by id (gameMain)
//   installDeleteHooks    the death-interest notifier, told of every scriptable object and of
//                         each object of the watched classes destroyed, before the first script
//                         runs (registerScriptGlobals)
//
// and taken out at shutdown by the remove functions, from the same places: removeDeleteHooks
// (unregisterScriptGlobals), removeCursorHooks (appTerm), removeResourceHooks
// (releaseResourceFiles). The start-up, font and sound hooks stay until the process ends. The
// hooks of modules rather than classes (the log's base directory, the alerts' log line, the
// warning switches) are set in gameMain itself.
//
// A new class that reaches a service through a hook declares it as a QZClassHook (qzhook.h)
// and is added to its group here.
#pragma once

void installStartupHooks();
void installResourceHooks();
void removeResourceHooks();
void installCursorHooks();
void removeCursorHooks();
void installFontHook();
void installSoundHooks();
void installDeleteHooks();
void removeDeleteHooks();
