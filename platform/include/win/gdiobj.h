// The common base of GDI objects (regions, bitmaps, brushes, pens, fonts, palettes).
#pragma once

#include "win/types.h"

namespace win {

inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_DC = 3;
inline constexpr int OBJ_PAL = 5;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;

// Every GDI object registers itself while it lives, so that a stale or foreign
// handle given to DeleteObject or SelectObject is refused instead of followed.
struct GdiObject {
    explicit GdiObject(int type);
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject();

    int objectType() const { return type_; }
    // Stock objects are never deleted.
    bool stock = false;
    // Number of device contexts this object is selected into.
    int selections = 0;

private:
    int type_;
};

// True when h is a live GDI object (of the given type, when type is not 0).
bool gdiIsLive(HGDIOBJ h, int type = 0);
// Number of live GDI objects; tests use it to find leaks.
std::size_t gdiLiveCount();

BOOL DeleteObject(HGDIOBJ h);
DWORD GetObjectType(HGDIOBJ h);

} // namespace win
