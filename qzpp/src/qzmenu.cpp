// The menubar the application attaches (it holds no menus yet).
#include "qzmenu.h"

#include <cstdlib>

#include "qzapp.h"
#include "win/menu.h"

namespace {

// The menu module's work buffer, allocated by its start-up function.
char* gMenuBuffer = nullptr;
void menuInit() {
    gMenuBuffer = static_cast<char*>(std::calloc(1, 256));
}
void menuTerm() {
    std::free(gMenuBuffer);
    gMenuBuffer = nullptr;
}
QZAppInitTerm gMenuRecord{menuInit, menuTerm, 4};
struct MenuModule {
    MenuModule() { QZAppAddInitTerm(&gMenuRecord); }
} gMenuModule;

} // namespace

QZMenubar::QZMenubar() : handle(win::CreateMenu()) {}

QZMenubar::~QZMenubar() {
    if (QZApp* app = QZApp::getApp(); app && app->getMenubar() == this)
        app->resetMenubar();
    win::DestroyMenu(handle);
}

void QZMenubar::update() {}
void QZMenubar::prepareMenus() {}
bool QZMenubar::dispatch(win::UINT) {
    return false;
}
