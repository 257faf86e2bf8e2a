// The menubar: its menus in bar order, their numbering and the dispatch of commands.
#include "qzmenbar.h"

#include "qzapp.h"
#include "qzdebug.h"
#include "qzmenu.h"
#include "win/menu.h"

using namespace win;

namespace {

// Every menubar, in creation order.
QZList<QZMenubar>& allMenubars() {
    // Built on first use and never deleted, so the list is still there for a menubar destroyed
    // late in the program's end.
    static auto* l = new QZList<QZMenubar>();
    return *l;
}

} // namespace

QZMenubar::QZMenubar() : handle(CreateMenu()) {
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZMenubar::QZMenubar - global instances of QZMenubar are not allowed!");
    allMenubars().add(this);
}

QZMenubar::~QZMenubar() {
    while (QZMenu* m = menus.getHead() ? menus.getHead()->data : nullptr) {
        // Each menu leaves the bar before it is deleted. Its destructor then finds no bar holding
        // it, and DestroyMenu below does not free its system menu a second time.
        remove(0);
        delete m;
    }
    allMenubars().remove(this);
    // The application must not keep a pointer to a bar that is going away.
    if (QZApp* app = QZApp::getApp(); app && app->getMenubar() == this)
        app->resetMenubar();
    DestroyMenu(handle);
}

QZMenubar* QZMenubar::holding(const QZMenu* menu) {
    // Searches every bar by pointer. A menu's destructor uses this to find the bar it has to
    // leave.
    for (QZListLocator<QZMenubar> at(allMenubars()); at.current(); at.next())
        if (at.current()->menus.contains(const_cast<QZMenu*>(menu)))
            return at.current();
    return nullptr;
}

bool QZMenubar::isCurrent() const {
    QZApp* app = QZApp::getApp();
    return app && app->getMenubar() == this;
}

void QZMenubar::redraw() {
    if (isCurrent())
        DrawMenuBar(QZApp::getApp()->getWindow());
}

void QZMenubar::insert(std::int32_t position, QZMenu* menu) {
    if (!menu || position < 0 || position > menus.getCount()) {
        QZ_WARN_IF(true, "QZMenubar::insert - position out of range");
        return;
    }
    // The system menu and the list must keep the same order, since one position indexes both. From
    // here on the bar deletes the menu, unless remove hands it back.
    InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(menu->getHandle()), menu->getRawTitle());
    QZListLocator<QZMenu> at(menus);
    at.advance(position);
    // Inserting at the end moves the locator past the last menu, as with position 3 of 3 menus, so
    // there is nothing to insert before and the menu is added at the tail.
    if (at.current())
        at.insertBefore(menu);
    else
        menus.add(menu);
    // Command numbers are given out for the current bar alone, so a bar that is not in use is left
    // unnumbered here.
    if (isCurrent()) {
        redraw();
        update();
    }
}

void QZMenubar::append(QZMenu* menu) {
    insert(menus.getCount(), menu);
}

QZMenu* QZMenubar::remove(std::int32_t position) {
    if (position < 0 || position >= menus.getCount()) {
        QZ_WARN_IF(true, "QZMenubar::remove - position out of range");
        return nullptr;
    }
    // Detaches the drop-down without destroying it, because the menu goes back to the caller, who
    // then owns it.
    RemoveMenu(handle, static_cast<UINT>(position), MF_BYPOSITION);
    QZListLocator<QZMenu> at(menus);
    at.advance(position);
    QZMenu* m = at.removeCurrent();
    redraw();
    return m;
}

void QZMenubar::destroy(std::int32_t position) {
    // The menu's own destructor takes it off the bar. A position out of range gives null, which
    // delete ignores.
    delete getMenu(position);
}

void QZMenubar::enable(std::int32_t position, std::int32_t flag) {
    if (position < 0 || position >= menus.getCount()) {
        QZ_WARN_IF(true, "QZMenubar::enable - position out of range");
        return;
    }
    EnableMenuItem(handle, static_cast<UINT>(position),
                   MF_BYPOSITION | (flag ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
    redraw();
}

bool QZMenubar::isEnabled(std::int32_t position) {
    if (position < 0 || position >= menus.getCount())
        return false;
    return (GetMenuState(handle, static_cast<UINT>(position), MF_BYPOSITION) &
            (MF_GRAYED | MF_DISABLED)) == 0;
}

QZMenu* QZMenubar::getMenu(std::int32_t position) {
    if (position < 0)
        return nullptr;
    QZListLocator<QZMenu> at(menus);
    at.advance(position);
    return at.current();
}

void QZMenubar::update() {
    if (!isCurrent())
        return;
    // One counter runs through all menus, so ids are unique across the bar: menus with 3 and 2
    // text items get 0 to 2 and 3 to 4. Any change of items can therefore shift the ids of later
    // ones.
    UINT counter = 0;
    for (QZListLocator<QZMenu> at(menus); at.current(); at.next())
        at.current()->number(counter);
}

void QZMenubar::prepareMenus() {
    for (QZListLocator<QZMenu> at(menus); at.current(); at.next())
        at.current()->prepareAll();
}

bool QZMenubar::dispatch(UINT commandId) {
    // Stops at the first menu that handles the id; false means that none did.
    for (QZListLocator<QZMenu> at(menus); at.current(); at.next())
        if (at.current()->dispatch(commandId))
            return true;
    return false;
}
