// Shared set-up of the application tests: a fresh headless host, the framework
// initialised, GDI requested, DirectDraw healthy, the screen 640x480.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "pump.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzwindow.h"
#include "win/ddraw.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/user.h"

namespace apptest {

inline win::HeadlessHost& freshHost() {
    win::HeadlessHost& h = win::useHeadlessHost();
    win::directDrawFaults() = win::DirectDrawFaults{};
    QZAppFreeDirectDraw();
    if (win::screen().width != 640 || win::screen().height != 480)
        win::screen().resize(640, 480);
    win::screen().reportedBitsPerPixel = 8;
    win::screen().reportedPlanes = 1;
    QZApp::setInitialized(true);
    QZApp::useGDI();
    return h;
}

inline std::unique_ptr<QZApp> makeApp(std::int32_t mode = kQZDisplayPopup,
                                      std::int32_t monitor = 0) {
    return std::make_unique<QZApp>(mode, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8,
                                   monitor);
}

// A link that runs a std::function (tests only; the function outlives the link).
struct FnLink {
    std::function<void()> fn;
    static void thunk(void* self) { static_cast<FnLink*>(self)->fn(); }
    QZLinkToFct link() { return QZLinkToFct(thunk, this); }
};

// Runs the main loop; step(turn) is called by a task on every task pass, and the
// loop quits after the pass in which it answers false.
inline int runLoop(QZApp& app, const std::function<bool(int)>& step) {
    int turn = 0;
    FnLink f{[&] {
        if (!step(turn++))
            app.quit();
    }};
    QZLinkToFct l = f.link();
    QZTask task(&l, 0);
    app.getTaskList().remove(&task);
    app.getTaskList().add(&task);
    app.run();
    return turn;
}

// A kind-0 window that records its events.
struct RecordingWindow : QZWindow {
    using QZWindow::QZWindow;
    struct Event {
        const char* name;
        win::WPARAM param;
        QZPoint at;
        win::UINT message;
    };
    std::vector<Event> events;
    void note(const char* n) {
        win::MSG m;
        QZEventGetCurrent(&m);
        events.push_back({n, QZEventGetParam(), QZEventGetLocation(), m.message});
    }
    void activate() override { note("activate"), QZWindow::activate(); }
    void deactivate() override { note("deactivate"), QZWindow::deactivate(); }
    void close() override { note("close"), QZWindow::close(); }
    void keyDown() override { note("keyDown"), QZWindow::keyDown(); }
    void keyUp() override { note("keyUp"), QZWindow::keyUp(); }
    void mouseDown() override { note("mouseDown"), QZWindow::mouseDown(); }
    void mouseUp() override { note("mouseUp"), QZWindow::mouseUp(); }
    void mouseMove() override { note("mouseMove"), QZWindow::mouseMove(); }
    void doubleClick() override { note("doubleClick"), QZWindow::doubleClick(); }
    void paint() override { note("paint"), QZWindow::paint(); }
    std::vector<const char*> names(bool withMoves = false) const {
        std::vector<const char*> v;
        for (const Event& e : events)
            if (std::string(e.name) != "paint" && (withMoves || std::string(e.name) != "mouseMove"))
                v.push_back(e.name);
        return v;
    }
};

// The game window: 640x480 client area centred on the screen.
inline QZRect centredGameRect() {
    int x = (win::screen().width - 640) / 2, y = (win::screen().height - 480) / 2;
    return QZRect(x, y, x + 640, y + 480);
}

// Makes the window the active one so that the mouse reaches it (the host never blocks),
// delivers what is queued, and answers where the window's client area starts on the screen.
inline win::POINT activateForPointer(win::HeadlessHost& host, QZWindow& window) {
    window.activateWindow();
    host.activate(true);
    host.onBlock = [] {};
    pumpMessages();
    win::POINT o{0, 0};
    win::ClientToScreen(window.getWindowRef(), &o);
    return o;
}

} // namespace apptest
