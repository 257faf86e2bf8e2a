// Hot spots (hits, the red frame, user data, cursors) and picture dialogs (children and their
// layers, buttons pressed by injected clicks, the completion value, deletion from inside its
// own callbacks, and the window's key link while dialogs and keyboard input come and go).
#include "scenefix.h"

#include "qzcanvas.h"
#include "qzcursor.h"
#include "qztkeys.h"
#include "rdialog.h"
#include "rhotspot.h"
#include "rkbdinp.h"
#include "rpbutton.h"
#include "win/user.h"

#include <algorithm>
#include <array>

using namespace scenetest;

namespace {

// The pixel index of an 8-bit canvas.
std::uint8_t pixelAt(QZMemCanvas* c, int x, int y) {
    // The byte is copied out before unlock, so bits is not used once the lock is gone. The row
    // offset goes by pitch, which may be wider than the picture. A failed lock returns 0, the same
    // as a pixel of index 0.
    void* bits = nullptr;
    std::int32_t pitch = 0;
    if (!c->lock(bits, pitch))
        return 0;
    const std::uint8_t v = static_cast<const std::uint8_t*>(bits)[y * pitch + x];
    c->unlock();
    return v;
}

// The tests compare only the addresses of these cursors, so the array must outlive each spot that
// was given one. Ids run from 0 to 29, and cursorOf answers null for others.
QZCursor gCursors[30];
QZCursor* cursorOf(std::int16_t id) {
    return id >= 0 && id < 30 ? &gCursors[id] : nullptr;
}

class HotSpot : public SceneTest {
protected:
    void TearDown() override {
        // The cursor source is static and would carry over into the next test.
        // UserDataAndCursorsById starts by relying on there being none.
        RHotSpot::setCursorURL(nullptr);
        SceneTest::TearDown();
    }
    // The edges are passed as text, in the order left, top, right, bottom, then z. The callers
    // take ownership of the result through a unique_ptr.
    RHotSpot* spot(const char* l, const char* t, const char* r, const char* b, const char* z) {
        return make<RHotSpot>("RHotSpot", l, t, r, b, z);
    }
};

TEST_F(HotSpot, AnswersClicksInsideItsRectangleOnly) {
    std::unique_ptr<RHotSpot> h(spot("10", "20", "110", "70", "5"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getZ(), 5);
    EXPECT_FALSE(h->isMovable());
    // Both events are listened to, so that a delivered release would show up in the journal.
    listener.listen(h.get(), "spot", {"mouseDown", "mouseUp"});
    click(50, 40);
    click(200, 40);
    // Not movable: the release is not delivered to it.
    EXPECT_EQ(journal(), Lines{"spot:mouseDown"});
    EXPECT_EQ(h->getX(), 10) << "clicks do not move it";

    // Absent arguments count as 0.
    std::unique_ptr<RHotSpot> empty(spot("", "", "", "", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getZ(), 0);
    EXPECT_EQ(empty->getBounds()->right, 0);
}

TEST_F(HotSpot, DrawsOnlyItsRedFrameWhenOutlined) {
    // A grey palette with pure red at 200, so that the frame's colour has one match.
    std::array<QZColor, 256> pal;
    // Halving keeps the greys at 127 or below and gives neighbours the same shade: entries 100 and
    // 101 both become 50.
    for (int i = 0; i < 256; ++i)
        pal[i] =
            QZColor::fromRGB8(static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(i / 2),
                              static_cast<std::uint8_t>(i / 2));
    pal[200] = QZColor::fromRGB8(255, 0, 0);
    window->setPalette(pal.data(), 0);
    std::unique_ptr<RHotSpot> h(spot("10", "20", "110", "70", "5"));
    window->update();
    QZMemCanvas* back = window->getBackBuffer();
    ASSERT_TRUE(back);
    // The reference pixels are read after an update without the frame. (10, 20) is the top left
    // corner of the bounds, and (50, 40) lies well inside them.
    const std::uint8_t before = pixelAt(back, 10, 20);
    const std::uint8_t inside = pixelAt(back, 50, 40);
    // If the background already had index 200 here, the frame checks below would prove nothing.
    EXPECT_NE(before, 200);

    EXPECT_EQ(get(*h, "outlined"), "0");
    h->setProperty("outlined", "1");
    EXPECT_EQ(h->isOutlined(), 1);
    window->update();
    EXPECT_EQ(pixelAt(back, 10, 20), 200) << "the frame on the bounds";
    EXPECT_EQ(pixelAt(back, 60, 20), 200);
    EXPECT_EQ(pixelAt(back, 50, 40), inside) << "no fill";

    h->setProperty("outlined", "0");
    // Switching the frame off must also repaint what lay under it, so the corner has to return to
    // its first value.
    window->update();
    EXPECT_EQ(pixelAt(back, 10, 20), before);
}

TEST_F(HotSpot, UserDataAndCursorsById) {
    std::unique_ptr<RHotSpot> h(spot("0", "0", "50", "50", "1"));
    EXPECT_EQ(get(*h, "userData"), "");
    h->setProperty("userData", "porta da escola");
    EXPECT_EQ(get(*h, "userData"), "porta da escola");

    QZCursor* press = h->pressCursor;
    // The call itself succeeds even though there is no source to turn 26 into a cursor; only the
    // cursor stays as it was.
    EXPECT_TRUE(call(*h, "setAOCursor", "26"));
    EXPECT_EQ(h->pressCursor, press) << "without a cursor source nothing changes";
    RHotSpot::setCursorURL(cursorOf);
    EXPECT_TRUE(call(*h, "setAOCursor", "26"));
    EXPECT_EQ(h->pressCursor, &gCursors[26]);
    EXPECT_EQ(h->hoverCursor, &gCursors[26]);
    EXPECT_EQ(h->duplicate(), nullptr);
}

// ---- dialogs

constexpr std::int16_t kBackground = 500;
constexpr std::int16_t kGraphic = 501;
constexpr std::int16_t kQuit = 502;
constexpr std::int16_t kStay = 503;

// What a completion link received, and what it then does.
struct Completion {
    std::vector<std::intptr_t> values;
    std::function<void()> then;
    void heard(void* value) {
        // The pointer argument carries the button's number itself, not an address, so it is cast
        // back and must not be dereferenced.
        values.push_back(reinterpret_cast<std::intptr_t>(value));
        if (then) {
            // Running a copy keeps the callable alive even if the call assigns a new one to then.
            const std::function<void()> fn = then;
            fn();
        }
    }
    // The link holds the address of this object, so a Completion must stay in place for as long as
    // the link can be called.
    QZLinkToObj<Completion> link() { return QZLinkToObj<Completion>(this, &Completion::heard); }
};

class Dialog : public SceneTest {
protected:
    void SetUp() override {
        // The picture arguments end with x, y, width and height. The stay button thus covers x 300
        // to 360 and y 240 to 270, which is why pressStay clicks at (320, 250).
        SceneTest::SetUp();
        animations()[kBackground] = solidAnimation(1, 100, 100, 300, 200);
        animations()[kGraphic] = solidAnimation(1, 150, 120, 200, 40);
        animations()[kQuit] = solidAnimation(3, 140, 240, 60, 30);
        animations()[kStay] = solidAnimation(3, 300, 240, 60, 30);
    }
    // The dialog of the quit question: background, graphic, two buttons.
    std::unique_ptr<RDialog> quitDialog(const QZLink* done, std::int32_t z = 100) {
        auto d = std::make_unique<RDialog>(kBackground, z, done, window.get());
        d->addGraphic(kGraphic);
        d->addButton(kQuit, 30563);
        d->addButton(kStay, 30564);
        return d;
    }
    // Press and release inside the stay button.
    void pressStay() { click(320, 250); }
};

TEST_F(Dialog, ChildrenStandInTheirLayersAndMissingPartsAreSkipped) {
    std::unique_ptr<RDialog> d = quitDialog(nullptr);
    // This is a reference to the live list, so the later count would show a child wrongly added
    // for a missing animation.
    const auto& kids = d->getChildren();
    ASSERT_EQ(kids.getCount(), 5);
    std::vector<std::int32_t> layers;
    for (const QZListElement<TrinketRecord>* e = kids.getHead(); e; e = e->next)
        layers.push_back(e->data->trinket->getZ());
    // For z 100 the two children made by the constructor lie at +2 and +1, the graphic at +3 and
    // both buttons at +4, so the buttons are on top.
    EXPECT_EQ(layers, (std::vector<std::int32_t>{102, 101, 103, 104, 104}));
    QZTrinket* blocker = d->getBlocker();
    ASSERT_TRUE(blocker);
    EXPECT_EQ(blocker->getBounds()->right, 640);
    EXPECT_EQ(blocker->getBounds()->bottom, 480);
    EXPECT_FALSE(d->isMovable());

    d->addButton(999, 1); // no such animation
    d->addGraphic(999);
    EXPECT_EQ(kids.getCount(), 5);

    // Without a background the dialog still blocks.
    RDialog bare(999, 10, nullptr, window.get());
    // Animation 999 does not exist, so of the constructor's usual two children only the blocker is
    // left.
    EXPECT_EQ(bare.getChildren().getCount(), 1);
    EXPECT_EQ(bare.getChildren().getHead()->data->trinket, bare.getBlocker());
}

TEST_F(Dialog, ReleasedButtonIsSelectedFiredAndPassedToTheCompletion) {
    Completion done;
    const QZLinkToObj<Completion> link = done.link();
    std::unique_ptr<RDialog> d = quitDialog(&link);
    d->registerInterface();
    listener.listen(d.get(), "dialog", {"buttonPressed"});
    EXPECT_EQ(get(*d, "selectedButton"), "");
    EXPECT_EQ(d->setProperty("selectedButton", "1"), 0) << "read-only";

    pressStay();
    EXPECT_EQ(journal(), Lines{"dialog:buttonPressed"});
    EXPECT_EQ(get(*d, "selectedButton"), "30564");
    EXPECT_EQ(done.values, std::vector<std::intptr_t>{30564});

    // A press let go outside the button is no hit; the graphic takes no click.
    host->advance(700);
    input([&] {
        // The press falls in the quit button, x 140 to 200 and y 240 to 270, and the release far
        // outside it. Adding origin turns window coordinates into those of the host.
        host->mouseButton(origin.x + 160, origin.y + 250, true);
        host->mouseButton(origin.x + 600, origin.y + 10, false);
    });
    click(170, 130);
    click(5, 5); // the blocker: nothing below is reached
    // The single value is still the one from pressStay; none of the three clicks since then added
    // another.
    EXPECT_EQ(done.values.size(), 1u);

    click(160, 250);
    EXPECT_EQ(get(*d, "selectedButton"), "30563");
    EXPECT_EQ(done.values, (std::vector<std::intptr_t>{30564, 30563}));
}

TEST_F(Dialog, BlocksEverythingBelowIt) {
    std::unique_ptr<RHotSpot> below(make<RHotSpot>("RHotSpot", "0", "0", "640", "480", "50"));
    listener.listen(below.get(), "below", {"mouseDown"});
    // This first click shows that the spot does receive input, so the silence under the dialog
    // means something.
    click(5, 5);
    EXPECT_EQ(journal(), Lines{"below:mouseDown"});
    journal().clear();
    {
        std::unique_ptr<RDialog> d = quitDialog(nullptr);
        // (5, 5) is outside the background picture, yet the click must be swallowed, because the
        // blocker covers the whole 640 by 480.
        click(5, 5);
        click(170, 130); // on the graphic
        EXPECT_TRUE(journal().empty());
    }
    // The dialog died with the scope above, and its blocker with it, so the spot hears clicks
    // again.
    click(5, 5);
    EXPECT_EQ(journal(), Lines{"below:mouseDown"});
}

TEST_F(Dialog, MayBeDeletedInsideItsOwnCallbacks) {
    // By the completion link.
    Completion done;
    const QZLinkToObj<Completion> link = done.link();
    std::unique_ptr<RDialog> d = quitDialog(&link);
    d->registerInterface();
    // The dialog is destroyed while its own call to the link is still on the stack, so it must not
    // touch its members once the link returns.
    done.then = [&] { d.reset(); };
    pressStay();
    EXPECT_FALSE(d);
    EXPECT_EQ(done.values.size(), 1u);

    // By the script's handler: the completion is then not called.
    done.then = nullptr;
    // The same link is used again, so a call to it would raise the number of values from 1 to 2.
    d = quitDialog(&link);
    d->registerInterface();
    apptest::FnLink kill{[&] { d.reset(); }};
    const QZLinkToFct handler = kill.link();
    d->connect("buttonPressed", &handler, nullptr);
    pressStay();
    EXPECT_FALSE(d);
    // The count stays at 1, which shows that the event is fired before the completion and that the
    // dialog notices its own deletion in between.
    EXPECT_EQ(done.values.size(), 1u);
    click(320, 250); // nothing of it is left
}

TEST_F(Dialog, ScriptFactoryAndMethods) {
    std::unique_ptr<RDialog> d(make<RDialog>("RDialog", "500", "300"));
    ASSERT_TRUE(d);
    d->registerInterface();
    EXPECT_EQ(d->getZ(), 300);
    EXPECT_TRUE(call(*d, "addGraphic", "501"));
    EXPECT_TRUE(call(*d, "addButton", "503", "7"));
    // Two children come from the constructor, and one each from addGraphic and addButton.
    EXPECT_EQ(d->getChildren().getCount(), 4);
    EXPECT_EQ(d->findProperty("x"), nullptr) << "only the dialog's own names";
    listener.listen(d.get(), "dialog", {"buttonPressed"});
    pressStay();
    EXPECT_EQ(get(*d, "selectedButton"), "7");
    EXPECT_EQ(journal(), Lines{"dialog:buttonPressed"});
}

// ---- the window's key link

std::vector<std::string> gKeys;
// The window's link is made from a plain function, which can capture nothing, so the takers are
// noted in a global list.
void ownKey(void*) {
    gKeys.push_back("window");
}

class DialogKeys : public Dialog {
protected:
    void SetUp() override {
        Dialog::SetUp();
        gKeys.clear();
        const QZLinkToFct own(ownKey);
        window->setEventLink5(&own);
        // RKbdInp is created by name without a window argument, so its target is set here for the
        // class as a whole and cleared again in TearDown.
        RKbdInp::setTargetWindow(window.get());
    }
    void TearDown() override {
        RKbdInp::setTargetWindow(nullptr);
        Dialog::TearDown();
    }
    // Who took a key: "window", "kbd" or nobody.
    std::string keyTaker() {
        // Clearing first makes the answer depend on this one key alone; an empty list afterwards
        // means that nobody heard it.
        gKeys.clear();
        deliverKey(' ');
        return gKeys.empty() ? "" : gKeys.back();
    }
};

TEST_F(DialogKeys, KeyLinkIsNoneWhileADialogExists) {
    EXPECT_EQ(keyTaker(), "window");
    {
        std::unique_ptr<RDialog> d = quitDialog(nullptr);
        EXPECT_EQ(window->getEventLink5(), nullptr);
        EXPECT_EQ(keyTaker(), "");
    }
    EXPECT_EQ(keyTaker(), "window");
    EXPECT_EQ(QZTKeyHolder::countFor(window.get()), 0);
}

TEST_F(DialogKeys, TwoDialogsAndKeyboardInputGoInAnyOrder) {
    // Made in the order dialog, keyboard input, dialog; destroyed in every order.
    std::array<int, 3> order = {0, 1, 2};
    // next_permutation visits all six orders only because the array starts out sorted.
    do {
        std::unique_ptr<QZScriptableObject> objects[3];
        objects[0] = quitDialog(nullptr);
        objects[1].reset(QZScriptableObject::create("RKbdInp", QZScriptableObject::argsEnd));
        auto* kbd = dynamic_cast<RKbdInp*>(objects[1].get());
        ASSERT_TRUE(kbd);
        // This link is destroyed before the objects array, which is declared earlier. That does no
        // harm, since the steps below have emptied all three slots by then.
        apptest::FnLink heard{[] { gKeys.push_back("kbd"); }};
        const QZLinkToFct onKey = heard.link();
        kbd->connect("keyPressed", &onKey, nullptr);
        objects[2] = quitDialog(nullptr, 200);
        const std::string trace =
            std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        // The second dialog was made last, so it holds the key and the keyboard input hears
        // nothing.
        EXPECT_EQ(keyTaker(), "") << trace;
        bool kbdAlive = true;
        for (int step = 0; step < 3; ++step) {
            const int which = order[step];
            objects[which].reset();
            if (which == 1)
                kbdAlive = false;
            // The newest live holder has the key: the keyboard input only when no dialog made
            // after it lives; the window only when none is left.
            const std::string want = step == 2 ? "window" : kbdAlive && !objects[2] ? "kbd" : "";
            // In the order 2, 0, 1 the takers are "kbd", "kbd" and "window". In the order 1, 2, 0
            // they are "", "" and "window", as the first dialog still holds the key after the
            // second step.
            EXPECT_EQ(keyTaker(), want) << trace << " after " << which;
        }
        // No holder may remain for the window, or the next round would start with a key link that
        // is already taken.
        EXPECT_EQ(QZTKeyHolder::countFor(window.get()), 0) << trace;
    } while (std::next_permutation(order.begin(), order.end()));
}

// No fixture is used: the classes must be found by name without a window or an instance having
// been made.
TEST(DialogClasses, RegisteredByName) {
    EXPECT_TRUE(QZScriptableObject::findClass("RHotSpot"));
    EXPECT_TRUE(QZScriptableObject::findClass("RDialog"));
}

} // namespace
