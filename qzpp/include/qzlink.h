// Links: callbacks to a plain function or to a member function of one bound object, with one
// stored pointer-sized argument. A link owns neither its object nor its argument; whoever
// keeps a link keeps its own clone.
#pragma once

#include <cstddef>

// Calls through a member pointer of a second base trip GCC's vptr check, which takes the
// adjusted object for the derived one; the call itself is sound.
#ifndef QZ_NO_VPTR_CHECK
#if defined(__GNUC__) && !defined(__clang__)
#define QZ_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define QZ_NO_VPTR_CHECK
#endif
#endif

class QZLink {
public:
    explicit QZLink(void* argument = nullptr) : argument(argument) {}
    virtual ~QZLink() = default;

    // Calls the target with the stored argument.
    virtual void call() = 0;
    // Calls the target with the given argument in place of the stored one.
    virtual void callWith(void* argument) = 0;
    // A new heap copy, owned by the caller.
    virtual QZLink* clone() const = 0;
    // Rebinds the link to another object; nothing for a link without one.
    virtual void setObject(void*) {}
    virtual void* getObject() const { return nullptr; }

    void* argument;

protected:
    QZLink(const QZLink&) = default;
    QZLink& operator=(const QZLink&) = default;
};

class QZLinkToFct : public QZLink {
public:
    using Function = void (*)(void*);

    explicit QZLinkToFct(Function function, void* argument = nullptr)
        : QZLink(argument), function(function) {}
    QZLinkToFct(const QZLinkToFct&) = default;
    QZLinkToFct& operator=(const QZLinkToFct&) = default;

    void call() override {
        if (function)
            function(argument);
    }
    void callWith(void* given) override {
        if (function)
            function(given);
    }
    QZLink* clone() const override { return new QZLinkToFct(*this); }

    Function function;
};

template <class T> class QZLinkToObj : public QZLink {
public:
    using MemberNoArg = void (T::*)();
    using MemberWithArg = void (T::*)(void*);

    QZLinkToObj(T* object, MemberNoArg memberNoArg, MemberWithArg memberWithArg,
                void* argument = nullptr)
        : QZLink(argument), object(object), memberNoArg(memberNoArg), memberWithArg(memberWithArg) {
    }
    QZLinkToObj(T* object, MemberNoArg memberNoArg)
        : QZLinkToObj(object, memberNoArg, nullptr, nullptr) {}
    QZLinkToObj(T* object, MemberWithArg memberWithArg, void* argument = nullptr)
        : QZLinkToObj(object, nullptr, memberWithArg, argument) {}
    QZLinkToObj(const QZLinkToObj&) = default;
    QZLinkToObj& operator=(const QZLinkToObj&) = default;

    // The member runs last: the link is not touched after it returns, so the member may
    // delete the link.
    void call() override { invoke(argument); }
    void callWith(void* given) override { invoke(given); }
    QZLink* clone() const override { return new QZLinkToObj(*this); }
    void setObject(void* newObject) override { object = static_cast<T*>(newObject); }
    void* getObject() const override { return object; }

    T* object;
    MemberNoArg memberNoArg;
    MemberWithArg memberWithArg;

private:
    QZ_NO_VPTR_CHECK void invoke(void* given) {
        if (object == nullptr)
            return;
        if (memberNoArg)
            (object->*memberNoArg)();
        else if (memberWithArg)
            (object->*memberWithArg)(given);
    }
};

// A link may be let go during its own call. Calls made inside a QZLinkCallScope are covered:
// QZLinkRetire frees a link at once outside any scope, else when the outermost scope closes.
class QZLinkCallScope {
public:
    QZLinkCallScope();
    ~QZLinkCallScope();
    QZLinkCallScope(const QZLinkCallScope&) = delete;
    QZLinkCallScope& operator=(const QZLinkCallScope&) = delete;
};

void QZLinkRetire(QZLink* link);

// Retires the link held in a slot and leaves the slot empty.
inline void QZLinkRetire(QZLink*& slot, std::nullptr_t) {
    QZLink* gone = slot;
    slot = nullptr;
    QZLinkRetire(gone);
}

// A heap copy of the link, or null for none.
inline QZLink* QZLinkClone(const QZLink* link) {
    return link ? link->clone() : nullptr;
}

// Puts a copy of the link (or none) in the slot and retires the link the slot held, which may
// be the one whose call sets the new.
inline void QZLinkReplace(QZLink*& slot, const QZLink* link) {
    QZLink* copy = QZLinkClone(link);
    QZLinkRetire(slot);
    slot = copy;
}
