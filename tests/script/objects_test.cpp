// Scriptable objects: properties, the argument list, events and the ignored-event alert.
#include "qzscrptb.h"
#include "testobject.h"
#include "win/msgbox.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests one TestObject, made and registered afresh for each test, through the calls that scripts
// and program code make on it. The error code, the argument list, the pending alert text and the
// count of running script calls are static and shared by all objects, so SetUp resets the error
// code and TearDown checks that the count is back at 0. Handlers are ProbeLinks that count into
// the fixture's calls, and alert boxes end in recordAlert, which keeps their texts in alerts.
std::vector<std::string> alerts;

// Caption and style are checked in here, so each test that raises a box checks them without
// asking.
int recordAlert(win::HWND, win::LPCSTR text, win::LPCSTR caption, win::UINT style) {
    alerts.emplace_back(text);
    EXPECT_STREQ(caption, "Alert");
    EXPECT_EQ(style, 0x3000u);
    return win::IDOK;
}

// A link that touches itself after running its action: a link destroyed during its own call
// is a use after free (the sanitizer build reports it).
class ProbeLink : public QZLink {
public:
    ProbeLink(std::shared_ptr<std::function<void()>> action, int* calls)
        : action(std::move(action)), calls(calls) {}
    void call() override {
        (*action)();
        ++*calls;
    }
    void callWith(void*) override { call(); }
    // The clone shares the function and the counter with its original, so a test sees the calls
    // whichever of the two is run.
    QZLink* clone() const override { return new ProbeLink(action, calls); }
    std::shared_ptr<std::function<void()>> action;
    int* calls;
};

struct Objects : ::testing::Test {
    win::MessageBoxHandler previous = nullptr;
    TestObject* object = nullptr;
    void SetUp() override {
        alerts.clear();
        previous = win::setMessageBoxHandler(recordAlert);
        object = new TestObject;
        object->registerInterface();
        QZScriptableObject::errorCode = 0;
    }
    void TearDown() override {
        // A test that deletes the object itself sets the pointer to null, and deleting null does
        // nothing.
        delete object;
        win::setMessageBoxHandler(previous);
        // A count left above 0 would keep events shut for the tests that follow.
        EXPECT_EQ(QZScriptableObject::inScriptCall, 0);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto* e = object->getProperties().getHead(); e; e = e->next)
            out.emplace_back(e->data->name);
        return out;
    }
    // A handler that counts and runs an action.
    int calls = 0;
    // Links made here count into the one calls field, so a test that makes several reads their
    // sum. The count goes up after the action has run.
    std::unique_ptr<ProbeLink> handler(std::function<void()> action = [] {}) {
        return std::make_unique<ProbeLink>(
            std::make_shared<std::function<void()>>(std::move(action)), &calls);
    }
};

TEST_F(Objects, PropertiesStandInOrderAndReplace) {
    EXPECT_EQ(names(), (std::vector<std::string>{"born", "value", "writeOnly", "readOnly", "run",
                                                 "default", "empty", "hit", "quiet"}));
    // The old property is taken out and the new one appended, so value moves from second place to
    // last and the number stays 9.
    object->addEvent("value");
    EXPECT_EQ(names().back(), "value");
    EXPECT_EQ(names().size(), 9u) << "the data property of that name is gone";
    EXPECT_EQ(object->findProperty("value")->kind, QZScriptableObjectProperty::kEvent);
    object->removeProperty("nothing");
    EXPECT_EQ(QZScriptableObject::errorCode, 1);
    object->removeProperty("born");
    // value has already moved to the end, so with born gone the list begins with writeOnly.
    EXPECT_EQ(names().front(), "writeOnly");
}

TEST_F(Objects, ScriptAccessAndErrorCodes) {
    struct Case {
        const char* what;
        std::function<bool(TestObject*)> run;
        std::int32_t code;
    };
    // Code 1 means that no fitting property was found, 2 that one was found but can't do what is
    // asked. The calls differ in what fits: getProperty and invokeMethod answer 1 for an event,
    // whereas setProperty finds the event or method and answers 2.
    const Case cases[] = {
        {"set value", [](TestObject* o) { return o->setProperty("value", "12") == 1; }, 0},
        {"get value", [](TestObject* o) { return std::string(o->getProperty("value")) == "12"; },
         0},
        {"set no such", [](TestObject* o) { return o->setProperty("nothing", "1") == 0; }, 1},
        {"get no such", [](TestObject* o) { return o->getProperty("nothing") == nullptr; }, 1},
        {"get an event", [](TestObject* o) { return o->getProperty("hit") == nullptr; }, 1},
        {"get a method", [](TestObject* o) { return o->getProperty("run") == nullptr; }, 1},
        {"set an event", [](TestObject* o) { return o->setProperty("hit", "1") == 0; }, 2},
        {"set a method", [](TestObject* o) { return o->setProperty("run", "1") == 0; }, 2},
        {"set without setter", [](TestObject* o) { return o->setProperty("readOnly", "1") == 0; },
         2},
        {"set a null value", [](TestObject* o) { return o->setProperty("value", nullptr) == 0; },
         2},
        {"get without getter",
         [](TestObject* o) {
             return o->getProperty("writeOnly") == QZScriptableObject::undefinedValue;
         },
         2},
        {"invoke no such",
         [](TestObject* o) { return o->invokeMethod("nothing", QZScriptableObject::argsEnd) == 0; },
         1},
        {"invoke an event",
         [](TestObject* o) { return o->invokeMethod("hit", QZScriptableObject::argsEnd) == 0; }, 1},
        {"invoke without link",
         [](TestObject* o) { return o->invokeMethod("empty", QZScriptableObject::argsEnd) == 0; },
         2},
        {"fire no such", [](TestObject* o) { return o->fireEvent("nothing") == 0; }, 1},
        {"fire without handler", [](TestObject* o) { return o->fireEvent("hit") == 0; }, 2},
        {"connect no such",
         [](TestObject* o) { return o->connect("value", nullptr, nullptr) == 0; }, 1},
    };
    for (const Case& c : cases) {
        // Success leaves the code as it was, so without this a case that expects 0 could see the
        // code of an earlier one.
        QZScriptableObject::errorCode = 0;
        EXPECT_TRUE(c.run(object)) << c.what;
        EXPECT_EQ(QZScriptableObject::errorCode, c.code) << c.what;
    }
    // Success does not reset the code.
    object->setProperty("value", "1");
    // The 1 comes from the last case of the table.
    EXPECT_EQ(QZScriptableObject::errorCode, 1);
    EXPECT_EQ(std::string(object->getProperty("readOnly")), "1");
}

TEST_F(Objects, ArgumentList) {
    // Reading past the end also gives an empty text, so an empty argument can't be told from the
    // end of the list. That is why "c" is never reached.
    EXPECT_EQ(object->invokeMethod("run", "a", "", "c", QZScriptableObject::argsEnd), 1);
    EXPECT_EQ(object->calls, std::vector<std::string>{"a"}) << "an empty text ends the reading";
    // What follows the first argsEnd is not looked at.
    EXPECT_EQ(object->invokeMethod("run", "x", QZScriptableObject::argsEnd, "ignored",
                                   QZScriptableObject::argsEnd),
              1);
    EXPECT_EQ(object->calls, std::vector<std::string>{"x"});
    // argsEnd alone hands over the list as the caller filled it.
    QZScriptableObject::clearArgs();
    QZScriptableObject::pushArg("one");
    QZScriptableObject::pushArg(std::string_view("two"));
    EXPECT_EQ(object->invokeMethod("default", QZScriptableObject::argsEnd), 1);
    EXPECT_EQ(object->calls, (std::vector<std::string>{"one", "two"}));
    // Reading past the end can be repeated and gives an empty text each time, not null.
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(QZScriptableObject::nextArg(), "");
    // The call leaves the list in place, so it can be read again from the start.
    QZScriptableObject::rewindArgs();
    EXPECT_STREQ(QZScriptableObject::nextArg(), "one");
    QZScriptableObject::clearArgs();
    EXPECT_STREQ(QZScriptableObject::nextArg(), "");
    EXPECT_EQ(QZScriptableObject::argCount(), 0);
}

TEST_F(Objects, EventsOutsideScriptCallsReachTheirHandlers) {
    auto h = handler();
    ASSERT_EQ(object->connect("hit", h.get(), nullptr), 1);
    EXPECT_EQ(object->fireEvent("hit"), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QZScriptableObject::lastPass, object);
    EXPECT_EQ(object->fireEvent("born"), 0) << "born has no handler";
    // A null link takes the handler away, and the event then answers 0 as born does.
    object->connect("hit", nullptr, nullptr);
    EXPECT_EQ(object->fireEvent("hit"), 0);
    EXPECT_EQ(calls, 1);
    // An event without a handler raises no alert as long as no script call is running.
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Objects, EventsDuringAScriptCallAreIgnoredWithAnAlert) {
    auto h = handler();
    object->connect("hit", h.get(), nullptr);
    std::vector<std::int32_t> results;
    object->action = [&](TestObject* o) {
        results.push_back(o->fireEvent("quiet"));
        results.push_back(o->fireEvent("hit"));
        results.push_back(o->fireEvent("hit"));
    };
    // The action fires its events while this call is still running, so they answer 0 and don't
    // reach the handler.
    EXPECT_EQ(object->invokeMethod("run", QZScriptableObject::argsEnd), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(results, (std::vector<std::int32_t>{0, 0, 0}));
    // quiet is only noted, while hit brings up the box with the notes gathered so far. Three
    // events therefore give two boxes, and the line naming the method stands only in the first.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "Invoking method \"run\"\ncaused event \"quiet\" (ignored)\n"
                         "event \"hit\" (ignored)\n");
    EXPECT_EQ(alerts[1], "event \"hit\" (ignored)\n");
    // A property set names the property.
    alerts.clear();
    TestObject other;
    other.registerInterface();
    object->action = nullptr;
    // The script call is made on other, but the event belongs to object. It is shut all the same,
    // because the count of running calls is shared by all objects.
    auto setter = std::make_unique<TestLink>([&] { object->fireEvent("hit"); });
    other.addDataProperty("trigger", setter.get(), nullptr);
    EXPECT_EQ(other.setProperty("trigger", "1"), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Setting property \"trigger\"\ncaused event \"hit\" (ignored)\n");
}

TEST_F(Objects, NotesStopAt980Characters) {
    object->action = [](TestObject* o) {
        for (int i = 0; i < 200; ++i)
            o->fireEvent("quiet");
    };
    object->invokeMethod("run", QZScriptableObject::argsEnd);
    // quiet doesn't bring up the box, so the notes are still there to be measured after the call.
    const std::size_t size = QZScriptableObject::pendingAlert.size();
    EXPECT_GE(size, 980u);
    // One note is 24 characters, so 200 of them would come to 4800. Nothing is added once the text
    // has reached 980, and the last note may carry it a little past that.
    EXPECT_LT(size, 980u + 40u);
}

TEST_F(Objects, NestedScriptCallsKeepEventsShut) {
    auto h = handler();
    object->connect("hit", h.get(), nullptr);
    TestObject inner;
    inner.registerInterface();
    object->action = [&](TestObject* o) {
        // The end of this inner call has to lower the count by one, not set it to 0, or the event
        // fired next would reach the handler.
        inner.invokeMethod("run", QZScriptableObject::argsEnd);
        // Still inside the outer call.
        o->fireEvent("hit");
    };
    object->invokeMethod("run", QZScriptableObject::argsEnd);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(Objects, CompletionIsOneShot) {
    object->fireCompletion(); // nothing installed: nothing happens
    int fired = 0;
    std::unique_ptr<TestLink> again;
    // again is still empty here. It is captured by reference and filled before the link is first
    // called.
    TestLink once([&] {
        ++fired;
        if (fired == 1)
            object->setCompletionLink(again.get());
    });
    // Adds 10 where the first link adds 1, so a sum of 11 shows that each ran exactly once.
    again = std::make_unique<TestLink>([&] { fired += 10; });
    object->setCompletionLink(&once);
    // The link has to be taken off before it is called. Taking it off afterwards would remove the
    // one that the call has just installed.
    object->fireCompletion();
    EXPECT_EQ(fired, 1);
    ASSERT_NE(object->getCompletionLink(), nullptr) << "the call installed a new one";
    object->fireCompletion();
    EXPECT_EQ(fired, 11);
    object->fireCompletion();
    EXPECT_EQ(fired, 11);
}

TEST_F(Objects, HandlersChangedOrObjectsDeletedDuringTheirOwnCall) {
    struct Case {
        const char* what;
        std::function<void(Objects&)> inHandler;
    };
    const Case cases[] = {
        {"replaced",
         [](Objects& t) {
             // This link lives only to the end of the lambda, while the handler it replaces is
             // still running.
             auto other = t.handler();
             t.object->connect("hit", other.get(), nullptr);
         }},
        {"removed", [](Objects& t) { t.object->connect("hit", nullptr, nullptr); }},
        {"event removed", [](Objects& t) { t.object->removeProperty("hit"); }},
        {"object deleted",
         [](Objects& t) {
             delete t.object;
             // Keeps the delete after the loop from deleting the object a second time.
             t.object = nullptr;
         }},
    };
    for (const Case& c : cases) {
        // Each case needs a new object, as the one before may have lost its handler or the whole
        // event.
        delete object;
        object = new TestObject;
        object->registerInterface();
        calls = 0;
        auto h = handler([this, &c] { c.inHandler(*this); });
        object->connect("hit", h.get(), nullptr);
        // The answer is 1 even when the object is gone, so fireEvent must not touch it once the
        // handler has returned. The running link has to stay alive as well, since it raises its
        // counter after the action.
        EXPECT_EQ(object->fireEvent("hit"), 1) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
    }
    // A method that deletes its own object.
    delete object;
    object = new TestObject;
    object->registerInterface();
    object->action = [this](TestObject* o) {
        delete o;
        object = nullptr;
    };
    // The count of running script calls has to come down although the object no longer exists.
    // TearDown checks that.
    EXPECT_EQ(object->invokeMethod("run", QZScriptableObject::argsEnd), 1);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Objects, EventsAreReentrant) {
    int depth = 0;
    int deepest = 0;
    auto h = handler([&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // depth goes 1, 2, 3 and the third call fires no more, so three calls are open at once and
        // all of them are counted on the way out.
        if (depth < 3)
            object->fireEvent("hit");
        --depth;
    });
    object->connect("hit", h.get(), nullptr);
    EXPECT_EQ(object->fireEvent("hit"), 1);
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(calls, 3);
}

TEST_F(Objects, DestroyHookHearsOfEveryObject) {
    // Static because the hook's lambda captures nothing and can reach the list only this way. It
    // is emptied below since it would keep its content if the test ran again.
    static std::vector<QZScriptableObject*> dying;
    dying.clear();
    QZScriptableObject::destroyHook = [](QZScriptableObject* o) { dying.push_back(o); };
    // Kept only to compare the address after the object is gone.
    TestObject* doomed = object;
    delete object;
    object = nullptr;
    // Taken off before the next object is made, so that its deletion in TearDown isn't recorded.
    QZScriptableObject::destroyHook = nullptr;
    EXPECT_EQ(dying, std::vector<QZScriptableObject*>{doomed});
    object = new TestObject;
}

TEST_F(Objects, ValueTextsReadAsIntegers) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "-7x" gives -7. Text without a leading number reads as 0, and so does null.
    const Case cases[] = {{"  42", 42}, {"-7x", -7}, {"+3", 3}, {"x1", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QZScriptableObject::readIntClamped(c.text), c.value)
            << (c.text ? c.text : "null");
    std::string buffer;
    // The result is written into a std::string, whose address is what has to be passed.
    QZScriptableObject::writeResult(&buffer, -12);
    EXPECT_EQ(buffer, "-12");
}

} // namespace
