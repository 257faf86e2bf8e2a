// DIALOG templates over arbitrary bytes: refused, or shown and answered by a scripted cancel.
#include <cstddef>
#include <cstdint>

#include "win/dialog.h"
#include "win/headless.h"
#include "win/screen.h"

namespace {

// Ends the dialog with the low word of wParam, so the queued cancel click becomes the result
// IDCANCEL and the modal call can return.
win::INT_PTR endOnCommand(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM) {
    if (m == win::WM_COMMAND) {
        win::EndDialog(h, win::LOWORD(w));
        return 1;
    }
    return m == win::WM_INITDIALOG;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool opened = win::useHeadlessHost().open(win::screen(), false);
    (void)opened;
    // The click queue outlasts one call, so it is emptied on both sides: a refused template would
    // otherwise leave its cancel to the next input.
    win::clearDialogClicks();
    win::queueDialogClicks({win::IDCANCEL});
    win::DialogBoxIndirectParamA(nullptr, data, static_cast<win::DWORD>(size), nullptr,
                                 endOnCommand, 0);
    win::clearDialogClicks();
    return 0;
}
