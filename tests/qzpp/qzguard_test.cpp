// The guard against an object deleted inside its own callback.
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

} // namespace
