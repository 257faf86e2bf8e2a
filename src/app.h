// The application as a whole: the application object and the main window, the application's
// hooks, the main window's key handler, the mouse cursors with their cache, the wait cursor and
// the quit dialog.
#pragma once

#include <cstdint>

class EffectsWindow;
class QZApp;
class QZCursor;

// Quit dialog values of its two buttons.
inline constexpr std::int16_t kQuitButton = 30563;
inline constexpr std::int16_t kStayButton = 30564;

// displayMode: 2 a window, 4 DirectDraw full screen.
void appInit(std::int32_t displayMode);
void appRun();
void appTerm();

// The main window (null before appInit and after appTerm) and the application object.
EffectsWindow* gameMainWindow();
QZApp* gameApp();

// Opens the quit dialog; when its buttons cannot be shown, asks in a message box (yes quits,
// no stays) and answers through quitDialogDone at once.
void confirmQuit();
void quitDialogDone(std::int16_t buttonValue);
bool isQuitDialogOpen();
void appActivated();
void appDeactivated();
void appKeyHandler();

// The animated cursor of an "ASEQ" resource, loaded once and kept; null when it cannot be.
QZCursor* getCursor(std::int16_t id);
// The hot spot of a cursor id from the table; false for an id not in it.
bool cursorHotSpot(std::int16_t id, std::int32_t& x, std::int32_t& y);

void showWaitCursor();
void restoreCursor();
bool isWaitCursorShown();
