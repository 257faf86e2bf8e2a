// Alerts.
#include "qzalert.h"

#include "qzapp.h"
#include "win/msgbox.h"

std::int32_t QZAlert(const char* text, std::uint32_t style, const char* caption) {
    QZApp* app = QZApp::getApp();
    return win::MessageBoxA(app ? app->getWindow() : nullptr, text, caption ? caption : "Alert",
                            style);
}
