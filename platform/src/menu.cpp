// Menus as small stores of items.
#include "win/menu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "user_internal.h"

namespace win {

namespace {

// Keeps menus as heap objects whose addresses serve as the HMENU handles, with a set of the live
// ones that every handle is checked against before use. Menus form a tree through handles: an item
// with MF_POPUP stores its submenu's handle in id, and DestroyMenu follows those handles down. The
// item functions share one pattern, turning the handle into a menu, the position or command into
// an index, and then touching that one item. They only change the store; SetMenu and DrawMenuBar
// are what paint a window's bar.
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::string text;
};

struct Menu {
    std::vector<MenuItem> items;
    bool system = false;
};

// Allocated once and never deleted, so handles can still be looked up by destructors that run at
// program exit.
std::unordered_set<Menu*>& menus() {
    static auto* s = new std::unordered_set<Menu*>();
    return *s;
}

// Looks the address up without dereferencing it, so a null, foreign or already destroyed handle
// gives null instead of a read of freed memory.
Menu* menuOf(HMENU h) {
    auto* m = reinterpret_cast<Menu*>(h);
    return h && menus().count(m) ? m : nullptr;
}

HMENU make() {
    auto* m = new Menu();
    menus().insert(m);
    return reinterpret_cast<HMENU>(m);
}

// Replaces the whole list, so anything the program added or changed in the menu is dropped. That
// makes it serve both the first fill and a revert.
void fillDefaultSystemMenu(Menu* m) {
    m->items = {{MF_STRING, SC_RESTORE, "&Restore"},    {MF_STRING, SC_MOVE, "&Move"},
                {MF_STRING, SC_SIZE, "&Size"},          {MF_STRING, SC_MINIMIZE, "Mi&nimize"},
                {MF_STRING, SC_MAXIMIZE, "Ma&ximize"},  {MF_SEPARATOR, 0, ""},
                {MF_STRING, SC_CLOSE, "&Close\tAlt+F4"}};
}

// With MF_BYPOSITION the item is an index and must be below the count; otherwise it is a command.
// A command is searched in this menu alone, not in submenus, separators are passed over, and the
// first match wins. -1 means not found.
int indexOf(Menu* m, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION)
        return item < m->items.size() ? static_cast<int>(item) : -1;
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (!(m->items[i].flags & MF_SEPARATOR) && m->items[i].id == item)
            return static_cast<int>(i);
    return -1;
}

// MF_BYPOSITION says how a caller named the place and is no property of the item, so it is not
// stored. A separator keeps no text, and null text becomes an empty string.
MenuItem makeItem(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it{flags & ~MF_BYPOSITION, id, ""};
    if (!(flags & MF_SEPARATOR) && text)
        it.text = text;
    return it;
}

} // namespace

HMENU CreateMenu() {
    return make();
}
// The same kind of object as CreateMenu makes; whether it acts as a bar or a popup depends on
// where its handle is put.
HMENU CreatePopupMenu() {
    return make();
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = menuOf(menu);
    if (!m)
        return FALSE;
    // Submenus go with their parent. One that was destroyed earlier is refused by menuOf, so its
    // stale handle does no harm here.
    for (MenuItem& it : m->items)
        if (it.flags & MF_POPUP)
            DestroyMenu(reinterpret_cast<HMENU>(it.id));
    menus().erase(m);
    delete m;
    return TRUE;
}

// The menu is made at the first request and kept on the window, so later calls give the same
// handle. A revert refills that menu in place and returns null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    detail::Window* w = detail::windowOf(hwnd);
    if (!w)
        return nullptr;
    if (!w->sysMenu) {
        w->sysMenu = make();
        menuOf(w->sysMenu)->system = true;
        fillDefaultSystemMenu(menuOf(w->sysMenu));
    }
    if (revert) {
        fillDefaultSystemMenu(menuOf(w->sysMenu));
        return nullptr;
    }
    return w->sysMenu;
}

// Child windows are refused, as they carry no menu bar. The window only records the handle: the
// menu it had before is not destroyed and stays with the caller.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    detail::Window* w = detail::windowOf(hwnd);
    if (!w || w->isChild())
        return FALSE;
    w->menu = menu;
    detail::drawMenuBar(w);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    detail::Window* w = detail::windowOf(hwnd);
    return w && !w->isChild() ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    detail::Window* w = detail::windowOf(hwnd);
    if (!w)
        return FALSE;
    detail::drawMenuBar(w);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = menuOf(menu);
    if (!m)
        return FALSE;
    m->items.push_back(makeItem(flags, id, text));
    return TRUE;
}

// The new item goes before the one found: inserting at position 1 of three items moves the old
// items 1 and 2 to 2 and 3. When nothing is found it is appended, so position 0xFFFFFFFF with
// MF_BYPOSITION adds at the end.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = menuOf(menu);
    if (!m)
        return FALSE;
    int i = indexOf(m, position, flags);
    if (i < 0)
        m->items.push_back(makeItem(flags, id, text));
    else
        m->items.insert(m->items.begin() + i, makeItem(flags, id, text));
    return TRUE;
}

// Replaces the item as a whole, so a state not passed again is lost: a checked item modified with
// plain MF_STRING comes out unchecked.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, position, flags) : -1;
    if (i < 0)
        return FALSE;
    m->items[static_cast<std::size_t>(i)] = makeItem(flags, id, text);
    return TRUE;
}

// Only detaches the item. A submenu it opened stays alive under its own handle, unlike with
// DeleteMenu.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, position, flags) : -1;
    if (i < 0)
        return FALSE;
    m->items.erase(m->items.begin() + i);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, position, flags) : -1;
    if (i < 0)
        return FALSE;
    // Copied, because the erase below ends the stored item while its flags and id are still
    // needed.
    MenuItem it = m->items[static_cast<std::size_t>(i)];
    m->items.erase(m->items.begin() + i);
    if (it.flags & MF_POPUP)
        DestroyMenu(reinterpret_cast<HMENU>(it.id));
    return TRUE;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, item, flags) : -1;
    if (i < 0)
        return -1;
    MenuItem& it = m->items[static_cast<std::size_t>(i)];
    int old = static_cast<int>(it.flags & (MF_GRAYED | MF_DISABLED));
    // MF_ENABLED is zero, so flags with neither bit set enable the item.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, item, flags) : -1;
    if (i < 0)
        return 0xFFFFFFFFu;
    MenuItem& it = m->items[static_cast<std::size_t>(i)];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = menuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup's id is really a handle, so it is answered like a bad position.
UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return 0xFFFFFFFFu;
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return it.flags & MF_POPUP ? 0xFFFFFFFFu : static_cast<UINT>(it.id);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, item, flags) : -1;
    if (i < 0)
        return 0xFFFFFFFFu;
    return m->items[static_cast<std::size_t>(i)].flags;
}

// The stored handle is checked again, so a submenu destroyed on its own reads as none.
HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return nullptr;
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return it.flags & MF_POPUP
               ? menuOf(reinterpret_cast<HMENU>(it.id)) ? reinterpret_cast<HMENU>(it.id) : nullptr
               : nullptr;
}

// Without a buffer it returns the full length. Otherwise the text is cut to leave room for the
// terminator: "&Close\tAlt+F4" has 13 characters, and a size of 8 copies 7, ends the string at
// buffer[7] and returns 7.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    Menu* m = menuOf(menu);
    int i = m ? indexOf(m, item, flags) : -1;
    if (i < 0)
        return 0;
    const std::string& t = m->items[static_cast<std::size_t>(i)].text;
    if (!buffer || size <= 0)
        return static_cast<int>(t.size());
    std::size_t n = std::min(t.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

} // namespace win
