// The map action: a walk run as a step of a queue, halting a running or an idle action,
// pausing, the factory's texts and refusals, and the map or the action going first.
#include "actionfix.h"

#include "aseqfix.h"
#include "mapact.h"
#include "qzanim.h"
#include "qzistream.h"
#include "racont.h"
#include "rmap.h"

using namespace actiontest;
using namespace fixtures;

namespace {

// 11: a trail picture of 10 x 10.
QZIStream* source(std::int16_t id) {
    if (id != 11)
        return nullptr;
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(10, 10, 30));
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqPause), aseqCommand(kAseqEnd)});
    return keptStream(a);
}

class MapActions : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZAnimation::sourceURL = source;
        map = make<RMap>("RMap", "1");
        ASSERT_TRUE(map);
        map->setProperty("cellsH", "6");
        map->setProperty("cellsV", "6");
        map->setProperty("cellSizeH", "20");
        map->setProperty("cellSizeV", "20");
        for (const char* d : {"1", "2", "6"}) {
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(d);
            map->setProperty("directionGraphicID", "11");
        }
        hold("map", map);
        mapFinished.attach(map);
    }
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }
    std::unique_ptr<MapAction> action(const char* flag = "") {
        return std::unique_ptr<MapAction>(
            dynamic_cast<MapAction*>(build("MapAction", 1, "map", flag)));
    }
    // Trail pictures of the latest walk.
    int trailCount() const {
        const int bank = map->getTrailBank();
        int n = 0;
        for (const auto* e = map->getChildren().getHead(); e; e = e->next)
            n += e->data->index >= bank && e->data->index < bank + 100 ? 1 : 0;
        return n;
    }
    void walk() {
        for (int i = 0; i < 50 && map->isWalking(); ++i)
            pass(1000);
    }

    RMap* map = nullptr;
    FinishedCounter mapFinished;
};

TEST_F(MapActions, AQueueRunsTheWalkAsAStep) {
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    ASSERT_TRUE(q);
    add(q.get(), "MapAction", "map");
    add(q.get(), "Probe", "after", "wait");
    FinishedCounter queueDone;
    queueDone.attach(q.get());

    // Without moves the action finishes as soon as the queue starts it.
    q->start();
    EXPECT_EQ(mapFinished.count, 1);
    EXPECT_EQ(journal(), (Lines{"start:after"}));
    Probe::last()->finishNow();
    EXPECT_EQ(queueDone.count, 1);

    // With moves it finishes when the walk ends on the timer, once.
    map->addMove(6, 2);
    map->addMove(1, 1);
    journal().clear();
    q->start();
    EXPECT_TRUE(map->isWalking());
    EXPECT_TRUE(journal().empty());
    walk();
    EXPECT_EQ(mapFinished.count, 2);
    EXPECT_EQ(journal(), (Lines{"start:after"}));
    EXPECT_EQ(trailCount(), 3);
}

TEST_F(MapActions, HaltingPlacesTheWholeWalkWithoutFinished) {
    map->addMove(2, 3);
    map->addMove(1, 2);
    auto a = action();
    ASSERT_TRUE(a);
    Ends ends;
    ends.watch(a.get());
    FinishedCounter actionDone;
    actionDone.attach(a.get());

    // Running: the rest at once.
    a->start();
    pass(1000);
    EXPECT_EQ(trailCount(), 1);
    a->halt();
    EXPECT_FALSE(map->isWalking());
    EXPECT_EQ(trailCount(), 5);
    EXPECT_EQ(a->isActive(), 0);

    // Not started: the whole walk at once.
    a->halt();
    EXPECT_EQ(trailCount(), 5) << "a new walk with the whole trail";
    EXPECT_EQ(map->getTrailBank(), 200);
    pass(5000);
    EXPECT_EQ(ends.count, 0);
    EXPECT_EQ(actionDone.count, 0);
    EXPECT_EQ(mapFinished.count, 0);
}

TEST_F(MapActions, PauseAndResumeReachTheWalk) {
    map->addMove(2, 3);
    auto a = action();
    Ends ends;
    ends.watch(a.get());
    a->start();
    pass(1000);
    a->pause();
    EXPECT_TRUE(map->isPaused());
    EXPECT_EQ(a->isActive(), 1);
    for (int i = 0; i < 5; ++i)
        pass(1000);
    EXPECT_EQ(trailCount(), 1);
    a->resume();
    EXPECT_FALSE(map->isPaused());
    walk();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(a->isActive(), 0);
}

TEST_F(MapActions, FactoryTextsAndRefusals) {
    clearRecords();
    auto flagged = action("0");
    auto plain = action();
    ASSERT_TRUE(flagged && plain);
    EXPECT_EQ(flagged->isInterruptible(), 0);
    EXPECT_EQ(plain->isInterruptible(), 1);
    EXPECT_EQ(posted(),
              (Lines{"message: Creating MapAction - RMap variable name: map, interruptible: 0",
                     "message: Creating MapAction - RMap variable name: map, interruptible: "
                     "(container specified)"}));

    // An empty variable, a missing name and an object of another class are unknown maps.
    hold("other", new Recorder);
    std::unique_ptr<RQueue> q(make<RQueue>("RQueue"));
    for (const char* name : {"nothing", "", "other"}) {
        SCOPED_TRACE(name);
        clearRecords();
        add(q.get(), "MapAction", name);
        const std::string text = std::string("MapAction - unknown map: ") + name;
        ASSERT_FALSE(alerts().empty());
        EXPECT_EQ(alerts()[0], text);
        ASSERT_FALSE(posted().empty());
        EXPECT_EQ(posted()[0], "warning: " + text);
    }
    const char* count = q->getProperty("actionCount");
    EXPECT_STREQ(count ? count : "<none>", "0");
}

TEST_F(MapActions, TheMapOrTheActionGoingFirst) {
    // A destroyed action leaves no link on the map, which then walks and ends on its own.
    map->addMove(2, 1);
    auto a = action();
    a->start();
    a.reset();
    EXPECT_EQ(map->getFinishedLink(), nullptr);
    map->move();
    walk();
    EXPECT_EQ(mapFinished.count, 1);

    // An idle halt on a map without moves, with the link still on the action: one "finished"
    // of the map, no cycle, no end of the action.
    map->clearMoves();
    auto b = action();
    Ends ends;
    ends.watch(b.get());
    b->start();
    EXPECT_EQ(ends.count, 1);
    ASSERT_NE(map->getFinishedLink(), nullptr);
    mapFinished.count = 0;
    b->halt();
    EXPECT_EQ(mapFinished.count, 1);
    EXPECT_EQ(ends.count, 1);

    // Another action's link stays when one goes.
    auto c = action();
    auto d = action();
    d->start();
    c.reset();
    ASSERT_NE(map->getFinishedLink(), nullptr);
    EXPECT_EQ(map->getFinishedLink()->getObject(), d.get());

    // The map destroyed: start finishes at once; halt, pause and resume touch nothing.
    map->addMove(2, 2);
    Ends dEnds;
    dEnds.watch(d.get());
    d->start();
    YHeap::instance().clear();
    EXPECT_EQ(d->getMap(), nullptr);
    d->pause();
    d->resume();
    d->halt();
    d->start();
    EXPECT_EQ(dEnds.count, 1);
    EXPECT_EQ(d->isActive(), 0);
}

TEST_F(MapActions, AnEndThatDeletesTheMapAndTheAction) {
    map->addMove(0, 1);
    auto* a = action().release();
    Ends ends;
    ends.then = [&] {
        delete a;
        YHeap::instance().clear();
    };
    ends.watch(a);
    a->start();
    pass(1000);
    EXPECT_EQ(ends.count, 1);
    pass(1000);
}

} // namespace
