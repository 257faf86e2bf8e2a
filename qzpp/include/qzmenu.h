// Menus. For now only the menubar that the application attaches: it holds no menus.
#pragma once

#include "win/types.h"

class QZMenubar {
public:
    QZMenubar();
    QZMenubar(const QZMenubar&) = delete;
    QZMenubar& operator=(const QZMenubar&) = delete;
    // When this is the application's menubar, the application resets its menubar.
    virtual ~QZMenubar();

    // Brings the numbering of the items up to date (nothing without menus).
    void update();
    // WM_INITMENU of the application window.
    void prepareMenus();
    // WM_COMMAND: answers whether an item took the command.
    bool dispatch(win::UINT commandId);
    win::HMENU getHandle() const { return handle; }

private:
    win::HMENU handle = nullptr;
};
