// The menu bar of the application window: a list of drop-down menus.
#pragma once

#include <cstdint>

#include "qzlist.h"
#include "win/types.h"

class QZMenu;

class QZMenubar {
public:
    QZMenubar();
    QZMenubar(const QZMenubar&) = delete;
    QZMenubar& operator=(const QZMenubar&) = delete;
    // Deletes its menus; when this is the application's menubar, the application resets its
    // menubar.
    virtual ~QZMenubar();

    void insert(std::int32_t position, QZMenu* menu);
    void append(QZMenu* menu);
    // Takes the menu out of the bar (not deleted).
    QZMenu* remove(std::int32_t position);
    void destroy(std::int32_t position);
    void enable(std::int32_t position, std::int32_t flag);
    bool isEnabled(std::int32_t position);
    QZMenu* getMenu(std::int32_t position);
    std::int32_t getCount() const { return menus.getCount(); }

    // Numbers every text item of the bar from 0, in bar order, depth first (only when this is
    // the application's menubar).
    void update();
    // WM_INITMENU of the application window: every menu and submenu prepares itself.
    void prepareMenus();
    // WM_COMMAND: answers whether an item took the command.
    bool dispatch(win::UINT commandId);
    win::HMENU getHandle() const { return handle; }

    // The menubar whose list holds the menu, or null.
    static QZMenubar* holding(const QZMenu* menu);

    QZList<QZMenu> menus;

private:
    bool isCurrent() const;
    void redraw();

    win::HMENU handle = nullptr;
};
