// Scriptable objects, their properties and the shared argument list.
#include "qzscrptb.h"

#include "qzalert.h"
#include "rvar.h"
#include "scriptcalls.h"
#include "ynumber.h"

#include <cstring>
#include <vector>

// Runs script access to objects: named properties wrap links, and setting, getting, invoking or
// firing looks a property up by name and calls its link. Arguments and a getter's result do not
// travel in the call itself but through one process-wide argument list and one result buffer, so a
// caller fills the list first and links read it with nextArg. While a set or a method invocation
// runs, events are not delivered but reported in an alert. Links dropped during a property call
// are parked until the outermost call ends, which lets a handler replace or delete what is
// running.
const char* const QZScriptableObject::argsEnd = "\x01";
const char* const QZScriptableObject::undefinedValue = "undefined";
std::int32_t QZScriptableObject::inScriptCall = 0;
std::string QZScriptableObject::pendingAlert;
// 1 means no property of that name (and wanted kind), 2 means one was found but did nothing.
// Success leaves the old value in place, so judge a call by its result first.
std::int32_t QZScriptableObject::errorCode = 0;
QZScriptableObject* QZScriptableObject::lastPass = nullptr;
QZScriptableObject* QZScriptableObject::currentObject = nullptr;
QZScriptableObject::DestroyHook QZScriptableObject::destroyHook = nullptr;

namespace {

// The argument list lives from the first use to the end of the process: records of other
// modules may still use it while the program's statics are destroyed.
struct ArgList {
    std::vector<QZSParameter> items;
    std::size_t cursor = 0;
};

ArgList& args() {
    static ArgList* list = new ArgList;
    return *list;
}

// The result of the latest data-property get.
std::string& resultBuffer() {
    static std::string* buffer = new std::string;
    return *buffer;
}

// Static storage, so the pointer nextArg hands out past the end stays valid whatever happens to
// the list.
const char kEmptyArg[] = "";

// Links retired while a property call runs: deleted once no call is on the stack, so no
// callable is destroyed during its own call.
struct Retired {
    std::int32_t depth = 0;
    std::vector<QZLink*> links;
};

Retired& retired() {
    static Retired* r = new Retired;
    return *r;
}

} // namespace

// ---- calls of property links

ScriptCallScope::ScriptCallScope() {
    ++retired().depth;
}

// With two nested calls the inner scope takes the depth from 2 to 1 and keeps the parked links;
// the outer one reaches 0 and deletes them.
ScriptCallScope::~ScriptCallScope() {
    Retired& r = retired();
    if (--r.depth > 0)
        return;
    // Deleting a link runs no script code, but take the list first all the same.
    std::vector<QZLink*> dead;
    dead.swap(r.links);
    for (QZLink* link : dead)
        delete link;
}

// Takes ownership of the link. Clear or replace the pointer that held it, because outside a call
// the link is gone on return.
void retireLink(QZLink* link) {
    if (link == nullptr)
        return;
    Retired& r = retired();
    if (r.depth > 0)
        r.links.push_back(link);
    else
        delete link;
}

// ---- properties

QZScriptableObjectProperty::~QZScriptableObjectProperty() {
    retireLink(link);
}

std::int32_t QZScriptableObjectProperty::set(const char*) {
    return 0;
}

const char* QZScriptableObjectProperty::get() {
    return QZScriptableObject::undefinedValue;
}

std::int32_t QZScriptableObjectProperty::invoke() {
    return 0;
}

// The new link is cloned before the old one is retired, so passing the property's own current link
// works. Null leaves the property without a link.
void QZScriptableObjectProperty::replaceLink(const QZLink* newLink) {
    QZLink* old = link;
    link = newLink ? newLink->clone() : nullptr;
    retireLink(old);
}

namespace {

// The copy is bound to the new owner, otherwise a duplicated object's property would still act on
// the source object. Without an owner the binding stays as clone made it.
QZLink* cloneFor(const QZLink* link, QZScriptableObject* owner) {
    if (link == nullptr)
        return nullptr;
    QZLink* copy = link->clone();
    if (owner)
        copy->setObject(owner);
    return copy;
}

} // namespace

QZSDataProperty::~QZSDataProperty() {
    retireLink(getter);
}

QZScriptableObjectProperty* QZSDataProperty::clone(QZScriptableObject* newOwner) const {
    return new QZSDataProperty(name, cloneFor(link, newOwner), cloneFor(getter, newOwner));
}

std::int32_t QZSDataProperty::set(const char* value) {
    if (link == nullptr || value == nullptr)
        return 0;
    ScriptCallScope scope;
    // The setter may delete this property; the scope keeps the link alive until it returns, and no
    // member is read afterwards.
    link->callWith(const_cast<char*>(value));
    return 1;
}

// The returned text lives in the shared buffer, so the next get of a data property that has a
// getter overwrites it; copy it to keep it. A getter that writes nothing yields an empty text,
// which still counts as success.
const char* QZSDataProperty::get() {
    if (getter == nullptr)
        return QZScriptableObject::undefinedValue;
    std::string& buffer = resultBuffer();
    buffer.clear();
    {
        ScriptCallScope scope;
        getter->callWith(&buffer);
    }
    return buffer.c_str();
}

QZScriptableObjectProperty* QZSMethodProperty::clone(QZScriptableObject* newOwner) const {
    return new QZSMethodProperty(name, cloneFor(link, newOwner));
}

std::int32_t QZSMethodProperty::invoke() {
    if (link == nullptr)
        return 0;
    // The method reads its arguments from the first one, even if an earlier reader left the cursor
    // further on.
    QZScriptableObject::rewindArgs();
    ScriptCallScope scope;
    link->call();
    return 1;
}

QZSEventProperty::~QZSEventProperty() {
    retireLink(cloneLink);
}

void QZSEventProperty::replaceCloneLink(const QZLink* newLink) {
    QZLink* old = cloneLink;
    cloneLink = newLink ? newLink->clone() : nullptr;
    retireLink(old);
}

// The handler is copied without binding it to the new owner; instead the clone link is called with
// the copied handler and that owner. The copy does not receive the clone link itself.
QZScriptableObjectProperty* QZSEventProperty::clone(QZScriptableObject* newOwner) const {
    auto* copy = new QZSEventProperty(name);
    copy->link = link ? link->clone() : nullptr;
    if (cloneLink) {
        QZSEventCopy record{copy->link, newOwner};
        ScriptCallScope scope;
        cloneLink->callWith(&record);
    }
    return copy;
}

std::int32_t QZSEventProperty::invoke() {
    if (link == nullptr)
        return 0;
    // Returning 0 here makes fireEvent record error 2, the same as for an event without a handler.
    if (QZScriptableObject::inScriptCall > 0) {
        // Take the text first: the alert may run code that prepares another one.
        std::string text;
        text.swap(QZScriptableObject::pendingAlert);
        QZAlert(text.c_str(), kQZAlertStyle, nullptr);
        return 0;
    }
    ScriptCallScope scope;
    link->call();
    return 1;
}

// ---- the object

QZScriptableObject::QZScriptableObject() {
    addEvent("born");
}

// The hook runs first, while the properties still exist. The shared pointers are cleared only when
// they name this object, so another object's entry survives.
QZScriptableObject::~QZScriptableObject() {
    if (destroyHook)
        destroyHook(this);
    YHeap::forgetDying(this);
    if (lastPass == this)
        lastPass = nullptr;
    if (currentObject == this)
        currentObject = nullptr;
    properties.flush(true);
    retireLink(completionLink);
    completionLink = nullptr;
}

void QZScriptableObject::getCreationArgs(std::string&) {}

void QZScriptableObject::addDataProperty(const char* name, const QZLink* setter,
                                         const QZLink* getter) {
    addProperty(new QZSDataProperty(name, setter ? setter->clone() : nullptr,
                                    getter ? getter->clone() : nullptr));
}

void QZScriptableObject::addMethod(const char* name, const QZLink* method) {
    addProperty(new QZSMethodProperty(name, method ? method->clone() : nullptr));
}

void QZScriptableObject::addEvent(const char* name) {
    addProperty(new QZSEventProperty(name));
}

// Takes ownership. Names are unique across kinds: adding a method "size" removes and deletes a
// data property "size".
void QZScriptableObject::addProperty(QZScriptableObjectProperty* property) {
    if (property == nullptr)
        return;
    if (QZScriptableObjectProperty* old = findProperty(property->name)) {
        properties.remove(old);
        delete old;
    }
    properties.add(property);
}

void QZScriptableObject::removeProperty(const char* name) {
    QZScriptableObjectProperty* old = findProperty(name);
    if (old == nullptr) {
        errorCode = 1;
        return;
    }
    properties.remove(old);
    delete old;
}

QZScriptableObjectProperty* QZScriptableObject::findProperty(const char* name) const {
    return findProperty(name, -1);
}

// A negative kind matches every kind. Names compare with regard to case, unlike class names in the
// registry.
QZScriptableObjectProperty* QZScriptableObject::findProperty(const char* name,
                                                             std::int32_t kind) const {
    if (name == nullptr)
        return nullptr;
    for (const auto* e = properties.getHead(); e; e = e->next) {
        QZScriptableObjectProperty* p = e->data;
        if ((kind < 0 || p->kind == kind) && p->name && std::strcmp(p->name, name) == 0)
            return p;
    }
    return nullptr;
}

namespace {

// inScriptCall is a depth: nested script calls keep events shut until the outermost ends.
struct InScriptCall {
    InScriptCall() { ++QZScriptableObject::inScriptCall; }
    ~InScriptCall() { --QZScriptableObject::inScriptCall; }
};

// Starts the alert text that fireEvent completes: setting "width" while "resize" fires gives:
// Setting property "width", then on the next line: caused event "resize" (ignored).
void openAlert(const char* opening, const char* name) {
    std::string& text = QZScriptableObject::pendingAlert;
    text.assign(opening);
    text += '"';
    text += name;
    text += "\"\ncaused ";
}

} // namespace

std::int32_t QZScriptableObject::setProperty(const char* name, const char* value) {
    rewindArgs();
    QZScriptableObjectProperty* property = findProperty(name);
    if (property == nullptr) {
        errorCode = 1;
        return 0;
    }
    openAlert("Setting property ", name);
    std::int32_t result;
    {
        InScriptCall call;
        result = property->set(value);
    }
    // Only static state is touched from here on, as the setter may have deleted the property or
    // this object.
    if (result == 0)
        errorCode = 2;
    return result;
}

const char* QZScriptableObject::getProperty(const char* name) {
    rewindArgs();
    QZScriptableObjectProperty* property = findProperty(name, QZScriptableObjectProperty::kData);
    if (property == nullptr) {
        errorCode = 1;
        return nullptr;
    }
    const char* value = property->get();
    // Compares the pointer, not the text: a getter that really answers "undefined" returns the
    // buffer's address and is no error.
    if (value == undefinedValue)
        errorCode = 2;
    return value;
}

std::int32_t QZScriptableObject::invokeFilled(const char* name) {
    QZScriptableObjectProperty* method = findProperty(name, QZScriptableObjectProperty::kMethod);
    if (method == nullptr) {
        errorCode = 1;
        return 0;
    }
    return invokeFound(method);
}

std::int32_t QZScriptableObject::invokeFound(QZScriptableObjectProperty* method) {
    openAlert("Invoking method ", method->name);
    std::int32_t result;
    {
        InScriptCall call;
        result = method->invoke();
    }
    if (result == 0)
        errorCode = 2;
    return result;
}

std::int32_t QZScriptableObject::connect(const char* eventName, const QZLink* handler,
                                         const QZLink* cloneLink) {
    // The cast relies on the kind filter of the lookup.
    auto* event =
        static_cast<QZSEventProperty*>(findProperty(eventName, QZScriptableObjectProperty::kEvent));
    if (event == nullptr) {
        errorCode = 1;
        return 0;
    }
    // Both links are replaced each time, so connecting with a null clone link drops the earlier
    // one, and a null handler disconnects the event.
    event->replaceLink(handler);
    event->replaceCloneLink(cloneLink);
    return 1;
}

std::int32_t QZScriptableObject::fireEvent(const char* eventName) {
    QZScriptableObjectProperty* event = findProperty(eventName, QZScriptableObjectProperty::kEvent);
    if (event == nullptr) {
        errorCode = 1;
        return 0;
    }
    lastPass = this;
    // The size is tested before appending, so the limit stops further entries but the last one may
    // carry the text past 980.
    if (inScriptCall > 0 && pendingAlert.size() < 980) {
        pendingAlert += "event \"";
        pendingAlert += eventName;
        pendingAlert += "\" (ignored)\n";
    }
    // The handler may delete this object and its properties: nothing of either is touched
    // after the call.
    const std::int32_t result = event->invoke();
    if (result == 0)
        errorCode = 2;
    return result;
}

// Fires once: the member is cleared before the call, so the callee can set a new completion link
// or delete this object. Only the local clone is used after that.
void QZScriptableObject::fireCompletion() {
    if (completionLink == nullptr)
        return;
    QZLink* once = completionLink->clone();
    delete completionLink;
    completionLink = nullptr;
    once->call();
    delete once;
}

void QZScriptableObject::setCompletionLink(const QZLink* link) {
    QZLink* old = completionLink;
    completionLink = link ? link->clone() : nullptr;
    retireLink(old);
}

// ---- the argument list

const char* QZScriptableObject::nextArg() {
    ArgList& list = args();
    if (list.cursor >= list.items.size())
        return kEmptyArg;
    return list.items[list.cursor++].text.c_str();
}

void QZScriptableObject::rewindArgs() {
    args().cursor = 0;
}

void QZScriptableObject::clearArgs() {
    ArgList& list = args();
    list.items.clear();
    list.cursor = 0;
}

// A null adds no entry, so later arguments move up one place.
void QZScriptableObject::pushArg(const char* text) {
    if (text == nullptr)
        return;
    pushArg(std::string_view(text));
}

void QZScriptableObject::pushArg(std::string_view text) {
    ArgList& list = args();
    list.items.push_back(QZSParameter{std::string(text)});
}

std::int32_t QZScriptableObject::argCount() {
    return static_cast<std::int32_t>(args().items.size());
}

// The list ends at count, at a null or at a text starting with character 1, as argsEnd does: "a",
// "b", argsEnd, "c" gives two arguments. If the first entry already ends it, the arguments pushed
// earlier stay for the call. The texts must not come from nextArg, since clearing destroys those.
void QZScriptableObject::fillArgs(const char* const* list, std::size_t count) {
    if (count == 0 || list[0] == nullptr || list[0][0] == 1)
        return;
    clearArgs();
    for (std::size_t i = 0; i < count; ++i) {
        if (list[i] == nullptr || list[i][0] == 1)
            break;
        pushArg(list[i]);
    }
}

// The buffer must be the std::string that QZSDataProperty::get passes to its getter as an untyped
// pointer; anything else breaks the cast.
void QZScriptableObject::writeResult(void* buffer, std::string_view text) {
    if (buffer)
        static_cast<std::string*>(buffer)->assign(text);
}

void QZScriptableObject::writeResult(void* buffer, std::int32_t value) {
    if (buffer)
        *static_cast<std::string*>(buffer) = YNumber::formatInt(value);
}

// Null and text without leading digits both read as 0; "12px" reads as 12 and "99999999999" as
// 2147483647.
std::int32_t QZScriptableObject::readIntClamped(const char* text) {
    return text ? YNumber::toInt(text) : 0;
}
