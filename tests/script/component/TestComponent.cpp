// A component library that adds the class TestComponent to the program's registry.
#include "qzscrptb.h"

namespace {

class TestComponent : public QZScriptableObject {
public:
    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override {
        QZLinkToObj<TestComponent> getter(this, &TestComponent::getArgument);
        addDataProperty("argument", nullptr, &getter);
    }
    void getArgument(void* buffer) { writeResult(buffer, argument); }
    std::string argument;
};

QZScriptableObject* make() {
    auto* object = new TestComponent;
    object->argument = QZScriptableObject::nextArg();
    return object;
}

QZSR sTestComponentClass("TestComponent", make);

} // namespace
