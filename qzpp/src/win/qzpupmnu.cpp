// Context menus: numbered from one module counter, tracked by the system, deleted two main-loop
// passes after they were shown.
#include "qzpupmnu.h"

#include <cstring>

#include "qzapp.h"
#include "qzdebug.h"
#include "qzlink.h"
#include "qzmenu.h"
#include "qzmenunodes.h"
#include "qztask.h"
#include "qzwindow.h"
#include "win/menu.h"
#include "win/user.h"

using namespace win;

namespace {

// Builds system pop-up menus, keeps a list of nodes alongside each, and routes a chosen command
// number back to the link stored with it. insert adds an entry both to the system menu and to
// items; track shows the menu, makes it the current one and starts a task; QZPopUpMenuDispatch
// hands a command to the current menu's nodes. The task's second step deletes the menu, so a
// tracked menu must come from new and its pointer must not be kept.
QZPopUpMenu* gCurrent = nullptr;
// Command numbers of pop-up items: one counter, never 0 (TrackPopupMenu's "nothing chosen"),
// so that numbers stay unique among the menus alive.
UINT gNextCommand = 1;
std::int32_t gPasses = 0;
// The task of a menu deleted by its own task: deleted on the next pass, once it has returned.
QZTask* gRetiredTask = nullptr;

UINT nextCommand() {
    const UINT id = gNextCommand;
    // After 65535 the counter goes back to 1, so a number can return only after 65535 others were
    // handed out.
    gNextCommand = gNextCommand >= 0xFFFF ? 1 : gNextCommand + 1;
    return id;
}

char* copyText(const char* s) {
    if (!s)
        return nullptr;
    const std::size_t n = std::strlen(s);
    char* c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}

void checkApp() {
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZPopUpMenu::QZPopUpMenu - global instances of QZPopUpMenu are not allowed!");
    QZ_FATAL_IF(QZApp::getApp() == nullptr,
                "QZPopUpMenu::QZPopUpMenu - must have an QZApp instance first!");
}

// A task cannot be deleted while its own step is running, as it is when deletionStep destroys the
// menu. It is parked here instead and deleted when the next one arrives, so at most one waits.
void retire(QZTask* task) {
    delete gRetiredTask;
    gRetiredTask = task;
}

} // namespace

// The node owns both: deleting a submenu's node destroys the whole tree below it.
QZPUPMenuNode::~QZPUPMenuNode() {
    delete link;
    delete submenu;
}

QZPopUpMenu::QZPopUpMenu(const char* t) : handle(CreatePopupMenu()), title(copyText(t)) {
    checkApp();
}

// Mirrors an existing system menu, one node per position, so that indexes in items match the
// handle's. The new object takes the handle over, and its destructor destroys it. A failed count
// is -1, which leaves items empty.
QZPopUpMenu::QZPopUpMenu(HMENU h, const char* t) : handle(h), title(copyText(t)) {
    checkApp();
    const int count = GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(handle, i)) {
            char text[64];
            GetMenuStringA(handle, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            items.add(new QZPUPMenuNode(kQZMenuSubmenu, 0, nullptr, new QZPopUpMenu(sub, text)));
        } else {
            const UINT id = GetMenuItemID(handle, i);
            items.add(new QZPUPMenuNode(id == 0 ? kQZMenuSeparatorNode : kQZMenuText, 0, nullptr,
                                        nullptr));
        }
    }
}

QZPopUpMenu::~QZPopUpMenu() {
    // Without this a later QZPopUpMenuDispatch would call into a deleted menu.
    if (gCurrent == this)
        gCurrent = nullptr;
    if (task) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(task);
        retire(task);
        task = nullptr;
    }
    delete[] title;
    // DestroyMenu also destroys the submenus still attached to the handle, so the nodes, whose
    // submenus destroy their own handles, are cleared first.
    clearMenuNodes(items, handle);
    DestroyMenu(handle);
}

QZPopUpMenu* QZPopUpMenu::getCurrent() {
    return gCurrent;
}

void QZPopUpMenu::insert(std::int32_t position, const char* text, const QZLink* link) {
    if (position < 0 || position > items.getCount()) {
        QZ_WARN_IF(true, "QZPopUpMenu::insert - position out of range");
        return;
    }
    const UINT id = nextCommand();
    QZPUPMenuNode* node;
    // Compared by address, not by content: only the kQZMenuSeparator pointer itself makes a
    // separator.
    if (text == kQZMenuSeparator) {
        InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        node = new QZPUPMenuNode(kQZMenuSeparatorNode, id, nullptr, nullptr);
    } else {
        InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id,
                    text ? text : "");
        node = new QZPUPMenuNode(kQZMenuText, id, link ? link->clone() : nullptr, nullptr);
    }
    insertMenuNode(items, position, node);
}

void QZPopUpMenu::insert(std::int32_t position, QZPopUpMenu* submenu) {
    if (!submenu || position < 0 || position > items.getCount()) {
        QZ_WARN_IF(true, "QZPopUpMenu::insert - position out of range");
        return;
    }
    InsertMenuA(handle, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(submenu->handle), submenu->title);
    // From here the node owns submenu, and the caller must not delete it.
    auto* node = new QZPUPMenuNode(kQZMenuSubmenu, nextCommand(), nullptr, submenu);
    insertMenuNode(items, position, node);
}

void QZPopUpMenu::track(QZWindow* window, QZPoint at, bool rightButton) {
    if (!window)
        return;
    gCurrent = this;
    POINT p{at.x, at.y};
    ClientToScreen(window->getWindowRef(), &p);
    TrackPopupMenu(handle, rightButton ? TPM_RIGHTBUTTON : TPM_LEFTBUTTON | TPM_LEFTALIGN, p.x, p.y,
                   0, window->getWindowRef(), nullptr);
    // The chosen command is posted to the window's queue and arrives after TrackPopupMenu has
    // returned, so the menu has to outlive this call. A menu tracked again while its task is
    // pending gets no second one.
    if (!task) {
        QZLinkToFct step(&QZPopUpMenu::deletionStep, this);
        task = new QZTask(&step, 0);
        QZApp::getApp()->addTask(task);
    }
}

void QZPopUpMenu::deletionStep(void* self) {
    // The first step raises the count to 1 and yields; the second reaches 2, resets the count and
    // deletes the menu.
    if (++gPasses >= 2) {
        gPasses = 0;
        delete static_cast<QZPopUpMenu*>(self);
        return;
    }
    win::yieldNoWait();
}

bool QZPopUpMenu::dispatch(UINT commandId) {
    return dispatchMenuNodes(items, commandId);
}

bool QZPopUpMenuDispatch(UINT commandId) {
    return gCurrent && gCurrent->dispatch(commandId);
}
