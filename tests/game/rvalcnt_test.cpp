// The value and stacking containers: factory forms, acceptance with its scores, placement,
// locking, solution and fullness; the pile, its slide after a removal with the dropped sound,
// and a pile that moves with its container.
#include "cntfix.h"

#include "rvalcnt.h"

using namespace cnttest;

namespace {

// Checks containers that judge answers by value: one holds a single answer, the other piles
// answers up from its bottom edge. The tests build a container from string arguments as a script
// would, or a whole puzzle board, move answers in and out, and read back positions, properties and
// the journal of events. The pile's top edge links its steps: each placement raises it, each
// removal lowers it, and the room left for the next answer follows from it.
class ValueContainers : public ContainerTest {
protected:
    template <class T>
    std::unique_ptr<T> make(const char* cls, std::initializer_list<const char*> a) {
        // The argument list is shared by all creations, so leftovers must go first; the factory
        // tells its forms apart by how many arguments it finds.
        QZScriptableObject::clearArgs();
        for (const char* s : a)
            QZScriptableObject::pushArg(s);
        return std::unique_ptr<T>(dynamic_cast<T*>(QZScriptableObject::createFilled(cls)));
    }
    // A value container at (100, 100) of 60 x 40 with the value.
    std::unique_ptr<RValueContainer> value(const char* v = "7") {
        return make<RValueContainer>("RValueContainer", {"100", "100", "60", "40", "4", v});
    }
    // A stacking container at (100, 100) of 50 x 100.
    std::unique_ptr<RStackingContainer> stack(const char* target = "10", const char* count = "-1") {
        return make<RStackingContainer>("RStackingContainer",
                                        {"100", "100", "50", "100", "4", target, count});
    }
};

TEST_F(ValueContainers, FactoryForms) {
    // Three arguments are picture, layer and value, with the place taken from the picture itself;
    // five put x and y after the picture; six are x, y, width, height, layer and value.
    auto own = make<RValueContainer>("RValueContainer", {"50", "4", "7"});
    ASSERT_TRUE(own);
    EXPECT_EQ(text(*own->getBounds()), "300,200,340,230");
    EXPECT_EQ(own->value, 7);
    auto at = make<RValueContainer>("RValueContainer", {"50", "10", "20", "4", "8"});
    EXPECT_EQ(text(*at->getBounds()), "10,20,50,50");
    EXPECT_EQ(get(at.get(), "value"), "8");
    auto rect = value("9");
    EXPECT_EQ(text(*rect->getBounds()), "100,100,160,140");
    EXPECT_EQ(rect->getZ(), 4);

    auto s1 = make<RStackingContainer>("RStackingContainer", {"50", "4", "10", "2"});
    EXPECT_EQ(text(*s1->getBounds()), "300,200,340,230");
    // The top of an empty pile is its bottom edge, 200 + 30.
    EXPECT_EQ(s1->stackTop(), 230);
    EXPECT_EQ(get(s1.get(), "solvedAnswerCount"), "2");
    // Six arguments here mean picture, x, y, layer, target and count, whereas six give a value
    // container its rectangle; the rectangle form of a pile takes seven.
    auto s2 = make<RStackingContainer>("RStackingContainer", {"50", "10", "20", "4", "10", "3"});
    EXPECT_EQ(text(*s2->getBounds()), "10,20,50,50");
    EXPECT_EQ(s2->value, 10);
    auto s3 = stack("12", "1");
    EXPECT_EQ(text(*s3->getBounds()), "100,100,150,200");
    EXPECT_EQ(s3->stackTop(), 200);
    EXPECT_EQ(s3->solvedAnswerCount, 1);
    s3->setProperty("droppedSound", "65535");
    EXPECT_EQ(get(s3.get(), "droppedSound"), "-1");
    s2->setProperty("highlighted", "1");
    EXPECT_EQ(s2->graphic()->currentFrame(), 2);
}

TEST_F(ValueContainers, TheValueContainer) {
    auto c = value("7");
    std::int32_t score = -1;
    PropAnswer* seven = answer(150, 130, {.value = "7"});
    PropAnswer* eight = answer(150, 130, {.value = "8"});
    PropAnswer* none = answer(150, 130);
    // The score is the overlap area: the 20 by 10 answer at (150, 130) shares 10 by 10 pixels with
    // the box, which ends at (160, 140), so 100. Until wrong answers are rejected, the value plays
    // no part.
    EXPECT_TRUE(c->accepts(eight, score));
    EXPECT_EQ(score, 100);
    EXPECT_FALSE(c->accepts(answer(300, 300, {.value = "7"}), score));
    EXPECT_EQ(score, 0);
    c->setRejectIncorrectAnswers(1);
    score = -1;
    EXPECT_FALSE(c->accepts(eight, score)) << "another value";
    EXPECT_EQ(score, 100) << "the score is reported all the same";
    EXPECT_FALSE(c->accepts(none, score)) << "no value at all";
    EXPECT_TRUE(c->accepts(seven, score));

    // Placement centres the answer, one layer up; a wrong answer stays movable.
    c->setProperty("lockCorrectAnswers", "1");
    place(c.get(), eight);
    // (60 - 20) / 2 = 20 across and (40 - 10) / 2 = 15 down from the corner at (100, 100).
    EXPECT_EQ(eight->getX(), 120);
    EXPECT_EQ(eight->getY(), 115);
    EXPECT_EQ(eight->getZ(), 5);
    EXPECT_EQ(eight->isMovable(), 1);
    EXPECT_EQ(get(c.get(), "isFull"), "1");
    EXPECT_EQ(get(c.get(), "isSolved"), "0");
    EXPECT_FALSE(c->accepts(seven, score)) << "one answer only";
    takeOut(c.get(), eight);
    EXPECT_EQ(get(c.get(), "isFull"), "0");
    place(c.get(), seven);
    EXPECT_EQ(seven->isMovable(), 0) << "a correct one is locked";
    EXPECT_EQ(get(c.get(), "isSolved"), "1");
    c->setProperty("enabled", "1");
    EXPECT_EQ(seven->isMovable(), 1) << "enabling unlocks";
}

TEST_F(ValueContainers, ThePile) {
    auto c = stack("10", "-1"); // 100 high, bottom at 200
    EXPECT_EQ(get(c.get(), "isFull"), "1") << "an empty pile has room: full as the rule reads";
    std::int32_t score = 0;
    PropAnswer* a = answer(110, 150, {.value = "4", .w = 30, .h = 40});
    PropAnswer* b = answer(110, 150, {.value = "6", .w = 30, .h = 60});
    PropAnswer* c3 = answer(110, 150, {.value = "1", .w = 30, .h = 1});
    ASSERT_TRUE(c->accepts(a, score));
    EXPECT_EQ(score, 1200);
    place(c.get(), a);
    // An answer lands at the old top less its own height, and that becomes the new top: 200 - 40 =
    // 160 here, then 160 - 60 = 100 for b, which is the container's upper edge and leaves nothing
    // for c3.
    EXPECT_EQ(a->getY(), 160) << "on the bottom edge";
    EXPECT_EQ(a->getX(), 110) << "centred across";
    EXPECT_EQ(c->stackTop(), 160);
    ASSERT_TRUE(c->accepts(b, score));
    place(c.get(), b);
    EXPECT_EQ(b->getY(), 100);
    EXPECT_FALSE(c->accepts(c3, score)) << "no room for any height";
    EXPECT_EQ(get(c.get(), "isFull"), "0");
    EXPECT_EQ(get(c.get(), "answerValue"), "10");
    EXPECT_EQ(get(c.get(), "isSolved"), "1");
    // The sum 4 + 6 already meets the target of 10, and a count of -1 left the number of answers
    // open. With a count set, the number held must match as well, so 1 fails and 2 passes.
    c->solvedAnswerCount = 1;
    EXPECT_EQ(get(c.get(), "isSolved"), "0");
    c->solvedAnswerCount = 2;
    EXPECT_EQ(get(c.get(), "isSolved"), "1");
    // Taking out an answer it does not hold changes nothing but tells it.
    journal().clear();
    dragtest::listenContainer(c.get(), "s");
    c->removeAnswer(c3);
    EXPECT_EQ(c->stackTop(), 100);
    EXPECT_EQ(journal(), (actiontest::Lines{"s:answerRemoved"}));
}

TEST_F(ValueContainers, TakingOutSlidesThePileDown) {
    auto c = stack();
    c->droppedSound = 77;
    PropAnswer* low = answer(110, 150, {.value = "1", .w = 30, .h = 20});
    PropAnswer* mid = answer(110, 150, {.value = "2", .w = 30, .h = 30});
    PropAnswer* top = answer(110, 150, {.value = "3", .w = 30, .h = 10});
    for (PropAnswer* a : {low, mid, top})
        place(c.get(), a);
    EXPECT_EQ(low->getY(), 180);
    EXPECT_EQ(mid->getY(), 150);
    EXPECT_EQ(top->getY(), 140);
    // Cleared so that only what the removal plays is counted.
    sounds().clear();
    takeOut(c.get(), top);
    EXPECT_TRUE(sounds().empty()) << "nothing above the top one";
    EXPECT_EQ(c->stackTop(), 150);
    place(c.get(), top);
    sounds().clear();
    takeOut(c.get(), low);
    // Losing the bottom answer, 20 high, lowers both above it by 20: 150 to 170 and 140 to 160.
    EXPECT_EQ(mid->getY(), 170);
    EXPECT_EQ(top->getY(), 160);
    EXPECT_EQ(sounds(), std::vector<int>{77}) << "once for the slide";
    EXPECT_EQ(c->stackTop(), 160);

    // The pile moves with the container, and so do later drops.
    std::int32_t dx = 0, dy = 50;
    c->offset(dx, dy);
    EXPECT_EQ(c->stackTop(), 210);
    EXPECT_EQ(top->getY(), 210);
    place(c.get(), low);
    EXPECT_EQ(low->getY(), 190);

    // An answer destroyed in the pile leaves it, also outside a puzzle.
    const int top0 = c->stackTop();
    // The vector owns the answers, so erasing the entry destroys mid, and the pointer must not be
    // used afterwards. The top drops by the 30 pixels mid took up.
    answers.erase(std::find_if(answers.begin(), answers.end(),
                               [&](const auto& u) { return u.get() == mid; }));
    EXPECT_EQ(c->stackTop(), top0 + 30);
    EXPECT_EQ(c->answerCount(), 2);
}

// Empty, but TEST_F names the suite after the class, so the board tests get a name of their own
// this way.
class ValuePuzzle : public PuzzleBoard {};

TEST_F(ValuePuzzle, ACorrectValueIsLockedWhereItLands) {
    p = puzzle();
    p->setProperty("lockCorrectAnswers", "1");
    auto* a = picture("a", 20, 20, "", "7");
    container("V", "RValueContainer", "100", "100", "60", "40", "4", "7");
    journal().clear();
    drag({{25, 25}, {130, 120}, {130, 120}});
    EXPECT_EQ(journal(),
              (actiontest::Lines{"a:pickedUp", "V:answerFlyOn", "a:dropped", "a:addedToContainer",
                                 "V:answerPlaced", "p:containersFull", "p:answersUsed",
                                 "p:puzzleSolved"}));
    EXPECT_EQ(a->getX(), 120);
    EXPECT_EQ(a->getY(), 115);
    // One pixel inside the corner where the answer landed, against a far point that stands for the
    // background: the answer is really drawn there.
    EXPECT_NE(pixel(121, 116), pixel(600, 450));
    journal().clear();
    drag({{121, 116}, {300, 300}});
    EXPECT_TRUE(journal().empty()) << "locked";
}

TEST_F(ValuePuzzle, APileReportsItselfFullWhileItHasRoom) {
    p = puzzle();
    auto* a = picture("a", 20, 20, "", "4");
    auto* b = picture("b", 20, 60, "", "6");
    container("S", "RStackingContainer", "100", "100", "50", "100", "4", "10", "2");
    journal().clear();
    // The value 4 alone misses the target of 10 and the count of 2, so the puzzle is wrong;
    // answersUsed does not come because b is still outside.
    drag({{25, 25}, {120, 150}, {120, 150}});
    EXPECT_EQ(a->getY(), 190);
    EXPECT_EQ(a->getX(), 115);
    // The pile has room, and so counts as full: the puzzle calls it wrong.
    EXPECT_EQ(journal(),
              (actiontest::Lines{"a:pickedUp", "S:answerFlyOn", "a:dropped", "a:addedToContainer",
                                 "S:answerPlaced", "p:containersFull", "p:puzzleWrong"}));
    journal().clear();
    drag({{25, 65}, {120, 150}, {120, 150}});
    EXPECT_EQ(b->getY(), 180);
    EXPECT_EQ(journal(),
              (actiontest::Lines{"b:pickedUp", "S:answerFlyOn", "b:dropped", "b:addedToContainer",
                                 "S:answerPlaced", "p:containersFull", "p:answersUsed",
                                 "p:puzzleSolved"}));
    // The lower one taken out: the upper one slides down.
    journal().clear();
    // The press is one pixel inside a, which lies at (115, 190) at the bottom. Dropped outside, a
    // returns to its starting place, and b comes down by a's height of 10.
    drag({{116, 191}, {400, 400}});
    EXPECT_EQ(b->getY(), 190);
    EXPECT_EQ(a->getX(), 20) << "home";
}

TEST_F(ValuePuzzle, HandlersThatDestroyAnyPartOnTheWay) {
    for (const char* kind : {"RValueContainer", "RStackingContainer"}) {
        // The function starts by making a new puzzle, so the board can be built again after a
        // handler has destroyed part of it. For the pile the last two arguments are a target of 7
        // and a count of 1, so the single answer is enough to solve it.
        const auto one = [this, kind] {
            p = puzzle();
            picture("a", 20, 20, "", "7");
            container("V", kind, "100", "100", "60", "40", "4", "7", "1");
        };
        everyHandlerDestroys(one, {{{25, 25}, {130, 120}, {130, 120}}, {{125, 120}, {400, 400}}},
                             {"p", "a", "V"}, 3 * 8);
    }
}

} // namespace
