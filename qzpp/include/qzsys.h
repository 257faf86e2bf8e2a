// System helpers: clocks, screen geometry and depth, mouse and keyboard, the
// system's simple sound, the program's instance.
#pragma once

#include <cstdint>

#include "qzrect.h"
#include "win/types.h"

class QZResFile;

std::uint32_t QZSysMilliseconds();
std::uint32_t QZSysTicks();
QZRect QZSysGetScreenRect(std::int32_t monitor);
std::int32_t QZSysNumColors(std::int32_t monitor = 0);
bool QZSysIs8BitDisplay(std::int32_t monitor);
std::int32_t QZSysAlwaysTrue();
void QZSysBeep();
// Position in screen coordinates; buttons (when given): right 1, middle 2, left 4.
QZPoint QZSysGetMouse(std::int32_t* buttons = nullptr);
bool QZSysKeyDown(std::uint32_t key);
bool QZSysAsyncShiftDown();
bool QZSysAsyncControlDown();
const char* QZSysGetVersionString();
// Both return 0 on success and 1 on failure.
std::int32_t QZSysPlaySoundFile(const char* name, std::int32_t async);
std::int32_t QZSysPlaySoundResource(std::int32_t id, QZResFile* file, std::int32_t async);
std::int32_t QZSysPlaySoundResource(std::int32_t id, std::int32_t async);
std::int32_t QZSysStopSound();
// True while the module holds the resource of a playing sound.
bool QZSysHoldsSoundResource();
win::HINSTANCE getInstanceHandle();
// Stored by the program entry.
void QZSysSetInstanceHandle(win::HINSTANCE instance);
// Ticks (1/60 s) of a millisecond count.
std::uint32_t QZSysTicksOf(std::uint32_t milliseconds);
// Timed work run by a task tells the main loop when it is next due: at the millisecond clock's
// value, or at a tick (1/60 s) of QZSysTicks. The loop's next wait for messages ends by then;
// work still waiting says so again in its next turn.
void QZSysWakeAt(std::uint32_t milliseconds);
void QZSysWakeAtTick(std::uint32_t tick);
