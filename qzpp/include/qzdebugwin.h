// The debug trace window: an always-on-top pop-up of the application window that shows one
// line per printed text, the newest at the bottom, the oldest scrolling away when it is full.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

// Creates the window when there is none (50, 50, 300 x 400), then adds the text as the last
// line (none for null) and repaints. With no room for a line the text is not kept.
void QZDebugWindowPrint(const char* text);
// Creates the window at the screen position with the outer size; nothing when it exists.
void QZDebugWindowCreate(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// The window's screen position and outer size; zeros when there is none.
void QZDebugWindowGetRect(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                          std::int32_t* height);
void QZDebugWindowMoveTo(std::int32_t x, std::int32_t y);
void QZDebugWindowDestroy();

// Inspection: the window (null when none), the lines held and how many fit.
win::HWND QZDebugWindowHandle();
std::int32_t QZDebugWindowLineCount();
std::int32_t QZDebugWindowCapacity();
std::int32_t QZDebugWindowLineHeight();
// The line at the index (0 the oldest); empty outside the lines held.
std::string QZDebugWindowLine(std::int32_t index);
