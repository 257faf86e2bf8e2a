// The row containers: the make-room and push passes on spans, then the rows themselves:
// acceptance by widths, fullness, placement with its pushes and slide sound, ordering by left
// edge, layers, match strings and sums, the factory forms and a handler that deletes the row.
#include "cntfix.h"

#include <vector>

#include "cntgeom.h"
#include "rrowcnt.h"

using namespace cnttest;

namespace {

std::vector<RowSpan> spansOf(std::initializer_list<std::pair<int, int>> list) {
    std::vector<RowSpan> v;
    for (auto [l, r] : list)
        v.push_back({l, r});
    return v;
}

std::vector<std::pair<int, int>> pairs(const std::vector<RowSpan>& v) {
    std::vector<std::pair<int, int>> p;
    for (const RowSpan& s : v)
        p.push_back({s.left, s.right});
    return p;
}

TEST(RowPasses, MakingRoomLeftOfTheNewAnswer) {
    struct Case {
        std::vector<RowSpan> held;
        int newLeft;
        std::vector<std::pair<int, int>> after;
        bool moved;
    };
    const Case cases[] = {
        // No neighbour: the head starts at or after the new left.
        {spansOf({{50, 70}}), 50, {{50, 70}}, false},
        {spansOf({{60, 70}}), 50, {{60, 70}}, false},
        // A neighbour that ends before the new answer stays.
        {spansOf({{0, 20}}), 30, {{0, 20}}, false},
        // Right against it: moved by 0, but it counts.
        {spansOf({{0, 30}}), 30, {{0, 30}}, true},
        // Overlapped by 10: pushed 10 left, and the one before it as far as they touch.
        {spansOf({{5, 25}, {25, 40}}), 30, {{-5, 15}, {15, 30}}, true},
        // A gap before the neighbour's new left stops the chain.
        {spansOf({{0, 10}, {20, 40}}), 30, {{0, 10}, {10, 30}}, true},
        // Answers right of the new left are not touched.
        {spansOf({{0, 40}, {60, 80}}), 30, {{-10, 30}, {60, 80}}, true},
        {{}, 30, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<RowSpan> held = c.held;
        EXPECT_EQ(rowMakeRoom(held, c.newLeft), c.moved) << c.newLeft;
        EXPECT_EQ(pairs(held), c.after) << c.newLeft;
    }
}

TEST(RowPasses, PushingEveryAnswerInsideTheRow) {
    struct Case {
        std::vector<RowSpan> held;
        std::vector<std::pair<int, int>> after;
        bool moved;
    };
    // The row runs from 0 to 100.
    const Case cases[] = {
        {spansOf({{10, 30}, {40, 60}}), {{10, 30}, {40, 60}}, false},  // gaps stay
        {spansOf({{-10, 10}, {15, 30}}), {{0, 20}, {20, 35}}, true},   // past the left edge
        {spansOf({{20, 40}, {30, 50}}), {{20, 40}, {40, 60}}, true},   // an overlap
        {spansOf({{50, 70}, {90, 110}}), {{50, 70}, {80, 100}}, true}, // past the right edge
        // Both ways in one call.
        {spansOf({{-10, 20}, {15, 45}, {80, 110}}), {{0, 30}, {30, 60}, {70, 100}}, true},
    };
    for (const Case& c : cases) {
        std::vector<RowSpan> held = c.held;
        EXPECT_EQ(rowPushInside(held, 0, 100), c.moved);
        EXPECT_EQ(pairs(held), c.after);
    }
}

class RowContainers : public ContainerTest {
protected:
    template <class T>
    std::unique_ptr<T> make(const char* cls, std::initializer_list<const char*> a) {
        QZScriptableObject::clearArgs();
        for (const char* x : a)
            QZScriptableObject::pushArg(x);
        return std::unique_ptr<T>(dynamic_cast<T*>(QZScriptableObject::createFilled(cls)));
    }
    // A row at (100, 100) of 100 x 30, layer 4.
    std::unique_ptr<RHorizontalContainer> row() {
        return make<RHorizontalContainer>("RHorizontalContainer", {"100", "100", "100", "30", "4"});
    }
    PropAnswer* word(int x, const char* attribute, int w = 20) {
        return answer(x, 140, {.attribute = attribute, .w = w});
    }
    static std::string lefts(RContainer* c) {
        std::string s;
        for (const auto* e = c->getAnswers().getHead(); e; e = e->next)
            s += (s.empty() ? "" : " ") + std::to_string(e->data->getX());
        return s;
    }
};

TEST_F(RowContainers, FactoryForms) {
    auto own = make<RHorizontalContainer>("RHorizontalContainer", {"50", "4"});
    ASSERT_TRUE(own);
    EXPECT_EQ(text(*own->getBounds()), "300,200,340,230");
    auto at = make<RHorizontalContainer>("RHorizontalContainer", {"50", "10", "20", "4"});
    EXPECT_EQ(text(*at->getBounds()), "10,20,50,50");
    EXPECT_EQ(text(*row()->getBounds()), "100,100,200,130");
    auto v1 = make<RHorizontalValueContainer>("RHorizontalValueContainer", {"50", "4", "9"});
    EXPECT_EQ(text(*v1->getBounds()), "300,200,340,230");
    EXPECT_EQ(get(v1.get(), "value"), "9");
    auto v2 =
        make<RHorizontalValueContainer>("RHorizontalValueContainer", {"50", "10", "20", "4", "8"});
    EXPECT_EQ(v2->value, 8);
    auto v3 = make<RHorizontalValueContainer>("RHorizontalValueContainer",
                                              {"10", "20", "30", "40", "4", "7"});
    EXPECT_EQ(text(*v3->getBounds()), "10,20,40,60");
    EXPECT_EQ(v3->getZ(), 4);

    // Without its graphic a row takes nothing.
    auto missing = make<RHorizontalContainer>("RHorizontalContainer", {"99", "4"});
    std::int32_t score = 0;
    EXPECT_FALSE(missing->accepts(word(0, "a"), score));
    missing->setProperty("highlighted", "1");
    at->setProperty("highlighted", "1");
    EXPECT_EQ(at->graphic()->currentFrame(), 2);
}

TEST_F(RowContainers, WidthsDecideAcceptanceAndFullness) {
    auto r = row();
    std::int32_t score = 0;
    place(r.get(), answer(100, 110, {.w = 40}));
    place(r.get(), answer(150, 110, {.w = 30}));
    EXPECT_EQ(get(r.get(), "isFull"), "0");
    EXPECT_FALSE(r->accepts(answer(150, 110, {.w = 31}), score));
    EXPECT_EQ(score, 310) << "the score is set for a refusal too";
    PropAnswer* last = answer(185, 110, {.w = 30});
    EXPECT_TRUE(r->accepts(last, score));
    EXPECT_EQ(score, 150);
    place(r.get(), last);
    EXPECT_EQ(get(r.get(), "isFull"), "1");
    // Neither flag of the base changes anything for a row.
    r->setRejectIncorrectAnswers(1);
    r->setLockCorrectAnswers(1);
    takeOut(r.get(), last);
    EXPECT_TRUE(r->accepts(last, score));
    r->setProperty("enabled", "0");
    EXPECT_FALSE(r->accepts(last, score));
}

TEST_F(RowContainers, PlacementPushesNeighboursAndPlaysTheSlideSound) {
    auto r = row();
    r->slideSound = 55;
    PropAnswer* a = word(130, "a");
    place(r.get(), a);
    EXPECT_EQ(a->getX(), 130) << "where it fell";
    EXPECT_EQ(a->getY(), 110) << "centred in the row's height";
    EXPECT_EQ(sounds(), std::vector<int>{33}) << "the snap only";

    // Overlapping a by 10 pushes it 10 to the left.
    sounds().clear();
    PropAnswer* b = word(140, "b");
    place(r.get(), b);
    EXPECT_EQ(lefts(r.get()), "120 140");
    EXPECT_EQ(sounds(), (std::vector<int>{33, 55}));

    // Dropped between a and b: a makes room on the left, b is pushed right.
    PropAnswer* c = word(125, "c");
    place(r.get(), c);
    EXPECT_EQ(lefts(r.get()), "105 125 145");
    // Pushed past the row's left edge, a comes back, and the others after it.
    PropAnswer* d = word(110, "d");
    place(r.get(), d);
    EXPECT_EQ(lefts(r.get()), "100 120 140 160");
    EXPECT_EQ(get(r.get(), "answerMatchString"), "adcb");

    // Past the right edge: the last one is kept inside.
    takeOut(r.get(), c);
    takeOut(r.get(), b);
    PropAnswer* e = word(190, "e");
    place(r.get(), e);
    EXPECT_EQ(lefts(r.get()), "100 120 180");

    // Dropped right against its left neighbour: moved by 0, but the slide sound plays.
    takeOut(r.get(), e);
    sounds().clear();
    place(r.get(), word(140, "f"));
    EXPECT_EQ(sounds(), (std::vector<int>{33, 55}));
}

TEST_F(RowContainers, OrderMatchesAndLayers) {
    auto r = row();
    PropAnswer* x = word(100, "ab");
    PropAnswer* y = word(150, "c");
    place(r.get(), y);
    place(r.get(), x);
    EXPECT_EQ(r->getAnswers().getHead()->data, x) << "ordered by left edge";
    EXPECT_EQ(get(r.get(), "isSolved"), "0") << "no match strings: never solved";
    r->invokeMethod("addAnswerMatch", "cab", QZScriptableObject::argsEnd);
    r->invokeMethod("addAnswerMatch", "abc", QZScriptableObject::argsEnd);
    EXPECT_EQ(get(r.get(), "isSolved"), "1");
    // Other answers that spell the same text solve it as well.
    takeOut(r.get(), x);
    PropAnswer* a = word(100, "a");
    PropAnswer* bc = word(125, "bc");
    takeOut(r.get(), y);
    place(r.get(), a);
    place(r.get(), bc);
    EXPECT_EQ(get(r.get(), "answerMatchString"), "abc");
    EXPECT_EQ(get(r.get(), "isSolved"), "1");
    // Lifting the middle one of three leaves a gap.
    place(r.get(), y);
    takeOut(r.get(), bc);
    EXPECT_EQ(lefts(r.get()), "100 150");
    EXPECT_EQ(get(r.get(), "answerMatchString"), "ac");
    place(r.get(), bc);

    // Layers: z + 1 each with no step; a negative step makes each cover its right neighbour.
    auto layers = [&] {
        std::string s;
        for (const auto* e = r->getAnswers().getHead(); e; e = e->next)
            s += (s.empty() ? "" : " ") + std::to_string(e->data->getZ());
        return s;
    };
    EXPECT_EQ(layers(), "5 5 5");
    r->setProperty("deltaZ", "-2");
    EXPECT_EQ(layers(), "11 9 7");
    r->setProperty("deltaZ", "3");
    EXPECT_EQ(layers(), "5 8 11");

    // An empty row is solved only by an empty match string.
    for (PropAnswer* p : {a, bc, y})
        takeOut(r.get(), p);
    EXPECT_EQ(get(r.get(), "isSolved"), "0");
    r->addAnswerMatch("");
    EXPECT_EQ(get(r.get(), "isSolved"), "1");
    r->invokeMethod("dumpAnswerMatches", QZScriptableObject::argsEnd);
    EXPECT_TRUE(r->getAnswerMatches().empty());
}

TEST_F(RowContainers, TheValueRowAndAHandlerThatDeletesTheRow) {
    auto v = make<RHorizontalValueContainer>("RHorizontalValueContainer",
                                             {"100", "100", "100", "30", "4", "10"});
    v->setProperty("value", "0");
    EXPECT_EQ(get(v.get(), "isSolved"), "1") << "empty, value 0";
    v->setProperty("value", "10");
    int x = 100;
    for (const char* n : {"3", "3", "4"}) {
        place(v.get(), answer(x, 110, {.value = n}));
        x += 30;
    }
    place(v.get(), answer(x, 110));
    EXPECT_EQ(get(v.get(), "answerValue"), "10") << "no value adds nothing";
    EXPECT_EQ(get(v.get(), "isSolved"), "1");

    // A handler of "answerPlaced" deletes the row: nothing more is done to the answer.
    auto r = row();
    r->slideSound = 55;
    place(r.get(), word(130, "a"));
    std::function<void()> kill = [&] { r.reset(); };
    const QZLinkToFct link([](void* f) { (*static_cast<std::function<void()>*>(f))(); }, &kill);
    r->connect("answerPlaced", &link, nullptr);
    sounds().clear();
    PropAnswer* b = word(140, "b");
    place(r.get(), b);
    EXPECT_FALSE(r);
    EXPECT_EQ(b->getY(), 140) << "not snapped";
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(b->getContainer(), nullptr);
}

class RowPuzzle : public PuzzleBoard {
protected:
    void build() {
        p = puzzle();
        picture("a", 20, 20, "cat");
        picture("b", 20, 60, "dog");
        container("R", "RHorizontalContainer", "100", "100", "100", "30", "4");
        call(held("R"), "addAnswerMatch", "catdog");
        held("R")->setProperty("slideSound", "55");
    }
};

TEST_F(RowPuzzle, WordsLaidInARow) {
    build();
    auto* a = static_cast<RAnswer*>(held("a"));
    auto* b = static_cast<RAnswer*>(held("b"));
    journal().clear();
    drag({{25, 25}, {135, 110}, {135, 110}});
    EXPECT_EQ(a->getX(), 130);
    EXPECT_EQ(a->getY(), 110);
    // Dropped over the first one: it makes room to the left.
    sounds().clear();
    drag({{25, 65}, {145, 110}, {145, 110}});
    EXPECT_EQ(a->getX(), 120);
    EXPECT_EQ(b->getX(), 140);
    EXPECT_EQ(sounds(), (std::vector<int>{33, 55}));
    EXPECT_EQ(journal(), (actiontest::Lines{"a:pickedUp", "R:answerFlyOn", "a:dropped",
                                            "a:addedToContainer", "R:answerPlaced", "b:pickedUp",
                                            "R:answerFlyOn", "b:dropped", "b:addedToContainer",
                                            "R:answerPlaced", "p:answersUsed", "p:puzzleSolved"}));
    EXPECT_NE(pixel(121, 111), pixel(600, 450));
    EXPECT_NE(pixel(141, 111), pixel(600, 450));
}

TEST_F(RowPuzzle, HandlersThatDestroyAnyPartOnTheWay) {
    everyHandlerDestroys([this] { build(); },
                         {{{25, 25}, {135, 110}, {135, 110}},
                          {{25, 65}, {145, 110}, {145, 110}},
                          {{121, 111}, {400, 400}}},
                         {"p", "a", "R"}, 3 * 10);
}

} // namespace
