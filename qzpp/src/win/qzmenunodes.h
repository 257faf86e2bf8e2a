// The item lists shared by the menubar's menus and the popup menus.
#pragma once

#include <cstdint>

#include "qzlink.h"
#include "qzlist.h"
#include "qzmenu.h"
#include "win/menu.h"
#include "win/types.h"

// Puts node at position in items (at the end when position is the count).
template <class Node> void insertMenuNode(QZList<Node>& items, std::int32_t position, Node* node) {
    QZListLocator<Node> at(items);
    at.advance(position);
    if (at.current())
        at.insertBefore(node);
    else
        items.add(node);
}

// Calls the link of the text item with commandId, submenus searched depth first; false when no
// item has it.
template <class Node> bool dispatchMenuNodes(QZList<Node>& items, win::UINT commandId) {
    for (QZListLocator<Node> at(items); at.current(); at.next()) {
        Node* n = at.current();
        if (n->kind == kQZMenuSubmenu) {
            if (n->submenu->dispatch(commandId))
                return true;
        } else if (n->kind == kQZMenuText && n->commandId == commandId) {
            if (n->link)
                n->link->call();
            return true;
        }
    }
    return false;
}

// Deletes every item of the menu handle; submenus only leave it, so that no handle is freed
// twice.
template <class Node> void clearMenuNodes(QZList<Node>& items, win::HMENU handle) {
    for (QZListLocator<Node> at(items); at.current();) {
        Node* node = at.removeCurrent();
        if (node->submenu)
            win::RemoveMenu(handle, 0, win::MF_BYPOSITION);
        else
            win::DeleteMenu(handle, 0, win::MF_BYPOSITION);
        delete node;
    }
}
