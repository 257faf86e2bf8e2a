// Context menus shown at a point of a window; deleted on the second main-loop pass after.
#pragma once

#include <cstdint>

#include "qzlist.h"
#include "qzrect.h"
#include "win/types.h"

class QZLink;
class QZTask;
class QZWindow;
class QZPopUpMenu;

struct QZPUPMenuNode {
    QZPUPMenuNode(std::int32_t kind, win::UINT id, QZLink* link, QZPopUpMenu* submenu)
        : kind(kind), commandId(id), link(link), submenu(submenu) {}
    ~QZPUPMenuNode();
    QZPUPMenuNode(const QZPUPMenuNode&) = delete;
    QZPUPMenuNode& operator=(const QZPUPMenuNode&) = delete;

    std::int32_t kind;
    win::UINT commandId;
    QZLink* link;
    QZPopUpMenu* submenu;
};

class QZPopUpMenu {
public:
    explicit QZPopUpMenu(const char* title);
    QZPopUpMenu(win::HMENU handle, const char* title);
    QZPopUpMenu(const QZPopUpMenu&) = delete;
    QZPopUpMenu& operator=(const QZPopUpMenu&) = delete;
    virtual ~QZPopUpMenu();

    // A text item (or a separator for kQZMenuSeparator) numbered from the module's counter.
    void insert(std::int32_t position, const char* text, const QZLink* link);
    void insert(std::int32_t position, QZPopUpMenu* submenu);
    // Shows the menu at a point in the window's client coordinates; the command comes later
    // as WM_COMMAND. The menu deletes itself on the second main-loop pass after.
    void track(QZWindow* window, QZPoint at, bool rightButton);

    bool dispatch(win::UINT commandId);
    std::int32_t getCount() const { return items.getCount(); }
    win::HMENU getHandle() const { return handle; }
    static QZPopUpMenu* getCurrent();

    QZTask* task = nullptr;
    QZList<QZPUPMenuNode> items;
    win::HMENU handle = nullptr;
    char* title = nullptr;

private:
    static void deletionStep(void* menu);
};

// WM_COMMAND of a framework window without a control: the current pop-up menu's item.
bool QZPopUpMenuDispatch(win::UINT commandId);
