// The answer base: pick-up, drop and going home with their sounds, events and links; snapping
// with the truncating centre; a double click followed by the drop; containers, locks and the
// class-wide sound defaults.
#include "ranswer.h"
#include "rcontain.h"

#include <memory>
#include <string>
#include <vector>

#include "gamelog.h"
#include "gametree.h"
#include "pump.h"
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

namespace {

// Global because the sound hook is a plain function without an object to carry state.
std::vector<int> gSounds;
std::int32_t recordSound(std::int16_t id, const QZLink*, std::int32_t loop) {
    // A looped sound is stored as a negative number, for example -1032 for 32, so a list of plain
    // ids also checks that nothing was looped.
    gSounds.push_back(loop ? -1000 - id : id);
    return 0;
}

// An answer with one box as its graphic.
class BoxAnswer : public RAnswer {
public:
    BoxAnswer(QZTrinketWindow* w, std::int32_t x, std::int32_t y, std::int32_t layer)
        : RAnswer(x, y, layer) {
        addTrinket(new Box(w, QZRect(x, y, x + 20, y + 10), 5), 0, 0, 1);
        registerInterface();
    }
};

// A container that takes nothing.
class NullContainer : public RContainer {
public:
    // The tests hand it to setContainer directly, so its refusals do not matter; it just has to be
    // something an answer can be in.
    NullContainer() : RContainer(0) {}
    bool accepts(RAnswer*, std::int32_t&) override { return false; }
    bool isFull() override { return false; }
    bool isSolved() override { return false; }
};

class RAnswerTest : public TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        setDebugLevel(0);
        window = std::make_unique<Window>();
        window->activateWindow();
        host->activate(true);
        host->onBlock = [] {};
        pumpMessages();
        QZTrinketWindow::firstWindow = window.get();
        // The hook and the defaults are set before any answer exists, because an answer copies the
        // defaults when it is made.
        RAnswer::setSoundURLEx(recordSound);
        RAnswer::setDefaultGoHomeSound(31);
        RAnswer::setDefaultPickUpSound(32);
        RAnswer::setDefaultSnapSound(33);
        gSounds.clear();
    }
    void TearDown() override {
        // The answer goes before the window in which its box was made. The static sound settings
        // are cleared after that, so they do not reach other tests.
        answer.reset();
        window.reset();
        RAnswer::setSoundURLEx(nullptr);
        RAnswer::setDefaultGoHomeSound(-1);
        RAnswer::setDefaultPickUpSound(-1);
        RAnswer::setDefaultSnapSound(-1);
        setDebugLevel(3);
        TrinketTest::TearDown();
    }
    BoxAnswer* make(int x = 100, int y = 50, int layer = 7) {
        answer = std::make_unique<BoxAnswer>(window.get(), x, y, layer);
        // All four events go into one list, which lets a test check their order and that no other
        // of them was sent.
        for (const char* e : {"pickedUp", "dropped", "addedToContainer", "removedFromContainer"})
            listen(e);
        return answer.get();
    }
    void listen(const char* event) {
        // Each callback and link has its own heap object, so the addresses handed out stay valid
        // while the vectors grow.
        auto fn = std::make_unique<FnLink>();
        fn->fn = [this, event] { events.push_back(event); };
        links.push_back(std::make_unique<QZLinkToFct>(fn->link()));
        fns.push_back(std::move(fn));
        answer->connect(event, links.back().get(), nullptr);
    }

    GameTree tree; // the log goes to a folder of its own
    std::unique_ptr<Window> window;
    std::unique_ptr<BoxAnswer> answer;
    std::vector<std::string> events;
    std::vector<std::unique_ptr<FnLink>> fns;
    std::vector<std::unique_ptr<QZLinkToFct>> links;
};

TEST_F(RAnswerTest, PickUpDropAndGoHome) {
    RAnswer* a = make();
    EXPECT_EQ(a->getZ(), 7);
    // Static because the links take plain function pointers, and a lambda that captures a local
    // cannot become one. It is cleared since it outlives a run of the test.
    static std::vector<std::string> called;
    called.clear();
    const QZLinkToFct up([](void* p) { called.push_back(p ? "picked" : "null"); });
    const QZLinkToFct down([](void* p) { called.push_back(p ? "dropped" : "null"); });
    a->setPickedUpLink(&up);
    a->setDroppedLink(&down);

    a->pickUp();
    EXPECT_EQ(a->isPickedUp(), 1);
    a->setPosition(300, 200);
    // The refused call is silent too: the list of sounds below contains 31 once, for the second
    // call.
    a->goHome(); // nothing while picked up
    EXPECT_EQ(a->getX(), 300);
    a->drop();
    a->goHome();
    // Home is the position and layer given at construction, not the place where the answer was
    // picked up or dropped.
    EXPECT_EQ(a->getX(), 100);
    EXPECT_EQ(a->getY(), 50);
    EXPECT_EQ(a->getZ(), 7);
    EXPECT_EQ(gSounds, (std::vector<int>{32, 31}));
    EXPECT_EQ(events, (std::vector<std::string>{"pickedUp", "dropped"}));
    EXPECT_EQ(called, (std::vector<std::string>{"picked", "dropped"}));

    // A sound id of -1 plays nothing; "SetAnswer…" defaults reach only later answers.
    gSounds.clear();
    a->pickUpSound = -1;
    a->pickUp();
    a->drop();
    EXPECT_TRUE(gSounds.empty());
    RAnswer::setDefaultSnapSound(40);
    // The answer keeps the 33 it copied when it was made, while the one created after the change
    // gets 40.
    EXPECT_EQ(a->snapSound, 33);
    BoxAnswer later(window.get(), 0, 0, 1);
    EXPECT_EQ(later.snapSound, 40);
}

TEST_F(RAnswerTest, SnappingCentresTheDropRectangle) {
    struct Case {
        int extraLeft, extraRight, extraTop, extraBottom;
        QZRect target;
        int x, y;
    };
    // The answer is 20 x 10.
    const Case cases[] = {
        {0, 0, 0, 0, QZRect(10, 10, 30, 20), 10, 10},
        {4, 4, 0, 0, QZRect(10, 10, 30, 20), 10, 10}, // drop rect 12 wide: the answer on it
        {0, 0, 0, 0, QZRect(10, 10, 31, 21), 10, 10}, // odd spare pixel: truncated
        {0, 0, 0, 0, QZRect(10, 10, 15, 15), 3, 8},   // larger than the target: (5-20)/2 = -7
        {2, 0, 3, 0, QZRect(0, 0, 40, 40), 9, 13},
    };
    RAnswer* a = make();
    for (const Case& c : cases) {
        a->extraLeft = c.extraLeft;
        a->extraRight = c.extraRight;
        a->extraTop = c.extraTop;
        a->extraBottom = c.extraBottom;
        gSounds.clear();
        a->snapTo(c.target);
        EXPECT_EQ(a->getX(), c.x) << c.target.left << "," << c.target.right;
        EXPECT_EQ(a->getY(), c.y) << c.target.top << "," << c.target.bottom;
        EXPECT_EQ(gSounds, std::vector<int>{33});
    }
    // The "same size" case: extras of 4 left and right put the answer exactly on it.
    a->extraLeft = a->extraRight = 4;
    a->extraTop = a->extraBottom = 0;
    a->snapTo(QZRect(60, 60, 80, 70));
    EXPECT_EQ(a->getX(), 60);
    EXPECT_EQ(a->getY(), 60);
}

TEST_F(RAnswerTest, ADoubleClickThenTheDropReachesTheAnswer) {
    RAnswer* a = make();
    // Inside the box, which covers x from 100 to 120 and y from 50 to 60.
    const QZPoint p(105, 55);
    window->trinketMouseDown(p);
    window->trinketMouseUp(p);
    // The second press arrives as a double click instead of a mouse down, so it must pick the
    // answer up as well. The answer has to stay the target, or the release that follows would not
    // reach it and it would remain picked up.
    window->trinketDoubleClick(p);
    EXPECT_EQ(a->isPickedUp(), 1);
    EXPECT_NE(window->getTarget(), nullptr) << "the answer stays the target";
    window->trinketMouseUp(p);
    EXPECT_EQ(a->isPickedUp(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"pickedUp", "dropped", "pickedUp", "dropped"}));
    EXPECT_EQ(gSounds, (std::vector<int>{32, 32}));
    EXPECT_EQ(window->getTarget(), nullptr);
}

TEST_F(RAnswerTest, ContainersLocksAndProperties) {
    RAnswer* a = make();
    NullContainer k1, k2;
    RContainer* c1 = &k1;
    RContainer* c2 = &k2;
    a->setContainer(c1);
    // Setting the same container again sends nothing. Changing from c1 to c2 sends the removal
    // first and then the addition.
    a->setContainer(c1);
    a->setContainer(c2);
    a->setContainer(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"addedToContainer", "removedFromContainer",
                                                "addedToContainer", "removedFromContainer"}));
    a->setContainer(c1);
    EXPECT_STREQ(a->getProperty("isUsed"), "1");
    // The property follows from having a container, so writing it has no effect.
    a->setProperty("isUsed", "0");
    EXPECT_STREQ(a->getProperty("isUsed"), "1");
    // The containers are locals and end before the answer does, so it must not be left pointing at
    // one.
    a->setContainer(nullptr);

    a->setProperty("homeX", "140");
    EXPECT_EQ(a->getX(), 140) << "moves at once";
    // Text that is no number counts as 0, which moves the answer to the top edge at (140, 0).
    a->setProperty("homeY", "x");
    EXPECT_EQ(a->getY(), 0);
    // The id is kept in 16 signed bits, where 65535 becomes -1, the value that plays nothing.
    a->setProperty("snapSound", "65535");
    EXPECT_EQ(a->snapSound, -1);
    a->setProperty("extraLeft", "-3");
    // A negative extra widens the drop rectangle beyond the answer: 140 - 3 = 137.
    EXPECT_EQ(a->getDropRect().left, 137);

    a->lock();
    EXPECT_EQ(a->isTouchy(), 0);
    EXPECT_EQ(a->getTrinket(0)->isTouchy(), 0);
    EXPECT_EQ(a->getTrinket(0)->isMovable(), 0);
    events.clear();
    // The box now covers x from 140 to 160 and y from 0 to 10, so the click does hit it and the
    // lock alone keeps the answer down.
    window->trinketMouseDown(QZPoint(145, 5));
    EXPECT_TRUE(events.empty()) << "a locked answer is not picked up";
    window->trinketMouseUp(QZPoint(145, 5));
    a->unlock();
    EXPECT_EQ(a->getTrinket(0)->isTouchy(), 1);
    EXPECT_EQ(a->duplicate(), nullptr);
}

} // namespace
