// Checks of the framework: a failed fatal check shows a report and ends the process, a failed
// non-fatal check does nothing.
#pragma once

#include <cstdint>
#include <string>

// Shows the report "QZDebug Fatal Error!" for a failed check and ends the process with status
// -1. The message may be null.
[[noreturn]] void QZDebugFatal(const char* expression, const char* message, const char* sourceFile,
                               std::int32_t line);

// The non-fatal check: does nothing.
inline void QZDebugWarning(const char*, const char*, const char*, std::int32_t) {}

// Builds the report text and shows it in a box with the caption.
void QZDebugReport(const char* caption, const char* expression, const char* message,
                   const char* sourceFile, std::int32_t line);

// The text that QZDebugReport shows: the caption line, the expression, the source file, the
// line number and the message, each piece left out (with all later ones) once it would make
// the text reach 512 characters.
std::string QZDebugReportText(const char* caption, const char* expression, const char* message,
                              const char* sourceFile, std::int32_t line);

// Steps around the report box that belong to the display: the application object installs
// them when it switches the screen mode, so the box is shown on the desktop and the mode comes
// back afterwards. Null while nothing needs it.
extern void (*gQZDebugLeaveDisplay)();
extern void (*gQZDebugReturnDisplay)();

// Replaces the process exit of QZDebugFatal (null restores std::exit); answers the previous
// hook. Should the hook return, the process is aborted: QZDebugFatal never returns.
using QZDebugExitHook = void (*)(int status);
QZDebugExitHook QZDebugSetFatalExitHook(QZDebugExitHook hook);

// Checks of the framework's code; the condition is the one that must not hold.
#define QZ_FATAL_IF(cond, msg)                                                                     \
    do {                                                                                           \
        if (cond)                                                                                  \
            QZDebugFatal(#cond, (msg), __FILE__, __LINE__);                                        \
    } while (0)

// The same check where the report names the condition by a text of its own (the variable
// the code calls differently, a result the code does not keep).
#define QZ_FATAL_IF_AS(cond, expression, msg)                                                      \
    do {                                                                                           \
        if (cond)                                                                                  \
            QZDebugFatal((expression), (msg), __FILE__, __LINE__);                                 \
    } while (0)

#define QZ_WARN_IF(cond, msg)                                                                      \
    do {                                                                                           \
        if (cond)                                                                                  \
            QZDebugWarning(#cond, (msg), __FILE__, __LINE__);                                      \
    } while (0)
