// The backpack: filled from the current player, its cell geometry, adding and removing items
// with their refusals and what World Memory is told, drops inside and outside with handlers
// that remove the item or delete the backpack, closing, and moving with the corral.
#include "scenefix.h"

#include "aseqfix.h"
#include "gamelog.h"
#include "gametree.h"
#include "places.h"
#include "player.h"
#include "qzanim.h"
#include "qzcursor.h"
#include "qzistream.h"
#include "ranim.h"
#include "rbackpk.h"
#include "rhotspot.h"
#include "worldmem.h"

#include <deque>

using namespace actiontest;
using namespace scenetest;
using namespace fixtures;

namespace {

QZIStream* streamOf(int w, int h, int x, int y) {
    static std::deque<Bytes> kept;
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(w, h, 40));
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    setAseqRegistration(a, x, y, 0);
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// 20: the backpack picture, 180 x 170; every item's animation: 20 x 20.
QZIStream* source(std::int16_t id) {
    if (id == 20)
        return streamOf(180, 170, 0, 0);
    for (int item = 1; item <= 28; ++item)
        if (backpackItemResourceId(item) == id)
            return streamOf(20, 20, 0, 0);
    return nullptr;
}

QZCursor gCursors[30];
QZCursor* cursorOf(std::int16_t id) {
    return id >= 0 && id < 30 ? &gCursors[id] : nullptr;
}

// Runs a function at each firing of an event.
struct On {
    int count = 0;
    std::function<void()> then;
    static void hit(void* self) {
        auto* o = static_cast<On*>(self);
        ++o->count;
        if (o->then) {
            const std::function<void()> fn = o->then;
            fn();
        }
    }
    void attach(QZScriptableObject* object, const char* event) {
        const QZLinkToFct link(hit, this);
        object->connect(event, &link, nullptr);
    }
};

class Backpack : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        QZAnimation::sourceURL = source;
        QZAnimation::useEmbeddedCoordinates = 1;
        RBackPack::setCursorURL(cursorOf);
        RHotSpot::setCursorURL(cursorOf);
        tree = std::make_unique<GameTree>();
        setDataFilePath(tree->win("BRIVAL.DAT").c_str());
        startWorldMemory();
        activateNamedPlayer("Ana");
        player = worldCurrentPlayer();
        ASSERT_TRUE(player);
    }
    void TearDown() override {
        YHeap::instance().clear();
        stopWorldMemory();
        tree.reset();
        RBackPack::setCursorURL(nullptr);
        RHotSpot::setCursorURL(nullptr);
        SceneTest::TearDown();
    }
    RBackPack* backpack(const char* x = "100", const char* y = "50", const char* z = "10") {
        auto* b = make<RBackPack>("RBackPack", x, y, z);
        EXPECT_TRUE(b);
        hold("pack", b);
        return b;
    }
    void call(QZScriptableObject& o, const char* method, const char* arg) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(arg);
        QZScriptableObject::rewindArgs();
        ASSERT_NE(o.invokeMethod(method, QZScriptableObject::argsEnd), 0) << method;
    }
    std::vector<int> backpackOfPlayer() const {
        return std::vector<int>(player->backpack, player->backpack + 12);
    }
    QZPoint cellOf(const RBackPack& b, int slot) const {
        const QZRect& r = *b.slotAt(slot)->animation->getBounds();
        return QZPoint(r.left, r.top);
    }
    // A drag of the item in the slot by (dx, dy) with the mouse.
    void dragItem(const RBackPack& b, int slot, int dx, int dy, int grip = 5) {
        const QZPoint at = cellOf(b, slot);
        const int x = at.x + grip, y = at.y + grip;
        drag({{x, y}, {x + dx / 2, y + dy / 2}, {x + dx, y + dy}});
    }

    std::unique_ptr<GameTree> tree;
    Player* player = nullptr;
};

TEST_F(Backpack, FillsFromThePlayerInItsCells) {
    player->backpack[0] = 3;
    player->backpack[5] = 7;
    RBackPack* b = backpack();
    ASSERT_TRUE(b->slotAt(0) && b->slotAt(5));
    EXPECT_EQ(b->slotAt(0)->item, 3);
    EXPECT_EQ(b->slotAt(5)->item, 7);
    for (int s : {1, 2, 3, 4, 6, 11})
        EXPECT_EQ(b->slotAt(s), nullptr) << s;
    // A 20 x 20 item: column 0 row 0 at (X + 24, Y + 78); column 1 row 1 at (X + 60, Y + 106).
    EXPECT_EQ(cellOf(*b, 0).x, 124);
    EXPECT_EQ(cellOf(*b, 0).y, 128);
    EXPECT_EQ(cellOf(*b, 5).x, 160);
    EXPECT_EQ(cellOf(*b, 5).y, 156);
    EXPECT_EQ(b->slotAt(0)->animation->getZ(), 11);
    EXPECT_EQ(b->slotAt(0)->animation->pressCursor, &gCursors[29]);
    EXPECT_EQ(b->slotAt(0)->animation->hoverCursor, &gCursors[28]);
    RHotSpot* close = b->getCloseHotSpot();
    ASSERT_TRUE(close);
    const QZRect& spot = *close->getBounds();
    EXPECT_EQ(std::vector<int>({spot.left, spot.top, spot.right, spot.bottom}),
              std::vector<int>({180, 68, 200, 98}));
    EXPECT_EQ(close->getZ(), 12);
    EXPECT_EQ(b->getZ(), 10);
    EXPECT_EQ(get(*b, "droppedObjectIndex"), "-1");
    EXPECT_EQ(get(*b, "droppedObjectID"), "");
    EXPECT_EQ(b->getBounds()->right - b->getBounds()->left, 180);
}

TEST_F(Backpack, AddAndRemoveWithTheirRefusals) {
    RBackPack* b = backpack();
    call(*b, "addObject", "4");
    EXPECT_EQ(b->slotAt(0)->item, 4);
    EXPECT_EQ(backpackOfPlayer()[0], 4);

    struct Case {
        const char* method;
        const char* arg;
        const char* alert;
    };
    const Case cases[] = {
        {"addObject", "0", "RBackPack: object 0 animation not found."},
        {"addObject", "29", "RBackPack: invalid object: 29"},
        {"addObject", "-1", "RBackPack: invalid object: -1"},
        {"removeObject", "12", "RBackPack: Invalid slot index: 12"},
        {"removeObject", "-1", "RBackPack: Invalid slot index: -1"},
        {"removeObject", "3", "RBackPack: No object in slot 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.arg);
        clearRecords();
        call(*b, c.method, c.arg);
        EXPECT_EQ(alerts(), (Lines{c.alert}));
        EXPECT_EQ(posted(), (Lines{std::string("warning: ") + c.alert}));
    }
    EXPECT_EQ(backpackOfPlayer(), (std::vector<int>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Full: the thirteenth is refused by the backpack but World Memory is still told (and,
    // being full too, keeps what it has).
    for (int i = 1; i < 12; ++i)
        call(*b, "addObject", std::to_string(i + 4).c_str());
    EXPECT_EQ(b->slotAt(11)->item, 15);
    EXPECT_EQ(cellOf(*b, 11).x, 100 + 132);
    EXPECT_EQ(cellOf(*b, 11).y, 50 + 134);
    clearRecords();
    player->backpack[11] = 0;
    call(*b, "addObject", "20");
    EXPECT_EQ(alerts(), (Lines{"RBackPack: Backpack is full."}));
    EXPECT_EQ(backpackOfPlayer()[11], 20) << "backpackAddObject ran after the refusal";

    // Direct adds into a given slot.
    clearRecords();
    b->addObject(5, 3);
    b->addObject(5, 12);
    EXPECT_EQ(alerts(),
              (Lines{"RBackPack: Slot 3 is taken.", "RBackPack: Invalid slot index: 12"}));

    // A removal empties the slot and tells World Memory.
    clearRecords();
    call(*b, "removeObject", "2");
    EXPECT_EQ(b->slotAt(2), nullptr);
    EXPECT_EQ(backpackOfPlayer()[2], 0);
    EXPECT_TRUE(alerts().empty());
    call(*b, "addObject", "9");
    EXPECT_EQ(b->slotAt(2)->item, 9) << "the lowest free slot";
}

TEST_F(Backpack, DropsInsideSnapBackAndOutsideAreReported) {
    player->backpack[1] = 6;
    RBackPack* b = backpack();
    On dropped;
    dropped.attach(b, "objectDropped");
    const QZPoint home = cellOf(*b, 1);

    // Within the backpack's picture: back into the cell, no event.
    dragItem(*b, 1, 30, 10);
    EXPECT_EQ(dropped.count, 0);
    EXPECT_EQ(cellOf(*b, 1).x, home.x);
    EXPECT_EQ(cellOf(*b, 1).y, home.y);
    EXPECT_EQ(get(*b, "droppedObjectIndex"), "1");

    // Outside it: the event with the drop's place and size, then back into the cell.
    std::string seen;
    dropped.then = [&] {
        seen = get(*b, "droppedObjectID") + " " + get(*b, "droppedObjectX") + " " +
               get(*b, "droppedObjectY") + " " + get(*b, "droppedObjectW") + " " +
               get(*b, "droppedObjectH");
    };
    dragItem(*b, 1, 300, 200, 12);
    EXPECT_EQ(dropped.count, 1);
    EXPECT_EQ(seen,
              "6 " + std::to_string(home.x + 300) + " " + std::to_string(home.y + 200) + " 20 20");
    EXPECT_EQ(cellOf(*b, 1).x, home.x);

    // A handler that takes the item out: it stays out, and the dropped id is no item.
    dropped.then = [&] { call(*b, "removeObject", "1"); };
    dragItem(*b, 1, 300, 200);
    EXPECT_EQ(dropped.count, 2);
    EXPECT_EQ(b->slotAt(1), nullptr);
    EXPECT_EQ(backpackOfPlayer()[1], 0);
    EXPECT_EQ(get(*b, "droppedObjectIndex"), "1");
    EXPECT_EQ(get(*b, "droppedObjectID"), "");

    // A handler that deletes the whole backpack.
    call(*b, "addObject", "8");
    dropped.then = [&] { YHeap::instance().clear(); };
    dragItem(*b, 0, 300, 200);
    EXPECT_EQ(dropped.count, 3);
    click(5, 5);
}

TEST_F(Backpack, TheCloseHotSpotClosesOnce) {
    player->backpack[0] = 2;
    RBackPack* b = backpack();
    On closed;
    closed.attach(b, "closed");
    EXPECT_EQ(b->getCloseHotSpot()->pressCursor, &gCursors[26]);
    click(185, 70);
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(b->getCloseHotSpot(), nullptr);
    EXPECT_EQ(b->slotAt(0)->animation->isTouchy(), 0);
    click(185, 70);
    EXPECT_EQ(closed.count, 1);
    b->enableItems(1);
    EXPECT_EQ(b->slotAt(0)->animation->isTouchy(), 1);

    // A "closed" handler may delete the backpack.
    RBackPack* c = backpack("300", "200");
    On gone;
    gone.then = [&] { YHeap::instance().clear(); };
    gone.attach(c, "closed");
    click(385, 220);
    EXPECT_EQ(gone.count, 1);
}

TEST_F(Backpack, ItemsAndHotSpotFollowTheBackpack) {
    player->backpack[0] = 2;
    player->backpack[11] = 3;
    RBackPack* b = backpack();
    const QZPoint first = cellOf(*b, 0), last = cellOf(*b, 11);
    const QZRect spot = *b->getCloseHotSpot()->getBounds();
    b->setPosition(110, 55);
    EXPECT_EQ(cellOf(*b, 0).x, first.x + 10);
    EXPECT_EQ(cellOf(*b, 0).y, first.y + 5);
    EXPECT_EQ(cellOf(*b, 11).x, last.x + 10);
    EXPECT_EQ(b->getCloseHotSpot()->getBounds()->left, spot.left + 10);
    EXPECT_EQ(b->getCloseHotSpot()->getBounds()->top, spot.top + 5);
    // Items added later go into the moved cells.
    call(*b, "addObject", "4");
    EXPECT_EQ(cellOf(*b, 1).x, 110 + 60);

    // Corralled in the window: a move past its edge goes only as far as the edge.
    b->setPosition(500, 55);
    EXPECT_EQ(b->getX(), 640 - 180);
    EXPECT_EQ(cellOf(*b, 0).x, 640 - 180 + 24);
    EXPECT_EQ(b->getCloseHotSpot()->getBounds()->left, 640 - 180 + 80);
}

} // namespace
