// The puzzle: the best-container rule, real drags through the headless backend with their
// events in order, drops that go home, handlers that destroy the puzzle, the answer or the
// container on the way, the data set played with a seeded generator, and the script methods.
#include "dragfix.h"

#include "aseqfix.h"
#include "gamelog.h"
#include "gamerand.h"
#include "qzanim.h"
#include "qzistream.h"
#include "rgansw.h"
#include "rpuzzle.h"
#include "rtext.h"
#include "rthread.h"

#include <algorithm>
#include <deque>

using namespace dragtest;
using namespace fixtures;
using actiontest::Lines;

namespace {

// Id 7: one frame of 8 x 6 pixels registered at (30, 40), shown for ever (an animation that
// reaches its end hides).
QZIStream* graphics(std::int16_t id) {
    if (id != 7)
        return nullptr;
    static std::deque<Bytes> kept;
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(8, 6, 20));
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    setAseqRegistration(a, 30, 40, 0);
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), std::int32_t(kept.back().size()));
}

std::string rect(const QZRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// A handler that runs a function; the function is copied before it runs, so the handler may
// be destroyed by it.
struct Handler {
    std::function<void()> fn;
    static void thunk(void* self) {
        const std::function<void()> f = static_cast<Handler*>(self)->fn;
        f();
    }
};

class RPuzzleTest : public DragTest {
protected:
    void SetUp() override {
        DragTest::SetUp();
        setDebugLevel(0);
        QZAnimation::sourceURL = graphics;
        QZAnimation::useEmbeddedCoordinates = 1;
        handlers.clear();
    }
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        setDebugLevel(3);
        DragTest::TearDown();
    }
    // Objects live in script variables, which own them.
    RPuzzle* puzzle(const char* var = "p") {
        auto* p = make<RPuzzle>("RPuzzle");
        hold(var, p);
        listen(p, "p", {"containersFull", "answersUsed", "puzzleSolved", "puzzleWrong"});
        return p;
    }
    BoxContainer* container(const char* var, const QZRect& r, const char* attr) {
        auto* c = new BoxContainer(window.get(), r, 5, attr);
        hold(var, c);
        listenContainer(c, var);
        return c;
    }
    BoxAnswer* answer(const char* var, int x, int y, const char* attr) {
        auto* a = new BoxAnswer(window.get(), x, y, 10, attr);
        hold(var, a);
        listenAnswer(a, var);
        return a;
    }
    template <class... Args> void call(QZScriptableObject* o, const char* method, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        o->invokeMethod(method, QZScriptableObject::argsEnd);
    }
    // Notes "name:event" and runs fn when the object fires the event (in place of the
    // listener of that event).
    void on(QZScriptableObject* o, const std::string& name, const char* event,
            std::function<void()> fn) {
        const std::string note = name + ":" + event;
        handlers.push_back(std::make_unique<Handler>(Handler{[note, fn] {
            journal().push_back(note);
            fn();
        }}));
        const QZLinkToFct link(Handler::thunk, handlers.back().get());
        o->connect(event, &link, nullptr);
    }
    // Empties the variable, which deletes what it holds.
    void destroy(const char* var) { YHeap::instance().setTrinketVariable(var, nullptr); }

    // The standard board: answer a at (10, 10), containers A and B side by side.
    void board() {
        p = puzzle();
        a = answer("a", 10, 10, "x");
        A = container("A", QZRect(100, 100, 160, 140), "x");
        B = container("B", QZRect(200, 100, 260, 140), "y");
        call(p, "addAnswer", "a");
        call(p, "addContainer", "A");
        call(p, "addContainer", "B");
        journal().clear();
    }

    std::vector<std::unique_ptr<Handler>> handlers;
    RPuzzle* p = nullptr;
    BoxAnswer* a = nullptr;
    BoxContainer* A = nullptr;
    BoxContainer* B = nullptr;
};

TEST_F(RPuzzleTest, TheBestContainerIsTheFirstWithTheStrictlyHighestScore) {
    RPuzzle* pz = puzzle();
    BoxAnswer* ans = answer("a", 10, 10, "x");
    BoxContainer* c1 = container("c1", QZRect(0, 0, 1, 1), "1");
    BoxContainer* c2 = container("c2", QZRect(0, 0, 1, 1), "2");
    BoxContainer* c3 = container("c3", QZRect(0, 0, 1, 1), "3");
    for (const char* v : {"c1", "c2", "c3"})
        call(pz, "addContainer", v);
    struct Case {
        int s1, s2, s3; // -1: refuses
        BoxContainer* best;
    };
    const Case cases[] = {
        {5, 5, 5, c1},         {3, 7, 7, c2},   {0, 0, 0, nullptr}, {-1, 0, 2, c3},
        {-1, -1, -1, nullptr}, {-4, -9, 1, c3}, {9, -1, 9, c1},
    };
    for (const Case& k : cases) {
        BoxContainer* cs[] = {c1, c2, c3};
        const int scores[] = {k.s1, k.s2, k.s3};
        for (int i = 0; i < 3; ++i) {
            cs[i]->fixedScore = scores[i];
            cs[i]->setProperty("enabled", scores[i] == -1 ? "0" : "1");
        }
        EXPECT_EQ(pz->bestContainer(ans), k.best) << k.s1 << " " << k.s2 << " " << k.s3;
    }
}

TEST_F(RPuzzleTest, ADragFliesOverContainersAndDropsIntoTheBest) {
    board();
    drag({{15, 15}, {115, 115}, {215, 115}});
    EXPECT_EQ(journal(),
              (Lines{"a:pickedUp", "A:answerFlyOn", "A:answerFlyOff", "B:answerFlyOn", "a:dropped",
                     "a:addedToContainer", "B:answerPlaced", "p:answersUsed", "p:puzzleWrong"}));
    EXPECT_EQ(a->getContainer(), B);
    EXPECT_EQ(rect(*a->getBounds()), "220,115,240,125") << "snapped into B";
    EXPECT_EQ(p->getCurrentContainer(), B) << "the drop leaves it";
    EXPECT_STREQ(p->getProperty("areAnswersUsed"), "1");
    EXPECT_STREQ(p->getProperty("areContainersFull"), "0");

    // Out of B and onto A: solved (B stays unsolved? it is empty and so not full).
    B->capacity = 0; // an empty B counts as full and solved
    journal().clear();
    drag({{225, 120}, {125, 120}});
    EXPECT_EQ(journal(),
              (Lines{"a:pickedUp", "B:answerRemoved", "a:removedFromContainer", "B:answerFlyOff",
                     "A:answerFlyOn", "a:dropped", "a:addedToContainer", "A:answerPlaced",
                     "p:containersFull", "p:answersUsed", "p:puzzleSolved"}));
    EXPECT_STREQ(p->getProperty("isSolved"), "1");

    // Dropped where nothing accepts it: home, and solved again as every container is.
    A->capacity = 0;
    journal().clear();
    drag({{125, 120}, {400, 400}});
    EXPECT_EQ(journal(), (Lines{"a:pickedUp", "A:answerRemoved", "a:removedFromContainer",
                                "A:answerFlyOff", "a:dropped", "p:puzzleSolved"}));
    EXPECT_EQ(a->getX(), 10);
    EXPECT_EQ(a->getY(), 10);
}

TEST_F(RPuzzleTest, WhichPuzzleEventsAPlacementFires) {
    struct Case {
        const char* name;
        int answers;      // answers in the puzzle
        int capacityA;    // of the target A
        int capacityB;    // B stays empty
        const char* attr; // of the dropped answer (A wants "x")
        Lines events;
    };
    const Case cases[] = {
        {"nothing complete", 2, 2, 1, "x", {}},
        {"full, not solved", 2, 1, 0, "y", {"p:containersFull", "p:puzzleWrong"}},
        {"used, not full", 1, 2, 1, "x", {"p:answersUsed", "p:puzzleWrong"}},
        {"all and solved", 1, 1, 0, "x", {"p:containersFull", "p:answersUsed", "p:puzzleSolved"}},
        {"solved alone", 2, 1, 0, "x", {"p:containersFull", "p:puzzleSolved"}},
    };
    for (const Case& c : cases) {
        YHeap::instance().clear();
        YHeap::instance().setUp();
        board();
        if (c.answers == 2) {
            answer("a2", 300, 300, "x");
            call(p, "addAnswer", "a2");
        }
        A->capacity = c.capacityA;
        B->capacity = c.capacityB;
        a->setProperty("attribute", c.attr);
        a->setPosition(110, 110);
        journal().clear();
        p->answerDropped(a);
        Lines got;
        for (const std::string& e : journal())
            if (e.rfind("p:", 0) == 0)
                got.push_back(e);
        EXPECT_EQ(got, c.events) << c.name;
    }
}

TEST_F(RPuzzleTest, TheAnswersSoundsOnTheRoad) {
    static std::vector<int> played;
    played.clear();
    RAnswer::setSoundURLEx([](std::int16_t id, const QZLink*, std::int32_t loop) {
        played.push_back(loop ? -id : id);
        return 0;
    });
    RAnswer::setDefaultPickUpSound(1);
    RAnswer::setDefaultSnapSound(2);
    RAnswer::setDefaultGoHomeSound(3);
    board();
    RAnswer::setDefaultPickUpSound(-1);
    RAnswer::setDefaultSnapSound(-1);
    RAnswer::setDefaultGoHomeSound(-1);
    drag({{15, 15}, {115, 115}});   // picked up, snapped into A
    drag({{125, 120}, {400, 400}}); // picked up, sent home
    RAnswer::setSoundURLEx(nullptr);
    EXPECT_EQ(played, (std::vector<int>{1, 2, 1, 3}));
}

TEST_F(RPuzzleTest, WithNoContainersEveryDropIsSolved) {
    RPuzzle* pz = puzzle();
    answer("a", 10, 10, "x");
    call(pz, "addAnswer", "a");
    journal().clear();
    drag({{15, 15}, {300, 300}});
    EXPECT_EQ(journal(), (Lines{"a:pickedUp", "a:dropped", "p:puzzleSolved"}));
    EXPECT_STREQ(pz->getProperty("areContainersFull"), "1");
}

// Each handler destroys something on the road; the rest of the road must not touch it.
TEST_F(RPuzzleTest, HandlersThatDestroyPartsOfTheRoad) {
    struct Case {
        const char* who; // the object whose event runs the handler
        const char* event;
        const char* victim; // the variable emptied
        Lines events;       // what follows
    };
    const Case cases[] = {
        {"p",
         "answersUsed",
         "p",
         {"a:pickedUp", "a:dropped", "a:addedToContainer", "A:answerPlaced", "p:answersUsed"}},
        // The container goes and sets its answer free: nothing is complete.
        {"A",
         "answerPlaced",
         "A",
         {"a:pickedUp", "a:dropped", "a:addedToContainer", "A:answerPlaced", "gone:x"}},
        // The answer goes: every container hears of it, and no answer is left unused.
        {"a",
         "addedToContainer",
         "a",
         {"a:pickedUp", "a:dropped", "a:addedToContainer", "A:answerRemoved", "B:answerRemoved",
          "p:answersUsed", "p:puzzleWrong"}},
        {"A",
         "answerPlaced",
         "p",
         {"a:pickedUp", "a:dropped", "a:addedToContainer", "A:answerPlaced"}},
        {"a", "dropped", "p", {"a:pickedUp", "a:dropped"}},
        {"a", "pickedUp", "p", {"a:pickedUp", "a:dropped"}},
    };
    for (const Case& c : cases) {
        YHeap::instance().clear();
        YHeap::instance().setUp();
        handlers.clear();
        board();
        B->setProperty("enabled", "0");
        QZScriptableObject* who = YHeap::instance().valueOf(c.who);
        const std::string victim = c.victim;
        on(who, c.who, c.event, [this, victim] { destroy(victim.c_str()); });
        journal().clear();
        a->setPosition(110, 110);
        window->trinketMouseDown(QZPoint(115, 115));
        window->trinketMouseUp(QZPoint(115, 115));
        Lines got;
        for (const std::string& e : journal())
            if (e.find("FlyO") == std::string::npos)
                got.push_back(e);
        EXPECT_EQ(got, c.events) << c.who << " " << c.event;
        if (std::string(c.victim) == "A" && YHeap::instance().valueOf("a")) {
            EXPECT_EQ(a->getContainer(), nullptr) << "the answer is free of the dead container";
        }
    }
}

TEST_F(RPuzzleTest, HandlersThatDestroyDuringTheDrag) {
    const char* victims[] = {"p", "a", "A"};
    for (const char* victim : victims) {
        YHeap::instance().clear();
        YHeap::instance().setUp();
        handlers.clear();
        board();
        const std::string v = victim;
        on(A, "A", "answerFlyOn", [this, v] { destroy(v.c_str()); });
        drag({{15, 15}, {115, 115}, {215, 115}, {215, 116}});
        if (v != "p") {
            EXPECT_EQ(p->getCurrentContainer(), v == "A" ? B : A) << v;
        }
        if (v == "A") {
            // Later: picked up from B, whose handler destroys the puzzle.
            ASSERT_EQ(a->getContainer(), B);
            on(B, "B", "answerRemoved", [this] { destroy("p"); });
            journal().clear();
            drag({{225, 120}, {400, 400}});
            EXPECT_EQ(journal(), (Lines{"a:pickedUp", "B:answerRemoved", "a:removedFromContainer",
                                        "a:dropped"}));
            EXPECT_EQ(a->getX(), 400 - 225 + 220) << "no puzzle: nothing sends it home";
        }
    }
}

TEST_F(RPuzzleTest, DestroyedAnswersAndContainersLeaveThePuzzle) {
    board();
    p->placeAnswer(a, A);
    journal().clear();
    destroy("A");
    EXPECT_EQ(p->getContainers().getCount(), 1);
    EXPECT_EQ(a->getContainer(), nullptr);
    EXPECT_EQ(journal(), (Lines{"gone:x"}));

    p->placeAnswer(a, B);
    p->answerDragged(a); // B is not the current one: fly-on noted
    journal().clear();
    destroy("a");
    EXPECT_EQ(p->getAnswers().getCount(), 0);
    EXPECT_EQ(B->answerCount(), 0);
    EXPECT_EQ(journal(), (Lines{"B:answerRemoved"}));
    destroy("B");
    EXPECT_EQ(p->getCurrentContainer(), nullptr);
    EXPECT_STREQ(p->getProperty("isSolved"), "1");
}

TEST_F(RPuzzleTest, APuzzleThatGoesLeavesAnotherPuzzlesLinksAlone) {
    board();
    RPuzzle* q = puzzle("q");
    call(q, "addContainer", "B");
    call(q, "addAnswer", "a"); // q takes the answer over from p
    destroy("p");
    ASSERT_NE(a->getDroppedLink(), nullptr);
    EXPECT_EQ(a->getDroppedLink()->getObject(), q);
    ASSERT_NE(a->mouseDragLink, nullptr);
    drag({{15, 15}, {215, 120}});
    EXPECT_EQ(a->getContainer(), B) << "q still places it";
}

TEST_F(RPuzzleTest, RandomIndicesAndScrambling) {
    gameSrand(12345);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t r = RPuzzle::randomIndex(5, 2);
        EXPECT_TRUE(r >= 0 && r < 5 && r != 2);
    }
    EXPECT_EQ(RPuzzle::randomIndex(1, 0), 0);
    EXPECT_EQ(RPuzzle::randomIndex(0, -1), 0);
    // rand() mod n, bumped by one when it hits avoid.
    gameSrand(99);
    const std::int32_t first = gameRand();
    gameSrand(99);
    EXPECT_EQ(RPuzzle::randomIndex(7, -1), first % 7);
    gameSrand(99);
    EXPECT_EQ(RPuzzle::randomIndex(7, first % 7), (first % 7 + 1) % 7);

    std::vector<std::int32_t> v = {0, 1, 2, 3, 4, 5};
    gameSrand(7);
    RPuzzle::scramble(v.data(), 6);
    std::vector<std::int32_t> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(v, sorted);
    std::vector<std::int32_t> one = {4};
    RPuzzle::scramble(one.data(), 1);
    EXPECT_EQ(one[0], 4);
}

TEST_F(RPuzzleTest, PlayDealsAnEntry) {
    RPuzzle* pz = puzzle();
    const char* names[] = {"a1", "a2", "a3", "a4"};
    std::vector<BoxAnswer*> as;
    for (const char* n : names) {
        as.push_back(answer(n, 10, 10, "old"));
        call(pz, "addAnswer", n);
    }
    auto* g = make<RGraphicAnswer>("RGraphicAnswer", "300", "300", "1", "99", "old", "0");
    hold("g", g);
    call(pz, "addAnswer", "g");
    BoxContainer* c1 = container("c1", QZRect(0, 0, 1, 1), "old");
    BoxContainer* c2 = container("c2", QZRect(0, 0, 1, 1), "old");
    call(pz, "addContainer", "c1");
    call(pz, "addContainer", "c2");
    call(pz, "setAnswer", "1", "w", "W", "x", "X", "y", "Y", "z", "Z", "v", "7");
    call(pz, "setContainer", "1", "cw", "", "ignored");

    const std::int32_t seed = 4242;
    gameSrand(seed);
    std::vector<std::int32_t> order = {0, 1, 2, 3, 4};
    RPuzzle::scramble(order.data(), 5); // one entry: the pick takes no random number
    gameSrand(seed);
    call(pz, "play");
    const char* attrs[] = {"w", "x", "y", "z", "v"};
    const char* texts[] = {"W", "X", "Y", "Z", "7"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(as[std::size_t(k)]->attribute, attrs[order[std::size_t(k)]]) << k;
        EXPECT_EQ(as[std::size_t(k)]->text, texts[order[std::size_t(k)]]) << k;
    }
    // Without "text" the value goes to "graphicID": 7 makes its picture at its home point.
    EXPECT_EQ(g->getAttributeString(), attrs[order[4]]);
    if (order[4] == 4) {
        ASSERT_NE(g->getTrinket(1), nullptr);
        EXPECT_EQ(g->getTrinket(1)->getX(), 300);
    }
    EXPECT_EQ(c1->attribute, "cw");
    EXPECT_EQ(c2->attribute, "old") << "one container record: the second keeps its own";

    // Unscrambled, with an entry short of records: the rest stay as they were.
    RPuzzle* q = puzzle("q");
    for (const char* n : names)
        call(q, "addAnswer", n);
    q->setProperty("scrambleAnswers", "0");
    call(q, "setAnswer", "1", "p", "P", "q");
    call(q, "play");
    EXPECT_EQ(as[0]->attribute, "p");
    EXPECT_EQ(as[0]->text, "P");
    EXPECT_EQ(as[1]->attribute, "q");
    EXPECT_EQ(as[1]->text, "") << "a pair without its value";
    EXPECT_EQ(as[2]->attribute, attrs[order[2]]);
}

TEST_F(RPuzzleTest, EntryNumbers) {
    RPuzzle* pz = puzzle();
    call(pz, "setAnswer", "3", "a", "b");
    EXPECT_EQ(pz->getDataSet().entryCount(), 3);
    EXPECT_TRUE(pz->getDataSet().getEntry(0)->answers.empty());
    EXPECT_TRUE(pz->getDataSet().getEntry(1)->answers.empty());
    ASSERT_EQ(pz->getDataSet().getEntry(2)->answers.size(), 1u);
    for (const char* n : {"0", "-2", "x", "1000000000", "1001"})
        call(pz, "setContainer", n, "c");
    EXPECT_EQ(pz->getDataSet().entryCount(), 3) << "no entry below 1 or beyond the cap";
    call(pz, "setContainer", "1000", "c");
    EXPECT_EQ(pz->getDataSet().entryCount(), DataSet::kMaxEntries);
}

TEST_F(RPuzzleTest, PlayPutsUpGraphicsAndTexts) {
    RPuzzle* pz = puzzle();
    call(pz, "setPuzzleGraphic", "1", "4", "7");              // the resource's own place
    call(pz, "setPuzzleGraphic", "1", "50", "60", "3", "7");  // placed
    call(pz, "setPuzzleGraphic", "1", "50", "60", "3", "99"); // missing: skipped
    call(pz, "setPuzzleText", "1", "9", "100", "110", "6", "point");
    call(pz, "setPuzzleText", "1", "9", "100", "110", "6", "left", "0");
    call(pz, "setPuzzleText", "1", "9", "100", "110", "40", "20", "8", "box");
    pz->setProperty("puzzleTextColorIndex", "65539");
    EXPECT_STREQ(pz->getProperty("puzzleTextColorIndex"), "3");
    const DSEntry& e = *pz->getDataSet().getEntry(0);
    ASSERT_EQ(e.texts.size(), 3u);
    EXPECT_EQ(e.texts[0].id, 9);
    EXPECT_EQ(e.texts[2].centred, 1);

    call(pz, "play");
    ASSERT_EQ(pz->getGraphics().getCount(), 2);
    QZAnimation* g1 = pz->getGraphics().getHead()->data;
    QZAnimation* g2 = pz->getGraphics().getTail()->data;
    EXPECT_EQ(g1->getX(), 30);
    EXPECT_EQ(g1->getY(), 40);
    EXPECT_EQ(g1->getZ(), 4);
    EXPECT_EQ(g2->getX(), 50);
    EXPECT_EQ(g2->getZ(), 3);
    EXPECT_EQ(g2->isTouchy(), 0);
    ASSERT_EQ(pz->getTexts().getCount(), 3);
    const RText* t1 = pz->getTexts().getHead()->data;
    const RText* t3 = pz->getTexts().getTail()->data;
    EXPECT_EQ(t1->isPointForm(), 1);
    EXPECT_EQ(t1->isCentred(), 1);
    EXPECT_EQ(pz->getTexts().getHead()->next->data->isCentred(), 0);
    EXPECT_EQ(t3->isPointForm(), 0);
    EXPECT_EQ(rect(*const_cast<RText*>(t3)->getBounds()), "100,110,140,130");
    EXPECT_EQ(t3->getWrap(), 0);
    EXPECT_EQ(t3->getColorIndex(), 3);
    EXPECT_EQ(const_cast<RText*>(t3)->getZ(), 8);

    // Playing again replaces what the last play put up.
    static int told;
    told = 0;
    const QZLinkToFct gone([](void*) { ++told; });
    registerDeathInterest(g1, &told, &gone);
    registerDeathInterest(t1, &told, &gone);
    call(pz, "start");
    EXPECT_EQ(told, 2);
    EXPECT_EQ(pz->getGraphics().getCount(), 2);
    EXPECT_EQ(pz->getTexts().getCount(), 3);

    // A trinket of the puzzle's that someone else deletes leaves its list.
    delete pz->getTexts().getHead()->data;
    EXPECT_EQ(pz->getTexts().getCount(), 2);
}

TEST_F(RPuzzleTest, PlayKeepsTheScriptCallsState) {
    RPuzzle* pz = puzzle();
    answer("a", 10, 10, "x");
    call(pz, "addAnswer", "a");
    call(pz, "setAnswer", "1", "k", "K");
    QZScriptableObject::inScriptCall = 1;
    QZScriptableObject::pendingAlert = "Calling method \"play\"\ncaused ";
    pz->play();
    EXPECT_EQ(QZScriptableObject::inScriptCall, 1);
    EXPECT_EQ(QZScriptableObject::pendingAlert, "Calling method \"play\"\ncaused ");
    QZScriptableObject::inScriptCall = 0;
    QZScriptableObject::pendingAlert.clear();
    EXPECT_EQ(static_cast<BoxAnswer*>(YHeap::instance().valueOf("a"))->attribute, "k");
}

TEST_F(RPuzzleTest, ScriptMethodsAndProperties) {
    board();
    // Flags are copied when a container is added; later changes leave it alone.
    RPuzzle* q = puzzle("q");
    q->setProperty("lockCorrectAnswers", "1");
    q->setProperty("rejectIncorrectAnswers", "2");
    call(q, "addContainer", "A");
    q->setProperty("lockCorrectAnswers", "0");
    EXPECT_EQ(A->getLockCorrectAnswers(), 1);
    EXPECT_EQ(A->getRejectIncorrectAnswers(), 2);
    EXPECT_STREQ(q->getProperty("lockCorrectAnswers"), "0");
    EXPECT_STREQ(q->getProperty("scrambleAnswers"), "1");
    q->setProperty("isSolved", "0"); // read-only: accepted, nothing changes
    call(q, "removeContainer", "A");
    EXPECT_EQ(q->getContainers().getCount(), 0);

    // Wrong kinds and unknown variables are refused.
    call(p, "addAnswer", "A");
    call(p, "addContainer", "a");
    call(p, "addAnswer", "nobody");
    EXPECT_EQ(p->getAnswers().getCount(), 1);
    EXPECT_EQ(p->getContainers().getCount(), 2);

    // Into A, then again, then into B: one entry each time, the old one gives it up first.
    // (A script's own call hears no events: they are checked on the operation.)
    journal().clear();
    p->placeAnswer(a, A);
    call(p, "addAnswerToContainer", "a", "A");
    EXPECT_EQ(A->answerCount(), 1);
    p->placeAnswer(a, A);
    p->placeAnswer(a, B);
    EXPECT_EQ(A->answerCount(), 0);
    EXPECT_EQ(B->answerCount(), 1);
    EXPECT_EQ(journal(),
              (Lines{"a:addedToContainer", "A:answerPlaced", "A:answerPlaced", "A:answerRemoved",
                     "a:removedFromContainer", "a:addedToContainer", "B:answerPlaced"}));

    BoxAnswer* free = answer("f", 300, 20, "x");
    call(p, "addAnswer", "f");
    call(p, "shiftAnswers", "5", "-5");
    EXPECT_EQ(free->getX(), 305);
    EXPECT_EQ(free->getHomeX(), 300);
    EXPECT_EQ(a->getX(), 220) << "held answers stay";
    call(p, "shiftContainers", "10", "0");
    EXPECT_EQ(B->getX(), 210);
    EXPECT_EQ(a->getX(), 230) << "carried by its container";

    call(p, "anchorAnswers");
    EXPECT_EQ(free->isTouchy(), 0);
    EXPECT_EQ(a->isMovable(), 0);
    call(p, "unanchorAnswers");
    EXPECT_EQ(free->isTouchy(), 1);

    // "reset" sends home the held answers only.
    journal().clear();
    p->reset();
    EXPECT_EQ(journal(), (Lines{"B:answerRemoved", "a:removedFromContainer"}));
    EXPECT_EQ(a->getX(), 10);
    EXPECT_EQ(free->getX(), 305);

    // removeAnswerFromContainer only for the container that holds it.
    call(p, "addAnswerToContainer", "a", "A");
    journal().clear();
    call(p, "removeAnswerFromContainer", "a", "B");
    EXPECT_EQ(a->getContainer(), A);
    call(p, "removeAnswerFromContainer", "a", "A");
    EXPECT_EQ(a->getContainer(), nullptr);
    EXPECT_EQ(a->getX(), 10);

    // removeAnswer: every container hears of it; the links go.
    journal().clear();
    p->removeAnswerObject(a);
    EXPECT_EQ(journal(), (Lines{"A:answerRemoved", "B:answerRemoved"}));
    EXPECT_EQ(a->getDroppedLink(), nullptr);
    EXPECT_EQ(a->getPickedUpLink(), nullptr);
    EXPECT_EQ(a->mouseDragLink, nullptr);
    journal().clear();
    drag({{15, 15}, {125, 120}});
    EXPECT_EQ(journal(), (Lines{"a:pickedUp", "a:dropped"})) << "no longer in the puzzle";
    EXPECT_STREQ(p->getProperty("areAnswersUsed"), "0");
}

} // namespace

namespace {

// A whole puzzle as a script builds it: picture answers and attribute containers made by their
// factories, an entry dealt, two real drags, judged by events, positions and the screen.
TEST_F(RPuzzleTest, APuzzleOfAttributeContainersPlayedAndSolved) {
    RPuzzle* pz = puzzle();
    pz->setProperty("scrambleAnswers", "0");
    for (const auto& [var, x] : {std::pair("g1", "10"), std::pair("g2", "40")}) {
        QZScriptableObject* g =
            make<QZScriptableObject>("RGraphicAnswer", x, "10", "10", "7", "", "0");
        ASSERT_TRUE(g);
        hold(var, g);
        call(pz, "addAnswer", var);
    }
    for (const auto& [var, x] : {std::pair("c1", "100"), std::pair("c2", "200")}) {
        QZScriptableObject* c =
            make<QZScriptableObject>("RAttributeContainer", x, "100", "40", "30", "5", "-");
        ASSERT_TRUE(c);
        hold(var, c);
        call(pz, "addContainer", var);
    }
    call(pz, "setAnswer", "1", "cat", "7", "dog", "7");
    call(pz, "setContainer", "1", "dog", "cat");
    call(pz, "play");
    auto* g1 = dynamic_cast<RGraphicAnswer*>(YHeap::instance().valueOf("g1"));
    auto* g2 = dynamic_cast<RGraphicAnswer*>(YHeap::instance().valueOf("g2"));
    ASSERT_TRUE(g1 && g2);
    EXPECT_STREQ(g1->getProperty("attribute"), "cat");
    EXPECT_STREQ(YHeap::instance().valueOf("c2")->getProperty("attribute"), "cat");
    listenAnswer(g1, "g1");
    listenAnswer(g2, "g2");

    journal().clear();
    drag({{12, 12}, {112, 112}, {212, 112}});
    EXPECT_EQ(journal(), (Lines{"g1:pickedUp", "g1:dropped", "g1:addedToContainer"}));
    EXPECT_EQ(rect(*g1->getBounds()), "216,112,224,118") << "centred in c2";
    EXPECT_STREQ(pz->getProperty("isSolved"), "0");

    journal().clear();
    drag({{42, 12}, {112, 112}});
    EXPECT_EQ(journal(), (Lines{"g2:pickedUp", "g2:dropped", "g2:addedToContainer",
                                "p:containersFull", "p:answersUsed", "p:puzzleSolved"}));
    EXPECT_EQ(rect(*g2->getBounds()), "116,112,124,118");

    // Judged on the back buffer: every run of the main loop starts by erasing the screen.
    window->update();
    void* bits = nullptr;
    std::int32_t pitch = 0;
    window->getBackBuffer()->lock(bits, pitch);
    const auto at = [&](int x, int y) { return static_cast<std::uint8_t*>(bits)[y * pitch + x]; };
    EXPECT_EQ(at(218, 114), 20) << "g1 in c2";
    EXPECT_EQ(at(120, 115), 20) << "g2 in c1";
    EXPECT_NE(at(12, 12), 20) << "nothing left at home";
    EXPECT_NE(at(42, 12), 20);
    window->getBackBuffer()->unlock();
}

} // namespace

namespace {

// The same puzzle written as a scene script: the methods name the answers and containers by
// their variables' names (quoted: a variable that holds an object reads as a marker), and
// the script's own handlers hear the puzzle's events.
TEST_F(RPuzzleTest, AScenePosesThePuzzle) {
    tree.write("puzzle.mps", "yield off\n"
                             "pz=RPuzzle 0\n"
                             "set pz scrambleAnswers 0\n"
                             "g1=RGraphicAnswer 10 10 10 7 '' 0\n"
                             "g2=RGraphicAnswer 40 10 10 7 '' 0\n"
                             "c1=RAttributeContainer 100 100 40 30 5 '-'\n"
                             "c2=RAttributeContainer 200 100 40 30 5 '-'\n"
                             "play pz addAnswer 'g1'\n"
                             "play pz addAnswer 'g2'\n"
                             "play pz addContainer 'c1'\n"
                             "play pz addContainer 'c2'\n"
                             "play pz setAnswer 1 'cat' 7 'dog' 7\n"
                             "play pz setContainer 1 'dog' 'cat'\n"
                             "play pz play\n"
                             "heard=''\n"
                             "set pz puzzleWrong wrong\n"
                             "set pz puzzleSolved solved\n"
                             "procedure wrong\n"
                             "[\n"
                             "  heard=heard+'wrong '\n"
                             "]\n"
                             "procedure solved\n"
                             "[\n"
                             "  heard=heard+'solved '\n"
                             "]\n");
    YThread thread("puzzle.mps", nullptr);
    thread.start();
    for (int i = 0; i < 5; ++i) {
        host->advance(10);
        YThread::runAll();
    }
    auto* pz = dynamic_cast<RPuzzle*>(YHeap::instance().valueOf("pz"));
    ASSERT_TRUE(pz);
    ASSERT_EQ(pz->getAnswers().getCount(), 2);
    ASSERT_EQ(pz->getContainers().getCount(), 2);
    EXPECT_STREQ(YHeap::instance().valueOf("g2")->getProperty("attribute"), "dog");

    drag({{12, 12}, {112, 112}}); // the cat into the dog's place
    drag({{42, 12}, {212, 112}}); // the dog into the cat's: all full, all used, wrong
    EXPECT_EQ(YHeap::instance().textOf("heard"), "wrong ");
    drag({{116, 114}, {400, 300}}); // the cat out again: home, nothing heard
    drag({{12, 12}, {112, 112}});   // back into the dog's place: wrong again
    EXPECT_EQ(YHeap::instance().textOf("heard"), "wrong wrong ");
    drag({{216, 114}, {400, 300}}); // the dog home
    drag({{116, 114}, {216, 114}}); // the cat over into its own place
    drag({{42, 12}, {112, 112}});   // the dog into its own: solved
    EXPECT_EQ(YHeap::instance().textOf("heard"), "wrong wrong solved ");
}

} // namespace
