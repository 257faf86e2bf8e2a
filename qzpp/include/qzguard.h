// The one guard against an object deleted inside its own callback: a class that fires
// events derives from QZGuarded, and the firing code holds a QZGuard across each call.
#pragma once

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

private:
    friend class QZGuard;
    // Made on the first guard and kept: no allocation per callback after that.
    mutable std::shared_ptr<bool> alive_;
};

class QZGuard {
public:
    explicit QZGuard(const QZGuarded& object) {
        if (!object.alive_)
            object.alive_ = std::make_shared<bool>(true);
        alive_ = object.alive_;
    }
    QZGuard(const QZGuard&) = delete;
    QZGuard& operator=(const QZGuard&) = delete;

    // False once the guarded object has been destroyed.
    bool alive() const { return *alive_; }
    explicit operator bool() const { return alive(); }

private:
    std::shared_ptr<bool> alive_;
};
