// The trinket window: the dirty-region redraw judged on the screen, the update, palettes,
// hover tracking, the mouse routing and trinkets that vanish inside their own events.
#include "qzcursor.h"
#include "qzsound.h"
#include "qzsys.h"
#include "trinkets/support/trinketfix.h"

#include <functional>

using namespace trinkettest;

namespace {

constexpr std::uint8_t kSentinel = 3;

void settle(QZTrinketWindow& w) {
    w.update();
    w.update();
}

// A palette whose scene entries are (i, 7, 77), with pure black and white among them.
void scenePalette(QZColor* colors) {
    QZCanvas::defaultPalette(colors);
    for (int i = 10; i < 246; ++i)
        colors[i] = QZColor::fromRGB8(std::uint8_t(i), 7, 77);
    colors[20] = QZColor::fromRGB8(0, 0, 0);
    colors[21] = QZColor::fromRGB8(255, 255, 255);
}

// Plain functions that the window calls with a pointer argument.
QZPoint gLastPoint;
void takePoint(void* p) {
    journal().push_back("background");
    gLastPoint = *static_cast<QZPoint*>(p);
}
int gMoves = 0;
void countMove(void* p) {
    if (static_cast<QZTInputRecord*>(p)->kind == 3)
        ++gMoves;
}

} // namespace

class TrinketRedraw : public TrinketTest {};

// Two small trinkets over a large one vanish: what reaches the screen depends on the large
// one's redraw mode.
TEST_F(TrinketRedraw, OnlyTheDirtyAreaReachesTheScreenInEachMode) {
    const struct {
        std::int32_t mode;
        int changed;        // screen pixels that leave the sentinel
        std::uint8_t inner; // a pixel of the large trinket between the two
    } kModes[] = {
        {kQZRedrawWhole, 10400, 40},
        {kQZRedrawBoundingRect, 4000, 40},
        {kQZRedrawRegion, 800, kSentinel},
    };
    for (const auto& m : kModes) {
        Window w;
        Box big(&w, QZRect(100, 100, 200, 200), 40, m.mode);
        Box b1(&w, QZRect(90, 140, 110, 160), 50);
        Box b2(&w, QZRect(140, 90, 160, 110), 60);
        settle(w);
        ASSERT_EQ(at(w, 95, 150), 50);
        ASSERT_EQ(at(w, 150, 150), 40);
        const std::uint8_t white = at(w, 300, 300);
        fillScreen(kSentinel);
        const int flushes = w.flushes;
        b1.hide();
        b2.hide();
        w.update();
        EXPECT_EQ(w.flushes, flushes + 1);
        QZRect box;
        EXPECT_EQ(changedFrom(w, kSentinel, &box), m.changed) << m.mode;
        EXPECT_EQ(at(w, 130, 130), m.inner) << m.mode;
        EXPECT_EQ(at(w, 95, 150), white) << m.mode;
        EXPECT_EQ(at(w, 105, 150), 40) << m.mode;
        EXPECT_EQ(at(w, 150, 95), white) << m.mode;
        EXPECT_EQ(at(w, 300, 300), kSentinel) << m.mode;
        EXPECT_TRUE(box.equals(QZRect(90, 90, m.mode == kQZRedrawWhole ? 200 : 160,
                                      m.mode == kQZRedrawWhole ? 200 : 160)))
            << m.mode;
    }
}

TEST_F(TrinketRedraw, APartlyChangedTrinketRedrawsOnlyItsChangedRegion) {
    Window w;
    Box a(&w, QZRect(100, 100, 200, 200), 40, kQZRedrawRegion);
    settle(w);
    fillScreen(kSentinel);
    QZRegion part(QZRect(110, 110, 120, 130));
    part.unite(QZRegion(QZRect(150, 150, 160, 160)));
    const int draws = a.draws;
    a.invalidateRegion(part);
    w.update();
    EXPECT_EQ(a.draws, draws + 1);
    EXPECT_EQ(changedFrom(w, kSentinel), 300);
    EXPECT_EQ(at(w, 115, 115), 40);
    EXPECT_EQ(at(w, 130, 130), kSentinel);

    // Marked whole, then partly: the update region holds both.
    a.setRedrawAll();
    QZRegion corner(QZRect(0, 0, 10, 10));
    a.addRedrawRegion(corner);
    EXPECT_EQ(a.updateState[0], 1);
    EXPECT_TRUE(a.getUpdateRegion(0).boundingRect().equals(QZRect(0, 0, 200, 200)));
}

// An empty region (with or without a handle) marks nothing: the trinket is not drawn over the
// one above it, which the screen shows once the whole back buffer reaches it.
TEST_F(TrinketRedraw, AnEmptyRegionInvalidatesNothing) {
    for (std::int32_t mode : {kQZRedrawBoundingRect, kQZRedrawRegion}) {
        Window w;
        Box under(&w, QZRect(100, 100, 200, 200), 40, mode);
        Box over(&w, QZRect(120, 120, 180, 180), 50);
        settle(w);
        ASSERT_EQ(at(w, 150, 150), 50);
        QZRegion none;
        QZRegion kept(QZRect(0, 0, 10, 10));
        kept.setRect(QZRect(0, 0, 0, 0));
        for (QZRegion* empty : {&none, &kept}) {
            const int draws = under.draws;
            under.invalidateRegion(*empty);
            under.setRedrawRegion(*empty);
            under.addRedrawRegion(*empty);
            settle(w);
            EXPECT_EQ(under.draws, draws) << mode;
        }
        w.refresh();
        EXPECT_EQ(at(w, 150, 150), 50) << mode;
        EXPECT_EQ(at(w, 110, 110), 40) << mode;
    }
}

TEST_F(TrinketRedraw, AMovedTrinketRedrawsOldAndNewPlaceAndTheIdleUpdateDoesNothing) {
    Window w;
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    settle(w);
    fillScreen(kSentinel);
    const int draws = a.draws;
    a.setPosition(50, 10);
    w.update();
    EXPECT_EQ(a.draws, draws + 1);
    EXPECT_EQ(changedFrom(w, kSentinel), 800);
    EXPECT_EQ(at(w, 55, 15), 40);
    EXPECT_NE(at(w, 15, 15), 40);

    settle(w);
    fillScreen(kSentinel);
    const int flushes = w.flushes;
    w.update();
    EXPECT_EQ(w.flushes, flushes); // nothing dirty: no redraw, no flush
    EXPECT_EQ(a.draws, draws + 1);
    EXPECT_EQ(changedFrom(w, kSentinel), 0);
    EXPECT_EQ(a.steps, 6); // stepped on every update all the same
}

// Frame after frame the dirty places are the last frame's new ones, until another trinket
// moves instead: each frame reaches exactly the old and the new place of what moved.
TEST_F(TrinketRedraw, EachFrameFlushesTheOldAndNewPlacesOfWhatMoved) {
    Window w;
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    Box b(&w, QZRect(200, 10, 220, 30), 41);
    settle(w);
    const struct {
        Box* moved;
        int x, y;
    } kMoves[] = {{&a, 15, 13}, {&a, 20, 16},  {&a, 25, 19}, {&b, 205, 13},
                  {&a, 30, 22}, {&b, 200, 10}, {&b, 195, 7}};
    for (const auto& m : kMoves) {
        const QZRect old = m.moved->bounds;
        fillScreen(kSentinel);
        m.moved->setPosition(m.x, m.y);
        w.update();
        const QZRect now = m.moved->bounds;
        const int overlap =
            std::max(0, std::min(old.right, now.right) - std::max(old.left, now.left)) *
            std::max(0, std::min(old.bottom, now.bottom) - std::max(old.top, now.top));
        QZRect box;
        EXPECT_EQ(changedFrom(w, kSentinel, &box), 2 * 400 - overlap) << m.x << "," << m.y;
        EXPECT_TRUE(box.equals(old.unionOf(now))) << m.x << "," << m.y;
        EXPECT_EQ(at(w, now.left, now.top), m.moved == &a ? 40 : 41);
    }
}

TEST_F(TrinketRedraw, SteppingFreezingSwitchesAndTheClock) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 40), b(&w, QZRect(20, 0, 30, 10), 41);
    w.setTrinketFlags(kQZTrinketFrozen, nullptr);
    w.update();
    EXPECT_EQ(a.steps + b.steps, 0);
    w.clearTrinketFlags(kQZTrinketFrozen, nullptr);
    EXPECT_EQ(w.defaultTrinketFlags, 0u);
    // A step that destroys the next trinket.
    Box* victim = new Box(&w, QZRect(40, 0, 50, 10), 42);
    a.onStep = [&] { delete victim, victim = nullptr; };
    w.update();
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(b.steps, 1);
    a.onStep = nullptr;

    // The clock leaves out the paused time, but only while the window has trinkets.
    host->advance(1000);
    QZSound::notifyPauseListeners(300);
    w.update();
    EXPECT_EQ(w.getClock(), static_cast<std::int32_t>(QZSysMilliseconds()) - 300);
    Window empty;
    QZSound::notifyPauseListeners(200);
    EXPECT_EQ(empty.pausedTime, 0);
    EXPECT_EQ(w.pausedTime, 500);

    // The update runs as a task of the main loop.
    int turns = 0;
    FnLink f{[&] {
        if (++turns == 3)
            app->quit();
    }};
    QZLinkToFct l = f.link();
    QZTask stopper(&l, 0);
    app->addTask(&stopper);
    const int steps = b.steps;
    host->onBlock = [] {};
    app->run();
    app->removeTask(&stopper);
    EXPECT_EQ(b.steps, steps + 3);
}

TEST_F(TrinketRedraw, HiddenScreenBackgroundSwitchAndRefresh) {
    Window w;
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    settle(w);
    fillScreen(kSentinel);
    w.showing = 0;
    a.setX(50);
    w.update();
    EXPECT_EQ(changedFrom(w, kSentinel), 0);
    // What changed meanwhile reaches the screen only through a later invalidation.
    w.showing = 1;
    a.setY(100);
    w.update();
    EXPECT_EQ(at(w, 55, 105), 40);
    EXPECT_EQ(at(w, 15, 15), kSentinel); // the place left while hidden
    w.refresh();
    EXPECT_EQ(changedFrom(w, kSentinel), 640 * 480);
    EXPECT_NE(at(w, 15, 15), 40);

    // Without the background switch the trinkets are drawn over what the buffer holds.
    w.drawBackground = 0;
    a.setX(200);
    settle(w);
    EXPECT_EQ(back(w, 55, 105), 40);
    EXPECT_EQ(back(w, 205, 105), 40);
    w.drawBackground = 1;
    w.getBackground()->hidden = 1;
    a.setX(300);
    settle(w);
    EXPECT_EQ(back(w, 205, 105), 40); // a hidden background draws nothing
}

TEST_F(TrinketRedraw, TheRedrawDebugDelayOutlinesAndEndsOnAStandingClock) {
    Window w;
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    settle(w);
    w.debugDelay = 2;
    fillScreen(kSentinel);
    a.setX(50);
    w.update();
    // The outlines lie inside the flushed area, which the copy then covers.
    EXPECT_EQ(changedFrom(w, kSentinel), 800);
    EXPECT_EQ(at(w, 50, 10), 40);
    w.debugDelay = 0;
}

TEST_F(TrinketRedraw, FrameRateTitleEverySecond) {
    Window w;
    Box a(&w, QZRect(0, 0, 10, 10), 40);
    QZTrinketWindow::frameCounting = false;
    settle(w);
    for (int i = 0; i < 7; ++i) {
        host->advance(100);
        a.invalidate();
        w.update();
    }
    host->advance(400);
    a.invalidate();
    w.update();
    EXPECT_STREQ(w.getTitle(), "7");
}

TEST_F(TrinketRedraw, APaletteChangeBlanksTheScreenOnlyWhenTheSceneColoursChange) {
    auto* bg = new AOBackground(640, 480, 8);
    Window w(bg);
    QZColor p[256];
    scenePalette(p);
    fillScreen(kSentinel);
    w.setPalette(p, 0);
    EXPECT_EQ(changedFrom(w, kSentinel), 0);
    EXPECT_EQ(bg->getCanvas()->getPaletteEntry(100).red8(), 100);
    EXPECT_EQ(w.getBackBuffer()->getPaletteEntry(100).green8(), 7);

    // The same colours again (black and white among them) do not blank.
    w.setPalette(p, 1);
    EXPECT_EQ(changedFrom(w, kSentinel), 0);
    p[200] = QZColor::fromRGB8(1, 2, 3);
    w.setPalette(p, 1);
    EXPECT_EQ(changedFrom(w, 0), 0);
    EXPECT_EQ(w.getCanvas()->getPaletteEntry(200).blue8(), 3);
    // A change outside the scene entries does not count.
    fillScreen(kSentinel);
    p[5] = QZColor::fromRGB8(9, 9, 9);
    p[250] = QZColor::fromRGB8(9, 9, 9);
    w.setPalette(p, 1);
    EXPECT_EQ(changedFrom(w, kSentinel), 0);
}

TEST_F(TrinketRedraw, CaptureToBackgroundKeepsTheComposedScreen) {
    auto* bg = new AOBackground(640, 480, 8);
    Window w(bg);
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    settle(w);
    w.captureToBackground();
    a.hide();
    settle(w);
    EXPECT_EQ(at(w, 15, 15), 40); // the background now holds it
    Window plain;                 // nothing to capture into
    plain.captureToBackground();
}

class TrinketMouse : public TrinketTest {
protected:
    // The window's own mouse and double-click links note themselves.
    void noteWindowLinks(QZWindow& w) {
        down = FnLink{[] { journal().push_back("window down"); }};
        up = FnLink{[] { journal().push_back("window up"); }};
        dbl = FnLink{[] { journal().push_back("window dbl"); }};
        move = FnLink{[] { journal().push_back("window move"); }};
        QZLinkToFct d = down.link(), u = up.link(), b = dbl.link(), m = move.link();
        w.setEventLink10(&d);
        w.setEventLink12(&u);
        w.setEventLink9(&b);
        w.setEventLink11(&m);
    }
    FnLink down, up, dbl, move;
};

TEST_F(TrinketMouse, HoverSendsFlyOffBeforeFlyOnAndSetsCursors) {
    Window w;
    QZCursor arrow, hover, idle;
    QZTrinket::defaultCursor = &idle;
    Box a(&w, QZRect(0, 0, 50, 50), 40), b(&w, QZRect(100, 0, 150, 50), 41);
    a.tag = 1;
    b.tag = 2;
    a.hoverCursor = &hover;
    b.hoverCursor = &arrow;
    w.updateHover(QZPoint(10, 10));
    EXPECT_EQ(w.getCanvas()->getCursor(), &hover);
    w.updateHover(QZPoint(20, 10)); // same trinket: nothing
    w.updateHover(QZPoint(110, 10));
    EXPECT_EQ(w.getCanvas()->getCursor(), &arrow);
    w.updateHover(QZPoint(300, 10));
    EXPECT_EQ(w.getCanvas()->getCursor(), &idle);
    EXPECT_EQ(journal(), (std::vector<std::string>{"flyOn:1", "flyOff:1", "flyOn:2", "flyOff:2"}));

    journal().clear();
    a.flags = kQZTrinketNoFlyOn;
    b.flags = kQZTrinketNoFlyOff;
    w.updateHover(QZPoint(10, 10));
    w.updateHover(QZPoint(110, 10));
    w.updateHover(QZPoint(300, 10));
    EXPECT_EQ(journal(), (std::vector<std::string>{"flyOff:1", "flyOn:2"}));

    // A window that leaves cursors alone.
    w.managesCursors = 0;
    w.getCanvas()->setCursor(&arrow);
    w.updateHover(QZPoint(10, 10));
    w.updateHover(QZPoint(300, 10));
    EXPECT_EQ(w.getCanvas()->getCursor(), &arrow);
    QZTrinket::defaultCursor = nullptr;
    w.getCanvas()->setCursor(nullptr);
}

TEST_F(TrinketMouse, DragLiftsTheTrinketKeepsItInTheCorralAndSnapsOnRelease) {
    Window w;
    QZCursor press;
    Box a(&w, QZRect(0, 0, 40, 40), 40), b(&w, QZRect(20, 0, 60, 40), 41);
    a.tag = 1;
    a.pressCursor = &press;
    a.corral = QZRect(0, 0, 100, 100);
    a.gridX = a.gridY = 10;
    w.trinketMouseDown(QZPoint(5, 5));
    EXPECT_EQ(w.getTrinkets().getTail()->data, &a); // lifted above its layer
    EXPECT_EQ(a.captureState, kQZTrinketPressed);
    EXPECT_EQ(w.getCanvas()->getCursor(), &press);
    w.trinketMouseDrag(QZPoint(13, 8));
    EXPECT_EQ(a.getX(), 8);
    EXPECT_EQ(a.getY(), 3);
    w.trinketMouseDrag(QZPoint(200, 8)); // held at the right
    EXPECT_EQ(a.getX(), 60);
    w.trinketMouseDrag(QZPoint(150, 8)); // still beyond: stays
    EXPECT_EQ(a.getX(), 60);
    w.trinketMouseDrag(QZPoint(62, 300)); // back inside horizontally, held below
    EXPECT_EQ(a.getX(), 57);
    EXPECT_EQ(a.getY(), 60);
    w.trinketMouseUp(QZPoint(700, 700)); // over nothing: still the dragged trinket's
    EXPECT_EQ(w.getTarget(), nullptr);
    EXPECT_EQ(a.captureState, kQZTrinketFree);
    EXPECT_FALSE(a.hasOvershootY);
    EXPECT_EQ(a.getX(), 60); // snapped
    EXPECT_EQ(a.getY(), 60);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"down:1", "drag:1", "drag:1", "drag:1", "drag:1", "up:1"}));
}

TEST_F(TrinketMouse, FixedAndCapturingTrinkets) {
    Window w;
    noteWindowLinks(w);
    Box fixed(&w, QZRect(0, 0, 40, 40), 40);
    fixed.tag = 1;
    fixed.setMovable(0);
    w.trinketMouseDown(QZPoint(5, 5));
    EXPECT_EQ(w.getTarget(), nullptr); // a fixed trinket lets go at once
    w.trinketMouseDrag(QZPoint(15, 5));
    EXPECT_EQ(fixed.getX(), 0);
    w.trinketMouseUp(QZPoint(15, 5));
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"down:1", "window move", "flyOn:1", "window up"}));

    // A capture keeps the trinket after the release; hover follows only with tracking.
    journal().clear();
    fixed.setCapture(1, 0);
    w.trinketMouseDrag(QZPoint(300, 300));
    w.trinketMouseUp(QZPoint(300, 300));
    EXPECT_EQ(w.getTarget(), &fixed);
    EXPECT_EQ(QZTrinket::hoverTrinket, &fixed);
    fixed.setCapture(1, 1);
    w.trinketMouseDrag(QZPoint(310, 300));
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"drag:1", "up:1", "drag:1", "flyOff:1"}));
    fixed.setCapture(0, 0);
    EXPECT_EQ(w.getTarget(), nullptr);

    // A free target (its capture dropped during the press) is let go on release.
    Box mover(&w, QZRect(100, 100, 120, 120), 41);
    w.trinketMouseDown(QZPoint(105, 105));
    mover.captureState = kQZTrinketFree;
    w.trinketMouseUp(QZPoint(105, 105));
    EXPECT_EQ(w.getTarget(), nullptr);
}

TEST_F(TrinketMouse, DoubleClicksAndMaskedEvents) {
    Window w;
    noteWindowLinks(w);
    Box a(&w, QZRect(0, 0, 40, 40), 40);
    a.tag = 1;
    w.trinketDoubleClick(QZPoint(5, 5));
    EXPECT_EQ(w.getTarget(), nullptr);
    w.trinketDoubleClick(QZPoint(100, 100));
    a.flags = kQZTrinketNoDoubleClick | kQZTrinketNoMouseUp | kQZTrinketNoDrag;
    w.trinketDoubleClick(QZPoint(5, 5));
    w.trinketMouseDown(QZPoint(5, 5));
    w.trinketMouseDrag(QZPoint(10, 10));
    w.trinketMouseUp(QZPoint(10, 10));
    EXPECT_EQ(a.getX(), 0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"dbl:1", "window dbl", "window dbl", "down:1",
                                                   "window move", "window up"}));
    EXPECT_EQ(w.getTarget(), &a); // the masked release keeps it
    w.setTarget(nullptr);
    a.flags = kQZTrinketNoMouseDown;
    journal().clear();
    w.trinketMouseDown(QZPoint(5, 5));
    EXPECT_EQ(journal(), (std::vector<std::string>{"window down"}));
}

TEST_F(TrinketMouse, AClickThatHitsNoTrinketGoesToTheBackgroundOrTheWindow) {
    const struct {
        std::uint32_t flags;
        QZPoint at;
        const char* wants;
    } kCases[] = {
        {0, QZPoint(50, 50), "background"},
        {kQZTBackgroundNoMouseDown, QZPoint(50, 50), "window down"},
        {0, QZPoint(150, 50), "window down"}, // outside the back buffer
        {0, QZPoint(-1, 50), "window down"},
        {kQZTBackgroundNoDrag, QZPoint(50, 50), "background"},
    };
    for (const auto& c : kCases) {
        Window w(new QZTBackground(), QZRect(0, 0, 100, 100));
        noteWindowLinks(w);
        QZLinkToFct l(takePoint);
        w.getBackground()->mouseDownLink = l.clone();
        w.getBackground()->flags = c.flags;
        journal().clear();
        w.trinketMouseDown(c.at);
        EXPECT_EQ(journal(), std::vector<std::string>{c.wants}) << c.at.x << " " << c.flags;
        if (std::string(c.wants) == "background") {
            EXPECT_EQ(gLastPoint.x, c.at.x);
            EXPECT_EQ(gLastPoint.y, c.at.y);
        }
    }
}

TEST_F(TrinketMouse, MessagesOfTheWindowReachTheTrinkets) {
    Window w;
    Box a(&w, QZRect(0, 0, 40, 40), 40);
    a.tag = 1;
    gMoves = 0;
    QZLinkToFct ml(countMove);
    w.cursorMoveLink = ml.clone();
    w.activateWindow();
    host->activate(true);
    win::POINT o{0, 0};
    win::ClientToScreen(w.getWindowRef(), &o);
    int turns = 0;
    host->onBlock = [] {};
    // Input is injected on the first turn: the loop's start drops what was pending.
    FnLink f{[&] {
        if (turns == 0) {
            host->mouseMove(o.x + 5, o.y + 5);
            host->mouseButton(o.x + 5, o.y + 5, true);
            host->mouseMove(o.x + 15, o.y + 25);
            host->mouseButton(o.x + 15, o.y + 25, false);
        }
        if (++turns == 40)
            app->quit();
    }};
    QZLinkToFct l = f.link();
    QZTask stopper(&l, 0);
    app->addTask(&stopper);
    app->run();
    app->removeTask(&stopper);
    EXPECT_EQ(a.getX(), 10);
    EXPECT_EQ(a.getY(), 20);
    EXPECT_GE(gMoves, 1);
    EXPECT_EQ(QZTrinketWindow::inputRecord.kind, 2);
    EXPECT_EQ(QZTrinketWindow::inputRecord.x, 15);
}

TEST_F(TrinketMouse, KeysGoToTheFocusTrinketOrTheWindow) {
    Window w;
    Box a(&w, QZRect(0, 0, 40, 40), 40);
    int trinketKeys = 0, windowKeys = 0;
    FnLink tk{[&] { ++trinketKeys; }}, wk{[&] { ++windowKeys; }};
    QZLinkToFct tl = tk.link(), wl = wk.link();
    a.keyDownLink = tl.clone();
    w.setEventLink5(&wl);
    w.keyDown();
    w.setFocus(&a);
    EXPECT_TRUE(QZTrinketWindow::hasFocus(&a));
    w.keyDown();
    a.flags = kQZTrinketNoKey;
    w.keyDown();
    EXPECT_EQ(trinketKeys, 1);
    EXPECT_EQ(windowKeys, 1);
    w.unfocus(&a);
}

class TrinketDeletion : public TrinketTest {};

// A trinket destroyed by its own handler: the routing goes on without touching it.
TEST_F(TrinketDeletion, HandlersThatDeleteTheirOwnTrinket) {
    enum Where { kDown, kDrag, kUp, kDouble };
    for (Where where : {kDown, kDrag, kUp, kDouble}) {
        Window w;
        auto* a = new Box(&w, QZRect(0, 0, 40, 40), 40);
        Box under(&w, QZRect(0, 0, 100, 100), 41);
        under.setZ(-1);
        FnLink kill{[&] { delete a, a = nullptr; }};
        QZLinkToFct l = kill.link();
        QZLink** slot = where == kDown   ? &a->mouseDownLink
                        : where == kDrag ? &a->mouseDragLink
                        : where == kUp   ? &a->mouseUpLink
                                         : &a->doubleClickLink;
        *slot = l.clone();
        if (where == kDouble) {
            w.trinketDoubleClick(QZPoint(5, 5));
        } else {
            w.trinketMouseDown(QZPoint(5, 5));
            w.trinketMouseDrag(QZPoint(10, 10));
            w.trinketMouseUp(QZPoint(10, 10));
        }
        EXPECT_EQ(a, nullptr) << where;
        EXPECT_EQ(w.getTarget(), nullptr) << where;
        settle(w);
    }
}

TEST_F(TrinketDeletion, AFlyOffHandlerThatDeletesTheTrinketsInvolved) {
    for (int victim = 0; victim < 2; ++victim) {
        Window w;
        auto* a = new Box(&w, QZRect(0, 0, 40, 40), 40);
        auto* b = new Box(&w, QZRect(50, 0, 90, 40), 41);
        a->tag = 1;
        b->tag = 2;
        w.updateHover(QZPoint(5, 5));
        FnLink kill{[&] {
            if (victim == 0)
                delete a, a = nullptr; // the one being left
            else
                delete b, b = nullptr; // the one being entered
        }};
        QZLinkToFct l = kill.link();
        a->flyOffLink = l.clone();
        journal().clear();
        w.updateHover(QZPoint(60, 5));
        if (victim == 0) {
            EXPECT_EQ(journal(), (std::vector<std::string>{"flyOff:1", "flyOn:2"}));
            EXPECT_EQ(QZTrinket::hoverTrinket, b);
        } else {
            EXPECT_EQ(journal(), (std::vector<std::string>{"flyOff:1"}));
            EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
        }
        delete a;
        delete b;
    }
}

TEST_F(TrinketDeletion, NoHoverEventWhileATrinketOrTheWindowIsDestroyed) {
    auto* w = new Window();
    auto* a = new Box(w, QZRect(0, 0, 40, 40), 40);
    Box* b = new Box(w, QZRect(0, 0, 40, 40), 41);
    a->tag = 1;
    b->tag = 2;
    w->updateHover(QZPoint(5, 5));
    EXPECT_EQ(QZTrinket::hoverTrinket, b);
    journal().clear();
    delete b; // a lies under the pointer now, but learns it only at the next update
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(w->hoverPending);
    win::POINT o{5, 5};
    win::ClientToScreen(w->getWindowRef(), &o);
    win::SetCursorPos(o.x, o.y);
    w->update();
    EXPECT_EQ(journal(), (std::vector<std::string>{"flyOn:1"}));
    EXPECT_FALSE(w->hoverPending);

    // A window going away takes its trinkets without a hover event.
    new Box(w, QZRect(0, 0, 40, 40), 42);
    journal().clear();
    delete w;
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
    EXPECT_EQ(QZTrinketWindow::firstWindow, nullptr);
}

TEST_F(TrinketDeletion, AHandlerThatDeletesTheWindow) {
    auto* w = new Window();
    auto* a = new Box(w, QZRect(0, 0, 40, 40), 40);
    FnLink kill{[&] { delete w; }};
    QZLinkToFct l = kill.link();
    a->mouseDownLink = l.clone();
    w->trinketMouseDown(QZPoint(5, 5));
    EXPECT_TRUE(QZTrinketWindow::firstWindow == nullptr);
}

TEST_F(TrinketDeletion, ABoundsChangeWhoseHoverHandlerDeletesTheTrinket) {
    Window w;
    auto* a = new Box(&w, QZRect(0, 0, 40, 40), 40);
    win::POINT o{5, 5};
    win::ClientToScreen(w.getWindowRef(), &o);
    win::SetCursorPos(o.x, o.y);
    w.updateHover(QZPoint(5, 5));
    FnLink kill{[&] { delete a, a = nullptr; }};
    QZLinkToFct l = kill.link();
    a->flyOffLink = l.clone();
    a->onStep = [&] { a->setBoundsLTRB(100, 100, 140, 140); };
    w.update();
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);
}

// The scripts' death callback runs in the scriptable object's destructor, after the trinket
// has left its window: a hover update from there finds neither target nor hover to touch.
TEST_F(TrinketDeletion, TheDeathCallbackSeesNeitherTargetNorHover) {
    static Window* sWindow = nullptr;
    static bool sSawNone = false;
    Window w;
    sWindow = &w;
    auto* a = new Box(&w, QZRect(0, 0, 40, 40), 40);
    a->tag = 1;
    w.updateHover(QZPoint(5, 5));
    w.setTarget(a);
    ASSERT_EQ(QZTrinket::hoverTrinket, a);
    journal().clear();
    QZScriptableObject::destroyHook = [](QZScriptableObject*) {
        sSawNone = sWindow->getTarget() == nullptr && QZTrinket::hoverTrinket == nullptr;
        sWindow->updateHover(QZPoint(5, 5)); // would flyOff the half-destroyed trinket
    };
    delete a;
    QZScriptableObject::destroyHook = nullptr;
    EXPECT_TRUE(sSawNone);
    EXPECT_TRUE(journal().empty()) << "no hover event on the trinket going";
    EXPECT_EQ(w.getTarget(), nullptr);
}

// A link that notes whether it is freed while its own call runs.
struct ProbeLink : QZLink {
    explicit ProbeLink(std::function<void()> body) : body(std::move(body)) {}
    ~ProbeLink() override {
        ++freed;
        if (running)
            freedWhileRunning = true;
    }
    void call() override { callWith(nullptr); }
    void callWith(void*) override {
        running = true;
        body();
        running = false;
    }
    QZLink* clone() const override { return new ProbeLink(body); }
    std::function<void()> body;
    static inline bool running = false;
    static inline bool freedWhileRunning = false;
    static inline int freed = 0;
};

TEST_F(TrinketMouse, ALinkLetGoDuringItsOwnCallIsFreedOnlyAfterItReturns) {
    ProbeLink::freed = 0;
    ProbeLink::freedWhileRunning = false;
    Window w(new QZTBackground(), QZRect(0, 0, 100, 100));
    // A trinket that its own press deletes.
    auto* doomed = new Box(&w, QZRect(0, 0, 20, 20), 40);
    doomed->mouseDownLink = new ProbeLink([&] { delete doomed; });
    w.trinketMouseDown(QZPoint(5, 5));
    w.trinketMouseUp(QZPoint(5, 5));
    EXPECT_EQ(ProbeLink::freed, 1);
    // A background click that puts a new link in its own place.
    QZTBackground* bg = w.getBackground();
    bg->mouseDownLink = new ProbeLink([&] {
        QZLinkRetire(bg->mouseDownLink, nullptr);
        QZLinkToFct l(takePoint);
        bg->mouseDownLink = l.clone();
    });
    w.trinketMouseDown(QZPoint(50, 50));
    EXPECT_EQ(ProbeLink::freed, 2);
    EXPECT_FALSE(ProbeLink::freedWhileRunning);
    // Outside any call a retired link goes at once.
    QZLinkRetire(new ProbeLink([] {}));
    EXPECT_EQ(ProbeLink::freed, 3);
}
