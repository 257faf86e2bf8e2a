// The clipboard (text only, CF_TEXT, through the host's clipboard) and the global memory
// blocks that carry its data.
#pragma once

#include <cstddef>

#include "win/types.h"

namespace win {

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of memory; null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Answers null when freed, the block when it was not one.
HGLOBAL GlobalFree(HGLOBAL block);

inline constexpr UINT CF_TEXT = 1;

// One window at a time has the clipboard open; FALSE when another has.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Only while open; the clipboard becomes empty.
BOOL EmptyClipboard();
// Only while open and for CF_TEXT: the block (text up to its first NUL) is handed to the
// host's clipboard; the clipboard owns the block from then on. Answers it, or null.
HANDLE SetClipboardData(UINT format, HANDLE data);
// Only while open: the host's text as a block the clipboard owns (until it is closed), or
// null when there is no text.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

} // namespace win
