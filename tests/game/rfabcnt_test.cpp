// The fabric container: the segment layout and the selection under an answer, then the
// container: segments and the information graphic, lighting while an answer is flown on and
// tracked, placement, the taken-over drag link and its return, and the settings.
#include "cntfix.h"

#include "gamelog.h"

#include <vector>

#include "cntgeom.h"
#include "rfabcnt.h"
#include "rvalcnt.h"

using namespace cnttest;

namespace {

TEST(FabricGeometry, SegmentTops) {
    struct Case {
        int i, y, pitch, height, columns, top;
    };
    const Case cases[] = {
        {0, 100, 50, 20, 3, 100},
        {1, 100, 50, 20, 3, 115}, // (1 * 31) / 2
        {2, 100, 50, 20, 3, 131}, // the group's last: pitch - height + 1 below its top
        {3, 100, 50, 20, 3, 150}, // the next group, pitch down
        {4, 100, 50, 20, 3, 165},
        {1, 100, 10, 20, 2, 91},  // a pitch below the height spreads upwards: -9 truncated
        {3, 100, 50, 20, 1, 250}, // one column: pitch apart, nothing spread
        {2, 100, 50, 20, 0, 200}, // and no division by zero below that
    };
    for (const Case& c : cases)
        EXPECT_EQ(fabricSegmentTop(c.i, c.y, c.pitch, c.height, c.columns), c.top)
            << c.i << " of " << c.columns;
}

TEST(FabricGeometry, SelectionRunsFromTheMostCoveredSegmentToTheLast) {
    // Five segments of 100 x 20, one under the other from y = 0.
    std::vector<QZRect> s;
    for (int i = 0; i < 5; ++i)
        s.push_back(QZRect(0, i * 20, 100, i * 20 + 20));
    struct Case {
        QZRect drop;
        int selected;
    };
    const Case cases[] = {
        {QZRect(10, 70, 30, 90), 2},  // 3 and 4 by the same area: the upper one wins
        {QZRect(10, 85, 30, 100), 1}, // only the last
        {QZRect(10, 0, 30, 15), 5},   // the first most: all of them
        {QZRect(10, 30, 30, 55), 3},  // 10 rows of segment 1, 15 of segment 2
        {QZRect(200, 0, 220, 20), 0}, // none
        {QZRect(0, 0, -1, -1), 0},    // the empty rectangle covers nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(fabricSelection(s, c.drop), c.selected) << c.drop.top;
    std::vector<QZRect> none;
    EXPECT_EQ(fabricSelection(none, QZRect(0, 0, 10, 10)), 0);
}

// What the puzzle does on each drag step: the accepting container with the highest score
// becomes the current one, with "answerFlyOff" and "answerFlyOn" when it changes.
struct MiniPuzzle {
    std::vector<RContainer*> containers;
    RContainer* current = nullptr;
    int steps = 0;

    void install(RAnswer* a) {
        const QZLinkToObj<MiniPuzzle> link(this, &MiniPuzzle::dragged, a);
        delete a->mouseDragLink;
        a->mouseDragLink = link.clone();
    }
    RContainer* best(RAnswer* a) {
        RContainer* b = nullptr;
        std::int32_t bestScore = 0;
        for (RContainer* c : containers) {
            std::int32_t score = 0;
            if (c->accepts(a, score) && score > bestScore)
                b = c, bestScore = score;
        }
        return b;
    }
    void dragged(void* arg) {
        auto* a = static_cast<RAnswer*>(arg);
        ++steps;
        RContainer* b = best(a);
        if (b != current) {
            RContainer* old = current;
            current = b; // a handler may take it away again
            if (old)
                old->answerFlyOff(a);
            if (b && current == b)
                b->answerFlyOn(a);
        }
    }
    bool isOurs(RAnswer* a) const {
        auto* l = dynamic_cast<QZLinkToObj<MiniPuzzle>*>(a->mouseDragLink);
        return l && l->object == this;
    }
};

class FabricContainer : public ContainerTest {
protected:
    // Five segments of 100 x 20 under one another from (100, 100): one column, pitch 20.
    std::unique_ptr<RFabricContainer> fabric(const char* columns = "1", const char* rows = "5",
                                             const char* resource = "60",
                                             const char* pitch = "20") {
        QZScriptableObject::clearArgs();
        for (const char* a : {resource, "100", "100", "4", pitch, columns, rows})
            QZScriptableObject::pushArg(a);
        return std::unique_ptr<RFabricContainer>(
            dynamic_cast<RFabricContainer*>(QZScriptableObject::createFilled("RFabricContainer")));
    }
    static std::string frames(RFabricContainer* f) {
        std::string s;
        for (int i = 0; i < f->getSegmentCount(); ++i)
            s += std::to_string(f->segment(i)->currentFrame());
        return s;
    }
    // A drag step of the answer with its drop rectangle's top-left at (x, y).
    static void step(RAnswer* a, int x, int y) {
        a->setPosition(x, y);
        a->mouseDrag();
    }
};

TEST_F(FabricContainer, SegmentsAndTheInformationGraphic) {
    auto f = fabric();
    ASSERT_EQ(f->getSegmentCount(), 5);
    EXPECT_EQ(text(*f->getBounds()), "100,100,200,200");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f->segment(i)->getY(), 100 + 20 * i);
        EXPECT_EQ(f->segment(i)->getZ(), 4 + i);
    }
    EXPECT_EQ(frames(f.get()), "11111");
    EXPECT_EQ(f->segment(0)->getState() == kQZAnimPlaying, false);
    // Three in a row, spread over pitch - height + 1 = 31 pixels; then the next row.
    auto spread = fabric("3", "2", "60", "50");
    EXPECT_EQ(spread->getSegmentCount(), 6);
    EXPECT_EQ(spread->segment(1)->getY(), 115);
    EXPECT_EQ(spread->segment(2)->getY(), 131);
    EXPECT_EQ(spread->segment(3)->getY(), 150);
    // Nothing to make: no segments, and nothing divides by zero.
    EXPECT_EQ(fabric("0", "5")->getSegmentCount(), 0);
    EXPECT_EQ(fabric("2", "-1")->getSegmentCount(), 0);
    EXPECT_EQ(fabric("1", "5", "99")->getSegmentCount(), 0);
    EXPECT_EQ(fabric("100000", "100000")->getSegmentCount(), RFabricContainer::kMaxSegments);

    // The information graphic: centred across, infoVerticalOffset below the top.
    f->setProperty("infoVerticalOffset", "-15");
    f->setProperty("infoAOID", "70");
    f->setProperty("infoAOID", "70");
    int infos = 0;
    for (const auto* e = f->getChildren().getHead(); e; e = e->next)
        infos += e->data->index == 1;
    EXPECT_EQ(infos, 1);
    ASSERT_TRUE(f->infoGraphic());
    EXPECT_EQ(f->infoGraphic()->getX(), 145);
    EXPECT_EQ(f->infoGraphic()->getY(), 85);
    EXPECT_EQ(f->infoGraphic()->currentFrame(), 1);
    EXPECT_EQ(get(f.get(), "infoAOID"), "70");
    f->setProperty("infoVerticalOffset", "3");
    EXPECT_EQ(f->infoGraphic()->getY(), 88);
    f->setProperty("infoAOID", "99");
    EXPECT_EQ(f->infoGraphic(), nullptr);
    EXPECT_EQ(get(f.get(), "infoAOID"), "99");

    // correctSegments: -1 or 1..5; anything else is refused with the alert.
    for (const char* bad : {"0", "-2", "6"}) {
        f->setProperty("correctSegments", "3");
        f->setProperty("correctSegments", bad);
        EXPECT_EQ(get(f.get(), "correctSegments"), "3") << bad;
    }
    EXPECT_EQ(host->boxes.size(), 3u);
    EXPECT_EQ(host->boxes[0].text, "RFabricContainer: correctSegments out of range");
    f->setProperty("correctSegments", "-1");
    EXPECT_EQ(f->getCorrectSegments(), -1);
}

TEST_F(FabricContainer, TheSelectionFollowsTheAnswerUntilItFliesOff) {
    auto f = fabric();
    f->setProperty("infoAOID", "70");
    auto v = std::unique_ptr<RValueContainer>(
        new RValueContainer(QZRect(400, 100, 500, 200), 4, 1)); // somewhere else
    MiniPuzzle puzzle{{f.get(), v.get()}};
    PropAnswer* a = answer(0, 0, {.w = 20, .h = 20});
    puzzle.install(a);
    dragtest::listenContainer(f.get(), "f");

    struct Case {
        int x, y;
        int selected;
        const char* frames;
    };
    const Case path[] = {
        {150, 170, 2, "11122"}, // segments 3 and 4 alike: the upper one wins
        {150, 185, 1, "11112"}, // only the last
        {150, 95, 5, "22222"},  // the first most
        {150, 135, 3, "11222"},
    };
    for (const Case& k : path) {
        step(a, k.x, k.y);
        EXPECT_EQ(f->getSelected(), k.selected) << k.y;
        EXPECT_EQ(frames(f.get()), k.frames) << k.y;
        EXPECT_EQ(f->infoGraphic()->currentFrame(), k.selected + 1) << k.y;
        EXPECT_FALSE(puzzle.isOurs(a)) << "the container follows the answer";
    }
    EXPECT_EQ(puzzle.steps, 4) << "every step reached the puzzle once";
    EXPECT_EQ(journal(), (actiontest::Lines{"f:answerFlyOn"}));

    // Over the other container: the selection goes, the puzzle has its link back.
    step(a, 420, 120);
    EXPECT_EQ(f->getSelected(), 0);
    EXPECT_EQ(frames(f.get()), "11111");
    EXPECT_EQ(f->infoGraphic()->currentFrame(), 1);
    EXPECT_TRUE(puzzle.isOurs(a));
    EXPECT_EQ(puzzle.current, v.get());
    EXPECT_EQ(journal(), (actiontest::Lines{"f:answerFlyOn", "f:answerFlyOff"}));
    step(a, 440, 120);
    EXPECT_EQ(f->getSelected(), 0);
    EXPECT_EQ(puzzle.steps, 6);
}

TEST_F(FabricContainer, PlacementLockingAndRefusals) {
    auto f = fabric();
    std::int32_t score = 0;
    PropAnswer* a = answer(150, 130, {.w = 20, .h = 20});
    EXPECT_TRUE(f->accepts(a, score));
    EXPECT_EQ(score, 400);
    f->setRejectIncorrectAnswers(1);
    EXPECT_FALSE(f->accepts(a, score)) << "no answer at all while rejecting";
    EXPECT_EQ(score, 400);
    f->setRejectIncorrectAnswers(0);

    // Placed on the upper end of the selection, above every segment; locked when correct.
    MiniPuzzle puzzle{{f.get()}};
    puzzle.install(a);
    f->setProperty("correctSegments", "3");
    f->setProperty("lockCorrectAnswers", "1");
    step(a, 150, 135);
    ASSERT_EQ(f->getSelected(), 3);
    place(f.get(), a);
    EXPECT_EQ(a->getX(), 140);
    EXPECT_EQ(a->getY(), 140) << "centred on segment 2";
    EXPECT_EQ(a->getZ(), 9);
    EXPECT_EQ(get(f.get(), "isSolved"), "1");
    EXPECT_EQ(get(f.get(), "isFull"), "1");
    EXPECT_EQ(a->isMovable(), 0);
    EXPECT_FALSE(f->accepts(answer(150, 130, {.w = 20, .h = 20}), score)) << "one answer only";

    // An answer that leaves other than by a pick-up takes the selection and the link along:
    // the empty container is not solved.
    takeOut(f.get(), a);
    EXPECT_EQ(f->getSelected(), 0);
    EXPECT_EQ(get(f.get(), "isSolved"), "0");
    EXPECT_TRUE(puzzle.isOurs(a));

    // Destroyed while held, outside a puzzle: the empty container is not solved either.
    puzzle.current = nullptr;
    step(a, 150, 135);
    place(f.get(), a);
    ASSERT_EQ(get(f.get(), "isSolved"), "1");
    answers.erase(
        std::find_if(answers.begin(), answers.end(), [&](const auto& u) { return u.get() == a; }));
    EXPECT_EQ(get(f.get(), "isSolved"), "0");

    // Beside every segment: centred on the whole container.
    PropAnswer* b = answer(300, 150, {.w = 20, .h = 20});
    EXPECT_EQ(f->segmentsUnder(b), 0);
    place(f.get(), b);
    EXPECT_EQ(b->getX(), 140);
    EXPECT_EQ(b->getY(), 140);
}

TEST_F(FabricContainer, APickedUpAnswerKeepsTheSelectionAndFlyingOnAgainNeverLoops) {
    auto f = fabric();
    MiniPuzzle puzzle{{f.get()}};
    PropAnswer* a = answer(0, 0, {.w = 20, .h = 20});
    puzzle.install(a);
    step(a, 150, 170);
    place(f.get(), a);
    a->pickUp();
    takeOut(f.get(), a); // as on a pick-up: the selection stays
    EXPECT_EQ(f->getSelected(), 2);
    step(a, 150, 185);
    EXPECT_EQ(f->getSelected(), 1);
    // Flown on again while it follows the answer: it never passes a step to itself.
    f->answerFlyOn(a);
    f->answerFlyOn(a);
    const int before = puzzle.steps;
    step(a, 150, 95);
    EXPECT_EQ(puzzle.steps, before + 1);
    EXPECT_EQ(f->getSelected(), 5);
    // A second fabric that takes the answer over leaves the first one's link out.
    auto g = fabric();
    g->setPosition(100, 300);
    g->answerFlyOn(a);
    EXPECT_EQ(f->followedAnswer(), nullptr);
    EXPECT_EQ(g->followedAnswer(), a);
    step(a, 150, 95);
    EXPECT_EQ(puzzle.steps, before + 2);
    // Destroyed while it follows the answer: the puzzle's link comes back.
    g.reset();
    EXPECT_TRUE(puzzle.isOurs(a));
    a->drop();
}

TEST_F(FabricContainer, DraggedWithThePointerWhileHandlersDeleteTheContainer) {
    for (int round = 0; round < 2; ++round) {
        auto f = fabric();
        auto v =
            std::unique_ptr<RValueContainer>(new RValueContainer(QZRect(300, 100, 400, 200), 4, 1));
        MiniPuzzle puzzle{{f.get(), v.get()}};
        PropAnswer* a = answer(20, 20, {.w = 20, .h = 20});
        puzzle.install(a);
        // First round: the fabric goes in its own "answerFlyOff", inside its tracking step;
        // second: in its "answerFlyOn".
        std::function<void()> kill = [&] {
            std::erase(puzzle.containers, f.get());
            if (puzzle.current == f.get())
                puzzle.current = nullptr;
            f.reset();
        };
        const QZLinkToFct link([](void* k) { (*static_cast<std::function<void()>*>(k))(); }, &kill);
        f->connect(round == 0 ? "answerFlyOff" : "answerFlyOn", &link, nullptr);
        drag({{30, 30}, {150, 170}, {160, 180}, {320, 150}, {330, 150}});
        EXPECT_FALSE(f);
        EXPECT_TRUE(puzzle.isOurs(a)) << round;
        EXPECT_GE(puzzle.steps, 3) << round;
    }
}

class FabricPuzzle : public PuzzleBoard {
protected:
    void build() {
        p = puzzle();
        picture("a", 20, 20, "");
        container("F", "RFabricContainer", "60", "100", "100", "4", "20", "1", "5");
        held("F")->setProperty("correctSegments", "2");
    }
};

TEST_F(FabricPuzzle, TheSelectionFollowsThePointerAndSolvesThePuzzle) {
    build();
    auto* a = static_cast<RAnswer*>(held("a"));
    auto* f = static_cast<RFabricContainer*>(held("F"));
    journal().clear();
    // Over segment 1 first, then down to where segments 3 and 4 share the answer.
    drag({{25, 25}, {150, 125}, {150, 125}, {150, 175}, {150, 175}});
    EXPECT_EQ(f->getSelected(), 2);
    EXPECT_EQ(journal(),
              (actiontest::Lines{"a:pickedUp", "F:answerFlyOn", "a:dropped", "a:addedToContainer",
                                 "F:answerPlaced", "p:containersFull", "p:answersUsed",
                                 "p:puzzleSolved"}));
    EXPECT_EQ(a->getX(), 140);
    EXPECT_EQ(a->getY(), 165) << "centred on segment 3";
    EXPECT_EQ(pixel(105, 190), 31) << "the last segment lit";
    EXPECT_EQ(pixel(105, 150), 30) << "segment 2 not";

    // Picked up again and taken away: the selection follows until it flies off.
    journal().clear();
    drag({{141, 166}, {141, 106}, {141, 106}, {400, 400}, {400, 400}});
    EXPECT_EQ(f->getSelected(), 0);
    EXPECT_EQ(a->getX(), 20);
    EXPECT_EQ(journal(),
              (actiontest::Lines{"a:pickedUp", "F:answerRemoved", "a:removedFromContainer",
                                 "F:answerFlyOff", "a:dropped"}));
    EXPECT_EQ(pixel(105, 190), 30);
}

TEST_F(FabricPuzzle, TheRangeAlertWritesNoLogLine) {
    startLogging(); // what is posted goes to the log
    build();
    const std::size_t mark = log().size();
    held("F")->setProperty("correctSegments", "0");
    drag({{25, 25}, {150, 175}, {150, 175}, {150, 175}});
    EXPECT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "RFabricContainer: correctSegments out of range");
    EXPECT_EQ(logLines(mark), (actiontest::Lines{})) << "the alert alone";
    stopLogging();
}

TEST_F(FabricPuzzle, AnAnswerThatLeavesThePuzzleTakesNoLinkAlong) {
    build();
    auto* a = static_cast<RAnswer*>(held("a"));
    drag({{25, 25}, {150, 175}, {150, 175}, {150, 175}});
    ASSERT_EQ(a->getContainer(), held("F"));
    call(p, "removeAnswer", "a");
    EXPECT_EQ(a->mouseDragLink, nullptr) << "neither the puzzle's nor the container's";
    EXPECT_EQ(static_cast<RFabricContainer*>(held("F"))->getSelected(), 0);
    journal().clear();
    drag({{141, 166}, {300, 300}, {300, 300}});
    EXPECT_EQ(journal(), (actiontest::Lines{"a:pickedUp", "a:dropped"}));
}

TEST_F(FabricPuzzle, HandlersThatDestroyAnyPartOnTheWay) {
    everyHandlerDestroys([this] { build(); },
                         {{{25, 25}, {150, 125}, {150, 125}, {150, 175}, {150, 175}},
                          {{141, 166}, {141, 106}, {141, 106}, {400, 400}, {400, 400}}},
                         {"p", "a", "F"}, 3 * 10);
}

} // namespace
