// A small scriptable class for the tests: counts its instances, has a data property, a
// method that records its arguments, and events.
#pragma once

#include "qzscrptb.h"

#include <functional>
#include <string>
#include <vector>

class TestObject : public QZScriptableObject {
public:
    TestObject() { ++alive; }
    ~TestObject() override { --alive; }

    QZScriptableObject* duplicate() override {
        auto* copy = new TestObject;
        copy->value = value;
        copyProperties(this, copy);
        return copy;
    }
    void registerInterface() override;

    void setValue(void* text) { value = static_cast<const char*>(text); }
    void getValue(void* buffer) { writeResult(buffer, value); }
    // Records its arguments, then runs the test's action.
    void method() {
        calls.clear();
        for (const char* a = nextArg(); *a; a = nextArg())
            calls.push_back(a);
        // A copy: the action may delete this object, and the action with it.
        if (auto run = action)
            run(this);
    }

    static int alive;
    std::string value;
    std::vector<std::string> calls;
    std::function<void(TestObject*)> action;
};

// A link that runs a function object: handlers of the tests.
class TestLink : public QZLink {
public:
    explicit TestLink(std::function<void()> run) : run(std::move(run)) {}
    void call() override {
        // Run a copy: the call may destroy this link.
        auto f = run;
        f();
    }
    void callWith(void*) override { call(); }
    QZLink* clone() const override { return new TestLink(run); }
    std::function<void()> run;
};
