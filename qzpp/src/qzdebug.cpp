// Checks of the framework: the fatal report, its box and the process's end.
#include "qzdebug.h"

#include "qzalert.h"
#include "win/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Called by QZDebugReport just before its message box, and gQZDebugReturnDisplay just after it;
// null means there is nothing to call.
void (*gQZDebugLeaveDisplay)() = nullptr;
void (*gQZDebugReturnDisplay)() = nullptr;

namespace {

constexpr std::size_t kReportLimit = 512;

void exitProcess(int status) {
    std::exit(status);
}

QZDebugExitHook gExitHook = exitProcess;

} // namespace

// Answers the hook in force until now, so that a caller can put it back. Null selects exitProcess,
// so gExitHook is never null and QZDebugFatal calls it unchecked.
QZDebugExitHook QZDebugSetFatalExitHook(QZDebugExitHook hook) {
    QZDebugExitHook previous = gExitHook;
    gExitHook = hook ? hook : exitProcess;
    return previous;
}

std::string QZDebugReportText(const char* caption, const char* expression, const char* message,
                              const char* sourceFile, std::int32_t line) {
    std::string text = caption ? caption : "";
    text += '\n';
    char lineText[32];
    std::snprintf(lineText, sizeof lineText, "Line # %d", static_cast<int>(line));
    // Pieces in order; the message alone has no line feed after it.
    const char* pieces[] = {expression ? expression : "", sourceFile ? sourceFile : "", lineText,
                            message};
    for (int i = 0; i < 4; ++i) {
        if (pieces[i] == nullptr)
            break;
        std::size_t length = std::strlen(pieces[i]);
        // A piece that does not fit ends the text instead of being cut, and the pieces after it
        // are dropped too. With 500 characters so far, a piece of 11 goes in and one of 12 does
        // not.
        if (text.size() + length >= kReportLimit)
            break;
        text += pieces[i];
        if (i < 3)
            text += '\n';
    }
    return text;
}

void QZDebugReport(const char* caption, const char* expression, const char* message,
                   const char* sourceFile, std::int32_t line) {
    std::string text = QZDebugReportText(caption, expression, message, sourceFile, line);
    if (QZAlertHook hook = QZAlertGetHook())
        hook(text.c_str(), caption);
    if (gQZDebugLeaveDisplay)
        gQZDebugLeaveDisplay();
    win::MessageBoxA(nullptr, text.c_str(), caption, win::MB_OK);
    if (gQZDebugReturnDisplay)
        gQZDebugReturnDisplay();
}

void QZDebugFatal(const char* expression, const char* message, const char* sourceFile,
                  std::int32_t line) {
    QZDebugReport("QZDebug Fatal Error!", expression, message, sourceFile, line);
    gExitHook(-1);
    // Reached when a replaced exit hook returns; the failed check must not continue into its
    // caller.
    std::abort();
}
