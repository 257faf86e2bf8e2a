// MessageBoxA through the host, or through the hook a test installs.
#include "win/msgbox.h"

#include <atomic>
#include <cstdio>

namespace win {
namespace {

int printToStderr(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    std::fprintf(stderr, "[%s]\n%s\n", caption ? caption : "Error", text ? text : "");
    std::fflush(stderr);
    return defaultMessageBoxAnswer(type);
}

std::atomic<MessageBoxHandler> gHandler{printToStderr};

} // namespace

int defaultMessageBoxAnswer(UINT type) {
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    return gHandler.exchange(handler ? handler : printToStderr);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Windows shows "Error" when the caption is null.
    return gHandler.load()(owner, text, caption ? caption : "Error", type);
}

} // namespace win
