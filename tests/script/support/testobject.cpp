/*
 * Publishes the test class to scripts: one setter and one getter link serve three properties, and
 * one method link serves both the named and the default call.
 */
#include "testobject.h"

int TestObject::alive = 0;

void TestObject::registerInterface() {
    QZLinkToObj<TestObject> setter(this, &TestObject::setValue);
    QZLinkToObj<TestObject> getter(this, &TestObject::getValue);
    addDataProperty("value", &setter, &getter);
    addDataProperty("writeOnly", &setter, nullptr);
    addDataProperty("readOnly", nullptr, &getter);
    QZLinkToObj<TestObject> method(this, &TestObject::method);
    addMethod("run", &method);
    addDefaultMethod(&method);
    addMethod("empty", nullptr);
    addEvent("hit");
    addEvent("quiet");
}
