// The multi-trinket: bounds as the union of its children, layers, attributes reaching every
// child, refusals of cycles and double membership, the script methods and child deaths, and
// mouse events and drags through children with injected pointer input.
#include "actionfix.h"

#include "pump.h"
#include "qzmulti.h"
#include "win/screen.h"

#include <algorithm>
#include <functional>

using namespace actiontest;

namespace {

std::string text(const QZRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// A solid rectangle that notes its mouse operations.
class Box : public QZTrinket {
public:
    // The rectangle is written straight into the bounds, as the base constructor is given only the
    // window and the redraw mode.
    Box(QZTrinketWindow* w, const QZRect& r, std::string n)
        : QZTrinket(w, kQZRedrawBoundingRect), name(std::move(n)) {
        bounds = r;
        setRedrawAll();
    }
    QZScriptableObject* duplicate() override { return nullptr; }
    void draw() override {}
    std::string name;
};

class MultiTrinket : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        // The origin is what the pointer helpers add to their coordinates, so the tests can give
        // positions in the same terms as the trinkets' bounds.
        origin = apptest::activateForPointer(*host, *window);
    }
    QZMultiTrinket* group() { return make<QZMultiTrinket>("QZMultiTrinket"); }
    // The right and bottom edges are x + w and y + h, so a default box at 100,100 covers
    // 100,100,120,110. The caller gets a bare pointer and must see to its owner: a unique_ptr, a
    // script variable, or a group whose addTrinket gets 1 as its last argument.
    Box* box(int x, int y, const char* name, int w = 20, int h = 10) {
        auto* b = new Box(window.get(), QZRect(x, y, x + w, y + h), name);
        b->registerInterface();
        return b;
    }
    // Records each script event of the object as "name:event".
    void listen(QZScriptableObject* o, const std::string& name) {
        for (const char* ev : {"mouseDown", "mouseUp", "flyOn", "flyOff", "dblClick"}) {
            // The link carries a bare pointer to this string, so the string must outlive the
            // connection. The fixture keeps it through a unique_ptr, which leaves its address
            // unchanged when the vector grows.
            auto* text = new std::string(name + ":" + ev);
            texts.emplace_back(text);
            const QZLinkToFct link(
                [](void* t) { journal().push_back(*static_cast<std::string*>(t)); }, text);
            o->connect(ev, &link, nullptr);
        }
    }
    void turns(int n = 3) {
        apptest::runLoop(*app, [&](int turn) { return turn < n; });
    }
    // Pointer input delivered by the main loop.
    void input(const std::function<void()>& post) {
        // The input is posted in turn 0 and the loop runs on until turn 2, so that it is handled
        // before the helper returns and the test looks at the result.
        apptest::runLoop(*app, [&](int turn) {
            if (turn == 0)
                post();
            return turn < 2;
        });
    }
    void press(int x, int y, bool down) {
        host->advance(700);
        input([&] { host->mouseButton(origin.x + x, origin.y + y, down); });
    }
    void click(int x, int y) {
        // Moving the clock on by 700 keeps successive clicks apart. The listeners also record
        // dblClick, and the expected journals contain none.
        host->advance(700);
        input([&] { host->click(origin.x + x, origin.y + y); });
    }
    // Press at the first point, move through the others, release at the last, all within one
    // run of the main loop (a run lets the mouse capture go when it starts).
    void drag(const std::vector<std::pair<int, int>>& path) {
        host->advance(700);
        moveTo(path[0].first, path[0].second);
        std::vector<std::function<void()>> steps;
        steps.push_back(
            [&] { host->mouseButton(origin.x + path[0].first, origin.y + path[0].second, true); });
        // There is a move for the first point too, which leaves the pointer where it was pressed.
        // The coordinates are captured by value, since the steps run after this loop has ended;
        // the path itself outlives them and may be captured by reference.
        for (const auto& [x, y] : path)
            steps.push_back([&, x = x, y = y] { host->mouseMove(origin.x + x, origin.y + y); });
        steps.push_back([&] {
            host->mouseButton(origin.x + path.back().first, origin.y + path.back().second, false);
        });
        // Steps run on even turns and the odd ones leave time to handle them. A path of three
        // points gives five steps, at turns 0, 2, 4, 6 and 8, and the loop goes on until turn 11,
        // so the release is dealt with as well.
        apptest::runLoop(*app, [&](int turn) {
            if (turn % 2 == 0 && turn / 2 < static_cast<int>(steps.size()))
                steps[static_cast<std::size_t>(turn / 2)]();
            return turn < static_cast<int>(steps.size()) * 2 + 1;
        });
    }
    void moveTo(int x, int y) {
        input([&] { host->mouseMove(origin.x + x, origin.y + y); });
    }
    std::string get(QZScriptableObject& o, const char* name) {
        // A null result becomes a visible text, because building a std::string from null is
        // undefined, and a property that is missing stays distinct from an empty one.
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
    win::POINT origin{0, 0};
    std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(MultiTrinket, BoundsPositionsAndLayers) {
    std::unique_ptr<QZMultiTrinket> g(group());
    ASSERT_TRUE(g);
    EXPECT_EQ(get(*g, "width"), "-1");
    EXPECT_EQ(get(*g, "height"), "-1");
    EXPECT_EQ(g->getX(), 0);
    g->setX(30); // nothing to move
    EXPECT_TRUE(g->getBounds()->isEmptyRect());

    Box* a = box(100, 20, "a");
    Box* b = box(140, 50, "b", 30, 5);
    Box* c = box(120, 5, "c", 5, 5);
    // The numbers are the layer offset, the index by which children can be looked up or removed
    // together, and whether the group owns the child.
    g->addTrinket(a, 0, 1, 1);
    g->addTrinket(b, 2, 2, 1);
    g->addTrinket(c, -1, 3, 1);
    EXPECT_EQ(text(*g->getBounds()), "100,5,170,55");
    EXPECT_EQ(get(*g, "width"), "70");

    // Moving the group shifts every child by the same amount. Here its left edge goes from 100 to
    // 50, so b goes from 140 to 90. The later setPosition moves the top from 5 to 0, which takes a
    // from 20 to 15.
    g->setProperty("x", "50");
    EXPECT_EQ(a->getX(), 50);
    EXPECT_EQ(b->getX(), 90);
    EXPECT_EQ(g->getX(), 50);
    g->setPosition(10, 0);
    EXPECT_EQ(a->getY(), 15);
    EXPECT_EQ(c->getY(), 0);

    // Each child gets the group's z plus its own offset: 10 + 0, 10 + 2 and 10 - 1. The sum is
    // limited as well as the group's value, so at the maximum b's offset of 2 has no effect, while
    // c's -4 still counts. An index without a child gives offset 0.
    g->setProperty("z", "10");
    EXPECT_EQ(a->getZ(), 10);
    EXPECT_EQ(b->getZ(), 12);
    EXPECT_EQ(c->getZ(), 9);
    g->setZ(40000);
    EXPECT_EQ(g->getZ(), kQZTrinketMaxZ);
    EXPECT_EQ(b->getZ(), kQZTrinketMaxZ);
    g->setLayerOffset(3, -4);
    EXPECT_EQ(c->getZ(), kQZTrinketMaxZ - 4);
    EXPECT_EQ(g->layerOffsetOfTrinket(c), -4);
    EXPECT_EQ(g->layerOffsetOf(9), 0);

    g->setProperty("visible", "0");
    EXPECT_EQ(a->isVisible(), 0);
    EXPECT_EQ(c->isVisible(), 0);
    EXPECT_FALSE(g->contains(QZPoint(15, 20)));
    g->show();
    EXPECT_TRUE(g->contains(QZPoint(15, 20)));
    EXPECT_FALSE(g->contains(QZPoint(45, 20))) << "the group's own rectangle plays no part";

    // The bounds shrink again: a at 10,15,30,25 and c at 30,0,35,5 leave 10,0,35,25.
    g->removeTrinket(b);
    EXPECT_EQ(text(*g->getBounds()), "10,0,35,25");
}

TEST_F(MultiTrinket, IndexesAndUnownedChildrenLeavingTheGroup) {
    std::unique_ptr<QZMultiTrinket> g(group());
    std::unique_ptr<Box> a(box(0, 0, "a")), b(box(50, 0, "b")), c(box(90, 0, "c"));
    // Two children share index 1. A lookup returns the first one added, while removal by index
    // takes both. The links that the group puts on a child to hear its events must go when the
    // child leaves, or they would still lead to the group.
    g->addTrinket(a.get(), 0, 1, 0);
    g->addTrinket(b.get(), 0, 1, 0);
    g->addTrinket(c.get(), 0, 2, 0);
    EXPECT_EQ(g->getTrinket(1), a.get());
    EXPECT_NE(a->mouseDownLink, nullptr);
    g->invokeMethod("removeTrinkets", "1", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getTrinket(1), nullptr);
    EXPECT_EQ(g->getTrinket(2), c.get());
    EXPECT_EQ(a->mouseDownLink, nullptr);
    EXPECT_EQ(b->flyOnLink, nullptr);
    EXPECT_EQ(text(*g->getBounds()), "90,0,110,10");
    // An index that no child has removes nothing, whereas the call below without an argument
    // removes them all.
    g->invokeMethod("removeTrinkets", "7", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getChildren().getCount(), 1);
    QZScriptableObject::clearArgs();
    g->invokeMethod("removeTrinkets", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getChildren().getCount(), 0);
    EXPECT_TRUE(g->getBounds()->isEmptyRect());
    EXPECT_EQ(QZMultiTrinket::groupOf(c.get()), nullptr);
}

// A trinket has at most one group, and the groups must form a tree: a group inside itself or
// inside its own holder would make every walk through the children endless. A refused call returns
// false and leaves the children as they were, and removal looks only at direct children.
TEST_F(MultiTrinket, MembershipCyclesAndNonChildrenAreRefused) {
    std::unique_ptr<QZMultiTrinket> outer(group()), inner(group()), other(group());
    std::unique_ptr<Box> a(box(0, 0, "a")), stray(box(5, 5, "s"));
    EXPECT_TRUE(inner->addTrinket(a.get(), 0, 0, 0));
    EXPECT_TRUE(outer->addTrinket(inner.get(), 0, 0, 0));
    EXPECT_FALSE(other->addTrinket(a.get(), 0, 0, 0)) << "already in a group";
    EXPECT_FALSE(inner->addTrinket(inner.get(), 0, 0, 0)) << "itself";
    EXPECT_FALSE(inner->addTrinket(outer.get(), 0, 0, 0)) << "its own holder";
    EXPECT_FALSE(inner->addTrinket(nullptr, 0, 0, 0));
    EXPECT_EQ(inner->getChildren().getCount(), 1);
    outer->removeTrinket(stray.get());
    outer->removeTrinket(a.get()); // a grandchild, not a child
    EXPECT_EQ(outer->getChildren().getCount(), 1);
    EXPECT_EQ(inner->getChildren().getCount(), 1);

    // A group inside a group keeps every child in its region.
    std::unique_ptr<Box> b(box(100, 100, "b"));
    outer->addTrinket(b.get(), 0, 0, 0);
    const QZRegion r = outer->getRegion();
    EXPECT_EQ(text(r.boundingRect()), "0,0,120,110");
    // The children are taken out first, because the locals are destroyed in reverse order, boxes
    // before the groups that would otherwise still hold them.
    outer->removeAllTrinkets();
    inner->removeAllTrinkets();
}

TEST_F(MultiTrinket, ScriptAddedTrinketsLeaveWhenDeleted) {
    std::unique_ptr<QZMultiTrinket> g(group());
    hold("a", box(10, 10, "a"));
    hold("b", box(60, 10, "b"));
    hold("n", new Recorder);
    // Each call gives a variable name, the layer offset 1 and the index 4. A variable holding
    // something other than a trinket and a missing one are both passed over, so two of the four
    // are added.
    for (const char* v : {"a", "b", "n", "missing"})
        g->invokeMethod("addTrinket", v, "1", "4", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getChildren().getCount(), 2);
    EXPECT_EQ(g->layerOffsetOf(4), 1);
    EXPECT_EQ(get(*g, "width"), "70");
    // Destroying a child through its variable takes it out of the group, and the width falls from
    // 70, the span from 10 to 80, to the 20 of the box that remains.
    YHeap::instance().setTrinketVariable("b", nullptr);
    EXPECT_EQ(g->getChildren().getCount(), 1);
    EXPECT_EQ(get(*g, "width"), "20");
    EXPECT_EQ(get(*g, "userData"), "");
    g->setProperty("userData", "note");
    EXPECT_EQ(get(*g, "userData"), "note");
    g.reset();
    auto* a = dynamic_cast<Box*>(YHeap::instance().valueOf("a"));
    ASSERT_TRUE(a) << "unowned children outlive the group";
    EXPECT_EQ(a->mouseDownLink, nullptr);
}

TEST_F(MultiTrinket, ChildEventsClimbBeforeTheChildsOwn) {
    std::unique_ptr<QZMultiTrinket> outer(group()), inner(group());
    Box* a = box(100, 100, "a");
    listen(a, "a");
    listen(inner.get(), "inner");
    listen(outer.get(), "outer");
    inner->addTrinket(a, 0, 0, 1);
    outer->addTrinket(inner.get(), 0, 0, 0);
    // The pointer starts away from the box and the journal is cleared, so the next move is a true
    // entry and its flyOn is the first line.
    moveTo(5, 5);
    journal().clear();
    moveTo(105, 105);
    click(105, 105);
    moveTo(300, 300);
    // Each group fires its own event, then calls the link its holder gave it.
    EXPECT_EQ(journal(), (Lines{"inner:flyOn", "outer:flyOn", "a:flyOn", "inner:mouseDown",
                                "outer:mouseDown", "a:mouseDown", "inner:mouseUp", "outer:mouseUp",
                                "a:mouseUp", "inner:flyOff", "outer:flyOff", "a:flyOff"}));

    // Not touchy: clicks stay with the child, hovering still climbs.
    journal().clear();
    // The order matters, as a group's setting reaches its children: the box is made touchy last,
    // or setting a group afterwards would switch it off again. No flyOff is expected, since the
    // pointer stays on the box to the end.
    outer->setTouchy(0);
    inner->setTouchy(0);
    a->setTouchy(1);
    moveTo(105, 105);
    click(105, 105);
    EXPECT_EQ(journal(),
              (Lines{"inner:flyOn", "outer:flyOn", "a:flyOn", "a:mouseDown", "a:mouseUp"}));
    outer->removeAllTrinkets();
}

// The group owns the box but is itself unowned by the holder, so the handler's delete takes the
// group and the clicked box while the press is still being delivered. The holder must notice the
// death and drop its child.
TEST_F(MultiTrinket, HandlerMayDeleteTheGroup) {
    QZMultiTrinket* g = group();
    std::unique_ptr<QZMultiTrinket> holder(group());
    Box* a = box(100, 100, "a");
    g->addTrinket(a, 0, 0, 1);
    holder->addTrinket(g, 0, 0, 0);
    int holderDowns = 0;
    const QZLinkToFct count([](void* n) { ++*static_cast<int*>(n); }, &holderDowns);
    holder->connect("mouseDown", &count, nullptr);
    const QZLinkToFct kill([](void* p) { delete *static_cast<QZMultiTrinket**>(p); }, &g);
    g->connect("mouseDown", &kill, nullptr);
    click(105, 105);
    EXPECT_EQ(holderDowns, 0) << "the deleted group's own link (to the holder) never ran";
    EXPECT_EQ(holder->getChildren().getCount(), 0);
}

TEST_F(MultiTrinket, HandlerMayDeleteTheClickedChild) {
    std::unique_ptr<QZMultiTrinket> g(group());
    Box* a = box(100, 100, "a");
    Box* b = box(150, 100, "b");
    g->addTrinket(a, 0, 0, 1);
    g->addTrinket(b, 0, 0, 1);
    // A lambda without captures is needed for the link's plain function pointer, so both pointers
    // travel in one struct behind the void pointer. It must live until the click is over.
    struct Ctx {
        QZMultiTrinket* group;
        Box* child;
    } ctx{g.get(), a};
    const QZLinkToFct drop(
        [](void* p) {
            auto* c = static_cast<Ctx*>(p);
            // The group owns the box, so removing it destroys it. This happens in the group's
            // handler, which runs before the child's own, so the rest of the press and the release
            // must do without the box.
            c->group->removeTrinket(c->child);
        },
        &ctx);
    g->connect("mouseDown", &drop, nullptr);
    moveTo(105, 105);
    click(105, 105);
    EXPECT_EQ(g->getChildren().getCount(), 1);
    EXPECT_EQ(text(*g->getBounds()), "150,100,170,110");
}

TEST_F(MultiTrinket, OffsetKeepsTheGroupInItsCorral) {
    std::unique_ptr<QZMultiTrinket> g(group());
    Box* a = box(100, 100, "a");
    Box* b = box(150, 100, "b");
    g->corral = QZRect(0, 0, 200, 200);
    g->addTrinket(a, 0, 0, 1);
    g->addTrinket(b, 0, 0, 1);
    std::int32_t dx = 50, dy = -20;
    // The distances are passed by reference and come back as what was really moved. The group
    // spans 100 to 170, so only 30 of the 50 fit before 200, and every child moves by that same
    // 30.
    g->offset(dx, dy);
    EXPECT_EQ(dx, 30) << "held at the corral's right edge";
    EXPECT_EQ(dy, -20);
    EXPECT_EQ(a->getX(), 130);
    EXPECT_EQ(b->getX(), 180);
    EXPECT_EQ(a->getY(), 80);
    EXPECT_EQ(text(*g->getBounds()), "130,80,200,90");
}

TEST_F(MultiTrinket, DraggingAChildMovesTheGroup) {
    std::unique_ptr<QZMultiTrinket> g(group());
    Box* a = box(100, 100, "a");
    Box* b = box(150, 100, "b");
    g->addTrinket(a, 0, 0, 1);
    g->addTrinket(b, 0, 0, 1);
    int drags = 0;
    const QZLinkToFct count([](void* n) { ++*static_cast<int*>(n); }, &drags);
    g->mouseDragLink = count.clone();
    listen(g.get(), "g");
    journal().clear();
    // The distance from the press to the last point is 30 and 15, and both boxes move by it
    // although only a was pressed.
    drag({{105, 105}, {125, 115}, {135, 120}});
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "g:mouseUp"), 1)
        << "the release reaches the group";
    EXPECT_EQ(a->getX(), 130);
    EXPECT_EQ(a->getY(), 115);
    EXPECT_EQ(b->getX(), 180);
    EXPECT_EQ(b->getY(), 115);
    EXPECT_EQ(text(*g->getBounds()), "130,115,200,125");
    EXPECT_GT(drags, 0);

    // Not movable: the window lets go of a target that cannot move when it is pressed, so
    // nothing moves and no drag step arrives.
    g->setMovable(0);
    const int before = drags;
    // This drag starts where the first one left box a, now at 130,115,150,125. A press at the old
    // place would miss it and the test would pass without proving anything.
    drag({{135, 120}, {160, 140}});
    EXPECT_EQ(a->getX(), 130);
    EXPECT_EQ(b->getX(), 180);
    EXPECT_EQ(drags, before);
}

} // namespace
