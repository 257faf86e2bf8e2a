// Pointer input through the headless host, delivered by the main loop: moves, and drags that
// press, move and release within one run of the loop (a run lets the mouse capture go when it
// starts).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "apptest.h"
#include "qzapp.h"
#include "qzwindow.h"
#include "win/headless.h"
#include "win/screen.h"

namespace actiontest {

struct InjectedPointer {
    win::HeadlessHost* host = nullptr;
    QZApp* app = nullptr;
    win::POINT origin{0, 0};

    // The window must be active for the mouse to reach it.
    void attach(win::HeadlessHost* h, QZApp* a, QZWindow* window) {
        host = h;
        app = a;
        window->activateWindow();
        host->activate(true);
        host->onBlock = [] {};
        win::POINT o{0, 0};
        win::ClientToScreen(window->getWindowRef(), &o);
        origin = o;
    }
    void run(const std::vector<std::function<void()>>& steps) {
        apptest::runLoop(*app, [&](int turn) {
            if (turn % 2 == 0 && turn / 2 < static_cast<int>(steps.size()))
                steps[static_cast<std::size_t>(turn / 2)]();
            return turn < static_cast<int>(steps.size()) * 2 + 1;
        });
    }
    void moveTo(int x, int y) {
        run({[&] { host->mouseMove(origin.x + x, origin.y + y); }});
    }
    // Press at the first point, move through the others, release at the last.
    void drag(const std::vector<std::pair<int, int>>& path) {
        host->advance(700); // no double click with the last press
        moveTo(path[0].first, path[0].second);
        std::vector<std::function<void()>> steps;
        steps.push_back(
            [&] { host->mouseButton(origin.x + path[0].first, origin.y + path[0].second, true); });
        for (const auto& [x, y] : path)
            steps.push_back([&, x = x, y = y] { host->mouseMove(origin.x + x, origin.y + y); });
        steps.push_back([&] {
            host->mouseButton(origin.x + path.back().first, origin.y + path.back().second, false);
        });
        run(steps);
    }
};

} // namespace actiontest
