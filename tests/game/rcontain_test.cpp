// The container base: the held list with its events, enabling and disabling, carrying the
// answers along, the script properties, and what each side learns when the other is destroyed.
#include "dragfix.h"

#include "deathint.h"

using namespace dragtest;
using actiontest::Lines;

namespace {

// The two factories hand back raw pointers that nothing in this class deletes, so each test owns
// them through a unique_ptr or deletes them by hand. Each one registers its journal listener under
// the same text it gives the object, which is why journal lines read as that name, a colon and the
// event.
class RContainerTest : public DragTest {
protected:
    BoxContainer* container(const QZRect& r = QZRect(200, 100, 260, 140), const char* attr = "c") {
        auto* c = new BoxContainer(window.get(), r, 5, attr);
        listenContainer(c, attr);
        return c;
    }
    BoxAnswer* answer(int x = 10, int y = 10, const char* name = "a") {
        auto* a = new BoxAnswer(window.get(), x, y, 10, name);
        listenAnswer(a, name);
        return a;
    }
};

TEST_F(RContainerTest, PlacingAndRemovingKeepOneEntryPerAnswer) {
    std::unique_ptr<BoxContainer> c(container());
    std::unique_ptr<BoxAnswer> a(answer()), b(answer(40, 10, "b"));
    EXPECT_EQ(c->getZ(), 5);
    EXPECT_EQ(c->isMovable(), 0);
    EXPECT_EQ(c->isTouchy(), 0);
    EXPECT_EQ(c->duplicate(), nullptr);

    c->answerPlaced(a.get());
    c->answerPlaced(a.get()); // held already: still one entry
    c->answerPlaced(b.get());
    EXPECT_EQ(c->answerCount(), 2);
    EXPECT_STREQ(c->getProperty("answerCount"), "2");
    // Placing a twice neither added a second entry nor moved it behind b: the list keeps the order
    // of first placement.
    EXPECT_EQ(c->getAnswers().getHead()->data, a.get());

    c->removeAnswer(a.get());
    c->removeAnswer(a.get()); // not held: nothing removed, the event still fires
    EXPECT_EQ(c->answerCount(), 1);
    c->answerFlyOn(b.get());
    c->answerFlyOff(b.get());
    // Three answerPlaced lines stand against two entries, and two answerRemoved lines against one
    // removal. The events follow the calls, so a handler cannot work out answerCount by counting
    // them.
    EXPECT_EQ(journal(),
              (Lines{"c:answerPlaced", "c:answerPlaced", "c:answerPlaced", "c:answerRemoved",
                     "c:answerRemoved", "c:answerFlyOn", "c:answerFlyOff"}));
}

TEST_F(RContainerTest, EnablingUnlocksAndDisablingLocksEveryHeldAnswer) {
    std::unique_ptr<BoxContainer> c(container());
    std::unique_ptr<BoxAnswer> a(answer()), b(answer(40, 10, "b")), free(answer(70, 10, "f"));
    c->answerPlaced(a.get());
    c->answerPlaced(b.get());
    a->lock(); // as a kind locks a correct answer

    struct Step {
        const char* value;
        int enabled;
        int touchy;
    };
    // The text is read as a number and anything but zero becomes 1: "7" and " 2" read back as "1",
    // while "x" has no digits and gives 0. From the second step on, each value flips the state
    // left by the one before, so a step that did nothing would fail.
    const Step steps[] = {{"1", 1, 1}, {"0", 0, 0}, {"7", 1, 1}, {"x", 0, 0}, {" 2", 1, 1}};
    for (const Step& s : steps) {
        c->setProperty("enabled", s.value);
        EXPECT_STREQ(c->getProperty("enabled"), std::to_string(s.enabled).c_str()) << s.value;
        EXPECT_EQ(c->isEnabled(), s.enabled != 0);
        for (BoxAnswer* held : {a.get(), b.get()}) {
            EXPECT_EQ(held->isTouchy(), s.touchy) << s.value;
            // The lock has to reach the trinket as well, or a locked answer could still be dragged
            // by it.
            EXPECT_EQ(held->getTrinket(1)->isMovable(), s.touchy) << s.value;
        }
        EXPECT_EQ(free->isTouchy(), 1) << "an answer not held is left alone";
    }
    std::int32_t score = 0;
    c->disable();
    EXPECT_FALSE(c->accepts(free.get(), score));
}

TEST_F(RContainerTest, MovingTheContainerCarriesItsAnswers) {
    std::unique_ptr<BoxContainer> c(container());
    std::unique_ptr<BoxAnswer> a(answer()), free(answer(70, 10, "f"));
    a->setPosition(210, 110);
    // The qualified name bypasses virtual dispatch, so an override in BoxContainer cannot run and
    // the answer stays at 210,110, the start for the sums below.
    c->RContainer::answerPlaced(a.get()); // where it stands

    std::int32_t dx = 15, dy = -5;
    c->offset(dx, dy);
    EXPECT_EQ(c->getX(), 215);
    EXPECT_EQ(a->getX(), 225);
    EXPECT_EQ(a->getY(), 105);
    EXPECT_EQ(free->getX(), 70);

    // Going from x 215 to 100 is an offset of -115, which takes the answer from 225 to 110. The
    // setPosition below then adds 200 across and 105 down, giving 310 and 210.
    c->setProperty("x", "100"); // the group's position properties offset it
    EXPECT_EQ(c->getX(), 100);
    EXPECT_EQ(a->getX(), 110);
    c->setPosition(300, 200);
    EXPECT_EQ(a->getX(), 310);
    EXPECT_EQ(a->getY(), 210);
    EXPECT_EQ(a->getHomeX(), 10) << "home points stay";
    EXPECT_EQ(a->getHomeY(), 10);
}

TEST_F(RContainerTest, ScriptProperties) {
    std::unique_ptr<BoxContainer> c(container());
    std::unique_ptr<BoxAnswer> a(answer());
    struct Case {
        const char* name;
        const char* write;
        const char* read;
    };
    // Every write is accepted with a nonzero result, even for the three computed properties, whose
    // value stays that of an empty container. The two settings keep the number itself, so "-2"
    // reads back as "-2" and is not reduced to 1 as "enabled" is.
    const Case cases[] = {
        {"lockCorrectAnswers", "3", "3"},
        {"lockCorrectAnswers", "no", "0"},
        {"rejectIncorrectAnswers", "1", "1"},
        {"rejectIncorrectAnswers", "-2", "-2"},
        {"answerCount", "9", "0"},
        {"isFull", "1", "0"},
        {"isSolved", "1", "0"},
    };
    for (const Case& k : cases) {
        EXPECT_NE(c->setProperty(k.name, k.write), 0) << k.name;
        EXPECT_STREQ(c->getProperty(k.name), k.read) << k.name << "=" << k.write;
    }
    c->setLockCorrectAnswers(1);
    EXPECT_EQ(c->getLockCorrectAnswers(), 1);
    EXPECT_STREQ(c->getProperty("lockCorrectAnswers"), "1");

    // The answer takes the container's own attribute before it is placed. This one answer then
    // turns both states to 1, where the empty container gave 0 above.
    a->setProperty("attribute", "c");
    c->answerPlaced(a.get());
    EXPECT_STREQ(c->getProperty("isFull"), "1");
    EXPECT_STREQ(c->getProperty("isSolved"), "1");
}

TEST_F(RContainerTest, ADestroyedContainerSetsItsAnswersFreeWithoutEvents) {
    std::unique_ptr<BoxContainer> c(container());
    std::unique_ptr<BoxAnswer> a(answer());
    // The link has two halves: setContainer() makes the answer name the container, and
    // answerPlaced() puts it on the container's list. Both are set here so that the destructor has
    // both to undo.
    a->setContainer(c.get());
    c->answerPlaced(a.get());
    journal().clear();

    // Those told of the death still find the whole container.
    static std::string seen;
    // The lambda captures nothing, so what it observes has to leave through the static string.
    // "full 1" shows that the answer is still listed when the notice arrives, so the notice must
    // come before the list is emptied.
    const QZLinkToFct told([](void* o) {
        auto* dying = static_cast<RContainer*>(o);
        seen = std::string(dying->getProperty("attribute")) + " full " +
               std::to_string(dying->isFull());
    });
    int party = 0;
    registerDeathInterest(c.get(), &party, &told);
    c.reset();
    EXPECT_EQ(seen, "c full 1");
    EXPECT_EQ(a->getContainer(), nullptr);
    EXPECT_FALSE(a->isUsed());
    EXPECT_EQ(journal(), (Lines{"gone:c"})) << "no answer events";
}

TEST_F(RContainerTest, ADestroyedAnswerLeavesItsContainerWithoutEvents) {
    std::unique_ptr<BoxContainer> c(container());
    // A raw pointer, because the test deletes this answer itself while the container lives on.
    BoxAnswer* a = answer();
    std::unique_ptr<BoxAnswer> b(answer(40, 10, "b"));
    for (BoxAnswer* x : {a, b.get()}) {
        x->setContainer(c.get());
        c->answerPlaced(x);
    }
    // Drops the lines written by the placing above, so the empty journal checked later speaks for
    // the deletion alone.
    journal().clear();
    static std::string seen;
    const QZLinkToFct told(
        [](void* o) { seen = static_cast<RAnswer*>(o)->getProperty("attribute"); });
    int party = 0;
    registerDeathInterest(a, &party, &told);
    delete a;
    EXPECT_EQ(seen, "a");
    EXPECT_EQ(c->answerCount(), 1);
    EXPECT_EQ(c->getAnswers().getHead()->data, b.get());
    EXPECT_TRUE(journal().empty());
    // Enabling walks the held list, so an entry left behind for the deleted answer would be used
    // here after its memory is gone.
    c->enable(); // touches only the answer that is left
    EXPECT_EQ(b->isTouchy(), 1);
}

TEST_F(RContainerTest, AContainerDestroyedWhileTheAnswerJoinsLeavesItFree) {
    static BoxContainer* doomed;
    doomed = container();
    std::unique_ptr<BoxAnswer> a(answer());
    const QZLinkToFct kill([](void*) {
        delete doomed;
        doomed = nullptr;
    });
    // The handler runs inside setContainer(), so the container dies before that call returns. If
    // the answer kept or stored its pointer afterwards, getContainer() would give a dangling
    // address instead of null. The null in doomed proves that the handler ran.
    a->connect("addedToContainer", &kill, nullptr);
    a->setContainer(doomed);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(a->getContainer(), nullptr);
}

// A placement cut short (a handler ended the puzzle between the answer's joining and the
// container's placement) leaves the answer naming a container that does not list it.
TEST_F(RContainerTest, AnAnswerIsFreedByItsContainersEndEvenWhenNotListed) {
    BoxContainer* c = container();
    std::unique_ptr<BoxAnswer> a(answer());
    a->setContainer(c);
    // Naming a container does not put the answer on its list, so a destructor that went through
    // getAnswers() alone would miss this one and leave it pointing at freed memory.
    EXPECT_FALSE(c->holds(a.get()));
    delete c;
    EXPECT_EQ(a->getContainer(), nullptr);
    EXPECT_FALSE(a->isUsed());
}

TEST_F(RContainerTest, SoundHooksAreKept) {
    static int played = 0;
    const RContainer::SoundURLEx hook = [](std::int16_t, const QZLink*, std::int32_t) {
        return ++played;
    };
    const RContainer::StopSoundURL stop = [](std::int32_t) {};
    RContainer::setSoundURLEx(hook);
    RContainer::setStopSoundURL(stop);
    EXPECT_EQ(RContainer::getSoundURLEx(), hook);
    EXPECT_EQ(RContainer::getStopSoundURL(), stop);
    // The hooks are static and shared by all containers, so they are cleared here to keep them
    // from reaching later tests in the same process.
    RContainer::setSoundURLEx(nullptr);
    RContainer::setStopSoundURL(nullptr);
    EXPECT_EQ(played, 0) << "the base plays nothing";
}

} // namespace
