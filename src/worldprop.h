// World Memory properties: a name, a persistence flag and two links through which a value
// travels as text. IntProperty and StringProperty hold their own value.
#pragma once

#include "qzlink.h"
#include "qzlist.h"

#include <cstdint>
#include <string>

// Every reader of a value supplies a buffer of this size; values come back cut to fit.
inline constexpr std::size_t kPropertyValueSize = 1024;

// Access kinds of the value-holding properties.
inline constexpr std::int32_t kPropertyWriteOnly = 0;
inline constexpr std::int32_t kPropertyReadOnly = 1;
inline constexpr std::int32_t kPropertyReadWrite = 2;

class QZScriptableObject;

class Property {
public:
    // Copies the name; keeps a clone of each link that is given.
    Property(const char* name, const QZLink* setter, const QZLink* getter, std::int32_t persistent);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    virtual ~Property();

    virtual Property* clone() const;
    // Fills the buffer (kPropertyValueSize characters) through the getter link; without
    // one the buffer stays as it was.
    virtual void getValue(char* buffer);
    // Hands the text to the setter link; nothing without one.
    virtual void setValue(const char* text);

    const char* getName() const { return name.c_str(); }
    std::int32_t isPersistent() const { return persistent; }
    QZLink* getGetter() const { return getter; }
    QZLink* getSetter() const { return setter; }
    // Replace the held link with a clone of the given one (null clears it).
    void setGetter(const QZLink* link);
    void setSetter(const QZLink* link);

    // Link targets that reach this property's own getValue and setValue.
    void getThunk(void* buffer) { getValue(static_cast<char*>(buffer)); }
    void setThunk(void* text) { setValue(static_cast<const char*>(text)); }
    // The getter of the property on a script object: writes the value into the std::string
    // that the script runtime hands over.
    void getForScript(void* result);
    // Adds this property to a script object as a data property of the same name: this
    // property's setter link, and a getter that reads getValue (none without a getter link).
    void addTo(QZScriptableObject& object);

protected:
    // Gives the copy links to itself where this property has links.
    void linkCopyLikeThis(Property* copy) const;

private:
    std::int32_t persistent;
    std::string name;
    QZLink* getter = nullptr;
    QZLink* setter = nullptr;
};

class IntProperty : public Property {
public:
    IntProperty(const char* name, std::int32_t persistent, std::int32_t access);
    IntProperty(const char* name, const QZLink* setter, const QZLink* getter,
                std::int32_t persistent);

    Property* clone() const override;
    void getValue(char* buffer) override;
    void setValue(const char* text) override;

    std::int32_t value = 0;
};

class StringProperty : public Property {
public:
    StringProperty(const char* name, std::int32_t persistent, std::int32_t access);
    StringProperty(const char* name, const QZLink* setter, const QZLink* getter,
                   std::int32_t persistent);

    Property* clone() const override;
    void getValue(char* buffer) override;
    void setValue(const char* text) override;

    std::string value;
};

// The first property of that name (exact, whole name), or null.
Property* findProperty(QZList<Property>& table, const char* name);
// Copies text into a value buffer, cut to kPropertyValueSize - 1 characters.
void copyValue(char* buffer, const char* text);
