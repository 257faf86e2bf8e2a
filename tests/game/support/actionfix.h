// Shared set-up of the action tests: a headless application with the main trinket window, the
// death callback of scriptable objects, a record of posted texts and alerts, a test-double
// action kind that notes what it is told, and a recording scriptable object.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "apptest.h"
#include "aseqfix.h"
#include "deathint.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "qzsobexc.h"
#include "qztask.h"
#include "qztbkgd.h"
#include "rvar.h"
#include "win/headless.h"

namespace actiontest {

using Lines = std::vector<std::string>;

// A stream over the animation's bytes, which stay for the rest of the test program (an
// animation reads them for as long as it lives).
inline QZIStream* keptStream(const fixtures::AseqAnimation& a) {
    static std::deque<fixtures::Bytes> kept;
    kept.push_back(fixtures::buildAseq(a));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// What happened, in order.
inline Lines& journal() {
    static Lines j;
    return j;
}

// Posted texts as "message: …" and "warning: …".
inline Lines& posted() {
    static Lines p;
    return p;
}

// A test-double kind "Probe": arguments name, mode, [interruptible]. Mode "now" finishes
// during its start; otherwise it runs until finishNow.
class Probe : public Action {
public:
    Probe(std::string n, bool now, std::int32_t interruptible)
        : Action(interruptible), name(std::move(n)), immediate(now) {}
    ~Probe() override {
        if (isActive())
            halt();
        journal().push_back("gone:" + name);
    }
    void start() override {
        Action::start();
        ++starts;
        journal().push_back("start:" + name);
        if (onStart) {
            const std::function<void()> fn = onStart;
            fn();
            return;
        }
        if (immediate)
            finished();
    }
    void halt() override {
        Action::halt();
        journal().push_back("halt:" + name);
        if (onHalt) {
            const std::function<void()> fn = onHalt;
            fn();
        }
    }
    void pause() override { journal().push_back("pause:" + name); }
    void resume() override { journal().push_back("resume:" + name); }
    void finishNow() { finished(); }

    static Action* create(std::int32_t containerInterruptible) {
        const std::vector<std::string> a = actionargs::read(3);
        const std::int32_t flag = a[2].empty() ? containerInterruptible : actionargs::number(a[2]);
        auto* p = new Probe(a[0], a[1] == "now", flag);
        last() = p;
        return p;
    }
    static Probe*& last() {
        static Probe* p = nullptr;
        return p;
    }

    std::string name;
    bool immediate;
    int starts = 0;
    std::function<void()> onStart;
    std::function<void()> onHalt;
};

inline void registerProbe() {
    static const bool once = [] {
        Action::registerAction("Probe", Probe::create);
        return true;
    }();
    (void)once;
}

// A scriptable object with the methods "hide" and "move" (noting their arguments), the
// data property "label" and the read-only "fixed".
class Recorder : public QZScriptableObject {
public:
    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override {
        using Link = QZLinkToObj<Recorder>;
        const Link hideLink(this, &Recorder::hide), moveLink(this, &Recorder::move);
        const Link setLabel(this, &Recorder::setLabel), getLabel(this, &Recorder::getLabel);
        const Link ignore(this, &Recorder::ignore), getFixed(this, &Recorder::getLabel);
        addMethod("hide", &hideLink);
        addMethod("move", &moveLink);
        addDataProperty("label", &setLabel, &getLabel);
        addDataProperty("fixed", &ignore, &getFixed);
    }
    void hide() { calls.push_back("hide" + args()); }
    void move() { calls.push_back("move" + args()); }
    static std::string args() {
        std::string s;
        for (std::int32_t i = 0, n = argCount(); i < n; ++i)
            s += std::string(" ") + nextArg();
        return s;
    }
    void setLabel(void* text) { label = static_cast<const char*>(text), ++sets; }
    void getLabel(void* buffer) { writeResult(buffer, label); }
    void ignore(void*) {}

    Lines calls;
    std::string label;
    int sets = 0;
};

class ActionTest : public testing::Test {
protected:
    void SetUp() override {
        host = &apptest::freshHost();
        app = apptest::makeApp();
        window =
            std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480), new QZTBackground(), 0, 0);
        window->select();
        journal().clear();
        posted().clear();
        registerProbe();
        QZScriptableObject::destroyHook = [](QZScriptableObject* o) { notifyObjectDeath(o); };
        const QZLinkToFct record([](void*) {
            const QZSobException* e = gQZSobException;
            posted().push_back(std::string(e->type()) + ": " + (e->getText() ? e->getText() : ""));
        });
        QZSobExceptionSetHandler(&record);
        YHeap::instance().setUp();
    }
    void TearDown() override {
        YHeap::instance().clear();
        window.reset();
        QZScriptableObject::destroyHook = nullptr;
        clearDeathInterests();
        QZSobExceptionReset();
        app.reset();
        QZApp::setInitialized(false);
    }

    // Creates a script object by class name with its interface; the arguments as texts.
    template <class T, class... Args> T* make(const char* className, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        return dynamic_cast<T*>(QZScriptableObject::createFilled(className));
    }
    // Stores the object in a script variable, which owns it.
    void hold(const char* variable, QZScriptableObject* object) {
        YHeap::instance().setTrinketVariable(variable, object);
    }
    // The script method "add" with its arguments.
    template <class... Args> void add(QZScriptableObject* container, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        container->invokeMethod("add", QZScriptableObject::argsEnd);
    }
    // A factory of the registry with its arguments.
    template <class... Args> Action* build(const char* kind, std::int32_t flag, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        return Action::createAction(kind, flag);
    }
    // One pass of the main loop's tasks after the clock moved on by ms.
    void pass(win::DWORD ms = 10) {
        host->advance(ms);
        app->getTaskList().apply(&QZTask::runIfActive);
    }
    Lines alerts() const {
        Lines l;
        for (const auto& b : host->boxes)
            l.push_back(b.text);
        return l;
    }
    void clearRecords() {
        journal().clear();
        posted().clear();
        host->boxes.clear();
    }

    win::HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    std::unique_ptr<QZTrinketWindow> window;
};

// Counts the "finished" events of an object.
struct FinishedCounter {
    int count = 0;
    std::function<void()> then;
    static void hit(void* self) {
        auto* c = static_cast<FinishedCounter*>(self);
        ++c->count;
        if (c->then) {
            const std::function<void()> fn = c->then;
            fn();
        }
    }
    void attach(QZScriptableObject* object) {
        const QZLinkToFct link(hit, this);
        object->connect("finished", &link, nullptr);
    }
};

// Counts the finish links an action tells; then, if set, runs on each.
struct Ends {
    int count = 0;
    std::function<void()> then;
    static void hit(void* self) {
        auto* e = static_cast<Ends*>(self);
        ++e->count;
        if (e->then) {
            const std::function<void()> fn = e->then;
            fn();
        }
    }
    void watch(Action* a) {
        const QZLinkToFct link(hit, this);
        a->setFinishLink(&link);
    }
};

} // namespace actiontest
