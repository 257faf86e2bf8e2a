// The death-interest registry.
#include "deathint.h"

#include "qzlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A party that records what it was told.
struct Party {
    std::string name;
    std::vector<std::string>* told;
    // Called after the entry is stored, so whatever a party triggers from here is listed after the
    // party itself.
    void (*onTold)(Party*, void*) = nullptr;
    static inline char* base = nullptr;
    void died(void* object) {
        // An entry is the party's name and the object's byte offset from base: party a2 told of
        // object(7) records "a2@7".
        told->push_back(name + "@" + std::to_string(static_cast<char*>(object) - base));
        if (onTold)
            onTold(this, object);
    }
    // The link holds this party's address, so the party must stay in place for as long as the link
    // may be called.
    QZLinkToObj<Party> link() { return QZLinkToObj<Party>(this, &Party::died); }
};

class DeathInterestTest : public ::testing::Test {
public:
    void* object(int n) { return objects + n; }

protected:
    void SetUp() override { Party::base = objects; }
    // The registry is reached through free functions and outlives the fixture. Emptying it here
    // keeps one test's interests, which refer to parties on its stack, from reaching the next
    // test.
    void TearDown() override { clearDeathInterests(); }
    // Only the addresses serve as objects; the tests never read the bytes.
    alignas(8) char objects[200];
    std::vector<std::string> told;
};

TEST_F(DeathInterestTest, SecondRegistrationReplacesTheLinkAndNullLinksAreSilent) {
    Party a{"a", &told}, a2{"a2", &told}, quiet{"quiet", &told};
    QZLinkToObj<Party> first = a.link();
    QZLinkToObj<Party> second = a2.link();
    registerDeathInterest(object(7), &a, &first);
    registerDeathInterest(object(7), &a, &second); // same party: replaced
    registerDeathInterest(object(7), &quiet, nullptr);
    // Two parties, not three registrations: a counts once although it registered twice, and quiet
    // counts although its link is null.
    EXPECT_EQ(deathInterestCount(object(7)), 2);
    notifyObjectDeath(object(7));
    EXPECT_EQ(told, (std::vector<std::string>{"a2@7"}));
    EXPECT_FALSE(hasDeathRecord(object(7)));

    // A new object at the same address starts with nothing.
    notifyObjectDeath(object(7));
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(DeathInterestTest, WithdrawnInterestsKeepAnEmptyRecord) {
    Party a{"a", &told};
    QZLinkToObj<Party> l = a.link();
    registerDeathInterest(object(3), &a, &l);
    removeDeathInterest(object(3), &a);
    removeDeathInterest(object(3), &a); // nothing left to withdraw
    removeDeathInterest(object(4), &a); // nobody watches it
    EXPECT_TRUE(hasDeathRecord(object(3)));
    // Withdrawing the last interest leaves a record with a count of 0; the death notice below is
    // what removes it.
    EXPECT_EQ(deathInterestCount(object(3)), 0);
    notifyObjectDeath(object(3));
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(hasDeathRecord(object(3)));
}

TEST_F(DeathInterestTest, PartiesWithdrawingDuringTheWalk) {
    // b withdraws itself (as a container does) and c's interest; d is still told.
    static Party* sC = nullptr;
    // onTold is a plain function pointer, so the lambda can't capture c and reaches it through the
    // static sC.
    Party b{"b", &told, [](Party* self, void* o) {
                removeDeathInterest(o, self);
                removeDeathInterest(o, sC);
            }};
    Party c{"c", &told}, d{"d", &told};
    sC = &c;
    QZLinkToObj<Party> lb = b.link(), lc = c.link(), ld = d.link();
    registerDeathInterest(object(5), &b, &lb);
    registerDeathInterest(object(5), &c, &lc);
    registerDeathInterest(object(5), &d, &ld);
    notifyObjectDeath(object(5));
    EXPECT_EQ(told, (std::vector<std::string>{"b@5", "d@5"}));
    EXPECT_FALSE(hasDeathRecord(object(5)));
}

TEST_F(DeathInterestTest, NotificationsNest) {
    // Told of 1, e destroys 2, whose party is told from inside the first walk.
    static DeathInterestTest* sTest = nullptr;
    sTest = this;
    Party e{"e", &told, [](Party*, void*) { notifyObjectDeath(sTest->object(2)); }};
    Party f{"f", &told};
    QZLinkToObj<Party> le = e.link(), lf = f.link();
    registerDeathInterest(object(1), &e, &le);
    registerDeathInterest(object(1), &f, &lf);
    registerDeathInterest(object(2), &f, &lf);
    notifyObjectDeath(object(1));
    // e@1 is stored before e's hook announces object 2, which adds f@2; only then does the outer
    // walk go on to f@1.
    EXPECT_EQ(told, (std::vector<std::string>{"e@1", "f@2", "f@1"}));
    EXPECT_FALSE(hasDeathRecord(object(1)));
    EXPECT_FALSE(hasDeathRecord(object(2)));
}

TEST_F(DeathInterestTest, TearDownFreesEverything) {
    Party a{"a", &told};
    QZLinkToObj<Party> l = a.link();
    // One party and one link serve fifty objects, so the records are kept per object.
    for (int i = 0; i < 50; ++i)
        registerDeathInterest(object(i), &a, &l);
    clearDeathInterests();
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(hasDeathRecord(object(i)));
    notifyObjectDeath(object(10));
    EXPECT_TRUE(told.empty());
}

} // namespace
