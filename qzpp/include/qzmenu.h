// Drop-down menus: texts with links, separators and submenus; the menubar that holds them.
#pragma once

#include <cstdint>

#include "qzlist.h"
#include "qzmenbar.h"
#include "win/types.h"

class QZLink;
class QZRes;
class QZResFile;

// The text that stands for a separator.
inline const char* const kQZMenuSeparator = reinterpret_cast<const char*>(-1);

enum : std::int32_t { kQZMenuText = 0, kQZMenuSeparatorNode = -1, kQZMenuSubmenu = -2 };

class QZMenu;

struct QZMenuNode {
    QZMenuNode(std::int32_t kind, QZLink* link, QZMenu* submenu)
        : kind(kind), link(link), submenu(submenu) {}
    ~QZMenuNode();
    QZMenuNode(const QZMenuNode&) = delete;
    QZMenuNode& operator=(const QZMenuNode&) = delete;

    std::int32_t kind;
    win::UINT commandId = 0;
    QZLink* link;    // owned
    QZMenu* submenu; // owned
};

class QZMenu {
public:
    // An empty menu; the title's mnemonic is marked from the shortcut text.
    QZMenu(const char* title, const char* shortcut, const QZLink* prepareLink);
    // A menu from a MENU resource (number above 128): its first entry's submenu.
    QZMenu(std::int32_t resId, QZResFile* file, const QZLink* prepareLink);
    // Wraps an existing pop-up menu; its items become nodes.
    QZMenu(win::HMENU handle, const char* title);
    QZMenu(const QZMenu&) = delete;
    QZMenu& operator=(const QZMenu&) = delete;
    virtual ~QZMenu();

    virtual void prepare();

    // A text item (or a separator for kQZMenuSeparator) with a clone of the link.
    void insert(std::int32_t position, const char* text, const QZLink* link,
                const char* shortcut = nullptr);
    // A submenu, which the menu then owns.
    void insert(std::int32_t position, QZMenu* submenu);
    void append(const char* text, const QZLink* link, const char* shortcut = nullptr);
    void append(QZMenu* submenu);

    void check(std::int32_t position, std::int32_t flag);
    void enable(std::int32_t position, std::int32_t flag);
    bool isChecked(std::int32_t position);
    bool isEnabled(std::int32_t position);
    QZLink* getLink(std::int32_t position);
    void setLink(std::int32_t position, const QZLink* link);
    QZMenu* getMenu(std::int32_t position);
    // In the menu module's shared buffer, without '&'; kQZMenuSeparator for a separator.
    const char* getString(std::int32_t position);
    void setString(std::int32_t position, const char* text, const char* shortcut = nullptr);
    const char* getTitle();
    void destroy(std::int32_t position);
    // Takes a submenu out (not deleted); null for other kinds.
    QZMenu* remove(std::int32_t position);
    QZLink* getPrepareLink() const { return prepareLink; }
    void setPrepareLink(const QZLink* link);

    std::int32_t getCount() const { return items.getCount(); }
    win::HMENU getHandle() const { return handle; }
    const char* getRawTitle() const { return title; }

    // The menubar's walks: preparing depth first, numbering, dispatching.
    void prepareAll();
    void number(win::UINT& counter);
    bool dispatch(win::UINT commandId);

    QZList<QZMenuNode> items;
    QZLink* prepareLink = nullptr;
    char* title = nullptr;
    win::HMENU handle = nullptr;
    QZRes* res = nullptr;

private:
    void wrapItems();
    QZMenuNode* nodeAt(std::int32_t position, std::int32_t limit);
};

// The menu module's shared 256-character buffer.
char* QZMenuBuffer();
// A copy of text with '&' before the first character equal to the shortcut's second one
// (unchanged when the shortcut is shorter); the caller frees it with delete[].
char* QZMenuMarkMnemonic(const char* text, const char* shortcut);
