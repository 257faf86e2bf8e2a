// The mouse cursor shown over a window canvas: a system cursor or a "CURSOR" resource.
//
// The destructor cannot reach the overrides of a derived cursor (C++ calls the
// base's own operations from a base destructor): a derived cursor that installs
// something of its own uninstalls it in its own destructor. The cursor trinkets do so.
#pragma once

#include <cstdint>

#include "win/user.h"

class QZRes;
class QZResFile;
class QZWndCanvas;

inline constexpr std::int16_t kQZCursorArrow = -1;
inline constexpr std::int16_t kQZCursorWait = -2;
inline constexpr std::int16_t kQZCursorIBeam = -3;
inline constexpr std::int16_t kQZCursorCross = -4;

class QZCursor {
public:
    // The arrow; needs no application (it makes defaultSysCursor).
    QZCursor();
    QZCursor(std::int16_t id, QZResFile* resFile);
    QZCursor(const QZCursor&) = delete;
    QZCursor& operator=(const QZCursor&) = delete;
    virtual ~QZCursor();

    virtual void install(QZWndCanvas* canvas);
    virtual void uninstall() {}
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void hideCursor();
    virtual void showCursor();

    static QZCursor* getCurrent();
    static void setCurrent(QZCursor* cursor);
    static void makeCurrentOn(QZCursor* cursor, QZWndCanvas* canvas);
    // The current cursor object, never null (defaultSysCursor when no other is).
    static QZCursor* current();
    static bool isHidden();

    std::int16_t getId() const { return id; }
    win::HCURSOR getHandle() const { return cursorHdl; }

    std::int16_t id;
    QZRes* resource;
    win::HCURSOR cursorHdl;
};

extern QZCursor defaultSysCursor;

void QZCursorHide();
void QZCursorShow();
void QZSysShowCursor(bool show);
