// A plain message in front of the user.
#pragma once

#include <cstdint>

#include "win/msgbox.h"

// The style of the program's alerts: one OK button, task-modal and system-modal (0x3000).
inline constexpr std::uint32_t kQZAlertStyle = win::MB_OK | win::MB_TASKMODAL | win::MB_SYSTEMMODAL;
// The same with OK and Cancel (0x3001), for an alert that asks whether to go on.
inline constexpr std::uint32_t kQZAlertOKCancelStyle = kQZAlertStyle | win::MB_OKCANCEL;

// MessageBoxA owned by the application window (none while there is no
// application) with the text, the caption ("Alert" when null) and the style.
std::int32_t QZAlert(const char* text, std::uint32_t style = kQZAlertStyle,
                     const char* caption = nullptr);

// Told of every message put in front of the user (QZAlert's and the fatal-error report's),
// with its text and caption, before the box shows: the program's log installs one. None at
// start; null removes it. Answers the previous hook.
using QZAlertHook = void (*)(const char* text, const char* caption);
QZAlertHook QZAlertSetHook(QZAlertHook hook);
QZAlertHook QZAlertGetHook();
