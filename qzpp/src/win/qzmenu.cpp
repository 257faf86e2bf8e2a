// Drop-down menus on the system's menus; the shared buffer of the menu module.
#include "qzmenu.h"

#include <cstdlib>
#include <cstring>

#include "qzapp.h"
#include "qzdebug.h"
#include "qzlink.h"
#include "qzmenunodes.h"
#include "qzres.h"
#include "qzsys.h"
#include "win/menu.h"
#include "win/resources.h"

using namespace win;

namespace {

// The menu module's work buffer, allocated by its start-up function (or on first need).
char* gMenuBuffer = nullptr;
void menuInit() {
    // Holds 255 characters and the terminator, which is the limit that withoutAmpersands keeps to.
    gMenuBuffer = static_cast<char*>(std::calloc(1, 256));
}
void menuTerm() {
    std::free(gMenuBuffer);
    // With the pointer cleared, a later QZMenuBuffer call allocates anew instead of returning
    // freed memory.
    gMenuBuffer = nullptr;
}
QZAppInitTerm gMenuRecord{menuInit, menuTerm, 4};
struct MenuModule {
    // Registers the record during static initialisation, before the application runs its start-up
    // list.
    MenuModule() { QZAppAddInitTerm(&gMenuRecord); }
} gMenuModule;

char* copyText(const char* s) {
    if (!s)
        return nullptr;
    const std::size_t n = std::strlen(s);
    char* c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}

// Copies text into the shared buffer without any '&'.
const char* withoutAmpersands(const char* text) {
    // The result lives in the shared buffer, so the next call overwrites it. Every '&' is dropped,
    // doubled ones too: "&Open" gives "Open" and "A && B" gives "A  B".
    char* out = QZMenuBuffer();
    std::size_t n = 0;
    for (const char* p = text ? text : ""; *p && n < 255; ++p)
        if (*p != '&')
            out[n++] = *p;
    out[n] = 0;
    return out;
}

void checkApp(const char* message) {
    QZ_FATAL_IF(!QZApp::isInitialized(), message);
    QZ_FATAL_IF(QZApp::getApp() == nullptr, message);
}

// Rewrites an item by position and keeps its check and enable states.
void rewrite(HMENU menu, std::int32_t position, UINT id, const char* text) {
    const UINT pos = static_cast<UINT>(position);
    const UINT state = GetMenuState(menu, pos, MF_BYPOSITION);
    // ModifyMenuA replaces the whole state, so the flags to keep are passed back in. A missing
    // item reads as 0xFFFFFFFF, which would otherwise look like every flag set.
    const UINT keep = state == 0xFFFFFFFFu ? 0 : state & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    ModifyMenuA(menu, pos, MF_BYPOSITION | MF_STRING | keep, id, text);
}

} // namespace

char* QZMenuBuffer() {
    // Made on first need too, for programs that never ran the start-up list.
    if (!gMenuBuffer)
        menuInit();
    return gMenuBuffer;
}

char* QZMenuMarkMnemonic(const char* text, const char* shortcut) {
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text);
    // Room for the text, one '&' and the terminator. The caller frees the result with delete[].
    char* out = new char[n + 2];
    // The mnemonic is the second character of shortcut, matched case-sensitively at its first
    // place in the text. "Save As" with "^A" matches at index 5 and becomes "Save &As". A shorter
    // shortcut, or a character the text lacks, gives a plain copy.
    const char* at =
        shortcut && std::strlen(shortcut) >= 2 ? std::strchr(text, shortcut[1]) : nullptr;
    if (!at || !shortcut[1]) {
        std::memcpy(out, text, n + 1);
        return out;
    }
    const std::size_t k = static_cast<std::size_t>(at - text);
    std::memcpy(out, text, k);
    out[k] = '&';
    std::memcpy(out + k + 1, at, n - k + 1);
    return out;
}

QZMenuNode::~QZMenuNode() {
    // A node owns both its link and its submenu. Code that wants to keep the submenu must clear
    // the pointer first, as QZMenu::remove does.
    delete link;
    delete submenu;
}

QZMenu::QZMenu(const char* t, const char* shortcut, const QZLink* prepare) {
    checkApp("QZMenu::QZMenu - must have an QZApp instance before creating an QZMenu!");
    // The menu keeps its own clone, so the caller still owns the link it passed.
    prepareLink = prepare ? prepare->clone() : nullptr;
    title = QZMenuMarkMnemonic(t, shortcut);
    handle = CreatePopupMenu();
}

QZMenu::QZMenu(std::int32_t resId, QZResFile* file, const QZLink* prepare) {
    checkApp("QZMenu::QZMenu - must have an QZApp instance before creating an QZMenu!");
    QZ_FATAL_IF(resId <= 128, "QZMenu::QZMenu - resource id must be greater than 128!");
    prepareLink = prepare ? prepare->clone() : nullptr;
    res = new QZRes(resId, "MENU", file);
    // Without the resource the constructor stops here, before any system menu is loaded.
    if (res->status != 0) {
        delete res;
        res = nullptr;
        return;
    }
    HINSTANCE module = file ? file->module : getInstanceHandle();
    HMENU loaded = LoadMenuA(module, MAKEINTRESOURCEA(static_cast<WORD>(resId)));
    // The resource's outer menu is just a container: its first entry supplies the title and the
    // drop-down that this object wraps.
    HMENU first = loaded ? GetSubMenu(loaded, 0) : nullptr;
    if (!first) {
        QZ_WARN_IF(true, "QZMenu::QZMenu - the menu's first entry must be a submenu");
        DestroyMenu(loaded);
        return;
    }
    char text[64];
    GetMenuStringA(loaded, 0, text, sizeof text, MF_BYPOSITION);
    title = copyText(text);
    // DestroyMenu also destroys attached submenus, so the drop-down is detached before its
    // container is freed.
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    DestroyMenu(loaded);
    handle = first;
    wrapItems();
}

QZMenu::QZMenu(HMENU h, const char* t) : title(copyText(t)), handle(h) {
    checkApp("QZMenu::QZMenu - must have an QZApp instance before creating an QZMenu!");
    // Takes over a system menu that already exists; the destructor will destroy the handle.
    wrapItems();
}

void QZMenu::wrapItems() {
    const int count = GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i) {
        // Tested before the id because a submenu entry has no ordinary command id. Each submenu is
        // wrapped in turn by its own QZMenu.
        if (HMENU sub = GetSubMenu(handle, i)) {
            char text[64];
            GetMenuStringA(handle, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            // Wrapped items start without links; setLink can add one to a text item.
            items.add(new QZMenuNode(kQZMenuSubmenu, nullptr, new QZMenu(sub, text)));
        } else if (GetMenuItemID(handle, i) == 0) {
            items.add(new QZMenuNode(kQZMenuSeparatorNode, nullptr, nullptr));
        } else {
            items.add(new QZMenuNode(kQZMenuText, nullptr, nullptr));
        }
    }
}

QZMenu::~QZMenu() {
    // A menu still on a bar takes itself off first, or the bar would keep a dead pointer. The
    // position is counted because bars remove by position.
    if (QZMenubar* bar = QZMenubar::holding(this)) {
        QZListLocator<QZMenu> at(bar->menus);
        std::int32_t pos = 0;
        while (at.current() && at.current() != this) {
            at.next();
            ++pos;
        }
        bar->remove(pos);
    }
    delete[] title;
    delete prepareLink;
    // The nodes are cleared while the handle is still valid, as the call needs both.
    clearMenuNodes(items, handle);
    DestroyMenu(handle);
    delete res;
}

QZMenuNode* QZMenu::nodeAt(std::int32_t position, std::int32_t limit) {
    // Callers rely on null for a position out of range; limit is exclusive.
    if (position < 0 || position >= limit) {
        QZ_WARN_IF(true, "QZMenu - position out of range");
        return nullptr;
    }
    QZListLocator<QZMenuNode> at(items);
    at.advance(position);
    return at.current();
}

void QZMenu::prepare() {
    if (prepareLink)
        prepareLink->call();
}

void QZMenu::insert(std::int32_t position, const char* text, const QZLink* link,
                    const char* shortcut) {
    if (position < 0 || position > items.getCount()) {
        QZ_WARN_IF(true, "QZMenu::insert - position out of range");
        return;
    }
    QZMenuNode* node;
    // Compared by address, not by content, so callers must pass the constant itself to get a
    // separator.
    if (text == kQZMenuSeparator) {
        InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        node = new QZMenuNode(kQZMenuSeparatorNode, nullptr, nullptr);
    } else {
        char* marked = QZMenuMarkMnemonic(text ? text : "", shortcut);
        // The system copies the string, so the marked text can be freed at once. The item goes in
        // with id 0 and gets a command number when the current menubar is updated below.
        InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, 0, marked);
        delete[] marked;
        // The link is cloned, so the caller keeps its own.
        node = new QZMenuNode(kQZMenuText, link ? link->clone() : nullptr, nullptr);
    }
    insertMenuNode(items, position, node);
    // Renumbers the application's current bar, whether or not this menu is on it. A menu outside
    // that bar is numbered once its bar is updated.
    if (QZApp* app = QZApp::getApp(); app && app->getMenubar())
        app->getMenubar()->update();
}

void QZMenu::insert(std::int32_t position, QZMenu* submenu) {
    if (!submenu || position < 0 || position > items.getCount()) {
        QZ_WARN_IF(true, "QZMenu::insert - position out of range");
        return;
    }
    InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(submenu->getHandle()), submenu->getRawTitle());
    // The node now owns the submenu and deletes it, unless remove hands it back.
    auto* node = new QZMenuNode(kQZMenuSubmenu, nullptr, submenu);
    insertMenuNode(items, position, node);
    if (QZApp* app = QZApp::getApp(); app && app->getMenubar())
        app->getMenubar()->update();
}

void QZMenu::append(const char* text, const QZLink* link, const char* shortcut) {
    insert(items.getCount(), text, link, shortcut);
}

void QZMenu::append(QZMenu* submenu) {
    insert(items.getCount(), submenu);
}

void QZMenu::check(std::int32_t position, std::int32_t flag) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    // Separators and submenus cannot be checked, and the request is ignored without a warning.
    if (!n || n->kind != kQZMenuText)
        return;
    CheckMenuItem(handle, static_cast<UINT>(position),
                  MF_BYPOSITION | (flag ? MF_CHECKED : MF_UNCHECKED));
}

void QZMenu::enable(std::int32_t position, std::int32_t flag) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    if (!n || n->kind == kQZMenuSeparatorNode)
        return;
    EnableMenuItem(handle, static_cast<UINT>(position),
                   MF_BYPOSITION | (flag ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

bool QZMenu::isChecked(std::int32_t position) {
    if (!nodeAt(position, items.getCount()))
        return false;
    return (GetMenuState(handle, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) != 0;
}

bool QZMenu::isEnabled(std::int32_t position) {
    if (!nodeAt(position, items.getCount()))
        return false;
    return (GetMenuState(handle, static_cast<UINT>(position), MF_BYPOSITION) &
            (MF_GRAYED | MF_DISABLED)) == 0;
}

QZLink* QZMenu::getLink(std::int32_t position) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    // The node keeps ownership of the link, so the pointer is no longer valid once the item is
    // destroyed or its link replaced.
    return n && n->kind == kQZMenuText ? n->link : nullptr;
}

void QZMenu::setLink(std::int32_t position, const QZLink* link) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    if (!n || n->kind != kQZMenuText)
        return;
    QZLinkReplace(n->link, link);
}

QZMenu* QZMenu::getMenu(std::int32_t position) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    return n ? n->submenu : nullptr;
}

const char* QZMenu::getString(std::int32_t position) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    // A submenu gives null here. A separator gives the constant that insert recognises, so the
    // result can be passed back to insert.
    if (!n || n->kind == kQZMenuSubmenu)
        return nullptr;
    if (n->kind == kQZMenuSeparatorNode)
        return kQZMenuSeparator;
    char text[256];
    GetMenuStringA(handle, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    // The text sits in the shared buffer, so callers must copy it before asking for another string
    // or title.
    return withoutAmpersands(text);
}

void QZMenu::setString(std::int32_t position, const char* text, const char* shortcut) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    if (!n || n->kind != kQZMenuText)
        return;
    char* marked = QZMenuMarkMnemonic(text ? text : "", shortcut);
    // Passing the present command id keeps the item's number unchanged, and rewrite keeps its
    // check and enable states.
    rewrite(handle, position, n->commandId, marked);
    delete[] marked;
}

const char* QZMenu::getTitle() {
    return withoutAmpersands(title);
}

void QZMenu::destroy(std::int32_t position) {
    if (!nodeAt(position, items.getCount()))
        return;
    QZListLocator<QZMenuNode> at(items);
    at.advance(position);
    // The node leaves the list and the entry leaves the system menu, so positions in the two still
    // agree.
    QZMenuNode* n = at.removeCurrent();
    // The submenu's own destructor frees its system menu.
    if (n->submenu)
        RemoveMenu(handle, static_cast<UINT>(position), MF_BYPOSITION);
    else
        DeleteMenu(handle, static_cast<UINT>(position), MF_BYPOSITION);
    delete n;
}

QZMenu* QZMenu::remove(std::int32_t position) {
    QZMenuNode* n = nodeAt(position, items.getCount());
    if (!n)
        return nullptr;
    RemoveMenu(handle, static_cast<UINT>(position), MF_BYPOSITION);
    QZListLocator<QZMenuNode> at(items);
    at.advance(position);
    at.removeCurrent();
    // The submenu passes to the caller. For a text item or separator the result is null, just as
    // for a bad position, and the item's link is deleted.
    QZMenu* sub = n->submenu;
    n->submenu = nullptr;
    delete n;
    return sub;
}

void QZMenu::setPrepareLink(const QZLink* link) {
    QZLinkReplace(prepareLink, link);
}

void QZMenu::prepareAll() {
    // The menu's own link runs before the walk starts, so items it adds or removes are taken into
    // account.
    prepare();
    for (QZListLocator<QZMenuNode> at(items); at.current(); at.next())
        if (at.current()->submenu)
            at.current()->submenu->prepareAll();
}

void QZMenu::number(UINT& counter) {
    // Counts every entry, separators included, because it must match the system's position. The
    // command counter moves for text items alone.
    std::int32_t pos = 0;
    for (QZListLocator<QZMenuNode> at(items); at.current(); at.next(), ++pos) {
        QZMenuNode* n = at.current();
        if (n->kind == kQZMenuSubmenu) {
            // The counter is passed by reference, so numbering goes on inside the submenu.
            // Starting at 4, a text item, a submenu with two text items and another text item get
            // 4, then 5 and 6, then 7.
            n->submenu->number(counter);
        } else if (n->kind == kQZMenuText) {
            n->commandId = counter++;
            char text[64];
            // The text is read back with its '&' and written again, so the new id does not cost
            // the item its mnemonic.
            GetMenuStringA(handle, static_cast<UINT>(pos), text, sizeof text, MF_BYPOSITION);
            rewrite(handle, pos, n->commandId, text);
        }
    }
}

bool QZMenu::dispatch(UINT commandId) {
    return dispatchMenuNodes(items, commandId);
}
