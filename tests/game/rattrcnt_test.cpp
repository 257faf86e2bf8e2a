// The attribute container: overlap scores and the hot-point rule, then the container: the
// factory forms, the rectangle, hot-point and pixel tests with the alert given once, the
// attribute check, centring and anchoring, locking, "answerProperty" and handlers that
// delete the container or the answer during the placement.
#include "cntfix.h"

#include <climits>

#include "cntgeom.h"
#include "gamelog.h"
#include "rattrcnt.h"
#include "rgansw.h"

using namespace cnttest;

namespace {

TEST(ContainerGeometry, OverlapScoresAndTheHotPointRule) {
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect(5, 5, 20, 20)), 25);
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect(10, 0, 20, 10)), 0) << "touching";
    EXPECT_EQ(overlapScore(QZRect(0, 0, 10, 10), QZRect::emptyRect), 0);
    EXPECT_EQ(overlapScore(QZRect::emptyRect, QZRect::emptyRect), 0);
    EXPECT_EQ(overlapScore(QZRect(0, 0, 100000, 100000), QZRect(0, 0, 100000, 100000)), INT_MAX);

    const QZRect r(10, 20, 30, 40);
    EXPECT_TRUE(holdsPoint(r, QZPoint(10, 20)));
    EXPECT_TRUE(holdsPoint(r, QZPoint(29, 39)));
    EXPECT_FALSE(holdsPoint(r, QZPoint(30, 25)));
    EXPECT_FALSE(holdsPoint(r, QZPoint(15, 40)));
    EXPECT_FALSE(holdsPoint(QZRect::emptyRect, QZPoint(0, 0)));
}

class AttributeContainer : public ContainerTest {
protected:
    std::unique_ptr<RAttributeContainer> make(std::initializer_list<const char*> args) {
        QZScriptableObject::clearArgs();
        for (const char* a : args)
            QZScriptableObject::pushArg(a);
        return std::unique_ptr<RAttributeContainer>(dynamic_cast<RAttributeContainer*>(
            QZScriptableObject::createFilled("RAttributeContainer")));
    }
    // A rectangle container at (100, 100) of 60 x 40.
    std::unique_ptr<RAttributeContainer> box(const char* attribute = "cat") {
        return make({"100", "100", "60", "40", "4", attribute});
    }
};

TEST_F(AttributeContainer, FactoryFormsAndTheGraphic) {
    auto own = make({"50", "4", "cat"});
    ASSERT_TRUE(own);
    EXPECT_EQ(text(*own->getBounds()), "300,200,340,230");
    EXPECT_EQ(own->getZ(), 4);
    EXPECT_EQ(get(own.get(), "attribute"), "cat");
    auto placed = make({"50", "10", "20", "4", "dog"});
    EXPECT_EQ(text(*placed->getBounds()), "10,20,50,50");
    EXPECT_EQ(placed->getAttributeText(), "dog");
    auto rect = make({"10", "20", "30", "40", "4", "cow"});
    EXPECT_EQ(text(*rect->getBounds()), "10,20,40,60");
    EXPECT_EQ(rect->graphic(), nullptr);
    EXPECT_EQ(rect->isMovable(), 0);
    EXPECT_EQ(rect->isTouchy(), 0);
    auto missing = make({"99", "4", "cat"});
    EXPECT_EQ(missing->graphic(), nullptr);

    // The highlight shows frame 2 and back; without a graphic only the flag changes.
    placed->setProperty("highlighted", "1");
    EXPECT_EQ(placed->graphic()->currentFrame(), 2);
    EXPECT_NE(placed->graphic()->getState(), kQZAnimPlaying);
    placed->setProperty("highlighted", "0");
    EXPECT_EQ(placed->graphic()->currentFrame(), 1);
    EXPECT_EQ(get(placed.get(), "highlighted"), "0");
    placed->invokeMethod("playAnimation", QZScriptableObject::argsEnd);
    EXPECT_EQ(placed->graphic()->getState(), kQZAnimPlaying);
    placed->invokeMethod("stopAnimation", QZScriptableObject::argsEnd);
    EXPECT_NE(placed->graphic()->getState(), kQZAnimPlaying);
    rect->setProperty("highlighted", "1");
    rect->invokeMethod("playAnimation", QZScriptableObject::argsEnd);
    EXPECT_EQ(get(rect.get(), "highlighted"), "1");

    // "replacePaletteEntry" recolours every frame of the graphic (the low 8 bits of each).
    placed->setProperty("highlighted", "0");
    placed->invokeMethod("replacePaletteEntry", "276", "25", QZScriptableObject::argsEnd);
    window->update();
    void* bits = nullptr;
    std::int32_t pitch = 0;
    window->getBackBuffer()->lock(bits, pitch);
    EXPECT_EQ(static_cast<std::uint8_t*>(bits)[21 * pitch + 11], 25);
    window->getBackBuffer()->unlock();
}

TEST_F(AttributeContainer, RectangleAndHotPointTests) {
    auto c = box();
    struct Case {
        const char* what;
        int x, y;
        PropAnswer::Props props;
        int extra; // inset of the drop rectangle on every side
        bool accepted;
        int score;
    };
    const Case cases[] = {
        {"inside", 110, 110, {}, 0, true, 200},
        {"partly", 150, 135, {}, 0, true, 50},
        {"outside", 300, 300, {}, 0, false, 0},
        // The region meets the bounds but the inset drop rectangle does not: score 0.
        {"score 0", 155, 110, {}, 5, true, 0},
        // Hot point 0: the rectangle test.
        {"flag 0", 110, 110, {.usingHotPoint = 0}, 0, true, 200},
        // The hot point decides, left and top inclusive, right and bottom exclusive.
        {"hot in", 90, 90, {.usingHotPoint = 1, .hotX = 10, .hotY = 10}, 0, true, 1},
        {"hot out", 145, 130, {.usingHotPoint = 1, .hotX = 15, .hotY = 5}, 0, false, 0},
        {"hot edge", 140, 130, {.usingHotPoint = 1, .hotX = 19, .hotY = 9}, 0, true, 1},
    };
    for (const Case& k : cases) {
        PropAnswer* a = answer(k.x, k.y, k.props);
        a->extraLeft = a->extraRight = a->extraTop = a->extraBottom = k.extra;
        std::int32_t score = -7;
        EXPECT_EQ(c->accepts(a, score), k.accepted) << k.what;
        EXPECT_EQ(score, k.score) << k.what;
    }
    // Held, disabled or wrong: refused, the score still set.
    PropAnswer* a = answer(110, 110, {.attribute = "Cat"});
    std::int32_t score = 0;
    c->setProperty("enabled", "0");
    EXPECT_FALSE(c->accepts(a, score));
    c->setProperty("enabled", "1");
    c->setRejectIncorrectAnswers(1);
    EXPECT_FALSE(c->accepts(a, score)) << "the case differs";
    EXPECT_EQ(score, 200);
    a->attribute = "cat";
    EXPECT_TRUE(c->accepts(a, score));
    place(c.get(), a);
    EXPECT_FALSE(c->accepts(answer(110, 110, {.attribute = "cat"}), score)) << "one answer only";
}

TEST_F(AttributeContainer, ThePixelTestAndItsAlertOncePerAnswer) {
    auto c = make({"50", "4", "cat"}); // at (300, 200): the left half is opaque
    c->setProperty("doPixelCompare", "1");
    std::int32_t score = 0;
    PropAnswer* opaque = answer(290, 190, {.usingHotPoint = 1, .hotX = 15, .hotY = 15});
    EXPECT_TRUE(c->accepts(opaque, score));
    EXPECT_EQ(score, 1);
    PropAnswer* clear = answer(310, 190, {.usingHotPoint = 1, .hotX = 15, .hotY = 15});
    EXPECT_FALSE(c->accepts(clear, score)) << "on a transparent pixel";
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(host->boxes.empty());

    // An answer that says it has no hot point is judged at its reported point, with the
    // alert the first time only; later tests go to the log.
    PropAnswer* flat = answer(305, 205, {.usingHotPoint = 0, .hotX = -1, .hotY = 0});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c->accepts(flat, score));
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text,
              "RAttributeContainer attempting pixel comparison: RAnswer must have hot point "
              "enabled");
    EXPECT_NE(tree.read("brivalog.txt").find("hot point enabled"), std::string::npos);
    PropAnswer* other = answer(305, 205, {.usingHotPoint = 0});
    c->accepts(other, score);
    EXPECT_EQ(host->boxes.size(), 2u) << "a second answer gets its own alert";
    // No hot point at all reads as (0, 0), off the graphic; no alert either.
    EXPECT_FALSE(c->accepts(answer(305, 205), score));
    EXPECT_EQ(host->boxes.size(), 2u);

    // Without a graphic the pixel test gives way to the rectangle test.
    auto rect = box();
    rect->doPixelCompare = 1;
    EXPECT_TRUE(rect->accepts(answer(110, 110), score));
    EXPECT_EQ(score, 200);
}

TEST_F(AttributeContainer, CentringAnchoringAndLocking) {
    auto c = box(); // (100, 100) - (160, 140), layer 4
    struct Case {
        const char* what;
        int anchor, ax, ay;
        PropAnswer::Props props;
        int x, y;
    };
    const Case cases[] = {
        {"centred", 0, 0, 0, {}, 120, 115},
        // With a hot point the centring target moves back by the hot point's offset.
        {"hot, centred", 0, 0, 0, {.usingHotPoint = 1, .hotX = 4, .hotY = 2}, 116, 113},
        // Anchored: the hot point lands on the anchor.
        {"hot, anchored", 1, 30, 20, {.usingHotPoint = 1, .hotX = 4, .hotY = 2}, 126, 118},
        // Anchored without a hot point: the answer's corner on the anchor, wherever it fell.
        {"anchored", 1, 30, 20, {}, 130, 120},
    };
    for (const Case& k : cases) {
        c->anchorAnswerAtPoint = k.anchor;
        c->answerAnchorPointX = k.ax;
        c->answerAnchorPointY = k.ay;
        PropAnswer* a = answer(k.x == 130 ? 400 : 150, 135, k.props);
        sounds().clear();
        place(c.get(), a);
        EXPECT_EQ(a->getX(), k.x) << k.what;
        EXPECT_EQ(a->getY(), k.y) << k.what;
        EXPECT_EQ(a->getZ(), 5) << k.what;
        EXPECT_EQ(sounds(), std::vector<int>{33}) << k.what;
        takeOut(c.get(), a);
    }

    // Locking: a correct answer is locked, a wrong one stays movable.
    c->setProperty("lockCorrectAnswers", "1");
    PropAnswer* wrong = answer(120, 110, {.attribute = "dog"});
    place(c.get(), wrong);
    EXPECT_EQ(wrong->isMovable(), 1);
    EXPECT_EQ(get(c.get(), "isFull"), "1");
    EXPECT_EQ(get(c.get(), "isSolved"), "0");
    takeOut(c.get(), wrong);
    EXPECT_EQ(get(c.get(), "isFull"), "0");
    PropAnswer* right = answer(120, 110, {.attribute = "cat"});
    place(c.get(), right);
    EXPECT_EQ(right->isMovable(), 0);
    EXPECT_EQ(right->isTouchy(), 0);
    EXPECT_EQ(get(c.get(), "isSolved"), "1");

    // "answerProperty" reads the held answer's property; otherwise the empty text.
    QZScriptableObject::clearArgs();
    QZScriptableObject::pushArg("attribute");
    EXPECT_EQ(get(c.get(), "answerProperty"), "cat");
    QZScriptableObject::clearArgs();
    QZScriptableObject::pushArg("nothing");
    EXPECT_EQ(get(c.get(), "answerProperty"), "");
    takeOut(c.get(), right);
    QZScriptableObject::clearArgs();
    QZScriptableObject::pushArg("attribute");
    EXPECT_EQ(get(c.get(), "answerProperty"), "");
}

TEST_F(AttributeContainer, AHandlerOfThePlacementDeletesTheContainerOrTheAnswer) {
    for (const bool container : {true, false}) {
        auto c = box();
        c->setLockCorrectAnswers(1);
        PropAnswer* a = answer(120, 110, {.attribute = "cat"});
        std::function<void()> kill = [&] {
            if (container)
                c.reset();
            else
                delete answers.back().release();
        };
        const QZLinkToFct link([](void* f) { (*static_cast<std::function<void()>*>(f))(); }, &kill);
        c->connect("answerPlaced", &link, nullptr);
        place(c.get(), a);
        if (container) {
            EXPECT_EQ(a->isMovable(), 1) << "no lock after the container went";
            EXPECT_EQ(a->getContainer(), nullptr);
        } else {
            EXPECT_EQ(c->answerCount(), 0);
        }
    }
}

TEST_F(AttributeContainer, APictureAnswersHotPointLandsOnTheAnchor) {
    auto c = make({"50", "4", "cat"}); // (300, 200) - (340, 230), the left half opaque
    QZScriptableObject::clearArgs();
    for (const char* a : {"200", "200", "10", "80", "cat", "3"})
        QZScriptableObject::pushArg(a);
    std::unique_ptr<RGraphicAnswer> a(
        dynamic_cast<RGraphicAnswer*>(QZScriptableObject::createFilled("RGraphicAnswer")));
    ASSERT_TRUE(a);
    a->setProperty("isUsingHotPoint", "1");
    a->setProperty("hotPointX", "5");
    a->setProperty("hotPointY", "4");
    c->doPixelCompare = 1;
    std::int32_t score = 0;
    a->setPosition(300, 200); // the hot point at (305, 204): opaque
    EXPECT_TRUE(c->accepts(a.get(), score));
    a->setPosition(320, 200); // (325, 204): transparent
    EXPECT_FALSE(c->accepts(a.get(), score));
    a->setPosition(300, 200);
    c->setProperty("anchorAnswerAtPoint", "1");
    c->setProperty("answerAnchorPointX", "12");
    c->setProperty("answerAnchorPointY", "20");
    c->setRejectIncorrectAnswers(1);
    ASSERT_TRUE(c->accepts(a.get(), score));
    place(c.get(), a.get());
    EXPECT_EQ(get(a.get(), "hotPointX"), "312");
    EXPECT_EQ(get(a.get(), "hotPointY"), "220");
    EXPECT_EQ(get(c.get(), "isSolved"), "1");
    takeOut(c.get(), a.get());
}

class AttributePuzzle : public PuzzleBoard {
protected:
    void build() {
        p = puzzle();
        picture("a", 20, 20, "cat");
        picture("b", 20, 60, "dog");
        container("A", "RAttributeContainer", "100", "100", "60", "40", "4", "cat");
        container("B", "RAttributeContainer", "200", "100", "60", "40", "4", "dog");
        journal().clear();
    }
};

TEST_F(AttributePuzzle, PlayedWithThePointer) {
    build();
    // The group's graphics follow a step behind: one more step reaches the container.
    drag({{25, 25}, {80, 70}, {130, 120}, {130, 120}});
    EXPECT_EQ(journal(), (actiontest::Lines{"a:pickedUp", "A:answerFlyOn", "a:dropped",
                                            "a:addedToContainer", "A:answerPlaced"}));
    auto* a = static_cast<RAnswer*>(held("a"));
    EXPECT_EQ(a->getX(), 120);
    EXPECT_EQ(a->getY(), 115);
    EXPECT_NE(pixel(121, 116), pixel(600, 450)) << "shown where it was placed";
    EXPECT_EQ(pixel(21, 21), pixel(600, 450)) << "and gone from home";
    journal().clear();
    drag({{25, 65}, {230, 120}, {230, 120}});
    EXPECT_EQ(journal(),
              (actiontest::Lines{"b:pickedUp", "B:answerFlyOn", "b:dropped", "b:addedToContainer",
                                 "B:answerPlaced", "p:containersFull", "p:answersUsed",
                                 "p:puzzleSolved"}));
}

TEST_F(AttributePuzzle, ThePixelAlertIsLoggedOnlyAfterItsFirstTime) {
    startLogging(); // what is posted goes to the log
    p = puzzle();
    picture("a", 20, 20, "cat"); // it does not use its hot point
    container("A", "RAttributeContainer", "50", "4", "cat");
    held("A")->setProperty("doPixelCompare", "1");
    const std::size_t mark = log().size();
    // Four tests of the pair on the way and at the drop: the first shows the alert, the
    // later ones are logged.
    drag({{25, 25}, {310, 210}, {310, 210}});
    const std::string text =
        "RAttributeContainer attempting pixel comparison: RAnswer must have hot point enabled";
    EXPECT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(logLines(mark),
              (actiontest::Lines{"Warning: " + text, "Warning: " + text, "Warning: " + text}));
    stopLogging();
}

TEST_F(AttributePuzzle, HandlersThatDestroyAnyPartOnTheWay) {
    const auto one = [this] {
        p = puzzle();
        picture("a", 20, 20, "cat");
        container("A", "RAttributeContainer", "100", "100", "60", "40", "4", "cat");
    };
    // Into the container, then out of it to nowhere: every event of the road fires.
    everyHandlerDestroys(one, {{{25, 25}, {130, 120}, {130, 120}}, {{125, 120}, {400, 400}}},
                         {"p", "a", "A"}, 3 * 12);
}

} // namespace
