// QZList: a doubly linked list of item pointers with optional sorted insertion and an apply
// that may edit the list it walks, nested up to three deep. QZListLocator walks one list.
#pragma once

#include "qzdebug.h"

#include <cstdint>

// Calls through a member pointer of a second base trip GCC's vptr check, which takes the
// adjusted object for the derived one; the call itself is sound.
#ifndef QZ_NO_VPTR_CHECK
#if defined(__GNUC__) && !defined(__clang__)
#define QZ_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define QZ_NO_VPTR_CHECK
#endif
#endif

template <class T> struct QZListElement {
    explicit QZListElement(T* item) : data(item) {}

    T* data;
    QZListElement* prev = nullptr;
    QZListElement* next = nullptr;
};

template <class T> class QZListLocator;

// What apply calls (and find tests) for each item; find takes the first three only.
enum QZListCall : int {
    kQZListMember = 0,          // item->*member()
    kQZListMemberWithArg = 1,   // item->*memberWithArg(arg)
    kQZListFunction = 2,        // apply: function(item); find: function(item, arg)
    kQZListFunctionWithArg = 3, // apply only: functionWithArg(item, arg)
};

template <class T> class QZList {
public:
    using Element = QZListElement<T>;
    // Non-zero when the new item may stand after the existing one.
    using Compare = std::int32_t (*)(T* existing, T* item);
    using Member = std::int32_t (T::*)();
    using MemberWithArg = std::int32_t (T::*)(std::intptr_t);
    using Function = std::int32_t (*)(T*);
    using FunctionWithArg = std::int32_t (*)(T*, std::intptr_t);

    QZList() = default;
    QZList(const QZList& other) { *this = other; }
    ~QZList() { flush(false); }

    QZList& operator=(const QZList& other);

    // Sorted insertion searched from the tail; appends without compare. Null is ignored.
    void add(T* item);
    // Sorted insertion searched from the head; prepends without compare. Null is ignored.
    void addFromHead(T* item);
    // Unlinks the first element holding the item; answers the item or null.
    T* remove(T* item);
    bool contains(T* item) const;

    // Call kinds (QZListCall): any other kind, or a null callable, calls nothing.
    void apply(int kind, Member member, MemberWithArg memberWithArg, Function function,
               FunctionWithArg functionWithArg, std::intptr_t arg);
    void apply(Member member) { apply(kQZListMember, member, nullptr, nullptr, nullptr, 0); }
    void apply(MemberWithArg member, std::intptr_t arg) {
        apply(kQZListMemberWithArg, nullptr, member, nullptr, nullptr, arg);
    }
    void apply(Function function) {
        apply(kQZListFunction, nullptr, nullptr, function, nullptr, 0);
    }
    void apply(FunctionWithArg function, std::intptr_t arg) {
        apply(kQZListFunctionWithArg, nullptr, nullptr, nullptr, function, arg);
    }

    // The first item (from the head, or from the tail for findLast) whose test answers
    // non-zero. Kinds: kQZListMember, kQZListMemberWithArg, kQZListFunction (item, arg).
    // The test must not edit the list.
    T* find(int kind, Member member, MemberWithArg memberWithArg, FunctionWithArg function,
            std::intptr_t arg) const {
        return search(false, kind, member, memberWithArg, function, arg);
    }
    T* find(Member member) const { return find(kQZListMember, member, nullptr, nullptr, 0); }
    T* find(MemberWithArg member, std::intptr_t arg) const {
        return find(kQZListMemberWithArg, nullptr, member, nullptr, arg);
    }
    T* find(FunctionWithArg function, std::intptr_t arg) const {
        return find(kQZListFunction, nullptr, nullptr, function, arg);
    }
    T* findLast(int kind, Member member, MemberWithArg memberWithArg, FunctionWithArg function,
                std::intptr_t arg) const {
        return search(true, kind, member, memberWithArg, function, arg);
    }
    T* findLast(Member member) const {
        return findLast(kQZListMember, member, nullptr, nullptr, 0);
    }
    T* findLast(MemberWithArg member, std::intptr_t arg) const {
        return findLast(kQZListMemberWithArg, nullptr, member, nullptr, arg);
    }
    T* findLast(FunctionWithArg function, std::intptr_t arg) const {
        return findLast(kQZListFunction, nullptr, nullptr, function, arg);
    }

    // Empties the list, deleting the items too when asked. The chain is detached first, so
    // the items' destructors find the list empty, and running applies stop after their call.
    void flush(bool deleteItems);

    std::int32_t getCount() const { return count; }
    bool isEmpty() const { return count == 0; }
    // Depth of the running applies: -1 idle, 0 to 2 while one to three run.
    std::int32_t getTos() const { return tos; }
    const Element* getHead() const { return head; }
    const Element* getTail() const { return tail; }

    Compare compare = nullptr;

private:
    friend class QZListLocator<T>;

    void addToEmpty(T* item);
    void addFirst(T* item);
    void addLast(T* item);
    // Links a new element between p and its successor, which exists; answers the element.
    Element* linkBehind(Element* p, T* item);
    // Unlinks and releases e; answers its successor.
    Element* unlink(Element* e);
    T* search(bool fromTail, int kind, Member member, MemberWithArg memberWithArg,
              FunctionWithArg function, std::intptr_t arg) const;

    Element* head = nullptr;
    Element* tail = nullptr;
    Element* cursors[3] = {nullptr, nullptr, nullptr};
    std::int32_t tos = -1;
    std::int32_t count = 0;
};

template <class T> class QZListLocator {
public:
    explicit QZListLocator(QZList<T>& list) : element(list.head), list(&list) {}
    explicit QZListLocator(QZList<T>* list) : QZListLocator(*list) {}

    void first() { element = list->head; }
    void last() { element = list->tail; }
    // The current item; null past the end.
    T* current() const { return element ? element->data : nullptr; }
    // Steps n times toward the tail, staying past the end once there.
    QZListLocator& advance(std::int32_t n) {
        for (; n > 0 && element; --n)
            element = element->next;
        return *this;
    }
    // Postfix steps: answer the locator as it was, then move unless past the end.
    QZListLocator next() {
        QZListLocator before = *this;
        if (element)
            element = element->next;
        return before;
    }
    QZListLocator prev() {
        QZListLocator before = *this;
        if (element)
            element = element->prev;
        return before;
    }
    // Moves to the first element holding the item, or past the end.
    void find(T* item) {
        element = list->head;
        while (element && element->data != item)
            element = element->next;
    }
    // Insert next to the current element and move onto the new one; nothing for a null item
    // or past the end.
    void insertBefore(T* item);
    void insertAfter(T* item);
    // Unlinks the current element, moves to its successor and answers its item (not
    // deleted); null past the end.
    T* removeCurrent();

private:
    friend class QZList<T>;

    // Links a new element after the current one, which has a successor, and moves onto it.
    void linkAfter(T* item) { element = list->linkBehind(element, item); }

    QZListElement<T>* element;
    QZList<T>* list;
};

// ---- QZList

template <class T> QZList<T>& QZList<T>::operator=(const QZList& other) {
    if (&other == this)
        return *this;
    flush(false);
    compare = nullptr;
    for (const Element* e = other.head; e; e = e->next)
        add(e->data);
    compare = other.compare;
    return *this;
}

template <class T> void QZList<T>::addToEmpty(T* item) {
    head = tail = new Element(item);
    ++count;
}

template <class T> void QZList<T>::addFirst(T* item) {
    // A running apply never visits an element added at the head.
    Element* e = new Element(item);
    e->next = head;
    head->prev = e;
    head = e;
    ++count;
}

template <class T> void QZList<T>::addLast(T* item) {
    Element* e = new Element(item);
    e->prev = tail;
    tail->next = e;
    tail = e;
    ++count;
    // Levels on the last element (or done with the list) visit the new one too.
    for (std::int32_t level = 0; level <= tos; ++level)
        if (cursors[level] == nullptr)
            cursors[level] = e;
}

template <class T> QZListElement<T>* QZList<T>::linkBehind(Element* p, T* item) {
    Element* s = p->next;
    Element* e = new Element(item);
    e->prev = p;
    e->next = s;
    p->next = e;
    s->prev = e;
    ++count;
    for (std::int32_t level = 0; level <= tos; ++level)
        if (cursors[level] == s)
            cursors[level] = e;
    return e;
}

template <class T> QZListElement<T>* QZList<T>::unlink(Element* e) {
    Element* successor = e->next;
    if (successor)
        successor->prev = e->prev;
    else
        tail = e->prev;
    if (e->prev)
        e->prev->next = successor;
    else
        head = successor;
    --count;
    for (std::int32_t level = 0; level <= tos; ++level)
        if (cursors[level] == e)
            cursors[level] = successor;
    delete e;
    return successor;
}

template <class T> void QZList<T>::add(T* item) {
    if (item == nullptr)
        return;
    if (count == 0) {
        addToEmpty(item);
        return;
    }
    if (compare == nullptr) {
        addLast(item);
        return;
    }
    for (Element* e = tail; e; e = e->prev) {
        if (compare(e->data, item)) {
            if (e == tail)
                addLast(item);
            else
                linkBehind(e, item);
            return;
        }
    }
    addFirst(item);
}

template <class T> void QZList<T>::addFromHead(T* item) {
    if (item == nullptr)
        return;
    if (count == 0) {
        addToEmpty(item);
        return;
    }
    if (compare == nullptr) {
        addFirst(item);
        return;
    }
    for (Element* e = head; e; e = e->next) {
        if (!compare(e->data, item)) {
            if (e == head)
                addFirst(item);
            else
                linkBehind(e->prev, item);
            return;
        }
    }
    addLast(item);
}

template <class T> T* QZList<T>::remove(T* item) {
    QZListLocator<T> locator(*this);
    locator.find(item);
    return locator.removeCurrent();
}

template <class T> bool QZList<T>::contains(T* item) const {
    for (const Element* e = head; e; e = e->next)
        if (e->data == item)
            return true;
    return false;
}

template <class T>
QZ_NO_VPTR_CHECK void QZList<T>::apply(int kind, Member member, MemberWithArg memberWithArg,
                                       Function function, FunctionWithArg functionWithArg,
                                       std::intptr_t arg) {
    if (tos > 1)
        QZDebugFatal("tos > 1", "too many nested calls to apply", "..\\QZPP\\INCLUDE\\qzlist", 283);
    if (count == 0)
        return;
    if ((kind == kQZListMember && !member) || (kind == kQZListMemberWithArg && !memberWithArg) ||
        (kind == kQZListFunction && !function) ||
        (kind == kQZListFunctionWithArg && !functionWithArg))
        kind = -1;
    // The depth comes back even when a callable throws.
    struct Level {
        std::int32_t& tos;
        ~Level() { --tos; }
    };
    const std::int32_t level = ++tos;
    Level restore{tos};
    Element* e = head;
    while (e) {
        cursors[level] = e->next;
        T* item = e->data;
        switch (kind) {
        case kQZListMember:
            (item->*member)();
            break;
        case kQZListMemberWithArg:
            (item->*memberWithArg)(arg);
            break;
        case kQZListFunction:
            function(item);
            break;
        case kQZListFunctionWithArg:
            functionWithArg(item, arg);
            break;
        default:
            break;
        }
        // Nothing of e is read after the call: the callable may have removed it.
        e = cursors[level];
    }
}

template <class T>
QZ_NO_VPTR_CHECK T* QZList<T>::search(bool fromTail, int kind, Member member,
                                      MemberWithArg memberWithArg, FunctionWithArg function,
                                      std::intptr_t arg) const {
    if ((kind == kQZListMember && !member) || (kind == kQZListMemberWithArg && !memberWithArg) ||
        (kind == kQZListFunction && !function) || kind < kQZListMember || kind > kQZListFunction)
        return nullptr;
    for (Element* e = fromTail ? tail : head; e; e = fromTail ? e->prev : e->next) {
        T* item = e->data;
        std::int32_t hit = 0;
        switch (kind) {
        case kQZListMember:
            hit = (item->*member)();
            break;
        case kQZListMemberWithArg:
            hit = (item->*memberWithArg)(arg);
            break;
        default:
            hit = function(item, arg);
            break;
        }
        if (hit)
            return item;
    }
    return nullptr;
}

template <class T> void QZList<T>::flush(bool deleteItems) {
    if (count == 0)
        return;
    Element* e = head;
    head = tail = nullptr;
    count = 0;
    for (std::int32_t level = 0; level <= tos; ++level)
        cursors[level] = nullptr;
    while (e) {
        if (deleteItems && e->data)
            delete e->data;
        Element* successor = e->next;
        delete e;
        e = successor;
    }
}

// ---- QZListLocator

template <class T> void QZListLocator<T>::insertBefore(T* item) {
    if (item == nullptr || element == nullptr)
        return;
    if (element->prev) {
        element = element->prev;
        linkAfter(item);
    } else {
        list->addFirst(item);
        element = list->head;
    }
}

template <class T> void QZListLocator<T>::insertAfter(T* item) {
    if (item == nullptr || element == nullptr)
        return;
    if (element->next) {
        linkAfter(item);
    } else {
        list->addLast(item);
        element = list->tail;
    }
}

template <class T> T* QZListLocator<T>::removeCurrent() {
    if (element == nullptr)
        return nullptr;
    T* item = element->data;
    element = list->unlink(element);
    return item;
}
