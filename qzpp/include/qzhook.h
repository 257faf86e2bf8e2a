// Class-wide hooks: a function or a link that every object of a class shares, through which
// the class reaches a service outside it (a loader, a sound player, a death notifier). The
// program's set-up installs them; a hook not installed reads false and makes what needs it
// do nothing. Each class keeps its hook as a static member and names its accessors.
#pragma once

#include <utility>

#include "qzlink.h"

// Fn is a function pointer type.
template <class Fn> class QZClassHook {
public:
    constexpr QZClassHook() = default;

    void set(Fn function) { function_ = function; }
    Fn get() const { return function_; }
    explicit operator bool() const { return function_ != nullptr; }
    // Only when installed.
    template <class... Args> decltype(auto) operator()(Args&&... args) const {
        return function_(std::forward<Args>(args)...);
    }

private:
    Fn function_ = nullptr;
};

// A link hook keeps its own clone of the link it is given.
template <> class QZClassHook<QZLink> {
public:
    constexpr QZClassHook() = default;

    // Stores a clone (null clears the hook) and retires the link held before, which may be
    // the one whose call sets the new.
    void set(const QZLink* link) { QZLinkReplace(link_, link); }
    QZLink* get() const { return link_; }
    explicit operator bool() const { return link_ != nullptr; }
    // Calls the hook with the argument when one is installed.
    void callWith(void* argument) const {
        if (link_)
            link_->callWith(argument);
    }

private:
    QZLink* link_ = nullptr;
};
