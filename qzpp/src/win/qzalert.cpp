// Alerts.
#include "qzalert.h"

#include "qzapp.h"
#include "win/msgbox.h"

namespace {
QZAlertHook gHook = nullptr;
} // namespace

// Returns the earlier hook so that the caller can put it back.
QZAlertHook QZAlertSetHook(QZAlertHook hook) {
    QZAlertHook previous = gHook;
    gHook = hook;
    return previous;
}

QZAlertHook QZAlertGetHook() {
    return gHook;
}

std::int32_t QZAlert(const char* text, std::uint32_t style, const char* caption) {
    const char* shown = caption ? caption : "Alert";
    // The hook runs before the box blocks, and gets an empty string in place of null text.
    if (gHook)
        gHook(text ? text : "", shown);
    QZApp* app = QZApp::getApp();
    return win::MessageBoxA(app ? app->getWindow() : nullptr, text, shown, style);
}
