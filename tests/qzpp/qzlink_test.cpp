// Links to functions and to members: calls, clones and rebinding.
#include "qzlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both members log their name in calls, but only withArg adds to args, so an empty args next to
// two calls means the no-argument member ran twice.
struct Target {
    void noArg() { calls.push_back("noArg"); }
    void withArg(void* arg) {
        calls.push_back("withArg");
        args.push_back(arg);
    }
    std::vector<std::string> calls;
    std::vector<void*> args;
};

char gText[] = "text";
char gOther[] = "other";

TEST(QZLinkToObj, CallAndCallWith) {
    struct Case {
        const char* what;
        bool hasObject;
        bool noArg;
        bool withArg;
        void* stored;
        std::vector<std::string> calls; // after call(), then callWith(gOther)
        std::vector<void*> args;
    };
    const Case cases[] = {
        {"null object", false, true, true, gText, {}, {}},
        {"no members", true, false, false, gText, {}, {}},
        {"no-argument member wins", true, true, true, gText, {"noArg", "noArg"}, {}},
        {"argument member", true, false, true, gText, {"withArg", "withArg"}, {gText, gOther}},
        {"argument member, none stored",
         true,
         false,
         true,
         nullptr,
         {"withArg", "withArg"},
         {nullptr, gOther}},
    };
    for (const Case& c : cases) {
        Target target;
        QZLinkToObj<Target> link(c.hasObject ? &target : nullptr,
                                 c.noArg ? &Target::noArg : nullptr,
                                 c.withArg ? &Target::withArg : nullptr, c.stored);
        // The calls go through a QZLink reference, so each case checks what a caller gets that
        // knows nothing of Target.
        QZLink& base = link;
        base.call();
        base.callWith(gOther);
        EXPECT_EQ(target.calls, c.calls) << c.what;
        EXPECT_EQ(target.args, c.args) << c.what;
        EXPECT_EQ(link.argument, c.stored) << c.what; // calling changes nothing
    }
}

TEST(QZLinkToObj, ShortConstructors) {
    Target target;
    QZLinkToObj<Target> plain(&target, &Target::noArg);
    QZLinkToObj<Target> withArg(&target, &Target::withArg, gText);
    QZLinkToObj<Target> withoutArg(&target, &Target::withArg);
    plain.call();
    withArg.call();
    withoutArg.call();
    // Three calls leave only two args, because noArg records none. The link built without an
    // argument passes nullptr to withArg.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"noArg", "withArg", "withArg"}));
    EXPECT_EQ(target.args, (std::vector<void*>{gText, nullptr}));
}

TEST(QZLinkToObj, CloneSharesObjectMembersAndArgument) {
    Target target;
    // The no-argument member must be null here: when both are set it wins, and gText would never
    // reach args.
    QZLinkToObj<Target> link(&target, nullptr, &Target::withArg, gText);
    // The caller owns what clone() returns. unique_ptr deletes it through a QZLink pointer, which
    // the language allows only with a virtual destructor in the base.
    std::unique_ptr<QZLink> clone(link.clone());
    EXPECT_EQ(clone->argument, static_cast<void*>(gText)); // the same text, not a copy
    EXPECT_EQ(clone->getObject(), &target);
    clone->call();
    clone.reset(); // deleting the clone leaves the original, its object and its text alone
    link.call();
    EXPECT_EQ(target.args, (std::vector<void*>{gText, gText}));
    EXPECT_STREQ(gText, "text");
}

TEST(QZLinkToObj, SetObjectRebinds) {
    Target first, second;
    QZLinkToObj<Target> link(&first, &Target::noArg);
    std::unique_ptr<QZLink> copy(link.clone());
    // Rebinding the clone must not reach the original. The later call therefore adds to
    // second.calls only and first.calls stays empty.
    copy->setObject(&second);
    EXPECT_EQ(copy->getObject(), &second);
    EXPECT_EQ(link.getObject(), &first);
    copy->call();
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
    // A link rebound to null stays callable and does nothing, so the count is still 1 after the
    // next call.
    copy->setObject(nullptr);
    copy->call();
    EXPECT_EQ(second.calls.size(), 1u);
}

// A class with two bases: links may bind members of either.
struct First {
    // Virtual functions in both bases give each its own part of Both, and with common ABIs the
    // Second part does not start at the address of the whole object.
    virtual ~First() = default;
    void hitFirst() { firstThis = this; }
    First* firstThis = nullptr;
};
struct Second {
    virtual ~Second() = default;
    void hitSecond(void* arg) {
        secondThis = this;
        secondArg = arg;
    }
    Second* secondThis = nullptr;
    void* secondArg = nullptr;
};
struct Both : First, Second {};

TEST(QZLinkToObj, MembersOfEitherBase) {
    Both both;
    QZLinkToObj<Both> first(&both, &Both::hitFirst);
    QZLinkToObj<Both> second(&both, &Both::hitSecond, gText);
    std::unique_ptr<QZLink> clone(second.clone());
    // The link was made for Both, so it gets the address of the whole object. The shift to the
    // Second part has to happen when the member is called.
    clone->setObject(&both);
    first.call();
    clone->call();
    EXPECT_EQ(both.firstThis, static_cast<First*>(&both));
    // static_cast yields the adjusted address of the Second part, so a call made with an
    // unadjusted this pointer would fail here.
    EXPECT_EQ(both.secondThis, static_cast<Second*>(&both));
    EXPECT_EQ(both.secondArg, gText);
}

std::vector<void*> gFctArgs;
void record(void* arg) {
    gFctArgs.push_back(arg);
}

TEST(QZLinkToFct, CallCloneAndObject) {
    gFctArgs.clear();
    QZLinkToFct link(record, gText);
    link.call();
    link.callWith(gOther);
    std::unique_ptr<QZLink> clone(link.clone());
    EXPECT_EQ(clone->argument, static_cast<void*>(gText));
    clone->setObject(gOther); // no effect
    EXPECT_EQ(clone->getObject(), nullptr);
    clone->call();
    // With a null function both call forms do nothing, so this link adds no entry to the four
    // expected below.
    QZLinkToFct none(nullptr, gText);
    none.call();
    none.callWith(gOther);
    QZLinkToFct noArgument(record);
    noArgument.call();
    EXPECT_EQ(gFctArgs, (std::vector<void*>{gText, gOther, gText, nullptr}));
}

// A holder whose link's target deletes the link from inside the call.
struct Holder {
    // The link's own call is still on the stack while it is deleted here, so nothing in the link
    // may be read once this member returns. Clearing the pointer lets the test store the next
    // clone.
    void drop() {
        delete link;
        link = nullptr;
        ++dropped;
    }
    void dropWith(void* arg) {
        delete link;
        link = nullptr;
        // arg was passed by value, so it is still usable after the link that supplied it is gone.
        lastArg = arg;
        ++dropped;
    }
    QZLink* link = nullptr;
    void* lastArg = nullptr;
    int dropped = 0;
};

Holder* gHolder = nullptr;
void dropFromFunction(void*) {
    gHolder->drop();
}

TEST(QZLink, TargetMayDeleteTheLinkDuringItsCall) {
    Holder holder;
    gHolder = &holder;
    // drop uses delete, so the link must come from the heap. The temporary ends with this
    // statement and only its clone is kept.
    holder.link = QZLinkToObj<Holder>(&holder, &Holder::drop).clone();
    holder.link->call();
    holder.link = QZLinkToObj<Holder>(&holder, &Holder::drop).clone();
    holder.link->callWith(gText);
    holder.link = QZLinkToObj<Holder>(&holder, &Holder::dropWith, gText).clone();
    holder.link->call();
    EXPECT_EQ(holder.lastArg, gText);
    holder.link = QZLinkToObj<Holder>(&holder, &Holder::dropWith).clone();
    holder.link->callWith(gOther);
    EXPECT_EQ(holder.lastArg, gOther);
    holder.link = QZLinkToFct(dropFromFunction).clone();
    holder.link->call();
    holder.link = QZLinkToFct(dropFromFunction).clone();
    holder.link->callWith(gText);
    // Three kinds of target, each run once by call and once by callWith, give six deletions.
    EXPECT_EQ(holder.dropped, 6);
    EXPECT_EQ(holder.link, nullptr);
}

} // namespace
