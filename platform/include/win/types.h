// Basic types, handles and helper macros of the Windows interfaces the framework calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using ATOM = WORD;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Handles are opaque pointers of distinct types, as on Windows.
#define WIN_DECLARE_HANDLE(name)                                                                   \
    struct name##__;                                                                               \
    using name = name##__*

using HANDLE = void*;
// Each use declares an incomplete struct, HWND__ here, and makes the handle a pointer to it, so
// passing an HMENU where an HWND is expected does not compile, though both still convert to the
// untyped HANDLE.
WIN_DECLARE_HANDLE(HWND);
WIN_DECLARE_HANDLE(HINSTANCE);
WIN_DECLARE_HANDLE(HMENU);
WIN_DECLARE_HANDLE(HICON);
WIN_DECLARE_HANDLE(HCURSOR);
WIN_DECLARE_HANDLE(HDC);
WIN_DECLARE_HANDLE(HMONITOR);
WIN_DECLARE_HANDLE(HRSRC);
WIN_DECLARE_HANDLE(HGLOBAL);
WIN_DECLARE_HANDLE(HWAVEOUT);
using HMODULE = HINSTANCE;

// GDI objects share one base so that DeleteObject and SelectObject take any of them.
struct GdiObject;
using HGDIOBJ = GdiObject*;
// The struct is only declared here, so code that sees just this declaration cannot turn an HRGN
// into an HGDIOBJ implicitly; that needs the full definition, where the compiler can see the base.
struct RegionObject;
using HRGN = RegionObject*;
struct BitmapObject;
using HBITMAP = BitmapObject*;
struct BrushObject;
using HBRUSH = BrushObject*;
struct PenObject;
using HPEN = PenObject*;
struct FontObject;
using HFONT = FontObject*;
struct PaletteObject;
using HPALETTE = PaletteObject*;

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
// By the Windows convention right and bottom lie just outside the area, so the width is right -
// left: left 10 and right 30 cover 20 pixels, columns 10 to 29.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Blue comes first here but red comes first in PALETTEENTRY, so colors must move between the two
// field by field, not by copying the bytes.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

constexpr WORD LOWORD(DWORD_PTR v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR v) {
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR v) {
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
// The words are widened to DWORD before the shift, since a WORD would promote to int and a high
// word of 0x8000 or more would run into its sign bit.
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// Going through DWORD keeps the upper half of a 64-bit LPARAM zero: without it MAKELPARAM(0,
// 0x8000) would sign-extend to 0xFFFFFFFF80000000 instead of giving 0x80000000.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
// The cast to SHORT brings back the sign, which a point left of the origin needs: a low word of
// 0xFFF6 gives -10, where LOWORD alone gives 65526.
constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
}

// Red sits in the low byte, the reverse of the usual hex notation: RGB(0x11, 0x22, 0x33) is
// 0x00332211.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) {
    return 0x02000000u | RGB(r, g, b);
}
constexpr COLORREF PALETTEINDEX(WORD i) {
    return 0x01000000u | i;
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// Error status shared by the GDI region and object calls.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// Success is a clear sign bit, so positive codes other than S_OK pass too.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// An entry point found by name (GetProcAddress); cast to its real type before the call.
using FARPROC = void (*)();

} // namespace win
