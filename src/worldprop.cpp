/*
 * Carries named values as text through a pair of links, one for reading and one for writing. A
 * plain property holds no value: its reads and writes go straight to its links. The integer and
 * string kinds override both calls to use their own field, and links made from an access kind lead
 * back to those overrides through the thunks. Such links hold the address of one property, so
 * cloning has to aim them at the copy.
 */
#include "worldprop.h"

#include "gamelog.h"
#include "qzscrptb.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kStatueDataset[] = "CStatueDataset";

QZLinkToObj<Property> getterTo(Property* property) {
    return QZLinkToObj<Property>(property, &Property::getThunk);
}
QZLinkToObj<Property> setterTo(Property* property) {
    return QZLinkToObj<Property>(property, &Property::setThunk);
}

// Builds the links of an access kind for a property under construction.
template <class P> void linkAccess(P* property, std::int32_t access) {
    // An access kind outside the three constants makes no link at all; direct calls to getValue
    // and setValue still work then, since the overrides do not consult the links.
    if (access == kPropertyReadOnly || access == kPropertyReadWrite) {
        QZLinkToObj<Property> link = getterTo(property);
        property->setGetter(&link);
    }
    if (access == kPropertyWriteOnly || access == kPropertyReadWrite) {
        QZLinkToObj<Property> link = setterTo(property);
        property->setSetter(&link);
    }
}

} // namespace

void copyValue(char* buffer, const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    // A text of 2000 characters is cut to 1023, which puts the terminator at index 1023, the last
    // byte of the buffer. Null gives an empty string.
    if (length > kPropertyValueSize - 1)
        length = kPropertyValueSize - 1;
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

Property::Property(const char* name, const QZLink* setter, const QZLink* getter,
                   std::int32_t persistent)
    : persistent(persistent), name(name ? name : "") {
    if (getter)
        this->getter = getter->clone();
    if (setter)
        this->setter = setter->clone();
}

Property::~Property() {
    delete getter;
    delete setter;
}

void Property::setGetter(const QZLink* link) {
    QZLinkReplace(getter, link);
}

void Property::setSetter(const QZLink* link) {
    QZLinkReplace(setter, link);
}

// The copy's links keep the original's targets, so both properties read and write the same place.
Property* Property::clone() const {
    return new Property(getName(), setter, getter, persistent);
}

void Property::getValue(char* buffer) {
    if (getter)
        getter->callWith(buffer);
}

void Property::setValue(const char* text) {
    if (setter)
        setter->callWith(const_cast<char*>(text ? text : ""));
}

void Property::getForScript(void* result) {
    // Starts empty because getValue leaves the buffer alone when there is no getter link.
    char buffer[kPropertyValueSize] = "";
    getValue(buffer);
    QZScriptableObject::writeResult(result, buffer);
}

void Property::addTo(QZScriptableObject& object) {
    // The reader holds this property's address, so the property must outlive any use of that link.
    QZLinkToObj<Property> reader(this, &Property::getForScript);
    object.addDataProperty(getName(), setter, getter ? &reader : nullptr);
}

// Only fit for copies that override getValue and setValue: on a plain Property, a link to its own
// thunk would call itself without end.
void Property::linkCopyLikeThis(Property* copy) const {
    if (getter) {
        QZLinkToObj<Property> link = getterTo(copy);
        copy->setGetter(&link);
    }
    if (setter) {
        QZLinkToObj<Property> link = setterTo(copy);
        copy->setSetter(&link);
    }
}

IntProperty::IntProperty(const char* name, std::int32_t persistent, std::int32_t access)
    : Property(name, nullptr, nullptr, persistent) {
    linkAccess(this, access);
}

IntProperty::IntProperty(const char* name, const QZLink* setter, const QZLink* getter,
                         std::int32_t persistent)
    : Property(name, setter, getter, persistent) {}

Property* IntProperty::clone() const {
    IntProperty* copy = new IntProperty(getName(), nullptr, nullptr, isPersistent());
    linkCopyLikeThis(copy);
    // Room for the longest value, -2147483648: 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // Works for a read-only property too, since the override stores the number without using the
    // setter link.
    copy->setValue(text);
    return copy;
}

void IntProperty::getValue(char* buffer) {
    if (std::strcmp(getName(), kStatueDataset) == 0)
        logFormat(kLogMessage, "Querying CStatueDataset, value is %d", value);
    std::snprintf(buffer, kPropertyValueSize, "%d", value);
}

void IntProperty::setValue(const char* text) {
    std::int32_t next = parseScriptNumberWrapped(text);
    if (std::strcmp(getName(), kStatueDataset) == 0)
        logFormat(kLogMessage, "Setting CStatueDataset to %d", next);
    value = next;
}

StringProperty::StringProperty(const char* name, std::int32_t persistent, std::int32_t access)
    : Property(name, nullptr, nullptr, persistent) {
    linkAccess(this, access);
}

StringProperty::StringProperty(const char* name, const QZLink* setter, const QZLink* getter,
                               std::int32_t persistent)
    : Property(name, setter, getter, persistent) {}

Property* StringProperty::clone() const {
    StringProperty* copy = new StringProperty(getName(), nullptr, nullptr, isPersistent());
    linkCopyLikeThis(copy);
    // Takes the field itself, not getValue, so a text longer than a value buffer is copied whole.
    copy->setValue(value.c_str());
    return copy;
}

void StringProperty::getValue(char* buffer) {
    copyValue(buffer, value.c_str());
}

void StringProperty::setValue(const char* text) {
    value = text ? text : "";
}

Property* findProperty(QZList<Property>& table, const char* name) {
    if (!name)
        return nullptr;
    for (QZListLocator<Property> at(table); Property* p = at.current(); at.next())
        if (std::strcmp(p->getName(), name) == 0)
            return p;
    return nullptr;
}
