// Class-wide hooks: a link hook keeps its own clone and may be replaced by its own call; a
// function hook reads false until installed.
#include "qzhook.h"

#include <gtest/gtest.h>

namespace {

QZClassHook<QZLink> gHook;
int gCalls = 0;
void* gLastArgument = nullptr;

void count(void* argument) {
    ++gCalls;
    gLastArgument = argument;
}

// Replaces the hook from inside its own call, then reads its own link's argument: ASan
// reports the touch if the replaced link was freed at once.
struct SelfReplacing : QZLink {
    void call() override {}
    void callWith(void*) override {
        const QZLinkToFct next(count);
        gHook.set(&next);
        ++gCalls;
        gLastArgument = argument;
    }
    QZLink* clone() const override { return new SelfReplacing(*this); }
};

TEST(QZClassHook, ALinkHookKeepsItsOwnCloneAndSurvivesItsReplacement) {
    int object = 0;
    EXPECT_FALSE(gHook);
    gHook.callWith(&object); // nothing installed: nothing happens
    {
        const QZLinkToFct given(count);
        gHook.set(&given);
    }
    ASSERT_TRUE(gHook);
    gHook.callWith(&object);
    EXPECT_EQ(gCalls, 1) << "the hook called its clone after the given link went";
    EXPECT_EQ(gLastArgument, &object);

    {
        QZLinkCallScope scope; // as a destructor that tells the hook runs inside a call
        SelfReplacing self;
        self.argument = &gCalls;
        gHook.set(&self);
        gHook.callWith(&object);
    }
    EXPECT_EQ(gLastArgument, &gCalls);
    gHook.callWith(nullptr);
    EXPECT_EQ(gCalls, 3) << "the replacement is installed";
    gHook.set(nullptr);
    EXPECT_FALSE(gHook);
    EXPECT_EQ(gHook.get(), nullptr);
}

int twice(int n) {
    return 2 * n;
}

TEST(QZClassHook, AFunctionHookCallsThroughOnceInstalled) {
    QZClassHook<int (*)(int)> hook;
    EXPECT_FALSE(hook);
    hook.set(twice);
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook(21), 42);
    EXPECT_EQ(hook.get(), &twice);
}

} // namespace
