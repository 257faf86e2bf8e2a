// A trinket that an object owns but that its window may destroy first (a window deletes every
// trinket still in it): the owner deletes it only while it is alive.
#pragma once

#include "qzguard.h"

template <class T> class HeldTrinket {
public:
    HeldTrinket() = default;
    HeldTrinket(const HeldTrinket&) = delete;
    HeldTrinket& operator=(const HeldTrinket&) = delete;
    ~HeldTrinket() { reset(nullptr); }

    // Deletes the trinket held (when alive) and holds the new one.
    void reset(T* next) {
        T* old = get();
        object = next;
        delete old;
    }
    // Gives the trinket up without deleting it.
    T* release() {
        T* t = get();
        object = nullptr;
        return t;
    }
    // The trinket, or null when none is held or it is gone.
    T* get() const { return object.get(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QZWeak<T> object;
};
