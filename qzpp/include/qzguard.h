// The one guard against an object deleted inside its own callback: a class that fires
// events derives from QZGuarded, and the firing code holds a QZGuard across each call.
// QZWeak is the same guard kept as a pointer: it reads null once its object is gone.
#pragma once

#include <cstddef>
#include <memory>

class QZGuarded {
public:
    QZGuarded() = default;
    // A copy is a new object with a life of its own.
    QZGuarded(const QZGuarded&) {}
    QZGuarded& operator=(const QZGuarded&) { return *this; }
    ~QZGuarded() {
        if (alive_)
            *alive_ = false;
    }

protected:
    // From here on every guard and weak pointer of the object reads it gone: for a destructor
    // that still calls out after the object has left the places that pointed at it.
    void revokeGuards() {
        if (alive_)
            *alive_ = false;
        else
            alive_ = goneFlag();
    }

private:
    friend class QZGuard;
    template <class T> friend class QZWeak;

    // Made on the first guard and kept: no allocation per callback after that.
    const std::shared_ptr<bool>& aliveFlag() const {
        if (!alive_)
            alive_ = std::make_shared<bool>(true);
        return alive_;
    }
    // The flag of every object revoked before anything guarded it; never set, never freed.
    static const std::shared_ptr<bool>& goneFlag() {
        static const auto* gone = new std::shared_ptr<bool>(std::make_shared<bool>(false));
        return *gone;
    }

    mutable std::shared_ptr<bool> alive_;
};

class QZGuard {
public:
    explicit QZGuard(const QZGuarded& object) : alive_(object.aliveFlag()) {}
    QZGuard(const QZGuard&) = delete;
    QZGuard& operator=(const QZGuard&) = delete;

    // False once the guarded object has been destroyed.
    bool alive() const { return *alive_; }
    explicit operator bool() const { return alive(); }

private:
    std::shared_ptr<bool> alive_;
};

// A pointer to a QZGuarded object that reads null once the object is gone (destroyed, or
// revoked by its destructor). T need be complete only where a weak pointer is made from a T*.
template <class T> class QZWeak {
public:
    constexpr QZWeak() = default;
    constexpr QZWeak(std::nullptr_t) {}
    explicit QZWeak(T* object) { reset(object); }
    QZWeak& operator=(T* object) {
        reset(object);
        return *this;
    }
    QZWeak& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // The object, or null when none was given or it is gone.
    T* get() const { return object_ && *alive_ ? object_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    // It was given an object, which has gone since (a weak pointer never set, or reset, is
    // not gone).
    bool gone() const { return object_ && !*alive_; }

    // Clearing is a store: the flag stays until another object replaces it, so that code which
    // lets go of an object on a hot path pays no release.
    void reset() { object_ = nullptr; }
    void reset(T* object) {
        if (!object) {
            reset();
            return;
        }
        alive_ = static_cast<const QZGuarded&>(*object).aliveFlag();
        object_ = object;
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<bool> alive_; // set whenever object_ is
};
