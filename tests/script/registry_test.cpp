// The class registry: look-up, creation, creation handlers, argument splitting, and
// component libraries from the program's own component folder.
#include "qzscrptb.h"
#include "qzsobexc.h"
#include "testobject.h"
#include "win/msgbox.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The first argument becomes the object's value, and the text "refuse" makes the factory give
// null, so a test can see what create answers when a factory declines. A std::string cannot be
// built from null, so each creation of this class must supply at least one argument.
QZScriptableObject* makeTestObject() {
    const char* value = QZScriptableObject::nextArg();
    if (std::string(value) == "refuse")
        return nullptr;
    auto* object = new TestObject;
    object->value = value;
    return object;
}

// Registered during static initialisation, so the class is known before the first test runs. The
// record lives as long as the program, which lets tests compare its name and module directly.
QZSR testClass("TestClass", makeTestObject);

// A namespace-scope list, because the message box handler is a plain function and has no object to
// write to. SetUp empties it, so each test counts its own alerts only.
std::vector<std::string> alerts;

// Answering IDOK at once stands for a user who pressed OK, so no box can hold up the test run.
int recordAlert(win::HWND, win::LPCSTR text, win::LPCSTR, win::UINT) {
    alerts.emplace_back(text);
    return win::IDOK;
}

// Whether the component library of that class is loaded in the process now.
bool loaded(const char* cls) {
    const std::string path = QZSR::componentFolder() + "/" + cls + ".qcm";
    // RTLD_NOLOAD gives a handle only if the library is already resident. Without that flag the
    // check itself would load the library and always answer true for an existing file.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A successful dlopen adds a reference even with RTLD_NOLOAD. If it were kept, the library
    // would stay resident after unloadComponents and later checks would fail.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

struct Registry : ::testing::Test {
    win::MessageBoxHandler previous = nullptr;
    void SetUp() override {
        alerts.clear();
        previous = win::setMessageBoxHandler(recordAlert);
        // Auto-loading is a class-wide switch which one test turns off, so it is set afresh here
        // even if that test stopped halfway.
        QZSR::setAutoLoad(true);
    }
    void TearDown() override {
        // The handlers are locals of the tests. Clearing the entry here keeps the registry from
        // holding a pointer to a dead one when a failed assertion leaves a test early.
        QZSR::setCreationHandler("TestClass", nullptr);
        win::setMessageBoxHandler(previous);
    }
    // Reads the shared argument list as the last creation left it. It must rewind first because
    // the factory has already consumed one entry, and it leaves the read position at the end.
    std::vector<std::string> args() {
        std::vector<std::string> out;
        QZScriptableObject::rewindArgs();
        for (std::int32_t i = 0; i < QZScriptableObject::argCount(); ++i)
            out.emplace_back(QZScriptableObject::nextArg());
        return out;
    }
};

// First, while no component is loaded.
TEST_F(Registry, ComponentNamesOtherThanIdentifiersLoadNothing) {
    // Each name holds a path, a drive, a blank, a hyphen or a dot too many, or is empty. One
    // ".qcm" ending is accepted elsewhere, but "TestComponent.qcm.qcm" still has a dot after one
    // is taken off.
    const char* refused[] = {
        "../components/TestComponent",
        "/tmp/TestComponent",
        "components/TestComponent",
        "TestComponent.so",
        "TestComponent.qcm.qcm",
        "C:TestComponent",
        "C:\\TestComponent",
        "Test-Component",
        "Test Component",
        ".qcm",
        "",
    };
    for (const char* name : refused) {
        EXPECT_EQ(QZScriptableObject::create(name, QZScriptableObject::argsEnd), nullptr) << name;
        EXPECT_FALSE(QZSR::find(name)) << name;
    }
    EXPECT_FALSE(loaded("TestComponent"));
    // A refused name is answered silently: the alert belongs to libraries that were really loaded
    // and registered nothing.
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Registry, FindIsCaseBlindAndKeepsTheRegisteredSpelling) {
    // An ASSERT, because the next line reads through lastFound, which is null after a failed
    // look-up.
    ASSERT_TRUE(QZSR::find("testclass"));
    EXPECT_STREQ(QZSR::lastFound->name, "TestClass");
    QZScriptableObject* object =
        QZScriptableObject::create("TESTCLASS", "v", QZScriptableObject::argsEnd);
    ASSERT_NE(object, nullptr);
    // Both sides are character pointers, so this compares addresses, not letters: the object
    // points at the record's text "TestClass" and not at the caller's "TESTCLASS".
    EXPECT_EQ(object->getClassName(), testClass.name) << "the record's own text";
    EXPECT_EQ(std::string(object->getProperty("value")), "v") << "the interface is registered";
    delete object;
    // The null of the factory comes through create unchanged.
    EXPECT_EQ(QZScriptableObject::create("TestClass", "refuse", QZScriptableObject::argsEnd),
              nullptr);
    EXPECT_EQ(QZScriptableObject::create(nullptr, QZScriptableObject::argsEnd), nullptr);
    EXPECT_FALSE(QZScriptableObject::findClass("NoSuchClass"));
    // A failed look-up clears lastFound, so the record found earlier in this test cannot be
    // mistaken for the answer.
    EXPECT_EQ(QZSR::lastFound, nullptr);
    EXPECT_EQ(QZScriptableObject::create("NoSuchClass.qcm", QZScriptableObject::argsEnd), nullptr);
}

TEST_F(Registry, ComponentLibrariesLoadOnDemand) {
    // Relies on earlier tests leaving the library unloaded; otherwise the refusal with
    // auto-loading off would prove nothing.
    ASSERT_FALSE(loaded("TestComponent"));
    QZSR::setAutoLoad(false);
    EXPECT_EQ(QZScriptableObject::create("TestComponent", QZScriptableObject::argsEnd), nullptr);
    EXPECT_FALSE(QZScriptableObject::getAutoLoad());
    QZSR::setAutoLoad(true);
    // "Name.qcm" names the class Name and loads the same library.
    QZScriptableObject* object =
        QZScriptableObject::create("TestComponent.qcm", "given", QZScriptableObject::argsEnd);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getClassName(), "TestComponent");
    EXPECT_STREQ(object->getProperty("argument"), "given");
    // The object must go before unloadComponents below, since its virtual functions, the
    // destructor among them, lie in the library.
    delete object;
    EXPECT_TRUE(loaded("TestComponent"));
    ASSERT_TRUE(QZSR::find("TestComponent"));
    // A record's module tells where its class comes from: non-null for a component library, null
    // for a class of the program itself.
    EXPECT_NE(QZSR::lastFound->module, nullptr);
    EXPECT_EQ(testClass.module, nullptr) << "the program's own class";
    QZSR::unloadComponents("TestComponent");
    EXPECT_EQ(QZSR::lookUp("TestComponent"), nullptr) << "unloading removes its record";
    EXPECT_FALSE(loaded("TestComponent"));
    // The file name is matched without regard to case.
    object = QZScriptableObject::create("testcomponent", QZScriptableObject::argsEnd);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getClassName(), "TestComponent");
    delete object;
    // A null name unloads every component, where the call above named a single one.
    QZSR::unloadComponents(nullptr);
    EXPECT_FALSE(loaded("TestComponent"));
}

TEST_F(Registry, ALibraryThatRegistersNothingIsReportedAndUnloaded) {
    EXPECT_EQ(QZScriptableObject::create("SilentComponent", QZScriptableObject::argsEnd), nullptr);
    // Must stop the test on failure, because the next line indexes alerts[0].
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("SilentComponent.qcm"), std::string::npos) << alerts[0];
    EXPECT_FALSE(loaded("SilentComponent"));
}

TEST_F(Registry, ScanAllLoadsEveryComponent) {
    // Null means the whole folder. The scan meets SilentComponent too, which accounts for the one
    // alert expected below.
    QZSR::loadComponents(nullptr);
    EXPECT_NE(QZSR::lookUp("TestComponent"), nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("SilentComponent.qcm"), std::string::npos);
    QZSR::unloadComponents(nullptr);
    EXPECT_EQ(QZSR::lookUp("TestComponent"), nullptr);
    // Unloading with null removes the records of components only; classes of the program stay
    // registered.
    EXPECT_NE(QZSR::lookUp("TestClass"), nullptr);
}

// The handler runs for duplicate and for registerInstance, but not for create. The count goes 0
// after create, 1 after duplicate, 2 after registerInstance, and stays 2 once the handler is
// removed.
TEST_F(Registry, CreationHandlersRunOnDuplicationOnly) {
    int runs = 0;
    QZScriptableObject* seen = nullptr;
    // currentObject is noted during the call, as that is how a handler learns which new object it
    // is run for.
    TestLink handler([&] {
        ++runs;
        seen = QZScriptableObject::currentObject;
    });
    // The class name is matched without regard to case here as well, and an unknown class is
    // answered with false.
    ASSERT_TRUE(QZSR::setCreationHandler("testclass", &handler));
    EXPECT_FALSE(QZSR::setCreationHandler("NoSuchClass", &handler));
    QZScriptableObject* object =
        QZScriptableObject::create("TestClass", "x", QZScriptableObject::argsEnd);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(runs, 0);
    QZScriptableObject* copy = object->duplicate();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, copy);
    EXPECT_EQ(copy->getClassName(), object->getClassName());
    // registerInstance gives an object made elsewhere its class and interface.
    auto* made = new TestObject;
    QZScriptableObject::registerInstance(made, "TestClass");
    EXPECT_STREQ(made->getClassName(), "TestClass");
    EXPECT_NE(made->findProperty("value"), nullptr);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen, made);
    // Removing the handler.
    QZSR::setCreationHandler("TestClass", nullptr);
    delete object->duplicate();
    EXPECT_EQ(runs, 2);
    delete made;
    delete copy;
    delete object;
}

TEST_F(Registry, DuplicatesCopyPropertiesAndTellCloneLinks) {
    // The downcast holds because makeTestObject builds nothing but TestObject.
    auto* object = static_cast<TestObject*>(
        QZScriptableObject::create("TestClass", "v", QZScriptableObject::argsEnd));
    ASSERT_NE(object, nullptr);
    int handled = 0;
    TestLink handler([&] { ++handled; });
    std::vector<QZSEventCopy> copies;
    // Receives the record of a copied connection through callWith. The record is stored by value,
    // so the checks do not depend on how long the sender keeps its own.
    struct CopyLink : QZLink {
        std::vector<QZSEventCopy>* copies;
        explicit CopyLink(std::vector<QZSEventCopy>* c) : copies(c) {}
        void call() override {}
        void callWith(void* record) override {
            copies->push_back(*static_cast<QZSEventCopy*>(record));
        }
        // A clone points at the same vector, so a record is seen whichever instance of the link is
        // called.
        QZLink* clone() const override { return new CopyLink(copies); }
    } cloneLink(&copies);
    object->connect("hit", &handler, &cloneLink);
    auto* copy = static_cast<TestObject*>(object->duplicate());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].owner, copy);
    // One connection on the copy gives an answer of 1, and the handler has run once: the
    // connection was carried over, not doubled.
    EXPECT_EQ(copy->fireEvent("hit"), 1);
    EXPECT_EQ(handled, 1);
    // Data properties are rebound to the copy.
    copy->setProperty("value", "copied");
    EXPECT_EQ(copy->value, "copied");
    EXPECT_EQ(object->value, "v");
    delete copy;
    delete object;
}

// Each single blank ends an argument, so "a  b" has an empty one in the middle and "a " an empty
// one at the end. Quotes keep blanks together, and text right after a closing quote is dropped up
// to the next blank. An unclosed quote ends at the first blank and the rest is lost: "a \"b c"
// gives a and b. An empty text still gives one empty argument.
TEST_F(Registry, CreateFromStringSplitsAtBlanks) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
        {"\"b c\"x d", {"b c", "d"}},
        {"a \"b c", {"a", "b"}},
        {"", {""}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        QZScriptableObject* object = QZScriptableObject::createFromString("TestClass", c.text);
        ASSERT_NE(object, nullptr) << c.text;
        // The list outlives the creation, so it can be read back after the factory has run.
        EXPECT_EQ(args(), c.args) << c.text;
        delete object;
    }
    // Long texts are split whole.
    const std::string longText = std::string(300, 'x') + " y";
    delete QZScriptableObject::createFromString("TestClass", longText.c_str());
    EXPECT_EQ(args(), (std::vector<std::string>{std::string(300, 'x'), "y"}));
    EXPECT_EQ(QZScriptableObject::createFromString("TestClass", nullptr), nullptr);
    EXPECT_EQ(QZScriptableObject::createFromString(nullptr, "a"), nullptr);
}

TEST_F(Registry, DestroyedRecordsLeaveTheSharedStateUsable) {
    QZSobExceptionPostMessage("kept", nullptr);
    {
        // The record has block scope, so its destructor takes it out of the registry at the
        // closing brace, while lastFound points at it.
        QZSR passing("PassingClass", makeTestObject);
        ASSERT_TRUE(QZSR::find("PassingClass"));
        // Emptied first, so that "still" is the first argument to be read after the rewind.
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg("still");
    }
    // Left as it was, lastFound would point into a dead stack object.
    EXPECT_EQ(QZSR::lastFound, nullptr);
    EXPECT_FALSE(QZSR::find("PassingClass"));
    QZScriptableObject::rewindArgs();
    EXPECT_STREQ(QZScriptableObject::nextArg(), "still");
    ASSERT_NE(gQZSobException, nullptr);
    EXPECT_STREQ(gQZSobException->getText(), "kept");
}

} // namespace
