// The trigger lever: the frame under a drag (right, left a pixel at a time, jumps, beyond the
// last frame, vertical moves, a delta of 0), "clicked" and "fired", the drag sound once per
// press, a handler that deletes the lever, and a whole drag through the window.
#include "scenefix.h"

#include "rtrigger.h"
#include "win/user.h"

using namespace scenetest;
using apptest::FnLink;
using win::UINT;

namespace {

// Drives a lever whose animation frame follows a sideways drag, and checks what it shows, plays
// and reports. The fixture supplies a six-frame picture and replaces the sound source with a
// recorder that fills gPlayed, while the journal collects the lever's events. Some tests call the
// mouse handlers directly, each time setting the current message first because the handlers take
// no position; others send a whole press, drag and release through the window.
struct PlayedSound {
    std::int16_t id;
    const QZLink* link;
    std::int32_t loop;
};
std::vector<PlayedSound> gPlayed;
std::int32_t playSound(std::int16_t id, const QZLink* link, std::int32_t loop) {
    gPlayed.push_back({id, link, loop});
    return static_cast<std::int32_t>(gPlayed.size());
}

class Trigger : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        animations()[12] = solidAnimation(6, 100, 100, 40, 30);
        gPlayed.clear();
        RTrigger::setSoundURLEx(playSound);
    }
    void TearDown() override {
        // The sound source is a static setting of the class and outlives the fixture, so it is
        // taken out here or later tests would still record into gPlayed.
        RTrigger::setSoundURLEx(nullptr);
        SceneTest::TearDown();
    }
    std::unique_ptr<RTrigger> lever(int frame = 3) {
        std::unique_ptr<RTrigger> t(make<RTrigger>("RTrigger", "12", "7"));
        if (!t)
            return t;
        t->registerInterface();
        listener.listen(t.get(), "lever", {"clicked", "fired"});
        t->setFrame(frame, 0);
        return t;
    }
    // The handlers as the window calls them, with the pointer at (x, y).
    static void at(UINT message, int x, int y) {
        win::MSG m{};
        m.message = message;
        // y goes in the high word and x in the low one; the mask keeps a negative x from spreading
        // its sign bits over y.
        m.lParam = static_cast<win::LPARAM>((y << 16) | (x & 0xFFFF));
        QZEventSetCurrent(m);
    }
    static void down(RTrigger& t, int x, int y = 110) {
        at(win::WM_LBUTTONDOWN, x, y);
        t.mouseDown();
    }
    static void dragTo(RTrigger& t, int x, int y = 110) {
        at(win::WM_MOUSEMOVE, x, y);
        t.mouseDrag();
    }
    static void up(RTrigger& t, int x, int y = 110) {
        at(win::WM_LBUTTONUP, x, y);
        t.mouseUp();
    }
};

TEST_F(Trigger, FactoryFieldsAndUserData) {
    std::unique_ptr<RTrigger> t = lever();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getZ(), 7);
    EXPECT_EQ(t->getX(), 100);
    EXPECT_EQ(get(*t, "framePixelDelta"), "5");
    EXPECT_EQ(get(*t, "sfxID"), "-1");
    EXPECT_EQ(get(*t, "userData"), "");
    t->setProperty("userData", "alavanca");
    EXPECT_EQ(get(*t, "userData"), "alavanca");
    t->setProperty("sfxID", "65535");
    EXPECT_EQ(get(*t, "sfxID"), "-1") << "16 bits";
    EXPECT_NE(t->findProperty("frame"), nullptr) << "the animation's names too";
    EXPECT_EQ(make<RTrigger>("RTrigger", "99", "7"), nullptr) << "no such animation";
    // Done last: without an animation source even id 12, which worked above, gives no lever.
    QZAnimation::sourceURL = nullptr;
    EXPECT_EQ(make<RTrigger>("RTrigger", "12", "7"), nullptr);
}

TEST_F(Trigger, FramesFollowTheHorizontalDrag) {
    struct Step {
        int x, y;
        std::int32_t frame;
    };
    // The frames agree with 3 + (x - 200) / delta, the division cutting toward zero: at 196, -4 /
    // 5 is 0 and frame 3 stays; at 195 it is -1 and gives 2. A result past the end stops at 6 (260
    // gives 3 + 12 = 15), while one below 1 is ignored, so 185 keeps frame 1. The event compares
    // the frame at release with the one at the press, which is why going there and back is a
    // click.
    const struct {
        const char* name;
        std::int32_t delta;
        std::vector<Step> steps;
        const char* event;
    } kCases[] = {
        {"no movement", 5, {}, "lever:clicked"},
        {"12 to the right", 5, {{212, 110, 5}}, "lever:fired"},
        {"left a pixel at a time",
         5,
         {{199, 110, 3},
          {196, 110, 3},
          {195, 110, 2},
          {191, 110, 2},
          {190, 110, 1},
          {185, 110, 1},
          {180, 110, 1},
          {170, 110, 1}},
         "lever:fired"},
        {"beyond the last frame", 5, {{260, 110, 6}, {400, 110, 6}}, "lever:fired"},
        {"vertical only", 5, {{200, 10, 3}, {200, 300, 3}}, "lever:clicked"},
        {"there and back", 5, {{210, 110, 5}, {200, 110, 3}}, "lever:clicked"},
        {"negative delta turns round", -5, {{190, 110, 5}}, "lever:fired"},
        {"delta 0 leaves the frame", 0, {{260, 110, 3}}, "lever:clicked"},
    };
    for (const auto& c : kCases) {
        std::unique_ptr<RTrigger> t = lever(3);
        t->framePixelDelta = c.delta;
        journal().clear();
        down(*t, 200);
        for (const Step& s : c.steps) {
            dragTo(*t, s.x, s.y);
            EXPECT_EQ(t->currentFrame(), s.frame) << c.name << " at " << s.x << "," << s.y;
        }
        up(*t, c.steps.empty() ? 200 : c.steps.back().x);
        EXPECT_EQ(journal(), Lines{c.event}) << c.name;
    }
}

TEST_F(Trigger, AJumpBelowTheFirstFrameLeavesTheFrame) {
    std::unique_ptr<RTrigger> t = lever(3);
    down(*t, 200);
    // -20 / 5 is -4, and 3 - 4 = -1 is dropped rather than held at frame 1. The slow drag in the
    // table reaches 1 only because it stops at 190 on the way.
    dragTo(*t, 180);
    EXPECT_EQ(t->currentFrame(), 3);
    up(*t, 180);
    EXPECT_EQ(journal(), Lines{"lever:clicked"});
}

TEST_F(Trigger, DragSoundOncePerPressAtTheFirstMovement) {
    std::unique_ptr<RTrigger> t = lever(3);
    t->setProperty("sfxID", "44");
    down(*t, 200);
    up(*t, 200);
    EXPECT_TRUE(gPlayed.empty()) << "no movement, no sound";

    down(*t, 200);
    // Four pixels are too few for a frame step, yet the sound starts: it goes by pointer movement,
    // not by a change of frame. Coming back to 200 adds no second one.
    dragTo(*t, 204);
    dragTo(*t, 200);
    up(*t, 200);
    ASSERT_EQ(gPlayed.size(), 1u);
    EXPECT_EQ(gPlayed[0].id, 44);
    EXPECT_EQ(gPlayed[0].link, nullptr);
    EXPECT_EQ(gPlayed[0].loop, 0);
    EXPECT_EQ(journal(), (Lines{"lever:clicked", "lever:clicked"}));

    down(*t, 200);
    dragTo(*t, 201);
    up(*t, 201);
    EXPECT_EQ(gPlayed.size(), 2u) << "again on the next press";

    // Without the sound source the sound is skipped; with id -1 there is none.
    RTrigger::setSoundURLEx(nullptr);
    down(*t, 200);
    dragTo(*t, 230);
    // The press is marked as having had its sound even though no source was there to play it.
    EXPECT_EQ(t->sfxPlayed, 1);
    up(*t, 230);
    RTrigger::setSoundURLEx(playSound);
    t->setProperty("sfxID", "-1");
    down(*t, 200);
    dragTo(*t, 230);
    up(*t, 230);
    EXPECT_EQ(gPlayed.size(), 2u);
}

TEST_F(Trigger, HandlersMayDeleteTheLever) {
    for (const char* event : {"clicked", "fired"}) {
        std::unique_ptr<RTrigger> t = lever(3);
        // The lambda holds t by reference, so the lever is destroyed while it is still sending the
        // event that called the handler.
        FnLink kill{[&] { t.reset(); }};
        const QZLinkToFct handler = kill.link();
        t->connect(event, &handler, nullptr);
        // Through the window: press, drag for "fired", release.
        if (std::string(event) == "fired")
            drag({{110, 110}, {120, 110}, {130, 110}});
        else
            click(110, 110);
        EXPECT_FALSE(t) << event;
        click(110, 110); // nothing of it is left
    }
}

TEST_F(Trigger, AWholeDragThroughTheWindow) {
    std::unique_ptr<RTrigger> t = lever(2);
    t->setMovable(0);
    drag({{110, 110}, {115, 110}, {121, 110}, {126, 110}});
    // The release is 16 pixels from the press, and 16 / 5 = 3 frames on from 2.
    EXPECT_EQ(t->currentFrame(), 5);
    EXPECT_EQ(journal(), Lines{"lever:fired"});
    EXPECT_EQ(window->getTarget(), nullptr) << "the capture is let go";
    journal().clear();
    click(110, 110);
    EXPECT_EQ(journal(), Lines{"lever:clicked"});
}

TEST(TriggerClass, RegisteredByName) {
    EXPECT_TRUE(QZScriptableObject::findClass("RTrigger"));
}

} // namespace
