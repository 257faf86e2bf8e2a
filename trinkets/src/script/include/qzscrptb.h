// Scriptable objects: the base of every object a script can name, its data, method and event
// properties, the one shared argument list, and the class registry that makes objects by
// class name (with component libraries for classes the program does not hold itself).
//
// All of it runs on the GUI thread. Values cross in both directions as text.
#pragma once

#include "qzguard.h"
#include "qzlink.h"
#include "qzlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class QZScriptableObject;

// One named property of an object. The name is not copied: properties are named by texts
// that live as long as the program (literals).
class QZScriptableObjectProperty : public QZGuarded {
public:
    enum Kind : std::int32_t { kData = 0, kEvent = 1, kMethod = 2 };

    QZScriptableObjectProperty(Kind kind, const char* name, QZLink* link)
        : kind(kind), name(name), link(link) {}
    QZScriptableObjectProperty(const QZScriptableObjectProperty&) = delete;
    QZScriptableObjectProperty& operator=(const QZScriptableObjectProperty&) = delete;
    virtual ~QZScriptableObjectProperty();

    // A new property of the same kind and name for the new owner (may be null).
    virtual QZScriptableObjectProperty* clone(QZScriptableObject* newOwner) const = 0;
    // Non-zero on success; the base fails.
    virtual std::int32_t set(const char* value);
    // The value text; the base answers QZScriptableObject::undefinedValue.
    virtual const char* get();
    // Calls the method or delivers the event; non-zero on success; the base fails.
    virtual std::int32_t invoke();

    // Replaces the owned link with a clone of the given one (null stores null). A link that
    // is running is kept alive until its call returns.
    void replaceLink(const QZLink* newLink);

    std::int32_t kind;
    const char* name;
    // Owned: the setter of a data property, the method, or the event's handler.
    QZLink* link;
};

// A value read and written as text. The setter is called through callWith with the value
// text (const char*); the getter through callWith with a std::string* into which it writes
// the value (QZScriptableObject::writeResult helps).
class QZSDataProperty : public QZScriptableObjectProperty {
public:
    QZSDataProperty(const char* name, QZLink* setter, QZLink* getter)
        : QZScriptableObjectProperty(kData, name, setter), getter(getter) {}
    ~QZSDataProperty() override;

    QZScriptableObjectProperty* clone(QZScriptableObject* newOwner) const override;
    std::int32_t set(const char* value) override;
    // Without a getter: QZScriptableObject::undefinedValue.
    const char* get() override;

    // Owned, may be null.
    QZLink* getter;
};

// An operation called with the shared argument list, which the method reads with nextArg.
class QZSMethodProperty : public QZScriptableObjectProperty {
public:
    QZSMethodProperty(const char* name, QZLink* method)
        : QZScriptableObjectProperty(kMethod, name, method) {}

    QZScriptableObjectProperty* clone(QZScriptableObject* newOwner) const override;
    std::int32_t invoke() override;
};

// What the cloneLink of an event receives (through callWith) when the event is copied onto
// another object: the copied handler link, which the receiver may edit (its argument), and
// the new owner.
struct QZSEventCopy {
    QZLink* handler;
    QZScriptableObject* owner;
};

// A notice the object raises; a script attaches a handler link with connect.
class QZSEventProperty : public QZScriptableObjectProperty {
public:
    explicit QZSEventProperty(const char* name)
        : QZScriptableObjectProperty(kEvent, name, nullptr) {}
    ~QZSEventProperty() override;

    // The handler's clone, not rebound; then cloneLink (when set) is told of the copy.
    QZScriptableObjectProperty* clone(QZScriptableObject* newOwner) const override;
    // 0 without handler; during a script-driven call shows the pending alert and answers 0;
    // otherwise calls the handler and answers 1.
    std::int32_t invoke() override;

    void replaceCloneLink(const QZLink* newLink);

    // Owned, may be null: called with a QZSEventCopy* when the property is copied.
    QZLink* cloneLink = nullptr;
};

// One argument of the current call.
struct QZSParameter {
    std::string text;
};

// A link to a plain function of the object it is bound to, rebound like a QZLinkToObj when
// its property is copied: the setter and getter of a row bound to members (QZSRow).
template <class T> class QZSMemberLink : public QZLink {
public:
    using Function = void (*)(T& object, void* argument);

    QZSMemberLink(T* object, Function function) : object(object), function(function) {}

    void call() override { invoke(argument); }
    void callWith(void* given) override { invoke(given); }
    QZLink* clone() const override { return new QZSMemberLink(*this); }
    void setObject(void* newObject) override { object = static_cast<T*>(newObject); }
    void* getObject() const override { return object; }

private:
    // The function runs last: nothing of the link is touched after it.
    void invoke(void* given) {
        if (object != nullptr)
            function(*object, given);
    }

    T* object;
    Function function;
};

// A row of a class's table of data properties: the name and either the members of T that set
// and get the value text (null for a value that cannot be set, or read), or, for the rows
// that QZSRow makes, the functions it made for the members named there.
template <class T> struct QZSDataRow {
    using Member = typename QZLinkToObj<T>::MemberWithArg;
    using Bound = typename QZSMemberLink<T>::Function;
    struct BoundTag {};

    constexpr QZSDataRow(const char* name, Member set, Member get)
        : name(name), set(set), get(get) {}
    constexpr QZSDataRow(BoundTag, const char* name, Bound set, Bound get)
        : name(name), boundSet(set), boundGet(get) {}

    const char* name;
    Member set = nullptr;
    Member get = nullptr;
    Bound boundSet = nullptr;
    Bound boundGet = nullptr;
};

// A row of a class's table of methods.
template <class T> struct QZSMethodRow {
    const char* name;
    typename QZLinkToObj<T>::MemberNoArg method;
};

class QZScriptableObject : public QZGuarded {
public:
    QZScriptableObject();
    QZScriptableObject(const QZScriptableObject&) = delete;
    QZScriptableObject& operator=(const QZScriptableObject&) = delete;
    // Tells destroyHook and the variable heap (which empties every variable holding the
    // object), then deletes the properties and the completion link.
    virtual ~QZScriptableObject();

    // A new object of the same class that copies this one, or null when the class has none.
    virtual QZScriptableObject* duplicate() = 0;
    // Writes the argument text from which the class's factory makes an equal object; the
    // base leaves the text as it is.
    virtual void getCreationArgs(std::string& args);
    // Adds the class's properties; every class calls its base class's first.
    virtual void registerInterface() = 0;

    // ---- building an interface
    // Each adds a clone of the given link(s) (either may be null).
    void addDataProperty(const char* name, const QZLink* setter, const QZLink* getter);
    void addMethod(const char* name, const QZLink* method);
    void addDefaultMethod(const QZLink* method) { addMethod("default", method); }
    // A data property, or a method, per row, linked to this object as the T it is.
    template <class T, std::size_t N> void addDataProperties(const QZSDataRow<T> (&rows)[N]) {
        T* self = static_cast<T*>(this);
        for (const QZSDataRow<T>& row : rows) {
            if (row.boundSet || row.boundGet) {
                const QZSMemberLink<T> setter(self, row.boundSet);
                const QZSMemberLink<T> getter(self, row.boundGet);
                addDataProperty(row.name, row.boundSet ? &setter : nullptr,
                                row.boundGet ? &getter : nullptr);
                continue;
            }
            const QZLinkToObj<T> setter(self, row.set);
            const QZLinkToObj<T> getter(self, row.get);
            addDataProperty(row.name, row.set ? &setter : nullptr, row.get ? &getter : nullptr);
        }
    }
    template <class T, std::size_t N> void addMethods(const QZSMethodRow<T> (&rows)[N]) {
        T* self = static_cast<T*>(this);
        for (const QZSMethodRow<T>& row : rows) {
            const QZLinkToObj<T> link(self, row.method);
            addMethod(row.name, &link);
        }
    }
    void addEvent(const char* name);
    // Replaces (deletes) the first property of any kind with the same name, then appends.
    void addProperty(QZScriptableObjectProperty* property);
    // errorCode 1 when there is none.
    void removeProperty(const char* name);

    // ---- script access (names compare case-sensitively; the first match in list order)
    // Non-zero on success; errorCode 1 for no such property, 2 when it fails.
    std::int32_t setProperty(const char* name, const char* value);
    // The value, valid until the next get of any property; null (errorCode 1) when there
    // is no data property of that name; "undefined" (errorCode 2) when it cannot be read.
    const char* getProperty(const char* name);
    // Arguments up to argsEnd; argsEnd alone keeps the argument list as the caller filled it.
    template <class... Args> std::int32_t invokeMethod(const char* name, Args... args) {
        static_assert(sizeof...(Args) > 0, "invokeMethod needs argsEnd last");
        const char* list[] = {args...};
        fillArgs(list, sizeof...(Args));
        return invokeFilled(name);
    }
    // Calls the named method with the argument list as it stands.
    std::int32_t invokeFilled(const char* name);
    // Installs clones of the handler and clone links on the named event (null links detach).
    std::int32_t connect(const char* eventName, const QZLink* handler, const QZLink* cloneLink);
    // Raises the named event; answers 1 when a handler ran. The object may be deleted by its
    // handler: nothing of it is touched afterwards.
    std::int32_t fireEvent(const char* eventName);
    // Calls and drops the one-shot completion link; the call may install a new one.
    void fireCompletion();
    // Replaces the completion link with a clone of the given one (null removes it).
    void setCompletionLink(const QZLink* link);
    const QZLink* getCompletionLink() const { return completionLink; }

    // ---- look-up
    // The first property of any kind, or of the given kind, with that name; null when none.
    QZScriptableObjectProperty* findProperty(const char* name) const;
    QZScriptableObjectProperty* findProperty(const char* name, std::int32_t kind) const;
    const QZList<QZScriptableObjectProperty>& getProperties() const { return properties; }
    const char* getClassName() const { return className; }
    void setClassName(const char* name) { className = name; }

    // ---- the shared argument list
    // The argument at the cursor, moving on; "" past the end, however often asked. Valid
    // until the list is changed.
    static const char* nextArg();
    static void rewindArgs();
    static void clearArgs();
    static void pushArg(const char* text);
    static void pushArg(std::string_view text);
    static std::int32_t argCount();

    // ---- creating objects through the class registry
    // Arguments up to argsEnd; argsEnd alone keeps the list as filled. Null for a null name,
    // an unknown class or a factory that answers null. The creation handler is not run.
    template <class... Args>
    static QZScriptableObject* create(const char* className, Args... args) {
        static_assert(sizeof...(Args) > 0, "create needs argsEnd last");
        if (className == nullptr)
            return nullptr;
        const char* list[] = {args...};
        fillArgs(list, sizeof...(Args));
        return createFilled(className);
    }
    // With the argument list as it stands.
    static QZScriptableObject* createFilled(const char* className);
    // Splits the argument text at blanks (a piece in double quotes keeps its blanks).
    static QZScriptableObject* createFromString(const char* className, const char* argText);
    // Splits as createFromString does into the argument list.
    static void splitArgs(std::string_view argText);
    static bool findClass(const char* className);
    // Clones every property of source onto the duplicate, gives it the source's class name,
    // and runs the class's creation handler with currentObject set to the duplicate.
    static void copyProperties(QZScriptableObject* source, QZScriptableObject* duplicate);
    static void registerInstance(QZScriptableObject* object, const char* className);
    static bool getAutoLoad();

    // Writes a getter's result into the buffer that QZSDataProperty hands it.
    static void writeResult(void* buffer, std::string_view text);
    static void writeResult(void* buffer, std::int32_t value);
    // The decimal integer at the start of a value text: leading blanks, a sign, digits; 0
    // for a text without digits or null; clamped to the 32-bit range ("4294967297" reads
    // 2147483647). The game reads its own numbers with parseScriptNumberWrapped, which keeps
    // the low 32 bits instead.
    static std::int32_t readIntClamped(const char* text);
    // The same of the value text a setter link is called with.
    static std::int32_t readIntClamped(const void* value) {
        return readIntClamped(static_cast<const char*>(value));
    }

    // ---- shared state
    // An argument whose first byte is 1 ends a variable argument list.
    static const char* const argsEnd;
    // The one "undefined" text, compared by pointer.
    static const char* const undefinedValue;
    // Depth of the script-driven property sets and method calls running (events are not
    // delivered while it is above 0).
    static std::int32_t inScriptCall;
    // The alert being prepared for events ignored during a script-driven call.
    static std::string pendingAlert;
    // 1 no such property, event or method; 2 it exists but failed. Never reset on success.
    static std::int32_t errorCode;
    // The object that raised the latest event.
    static QZScriptableObject* lastPass;
    // The object being duplicated or registered while a class's creation handler runs.
    static QZScriptableObject* currentObject;

    // Called with every scriptable object being destroyed, at the start of its destructor
    // (null: none).
    using DestroyHook = void (*)(QZScriptableObject* dying);
    static DestroyHook destroyHook;

protected:
    // The one-shot notice of a synchronous play; owned.
    QZLink* completionLink = nullptr;

private:
    static void fillArgs(const char* const* list, std::size_t count);
    std::int32_t invokeFound(QZScriptableObjectProperty* method);

    QZList<QZScriptableObjectProperty> properties;
    const char* className = nullptr;
};

// The setter of a row whose value is taken and thrown away: the set succeeds.
struct QZSIgnoreValue {};
inline constexpr QZSIgnoreValue kQZSIgnoreValue{};

// How a number row reads the value text (QZScriptableObject::readIntClamped, or the game's
// parseScriptNumberWrapped).
using QZSNumberParser = std::int32_t (*)(const char* text);

namespace qzsrow {

template <class> struct SetterArg;
template <class R, class A> struct SetterArg<R (*)(A)> { using type = std::remove_cvref_t<A>; };
template <class R, class C, class A> struct SetterArg<R (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
template <class R, class C, class A> struct SetterArg<R (C::*)(A) noexcept> {
    using type = std::remove_cvref_t<A>;
};

template <class V> constexpr bool kIsNumber = std::is_arithmetic_v<V> || std::is_enum_v<V>;

template <class V> void write(void* buffer, const V& value) {
    if constexpr (kIsNumber<V>)
        QZScriptableObject::writeResult(buffer, static_cast<std::int32_t>(value));
    else
        QZScriptableObject::writeResult(buffer, std::string_view(value));
}

template <class T, auto Get> void get(T& object, void* buffer) {
    if constexpr (std::is_member_object_pointer_v<decltype(Get)>)
        write(buffer, object.*Get);
    else if constexpr (!std::is_member_pointer_v<decltype(Get)>)
        write(buffer, Get());
    else if constexpr (std::is_invocable_v<decltype(Get), T&, void*>)
        (object.*Get)(buffer);
    else
        write(buffer, (object.*Get)());
}

// Told by the template argument itself: a comparison of function addresses is not a constant
// expression in every build (the sanitizers').
template <QZSNumberParser Parse> constexpr bool kHasParser = true;
template <> inline constexpr bool kHasParser<nullptr> = false;

template <class V, QZSNumberParser Parse> V read(const char* text) {
    if constexpr (kIsNumber<V>) {
        static_assert(kHasParser<Parse>, "a number row names its parser");
        return static_cast<V>(Parse(text));
    } else {
        return V(text);
    }
}

template <class T, auto Set, QZSNumberParser Parse> void set(T& object, void* value) {
    const char* text = static_cast<const char*>(value);
    if constexpr (std::is_member_object_pointer_v<decltype(Set)>) {
        using V = std::remove_cvref_t<decltype(object.*Set)>;
        static_assert(!std::is_pointer_v<V>, "a text member keeps its own copy");
        object.*Set = read<V, Parse>(text);
    } else if constexpr (!std::is_member_pointer_v<decltype(Set)>) {
        using V = typename SetterArg<decltype(Set)>::type;
        Set(read<V, Parse>(text));
    } else if constexpr (std::is_same_v<typename SetterArg<decltype(Set)>::type, void*>) {
        (object.*Set)(value);
    } else {
        using V = typename SetterArg<decltype(Set)>::type;
        (object.*Set)(read<V, Parse>(text));
    }
}

template <class T> void ignore(T&, void*) {}

template <class T, auto Set, QZSNumberParser Parse>
constexpr typename QZSDataRow<T>::Bound setterOf() {
    if constexpr (std::is_null_pointer_v<decltype(Set)>)
        return nullptr;
    else if constexpr (std::is_same_v<std::remove_cv_t<decltype(Set)>, QZSIgnoreValue>)
        return &ignore<T>;
    else
        return &set<T, Set, Parse>;
}

template <class T, auto Get> constexpr typename QZSDataRow<T>::Bound getterOf() {
    if constexpr (std::is_null_pointer_v<decltype(Get)>)
        return nullptr;
    else
        return &get<T, Get>;
}

} // namespace qzsrow

// A row bound to members in place of a hand-written setter and getter: Set and Get each name
// a data member, or a member function (a setter that takes the value, a getter that answers
// it, or one written as a link's, taking the value text or the result buffer as void*), or a
// class-wide (static) setter or getter of a value the class keeps for all its objects; Set
// may also be nullptr (a set fails, errorCode 2) or kQZSIgnoreValue (a set succeeds and
// changes nothing), Get nullptr ("undefined"). Numbers (any arithmetic or enum type) are
// read with Parse and cast to the member's type, which keeps the low bits of a narrower one,
// and written as "%d" of the value taken as 32 bits; anything else is text, set from the value
// text and written as it is. Stands in a QZSDataRow table beside the hand-written rows:
//     QZSNumberRow<&RPegGame::pegMovingZ, readIntClamped>{"pegMovingZ"},
//     QZSRow<&QZTrinket::setX, &QZTrinket::getX, readIntClamped>{"x"},
//     QZSRow<kQZSIgnoreValue, &RPuzzle::isSolved>{"isSolved"},
//     QZSRow<&RMap::setFinishX, &RMap::finishX>{"finishX"},
template <auto Set, auto Get, QZSNumberParser Parse = nullptr> struct QZSRow {
    const char* name;

    template <class T> constexpr operator QZSDataRow<T>() const {
        return QZSDataRow<T>(typename QZSDataRow<T>::BoundTag{}, name,
                             qzsrow::setterOf<T, Set, Parse>(), qzsrow::getterOf<T, Get>());
    }
};

// A number kept in a data member, read and written.
template <auto Member, QZSNumberParser Parse> using QZSNumberRow = QZSRow<Member, Member, Parse>;
// A text kept in a data member, read and written.
template <auto Member> using QZSTextRow = QZSRow<Member, Member>;

// A factory reads its arguments with QZScriptableObject::nextArg ("" = not given).
using QZSFactory = QZScriptableObject* (*)();

// One record of the class registry. Every scriptable module constructs one static record
// (class name literal, factory) in its static initialisers; its exit destroys it. A module
// spells it, in its unnamed namespace,
//     QZSR sRPegGameClass("RPegGame", RPegGame::create);
// not const: the registry writes the record's creation handler and component module.
class QZSR {
public:
    QZSR(const char* name, QZSFactory factory);
    QZSR(const QZSR&) = delete;
    QZSR& operator=(const QZSR&) = delete;
    ~QZSR();

    // Case-blind; with auto-loading on, tries the class's component library when the class
    // is not registered. Sets lastFound.
    static bool find(const char* className);
    static QZSR* lastFound;
    // The record of that class (case-blind), without loading anything.
    static QZSR* lookUp(std::string_view className);
    // The registry in registration order.
    static const QZList<QZSR>& registry();

    // Replaces the class's creation handler with a clone of the link (null removes it);
    // answers whether the class was found.
    static bool setCreationHandler(const char* className, const QZLink* handler);
    static void setAutoLoad(bool on);
    // Loads the component library of the class (or, with null, every "*.qcm" of the
    // component folder). Only identifiers (optionally followed by ".qcm") name a library;
    // libraries come only from the folder "components" beside the executable.
    static void loadComponents(const char* className);
    // Frees the component library of the named class, or of every record (null).
    static void unloadComponents(const char* className);
    // The folder "components" beside the executable (empty when that cannot be told).
    static std::string componentFolder();

    // Rewinds the argument list and calls the factory; sets the class name and registers
    // the interface of what it made.
    QZScriptableObject* callFactory();

    const char* name;
    QZSFactory factory;
    // The component library that supplied the class; null for the program's own.
    void* module = nullptr;
    // Owned, may be null.
    QZLink* creationHandler = nullptr;
};
