// Global memory blocks and the text clipboard over the host's.
#include "win/clipboard.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "win/host.h"
#include "win/user.h"

namespace win {

namespace {

// An HGLOBAL is the address of this record, not of its bytes, so callers reach the data through
// GlobalLock.
struct Block {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

// Allocated once and not deleted, so the set still exists for calls made by destructors at exit.
std::unordered_set<Block*>& blocks() {
    static auto* s = new std::unordered_set<Block*>();
    return *s;
}

// Looks the address up before anything dereferences it, so null, foreign or already freed handles
// yield null.
Block* blockOf(HGLOBAL h) {
    auto* b = reinterpret_cast<Block*>(h);
    return b && blocks().count(b) ? b : nullptr;
}

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    std::vector<HGLOBAL> owned; // blocks handed over, freed when the clipboard is emptied
    HGLOBAL read = nullptr;     // the last text read, freed at close
};

Clipboard& clip() {
    static auto* c = new Clipboard();
    return *c;
}

void freeOwned(Clipboard& c) {
    for (HGLOBAL h : c.owned)
        GlobalFree(h);
    c.owned.clear();
}

} // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    auto* b = new (std::nothrow) Block();
    if (!b)
        return nullptr;
    try {
        // An empty request still gets one byte, giving GlobalLock a non-null pointer; GlobalSize
        // then reports 1.
        b->bytes.assign(bytes ? bytes : 1, 0);
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    blocks().insert(b);
    return reinterpret_cast<HGLOBAL>(b);
}

LPVOID GlobalLock(HGLOBAL h) {
    Block* b = blockOf(h);
    if (!b)
        return nullptr;
    ++b->locks;
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
    Block* b = blockOf(h);
    if (!b || b->locks == 0)
        return FALSE;
    // TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE.
    return --b->locks > 0;
}

std::size_t GlobalSize(HGLOBAL h) {
    Block* b = blockOf(h);
    return b ? b->bytes.size() : 0;
}

// Success is null; an unknown handle comes back unchanged. Remaining locks do not prevent the
// free.
HGLOBAL GlobalFree(HGLOBAL h) {
    Block* b = blockOf(h);
    if (!b)
        return h;
    blocks().erase(b);
    delete b;
    return nullptr;
}

BOOL OpenClipboard(HWND owner) {
    Clipboard& c = clip();
    // The same owner may open again, but opens are not counted: one CloseClipboard ends them all.
    if (c.open && c.opener != owner)
        return FALSE;
    c.open = true;
    c.opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = clip();
    if (!c.open)
        return FALSE;
    c.open = false;
    c.opener = nullptr;
    if (c.read) {
        GlobalFree(c.read);
        c.read = nullptr;
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = clip();
    if (!c.open)
        return FALSE;
    freeOwned(c);
    host().setClipboardText("");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& c = clip();
    Block* b = blockOf(reinterpret_cast<HGLOBAL>(data));
    if (!c.open || format != CF_TEXT || !b)
        return nullptr;
    const auto* p = reinterpret_cast<const char*>(b->bytes.data());
    // The block's size bounds the search for the terminator, so unterminated text is not read past
    // its end.
    host().setClipboardText(std::string(p, strnlen(p, b->bytes.size())));
    // The clipboard now owns the block and frees it in EmptyClipboard, so the caller must not free
    // it.
    c.owned.push_back(reinterpret_cast<HGLOBAL>(data));
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& c = clip();
    if (!c.open || format != CF_TEXT)
        return nullptr;
    const std::string text = host().clipboardText();
    if (text.empty())
        return nullptr;
    // Each read replaces the last one, so a handle from an earlier call dies here or in
    // CloseClipboard; callers copy the text before then.
    if (c.read)
        GlobalFree(c.read);
    // The extra byte holds the terminating zero: "abc" takes 4 bytes.
    c.read = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!c.read)
        return nullptr;
    std::memcpy(blockOf(c.read)->bytes.data(), text.c_str(), text.size() + 1);
    return c.read;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_TEXT && !host().clipboardText().empty();
}

} // namespace win
