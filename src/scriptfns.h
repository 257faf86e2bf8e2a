// Global script functions that other modules give the scripts, registered with the rest.
#pragma once

// "ActivateDLL", "CacheDLL", "DeactivateAllDLLs", "DeactivateDLL", "UncacheAllDLLs",
// "UncacheDLL": the resource locator's library operations.
void registerDLLScriptFunctions();
// "LogMessage" (the text as a plain message) and "SetDebugLevel" (the level as a number).
void registerLogFunctions();
