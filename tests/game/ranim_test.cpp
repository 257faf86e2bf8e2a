// The script animation (factory, properties, the per-frame notification and its listener,
// cursors, "paint") and the animation trigger's timing on the virtual clock.
#include "actionfix.h"

#include "aseqfix.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzistream.h"
#include "ranim.h"
#include "win/headless.h"
#include "win/user.h"

#include <memory>

using namespace actiontest;
using namespace fixtures;

namespace {

// Frames of 8 x 6 pixels in index 20 + i; registered at (30, 40).
AseqAnimation makeAseq(std::vector<AseqEntry> seq, int fps = 10) {
    AseqAnimation a;
    a.framesPerSecond = static_cast<std::uint8_t>(fps);
    // Each frame has a colour index of its own, 20, 21 or 22, so a painted pixel tells which frame
    // it came from.
    for (int i = 0; i < 3; ++i)
        a.frames.push_back(aseqSolidFrame(8, 6, static_cast<std::uint8_t>(20 + i)));
    a.sequences.push_back(std::move(seq));
    setAseqRegistration(a, 30, 40, 0);
    return a;
}

QZIStream* streamOf(const AseqAnimation& a) {
    return keptStream(a);
}

// Id 7: frame 0, a command entry, frame 1, loop.
QZIStream* source(std::int16_t id) {
    // A null stream stands for an unknown id; the factory test relies on it for "8".
    if (id != 7)
        return nullptr;
    return streamOf(makeAseq({aseqShow(0), aseqCommand(-7), aseqShow(1), aseqCommand(kAseqLoop),
                              aseqCommand(kAseqEnd)}));
}

// Just the addresses matter. Thirty entries cover the ids 26 and 27 that the cursor test asks for.
QZCursor gCursors[30];
QZCursor* cursorOf(std::int16_t id) {
    // Both ends are checked before indexing because the id is signed.
    return id >= 0 && id < 30 ? &gCursors[id] : nullptr;
}

// Counts calls that arrive as an event or through a listener link, and can run a handler on each
// of them. The tests use the handler to destroy or change the sender in the middle of its
// notification.
struct Counter {
    int count = 0;
    std::function<void()> then;
    static void hit(void* self) {
        auto* c = static_cast<Counter*>(self);
        // Counted before the handler runs, so the call is on record whatever the handler does.
        ++c->count;
        if (c->then) {
            // Runs a copy, so a handler that assigns a new function to "then" does not destroy the
            // one being executed.
            const std::function<void()> fn = c->then;
            fn();
        }
    }
    // The link carries the bare address of this object, so the counter has to exist whenever the
    // link is called.
    QZLinkToFct link() { return QZLinkToFct(hit, this); }
    // A listener link: called with the animation, which it notes.
    void heard(void* what) {
        last = what;
        hit(this);
    }
    QZLinkToObj<Counter> listener() { return QZLinkToObj<Counter>(this, &Counter::heard); }
    void* last = nullptr;
};

class ScriptAnimation : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        // A static pointer, which is why TearDown sets it back; otherwise later tests would go on
        // reading from this source.
        QZAnimation::sourceURL = source;
        // Needed before an animation is made: the form with nothing but an id is expected at the
        // registration point (30, 40).
        QZAnimation::useEmbeddedCoordinates = 1;
    }
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        RAnimation::setCursorURL(nullptr);
        ActionTest::TearDown();
    }
    template <class... Args> std::unique_ptr<RAnimation> anim(Args... args) {
        // Holds null when the factory refuses the arguments, so the tests assert the result before
        // using it.
        return std::unique_ptr<RAnimation>(make<RAnimation>("RAnimation", args...));
    }
    // Steps the animation with the window clock at t.
    void stepAt(RAnimation& a, int t) {
        // The time has to be set first, because the step compares it with the moment the next
        // entry is due.
        window->clock = t;
        a.step();
    }
    std::string get(QZScriptableObject& o, const char* name) {
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
};

TEST_F(ScriptAnimation, FactoryFormsAndUnknownIds) {
    auto embedded = anim("7");
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->getX(), 30);
    EXPECT_EQ(embedded->getY(), 40);
    // With three arguments the position comes first and the id last, and the given position
    // replaces the one embedded in the data.
    auto placed = anim("100", "50", "7");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->getX(), 100);
    EXPECT_EQ(placed->getY(), 50);
    EXPECT_EQ(placed->getState(), kQZAnimPlaying);
    EXPECT_EQ(placed->corralled, 0);
    EXPECT_EQ(get(*placed, "width"), "8");
    EXPECT_EQ(get(*placed, "height"), "6");
    // Two, although makeAseq stores three frames: the sequence shows frames 0 and 1, and its other
    // entries are commands.
    EXPECT_EQ(get(*placed, "frameCount"), "2");

    EXPECT_EQ(anim("8"), nullptr);
    // Without any source even the known id gives no object. Both refusals are silent, as the empty
    // list of message boxes confirms.
    QZAnimation::sourceURL = nullptr;
    EXPECT_EQ(anim("7"), nullptr);
    EXPECT_TRUE(host->boxes.empty());
}

TEST_F(ScriptAnimation, PropertiesReadAndWrite) {
    auto a = anim("7");
    ASSERT_TRUE(a);
    EXPECT_EQ(get(*a, "userData"), "");
    // Long enough to show that the text is neither cut nor squeezed into a small fixed buffer.
    const std::string longText(5000, 'u');
    struct Case {
        const char* name;
        std::string value;
        std::string read;
    };
    const Case cases[] = {
        {"userData", "hello world", "hello world"},
        {"userData", longText, longText},
        {"framerate", "25", "25"},
        {"repeatCount", "-1", "-1"},
        {"soundSync", "1", "1"},
        {"frameNotification", "2", "2"},
        {"width", "99", "8"},      // read-only: accepted, changes nothing
        {"frameCount", "99", "2"}, // read-only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A write to a read-only property reports success as well, so the result does not tell
        // whether the value was taken; the read in the next line does.
        EXPECT_NE(a->setProperty(c.name, c.value.c_str()), 0);
        EXPECT_EQ(get(*a, c.name), c.read);
    }
    // The same writes seen through the members: soundSync sets waitForSounds and repeatCount sets
    // loopCount.
    EXPECT_EQ(a->waitForSounds, 1);
    EXPECT_EQ(a->loopCount, -1);
    EXPECT_EQ(a->getFramesPerSecond(), 25);
}

TEST_F(ScriptAnimation, NotificationCountsEventsAndListenerCalls) {
    auto a = anim("7");
    ASSERT_TRUE(a);
    Counter events, calls;
    const QZLinkToFct e = events.link();
    a->connect("frameNotify", &e, nullptr);
    const QZLinkToObj<Counter> l = calls.listener();
    // The event and the listener are separate ways out of one notification: the event was
    // connected by name above, while the listener is handed over together with the value that
    // switches it on.
    a->setFrameNotification(1, &l);
    EXPECT_EQ(a->isFrameNotificationOn(), 1);
    // The listener hears every advance (frame 0, the command, frame 1, then the loop and
    // frame 0 again, ...); the event fires only for frame entries.
    const std::pair<int, int> perStep[] = {{1, 1}, {3, 2}, {5, 3}, {7, 4}};
    int t = 1000;
    for (const auto& [heard, shown] : perStep) {
        stepAt(*a, t);
        EXPECT_EQ(calls.count, heard) << t;
        EXPECT_EQ(events.count, shown) << t;
        // At 10 frames per second an entry lasts 100 ms, so each step comes exactly when the next
        // frame is due.
        t += 100;
    }
    EXPECT_EQ(calls.last, a.get());

    // A value other than 1 is stored but notifies nothing; the listener is dropped.
    a->setProperty("frameNotification", "2");
    EXPECT_EQ(get(*a, "frameNotification"), "2");
    for (int t = 1500; t <= 2000; t += 100)
        stepAt(*a, t);
    EXPECT_EQ(calls.count, 7);
    EXPECT_EQ(events.count, 4);
}

TEST_F(ScriptAnimation, HandlerThatDestroysTheAnimationStopsTheNotification) {
    // Held by a plain pointer because the handler deletes the object; a smart pointer would delete
    // it a second time.
    RAnimation* a = make<RAnimation>("RAnimation", "7");
    ASSERT_TRUE(a);
    Counter events, calls;
    events.then = [&] { delete a; };
    const QZLinkToFct e = events.link();
    a->connect("frameNotify", &e, nullptr);
    const QZLinkToObj<Counter> l = calls.listener();
    a->setFrameNotification(1, &l);
    window->clock = 1000;
    a->step(); // moving on from frame 0 fires the event, whose handler destroys the animation
    EXPECT_EQ(events.count, 1);
    // The event goes out before the listener is called. Since the animation died in the event, the
    // step has to stop there and must not read the listener from freed memory.
    EXPECT_EQ(calls.count, 0);
}

TEST_F(ScriptAnimation, ListenerMayReplaceItselfDuringItsCall) {
    auto a = anim("7");
    ASSERT_TRUE(a);
    Counter calls;
    // Drops the listener link while a call through it is still running, so the animation must not
    // depend on the stored link once the call returns.
    calls.then = [&] { a->setFrameNotification(0, nullptr); };
    const QZLinkToObj<Counter> l = calls.listener();
    a->setFrameNotification(1, &l);
    for (int t = 1000; t <= 1400; t += 100)
        stepAt(*a, t);
    // Five steps but one call: the first switched the notification off for the rest.
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(a->isFrameNotificationOn(), 0);
}

TEST_F(ScriptAnimation, CursorsFromTheCursorSource) {
    QZCursor press, hover;
    RAnimation::setDefaultPressCursor(&press);
    RAnimation::setDefaultHoverCursor(&hover);
    auto a = anim("7");
    // The defaults are static and point at local cursors, so they are taken back right after the
    // animation is made. That it still has both cursors shows they were copied to it at creation.
    RAnimation::setDefaultPressCursor(nullptr);
    RAnimation::setDefaultHoverCursor(nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pressCursor, &press);
    EXPECT_EQ(a->hoverCursor, &hover);
    // Without a cursor source nothing changes.
    a->invokeMethod("setAOCursor", "26", "27", QZScriptableObject::argsEnd);
    EXPECT_EQ(a->hoverCursor, &hover);
    RAnimation::setCursorURL(cursorOf);
    // The first id is the hover cursor and the second the press cursor, the reverse of the order
    // in which the defaults are set above.
    a->invokeMethod("setAOCursor", "26", "27", QZScriptableObject::argsEnd);
    EXPECT_EQ(a->hoverCursor, &gCursors[26]);
    EXPECT_EQ(a->pressCursor, &gCursors[27]);
}

TEST_F(ScriptAnimation, PaintDrawsIntoTheBackgroundOnly) {
    // The plain background has no canvas: nothing happens.
    auto plain = anim("40", "30", "7");
    ASSERT_TRUE(plain);
    plain->invokeMethod("paint", QZScriptableObject::argsEnd);
    // The animation was made in the old window, so it has to go before that window is replaced.
    plain.reset();

    window.reset();
    window = std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480),
                                               new AOBackground(640, 480, 8), 0, 0);
    // Selected before the next animation is made, so that it belongs to the window with the
    // canvas.
    window->select();
    auto a = anim("40", "30", "7");
    ASSERT_TRUE(a);
    QZMemCanvas* canvas = window->getBackground()->getCanvas();
    ASSERT_TRUE(canvas);
    // Reads one byte per pixel. The offset uses the pitch reported by lock, since a row may be
    // longer than the visible width, and the value is fetched before unlock ends access to the
    // memory.
    auto pixel = [&](int x, int y) {
        void* p = nullptr;
        std::int32_t pitch = 0;
        canvas->lock(p, pitch);
        const std::uint8_t v = static_cast<std::uint8_t*>(p)[y * pitch + x];
        canvas->unlock();
        return v;
    };
    // A reference for the pixel just beyond the frame, taken before anything is painted.
    const std::uint8_t before = pixel(40, 30);
    a->invokeMethod("paint", QZScriptableObject::argsEnd);
    EXPECT_EQ(pixel(40, 30), 20);
    // The frame is 8 x 6 at (40, 30), so it covers x from 40 to 47 and y from 30 to 35. This is
    // its last pixel, and x = 48 is the first one outside.
    EXPECT_EQ(pixel(47, 35), 20);
    EXPECT_EQ(pixel(48, 30), before);
    // A position given to "paint" holds for this drawing alone; the animation itself stays at (40,
    // 30).
    a->invokeMethod("paint", "200", "100", QZScriptableObject::argsEnd);
    EXPECT_EQ(pixel(200, 100), 20);
    EXPECT_EQ(a->getX(), 40);
    EXPECT_EQ(a->getY(), 30);
    a.reset();
}

// Trigger ---------------------------------------------------------------------------------

class Trigger : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
    }
    // Every trigger made here reports to the one shared counter. An empty rate leaves the default,
    // which is 8.
    std::unique_ptr<RAnimationTrigger> trigger(const char* rate = "") {
        auto* t = make<RAnimationTrigger>("RAnimationTrigger", rate);
        const QZLinkToFct link = fired.link();
        t->connect("newFrame", &link, nullptr);
        return std::unique_ptr<RAnimationTrigger>(t);
    }
    // The times (since the start) of the firings over the given span, one main-loop turn
    // every step ms.
    std::vector<int> firings(int span, int step = 1) {
        // Notes the time after the turn in which the count changed, so the result is as fine as
        // the step, and several firings in one turn would appear as one entry.
        std::vector<int> at;
        const auto start = host->now;
        for (int t = 0; t < span; t += step) {
            const int before = fired.count;
            pass(step);
            if (fired.count != before)
                at.push_back(int(host->now - start));
        }
        return at;
    }
    Counter fired;
};

TEST_F(Trigger, FiresAtItsRateUntilStopped) {
    auto t = trigger();
    EXPECT_EQ(t->getFramesPerSecond(), 8);
    EXPECT_EQ(firings(300), (std::vector<int>{})) << "not started";
    t->invokeMethod("start", QZScriptableObject::argsEnd);
    // 1000 / 8 gives 125 ms between firings. The fourth, due at 500, is still pending when this
    // span ends at 400.
    EXPECT_EQ(firings(400), (std::vector<int>{125, 250, 375}));
    // A new rate counts from the next computation of the due time on.
    t->setProperty("framesPerSecond", "3");
    // That pending firing comes at 500, which is 100 into this span. From then on the interval is
    // 1000 / 3 = 333 ms: 433, 766 and 1099.
    EXPECT_EQ(firings(1100), (std::vector<int>{100, 433, 766, 1099}));
    t->invokeMethod("stop", QZScriptableObject::argsEnd);
    EXPECT_EQ(firings(1000), (std::vector<int>{}));
}

TEST_F(Trigger, TheLoopSleepsUntilTheNextFiring) {
    auto t = trigger("8");
    t->start();
    pass(25);
    // Throws away what earlier turns recorded, so that the next reading belongs to the turn below
    // alone.
    win::takeYieldWait();
    pass(0);
    // The first firing is due 125 ms after the start and 25 ms have passed, so the loop may sleep
    // for 100.
    EXPECT_EQ(win::takeYieldWait(), 100u);
}

TEST_F(Trigger, CatchesUpOncePerTurnAfterAHoldUp) {
    auto t = trigger("8");
    t->start();
    host->advance(1000);
    // The clock stands still during these turns. In 1000 ms eight firings fell due, at 125, 250
    // and so on up to 1000, and each turn delivers one. The next is due at 1125, so the ninth turn
    // stays quiet.
    for (int turn = 0; turn < 8; ++turn)
        pass(0);
    EXPECT_EQ(fired.count, 8);
    pass(0);
    EXPECT_EQ(fired.count, 8);
}

TEST_F(Trigger, KeepsItsPaceAcrossTheClocksSignBoundaryAndWrap) {
    // About 24.9 days of uptime (the sign boundary), and about 49.7 days (the wrap).
    for (const win::DWORD start : {0x7FFFFF00u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        host->now = start;
        // The counter is shared by all triggers of the test, so each starting time begins from
        // zero.
        fired.count = 0;
        auto t = trigger("8");
        t->start();
        EXPECT_EQ(firings(600), (std::vector<int>{125, 250, 375, 500}));
        t->stop();
        // Held up across the boundary: one firing per turn until it has caught up.
        host->now = start - 60;
        t->start();
        host->advance(1000);
        for (int turn = 0; turn < 9; ++turn)
            pass(0);
        EXPECT_EQ(fired.count, 4 + 8);
    }
}

TEST_F(Trigger, RestartCountsFromNowAndBadRatesNeverFire) {
    auto t = trigger("10");
    t->start();
    EXPECT_EQ(firings(150), (std::vector<int>{100}));
    t->start(); // at +150
    // Without the restart the next firing would have been due at 200, which is 50 into this span.
    // Starting again at 150 moves it to 250, hence 100.
    EXPECT_EQ(firings(150), (std::vector<int>{100}));
    for (const char* rate : {"0", "-5"}) {
        SCOPED_TRACE(rate);
        auto bad = trigger(rate);
        bad->start();
        const int before = fired.count;
        // The good trigger reports to the same counter, so it is stopped to make sure that any
        // change would come from the bad one.
        t->stop();
        firings(2000, 50);
        EXPECT_EQ(fired.count, before);
    }
}

TEST_F(Trigger, HandlerMayDestroyTheTrigger) {
    // Connected by hand instead of through trigger(), whose smart pointer would delete the object
    // again after the handler did.
    RAnimationTrigger* t = make<RAnimationTrigger>("RAnimationTrigger", "10");
    fired.then = [&] { delete t; };
    const QZLinkToFct link = fired.link();
    t->connect("newFrame", &link, nullptr);
    t->start();
    // The turns go on long after the first firing at 100, so the main loop must have let go of the
    // destroyed trigger. A living one would have fired about five times.
    firings(500, 10);
    EXPECT_EQ(fired.count, 1);
}

} // namespace

namespace {

TEST(FigureClasses, RegisteredByName) {
    for (const char* name : {"RAnimation", "RAnimationTrigger", "QZMultiTrinket"})
        EXPECT_TRUE(QZScriptableObject::findClass(name)) << name;
    // Actions are looked up through Action, not through findClass, so the two groups are checked
    // separately.
    for (const char* name : {"MoveXAction", "MoveYAction", "MoveXYAction"})
        EXPECT_TRUE(Action::isRegistered(name)) << name;
}

} // namespace
