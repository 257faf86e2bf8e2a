// Menus built from MENU resource templates.
#include <cstring>
#include <string>

#include "template_reader.h"
#include "win/menu.h"
#include "win/resources.h"

namespace win {

namespace {

// Turns a binary menu template into a tree of menus built with the ordinary menu calls. LoadMenuA
// finds the resource and passes its bytes to LoadMenuIndirectA, which checks the header and lets
// readLevel read the items depth first, one recursion for each popup. All levels advance the same
// reader, so the order of reads must match the template exactly. A malformed template yields null,
// and whatever was built by then is destroyed.
constexpr int kMaxDepth = 16;

// Reads one level's items into menu; false on a malformed template.
bool readLevel(TemplateReader& r, HMENU menu, int depth) {
    // The top level is depth 0, so depth 16 is still read and 17 is refused. This bounds the
    // recursion, whose depth is set by the data.
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        unsigned flags = 0, id = 0;
        std::string text;
        if (!r.word(flags))
            return false;
        const bool popup = (flags & MF_POPUP) != 0;
        // A popup entry has no id word; its text follows the flags directly.
        if (!popup && !r.word(id))
            return false;
        if (!r.text(text))
            return false;
        // Only the item's states are carried over. MF_END marks the last entry of a level in the
        // template and must not reach the menu.
        const UINT keep = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        if (popup) {
            HMENU sub = CreatePopupMenu();
            if (!readLevel(r, sub, depth + 1)) {
                // The submenu is not attached to its parent yet, so destroying the parent would
                // not reach it.
                DestroyMenu(sub);
                return false;
            }
            AppendMenuA(menu, MF_POPUP | keep, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else if (id == 0 && text.empty() && !(flags & ~MF_END)) {
            // A separator is written as a blank entry: id 0, no text and no flag but possibly
            // MF_END.
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, MF_STRING | keep, id, text.c_str());
        }
        // These are the flags of this level's own entry, so a popup marked as last ends its level
        // only after its children have been read.
        if (flags & MF_END)
            return true;
    }
}

} // namespace

HMENU LoadMenuIndirectA(const void* tmpl, DWORD size) {
    if (!tmpl)
        return nullptr;
    const auto* b = static_cast<const unsigned char*>(tmpl);
    TemplateReader r{b, b, b + size};
    unsigned version = 0, offset = 0;
    // Both words are read first, which proves there are at least 4 bytes and keeps size - 4 from
    // wrapping. The offset counts from the end of those words: with a size of 20, an offset of 16
    // lands exactly on the end and 17 is refused.
    if (!r.word(version) || !r.word(offset) || version != 0 || offset > size - 4)
        return nullptr;
    r.p += offset;
    HMENU menu = CreateMenu();
    if (r.p == r.end)
        return menu; // an empty menu
    if (!readLevel(r, menu, 0)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    HMODULE module = reinterpret_cast<HMODULE>(instance);
    HRSRC res = FindResourceA(module, name, RT_MENU);
    if (!res)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, res);
    const void* data = LockResource(loaded);
    HMENU menu = LoadMenuIndirectA(data, SizeofResource(module, res));
    // The items hold their own copies of the texts, so the resource can be released once the menu
    // is built.
    FreeResource(loaded);
    return menu;
}

} // namespace win
