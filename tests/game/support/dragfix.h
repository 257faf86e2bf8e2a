// Shared set-up of the drag-and-drop tests: the action fixture's application and main window,
// a box answer and a box container with script properties of their own, a journal of their
// events, and pointer input delivered by the main loop.
#pragma once

#include "actionfix.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gametree.h"
#include "pump.h"
#include "qzcanvas.h"
#include "ranswer.h"
#include "rcontain.h"
#include "win/screen.h"

namespace dragtest {

using actiontest::journal;

// A solid rectangle in one palette index.
class Box : public QZTrinket {
public:
    Box(QZTrinketWindow* w, const QZRect& r, std::uint8_t colour)
        : QZTrinket(w, kQZRedrawBoundingRect), colour(colour) {
        bounds = r;
        setRedrawAll();
    }
    QZScriptableObject* duplicate() override { return nullptr; }
    void draw() override {
        QZMemCanvas* c = window->getBackBuffer();
        c->setFill(true);
        c->setFrame(false);
        c->setFillColor(QZColor(std::int32_t(colour)));
        c->rectangle(bounds);
    }
    std::uint8_t colour;
};

// Journals each listed event of the object as "name:event".
inline void listen(QZScriptableObject* o, const std::string& name,
                   std::initializer_list<const char*> events) {
    static std::vector<std::unique_ptr<std::string>> texts;
    for (const char* ev : events) {
        texts.push_back(std::make_unique<std::string>(name + ":" + ev));
        const QZLinkToFct link([](void* t) { journal().push_back(*static_cast<std::string*>(t)); },
                               texts.back().get());
        o->connect(ev, &link, nullptr);
    }
}

inline void listenAnswer(QZScriptableObject* o, const std::string& name) {
    listen(o, name, {"pickedUp", "dropped", "addedToContainer", "removedFromContainer"});
}

inline void listenContainer(QZScriptableObject* o, const std::string& name) {
    listen(o, name, {"answerPlaced", "answerRemoved", "answerFlyOn", "answerFlyOff"});
}

// An answer of one 20 x 10 box with "attribute" and "text".
class BoxAnswer : public RAnswer {
public:
    BoxAnswer(QZTrinketWindow* w, std::int32_t x, std::int32_t y, std::int32_t layer = 10,
              std::string attr = "")
        : RAnswer(x, y, layer), attribute(std::move(attr)) {
        addTrinket(new Box(w, QZRect(x, y, x + 20, y + 10), 5), 0, 1, 1);
        registerInterface();
    }
    ~BoxAnswer() override { announceDeath(); }
    void registerInterface() override {
        RAnswer::registerInterface();
        using Link = QZLinkToObj<BoxAnswer>;
        const Link setA(this, &BoxAnswer::setAttr), getA(this, &BoxAnswer::getAttr);
        const Link setT(this, &BoxAnswer::setText), getT(this, &BoxAnswer::getText);
        addDataProperty("attribute", &setA, &getA);
        addDataProperty("text", &setT, &getT);
    }
    void setAttr(void* v) { attribute = static_cast<const char*>(v); }
    void getAttr(void* b) { writeResult(b, attribute); }
    void setText(void* v) { text = static_cast<const char*>(v); }
    void getText(void* b) { writeResult(b, text); }

    std::string attribute;
    std::string text;
};

// A container of one box. It accepts, while enabled, an answer whose drop rectangle overlaps
// its box, scoring the overlap's area (or the fixed score when one is set); it is full with
// capacity answers and solved when full of answers of its attribute.
class BoxContainer : public RContainer {
public:
    BoxContainer(QZTrinketWindow* w, const QZRect& r, std::int32_t z = 5, std::string attr = "")
        : RContainer(z), attribute(std::move(attr)) {
        addTrinket(new Box(w, r, 9), 0, 1, 1);
        registerInterface();
    }
    ~BoxContainer() override {
        announceDeath();
        journal().push_back("gone:" + attribute);
    }
    void registerInterface() override {
        RContainer::registerInterface();
        using Link = QZLinkToObj<BoxContainer>;
        const Link setA(this, &BoxContainer::setAttr), getA(this, &BoxContainer::getAttr);
        addDataProperty("attribute", &setA, &getA);
    }
    bool accepts(RAnswer* a, std::int32_t& score) override {
        if (!enabled)
            return false;
        if (fixedScore) {
            score = *fixedScore;
            return true;
        }
        const QZRect d = a->getDropRect();
        const QZRect& b = *getBounds();
        const std::int32_t w = std::min(d.right, b.right) - std::max(d.left, b.left);
        const std::int32_t h = std::min(d.bottom, b.bottom) - std::max(d.top, b.top);
        if (w <= 0 || h <= 0)
            return false;
        score = w * h;
        return true;
    }
    bool isFull() override { return answerCount() >= capacity; }
    bool isSolved() override {
        if (!isFull())
            return false;
        for (const auto* e = answers.getHead(); e; e = e->next) {
            const char* v = e->data->getProperty("attribute");
            if (!v || attribute != v)
                return false;
        }
        return true;
    }
    void answerPlaced(RAnswer* a) override {
        a->snapTo(*getBounds());
        RContainer::answerPlaced(a);
    }
    void setAttr(void* v) { attribute = static_cast<const char*>(v); }
    void getAttr(void* b) { writeResult(b, attribute); }

    std::string attribute;
    std::optional<std::int32_t> fixedScore;
    std::int32_t capacity = 1;
};

class DragTest : public actiontest::ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZTrinketWindow::firstWindow = window.get();
        origin = apptest::activateForPointer(*host, *window);
        journal().clear();
    }
    // Pointer input delivered by the main loop.
    void input(const std::function<void()>& post) {
        apptest::runLoop(*app, [&](int turn) {
            if (turn == 0)
                post();
            return turn < 2;
        });
    }
    void moveTo(int x, int y) {
        input([&] { host->mouseMove(origin.x + x, origin.y + y); });
    }
    // Press at the first point, move through the others, release at the last: all in one run
    // of the main loop (each run starts by flushing the input and the capture), one input a
    // turn so that the moves do not coalesce.
    void drag(const std::vector<std::pair<int, int>>& path) {
        host->advance(700);
        std::vector<std::function<void()>> steps;
        const auto at = [this](int x, int y) { return std::pair(origin.x + x, origin.y + y); };
        steps.push_back([=, this] {
            const auto [x, y] = at(path[0].first, path[0].second);
            host->mouseMove(x, y);
        });
        steps.push_back([=, this] {
            const auto [x, y] = at(path[0].first, path[0].second);
            host->mouseButton(x, y, true);
        });
        for (const auto& [px, py] : path)
            steps.push_back([=, this] {
                const auto [x, y] = at(px, py);
                host->mouseMove(x, y);
            });
        steps.push_back([=, this] {
            const auto [x, y] = at(path.back().first, path.back().second);
            host->mouseButton(x, y, false);
        });
        const int n = int(steps.size());
        apptest::runLoop(*app, [&](int turn) {
            if (turn < n)
                steps[std::size_t(turn)]();
            return turn < n + 1;
        });
    }

    GameTree tree; // the log goes to a folder of its own
    win::POINT origin{0, 0};
};

} // namespace dragtest
