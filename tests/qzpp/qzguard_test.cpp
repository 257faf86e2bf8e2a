// The guard against an object deleted inside its own callback, and the weak pointer on it.
#include "qzguard.h"
#include "qzlink.h"

#include <gtest/gtest.h>

namespace {

struct Firer : QZGuarded {
    QZLink* link = nullptr;
    int afterCall = 0;
    // Fires the link; touches nothing of itself when the link deleted it.
    void fire() {
        QZGuard guard(*this);
        link->call();
        if (!guard)
            return;
        ++afterCall;
    }
};

void deleteFirer(void* firer) {
    delete static_cast<Firer*>(firer);
}
void nothing(void*) {}

TEST(QZGuard, SeesTheObjectDeletedDuringItsOwnCallback) {
    auto* firer = new Firer;
    QZLinkToFct kill(deleteFirer, firer);
    firer->link = &kill;
    firer->fire(); // ASan reports any touch of the freed object
}

TEST(QZGuard, StaysAliveAcrossCallsAndCopiesHaveTheirOwnLife) {
    Firer firer;
    QZLinkToFct keep(nothing);
    firer.link = &keep;
    firer.fire();
    firer.fire();
    EXPECT_EQ(firer.afterCall, 2);

    auto* copy = new Firer(firer);
    QZGuard original(firer);
    QZGuard copied(*copy);
    delete copy;
    EXPECT_TRUE(original.alive());
    EXPECT_FALSE(copied.alive());
}

// A weak pointer held across the object's callback, as a window holds its target.
struct Holder {
    QZWeak<Firer> firer;
    bool nullInside = false;
    void onFire() { nullInside = firer.get() == nullptr; }
};

void holderSees(void* holder) {
    static_cast<Holder*>(holder)->onFire();
}

void deleteHeld(void* holder) {
    auto* h = static_cast<Holder*>(holder);
    delete h->firer.get();
    h->onFire();
}

TEST(QZWeak, ReadsNullOnceItsObjectIsGone) {
    auto* firer = new Firer;
    QZWeak<Firer> weak(firer);
    QZWeak<Firer> copy = weak;
    EXPECT_EQ(weak, firer);
    EXPECT_EQ(weak->afterCall, 0);
    delete firer;
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak);
    EXPECT_EQ(copy, nullptr) << "a copy shares the object's life";
    EXPECT_TRUE(weak.gone());

    QZWeak<Firer> never;
    EXPECT_EQ(never, nullptr);
    EXPECT_FALSE(never.gone()) << "never given an object is not gone";
    weak = nullptr;
    EXPECT_FALSE(weak.gone()) << "a reset forgets the object that went";
}

TEST(QZWeak, ReadsNullInsideTheCallbackThatDeletedItsObject) {
    Holder holder;
    holder.firer = new Firer;
    QZLinkToFct kill(deleteHeld, &holder);
    holder.firer->link = &kill;
    holder.firer->fire(); // ASan reports any touch of the freed object
    EXPECT_TRUE(holder.nullInside);
    EXPECT_EQ(holder.firer, nullptr);

    // While it lives, the callback sees it.
    Firer alive;
    holder.firer = &alive;
    QZLinkToFct look(holderSees, &holder);
    alive.link = &look;
    alive.fire();
    EXPECT_FALSE(holder.nullInside);
    EXPECT_EQ(alive.afterCall, 1);
}

// Revokes its guards first thing, as a destructor that calls out afterwards does, and says
// what it saw of itself then.
struct Revoker : QZGuarded {
    QZWeak<Revoker>* watcher = nullptr;
    bool* goneWhileDying = nullptr;
    ~Revoker() {
        revokeGuards();
        if (goneWhileDying)
            *goneWhileDying = watcher->get() == nullptr && !QZGuard(*this);
    }
    void revoke() { revokeGuards(); }
};

TEST(QZWeak, CopiesOfTheObjectAndRevokedGuards) {
    Firer original;
    auto* copy = new Firer(original);
    QZWeak<Firer> toOriginal(&original), toCopy(copy);
    delete copy;
    EXPECT_EQ(toOriginal, &original) << "a copy of the object has a life of its own";
    EXPECT_EQ(toCopy, nullptr);

    QZWeak<Revoker> watcher;
    bool goneWhileDying = false;
    auto* dying = new Revoker;
    watcher = dying;
    dying->watcher = &watcher;
    dying->goneWhileDying = &goneWhileDying;
    delete dying;
    EXPECT_TRUE(goneWhileDying) << "null from the revoke on, inside the destructor";
    EXPECT_TRUE(watcher.gone());

    // Revoked before anything guarded or pointed at it: later guards read it gone too.
    Revoker early;
    early.revoke();
    EXPECT_FALSE(QZGuard(early));
    EXPECT_EQ(QZWeak<Revoker>(&early), nullptr);
}

} // namespace
