// Peg solitaire: the jump table against the triangle's geometry, every jump played by a drag
// through injected pointer input, refused drops, the end events, "removePeg" and "reset",
// the properties, and handlers that delete the game or the moved peg.
#include "actionfix.h"

#include "aseqfix.h"
#include "gamerand.h"
#include "pointer.h"
#include "qzistream.h"
#include "rpeg.h"

#include <set>
#include <tuple>

using namespace actiontest;
using namespace fixtures;

namespace {

// Id 5: a peg of 20 x 20 pixels registered at (600, 400).
QZIStream* source(std::int16_t id) {
    if (id != 5)
        return nullptr;
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(20, 20, 33));
    // One frame shown in a loop, so the peg's picture stays 20 x 20 and its rectangle is
    // predictable in the overlap checks.
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    setAseqRegistration(a, 600, 400, 0);
    return keptStream(a);
}

// Hole n (1 to 15) in row r and place c of its row.
std::pair<int, int> rowAndPlace(int n) {
    // Row r ends at hole (r + 1)(r + 2) / 2, so the loop stops at the first row whose last hole is
    // not below n. For n = 8 the row ends 1, 3 and 6 are passed and 10 is not: r = 3, and the
    // place is 8 - 1 - 6 = 1.
    int r = 0;
    while ((r + 1) * (r + 2) / 2 < n)
        ++r;
    return {r, n - 1 - r * (r + 1) / 2};
}

// Plays a real game with an injected pointer. Tests name holes from 1 as scripts do, while holeAt,
// pegAt and a peg's tag count from 0, hence the many "- 1".
class PegGame : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZAnimation::sourceURL = source;
        QZAnimation::useEmbeddedCoordinates = 1;
        pointer.attach(host, app.get(), window.get());
    }
    void TearDown() override {
        // The heap goes first: the games it holds have links to the Event objects in `events`, and
        // those live until the fixture itself is destroyed.
        YHeap::instance().clear();
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }
    // A game on layer 4, held by the script variable "pegs", holes 60 pixels apart, filled,
    // hole `empty` taken out.
    RPegGame* game(int empty = 1) {
        auto* g = make<RPegGame>("RPegGame", "4");
        hold("pegs", g);
        for (int n = 1; n <= 15; ++n) {
            // Each row starts 30 pixels further left than the one above, which makes the triangle:
            // hole 1 is at (300, 50), hole 4 at (240, 170), hole 6 at (360, 170). With pegs of 20
            // pixels no two holes overlap, so a drop can meet one hole at most.
            const auto [r, c] = rowAndPlace(n);
            set(*g, "pegX", n, std::to_string(300 - r * 30 + c * 60));
            set(*g, "pegY", n, std::to_string(50 + r * 60));
        }
        g->setProperty("pegID", "5");
        g->setProperty("pegMovingZ", "9");
        // Has to follow the properties: "fill" makes no pegs while pegID names no picture.
        g->invokeMethod("fill", QZScriptableObject::argsEnd);
        // 0 leaves all fifteen pegs in; no hole has that number.
        if (empty)
            g->invokeMethod("removePeg", std::to_string(empty).c_str(),
                            QZScriptableObject::argsEnd);
        return g;
    }
    std::string get(QZScriptableObject& o, const char* name, int hole) {
        // The hole number travels as a pushed argument beside the property name. Clearing first
        // keeps an argument left by an earlier call from being read as the hole.
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(hole));
        const char* v = o.getProperty(name);
        // Keeps a null answer apart from the empty string, which is what a hole out of range
        // gives.
        return v ? v : "<none>";
    }
    void set(QZScriptableObject& o, const char* name, int hole, const std::string& value) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(hole));
        o.setProperty(name, value.c_str());
    }
    // Drags the peg of hole `from` (1 to 15) so that it lands on hole `to`, off by (dx, dy).
    void jump(RPegGame* g, int from, int to, int dx = 3, int dy = 4) {
        // The peg is held 10 pixels inside its corner, so the corner lands at the target plus (dx,
        // dy). For 4 to 1 the pointer goes (250, 180), (280, 120), (313, 64) and the corner ends
        // at (303, 54). The default offset is not zero, so a peg found exactly on its hole was put
        // there by the game.
        const QZPoint& a = g->holeAt(from - 1);
        const QZPoint& b = g->holeAt(to - 1);
        pointer.drag({{a.x + 10, a.y + 10},
                      {(a.x + b.x) / 2 + 10, (a.y + b.y) / 2 + 10},
                      {b.x + 10 + dx, b.y + 10 + dy}});
    }
    // The holes with pegs, as "1 2 4 …".
    std::string filled(RPegGame* g) {
        std::string s;
        for (int i = 0; i < 15; ++i)
            if (g->pegAt(i))
                s += (s.empty() ? "" : " ") + std::to_string(i + 1);
        return s;
    }
    // Connects both end events, so a test sees the wrong one as well as the right one. `then` runs
    // for whichever fires.
    void listen(RPegGame* g, std::function<void()> then = nullptr) {
        for (const char* ev : {"solved", "noMoreMoves"}) {
            auto* e = new Event{ev, then};
            events.emplace_back(e);
            const QZLinkToFct link(Event::fire, e);
            g->connect(ev, &link, nullptr);
        }
    }
    struct Event {
        std::string name;
        std::function<void()> then;
        static void fire(void* self) {
            auto* e = static_cast<Event*>(self);
            journal().push_back(e->name);
            if (e->then) {
                // Runs a copy, so the function being executed survives even if it destroys the
                // Event that holds it.
                const std::function<void()> fn = e->then;
                fn();
            }
        }
    };
    InjectedPointer pointer;
    // Links keep the raw address of an Event. The unique_ptr keeps that address fixed while the
    // vector grows; clear this only when no living game is still connected.
    std::vector<std::unique_ptr<Event>> events;
};

TEST(PegTable, HoldsEveryJumpAlongTheTrianglesDirectionsOnce) {
    std::set<std::tuple<int, int, int>> geometric;
    // Steps as {row, place}. Going down a row, a hole's two neighbours have the same place or the
    // next one; {1, -1} is missing because that hole lies 90 pixels to the side, not 30.
    const int directions[6][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}};
    auto number = [](int r, int c) { return r * (r + 1) / 2 + c + 1; };
    for (int n = 1; n <= 15; ++n) {
        const auto [r, c] = rowAndPlace(n);
        for (const auto& d : directions) {
            // A jump lands two steps away and passes over the hole one step away. From hole 1,
            // direction {1, 1} gives row 2, place 2, which is hole 6, over hole 3. If both ends
            // are in the triangle, so is the hole between.
            const int r2 = r + 2 * d[0], c2 = c + 2 * d[1];
            if (r2 >= 0 && r2 < 5 && c2 >= 0 && c2 <= r2)
                geometric.insert({n, number(r2, c2), number(r + d[0], c + d[1])});
        }
    }
    std::set<std::tuple<int, int, int>> table;
    std::set<std::pair<int, int>> pairs;
    const RPegJump* j = RPegGame::jumpTable();
    int rows = 0, lastFrom = 0;
    for (; j->from != -1; ++j, ++rows) {
        table.insert({j->from, j->to, j->over});
        pairs.insert({j->from, j->to});
        EXPECT_GE(j->from, lastFrom) << "rows are grouped by their from-hole";
        lastFrom = j->from;
    }
    // The sets would swallow a repeated row. Counting 36 rows and also 36 different pairs rules
    // that out.
    EXPECT_EQ(rows, 36);
    EXPECT_EQ(j->to, -1);
    EXPECT_EQ(j->over, -1);
    EXPECT_EQ(pairs.size(), 36u);
    EXPECT_EQ(table, geometric);
    const RPegJump* t = RPegGame::jumpTable();
    EXPECT_EQ(std::make_tuple(t[0].from, t[0].to, t[0].over), std::make_tuple(1, 6, 3));
    EXPECT_EQ(std::make_tuple(t[35].from, t[35].to, t[35].over), std::make_tuple(15, 13, 14));
}

TEST_F(PegGame, EveryJumpOfTheTablePlaysByADrag) {
    for (const RPegJump* j = RPegGame::jumpTable(); j->from != -1; ++j) {
        // A new game for each jump with just its target empty, so every row is legal by itself and
        // no earlier jump matters.
        RPegGame* g = game(j->to);
        ASSERT_EQ(g->getPegsLeft(), 14);
        QZAnimation* peg = g->pegAt(j->from - 1);
        ASSERT_TRUE(peg);
        jump(g, j->from, j->to);
        EXPECT_EQ(g->getPegsLeft(), 13) << j->from << "->" << j->to;
        EXPECT_EQ(g->pegAt(j->over - 1), nullptr);
        EXPECT_EQ(g->pegAt(j->from - 1), nullptr);
        // The same object must arrive, not a new peg made in its place.
        EXPECT_EQ(g->pegAt(j->to - 1), peg);
        EXPECT_EQ(peg->tag, j->to - 1);
        EXPECT_EQ(peg->getX(), g->holeAt(j->to - 1).x);
        EXPECT_EQ(peg->getY(), g->holeAt(j->to - 1).y);
        EXPECT_EQ(peg->getZ(), 4);
    }
}

TEST_F(PegGame, RefusedDropsGoBack) {
    RPegGame* g = game(1);
    jump(g, 4, 1); // 4 over 2 into 1: holes 2 and 4 now empty
    ASSERT_EQ(filled(g), "1 3 5 6 7 8 9 10 11 12 13 14 15");
    QZAnimation* seven = g->pegAt(6);
    jump(g, 7, 4); // a neighbour, not a jump
    jump(g, 7, 2); // a jump, but over the empty 4
    jump(g, 7, 8); // a filled hole
    jump(g, 7, 7); // its own
    // The peg's corner ends at (590, 20), while the rightmost hole ends at x = 440.
    pointer.drag({{g->holeAt(6).x + 10, g->holeAt(6).y + 10}, {600, 30}}); // no hole
    EXPECT_EQ(g->pegAt(6), seven);
    EXPECT_EQ(seven->getX(), g->holeAt(6).x);
    EXPECT_EQ(seven->getY(), g->holeAt(6).y);
    EXPECT_EQ(seven->getZ(), 4) << "back on the resting layer";
    EXPECT_EQ(g->getPegsLeft(), 13);
    EXPECT_EQ(filled(g), "1 3 5 6 7 8 9 10 11 12 13 14 15");

    // The peg must overlap the hole's rectangle; touching its edge is not enough.
    jump(g, 9, 2, 20, 0);
    EXPECT_EQ(filled(g), "1 3 5 6 7 8 9 10 11 12 13 14 15");
    // Hole 2 spans x 270 to 290. At 20 to the right the peg began at 290 and missed it; 19 each
    // way leaves one shared pixel, enough for the jump over 5.
    jump(g, 9, 2, 19, 19);
    EXPECT_EQ(filled(g), "1 2 3 6 7 8 10 11 12 13 14 15");
    EXPECT_EQ(g->pegAt(1)->getX(), g->holeAt(1).x);
}

// Plays jumps found by a search until none is left, with `left` pegs at the end.
bool findEnd(std::array<bool, 15>& pegs, int pegsLeft, int left, std::vector<RPegJump>& moves) {
    // Depth-first search with undo. On success `pegs` and `moves` keep the final position and the
    // whole path; on failure both are as they were on entry.
    bool any = false;
    for (const RPegJump* j = RPegGame::jumpTable(); j->from != -1; ++j) {
        if (!pegs[j->from - 1] || !pegs[j->over - 1] || pegs[j->to - 1])
            continue;
        // Set even if the branch below fails: a position with a legal jump is not an end, whatever
        // its peg count.
        any = true;
        pegs[j->from - 1] = pegs[j->over - 1] = false;
        pegs[j->to - 1] = true;
        moves.push_back(*j);
        if (findEnd(pegs, pegsLeft - 1, left, moves))
            return true;
        moves.pop_back();
        pegs[j->from - 1] = pegs[j->over - 1] = true;
        pegs[j->to - 1] = false;
    }
    return !any && pegsLeft == left;
}

TEST_F(PegGame, TheLastJumpTellsSolvedOrNoMoreMoves) {
    struct Case {
        int left;
        const char* forSolved; // "" keeps the default of 15
        const char* event;
    };
    // The limit is inclusive: 3 left with a limit of 3 is solved, 4 left is not.
    const Case cases[] = {{1, "1", "solved"},
                          {3, "1", "noMoreMoves"},
                          {3, "", "solved"},
                          {3, "3", "solved"},
                          {4, "3", "noMoreMoves"}};
    for (const Case& c : cases) {
        // Built anew for each case, because a successful search leaves its end position here.
        std::array<bool, 15> start;
        start.fill(true);
        start[0] = false;
        std::vector<RPegJump> moves;
        ASSERT_TRUE(findEnd(start, 14, c.left, moves)) << c.left;
        RPegGame* g = game(1);
        if (*c.forSolved)
            g->setProperty("pegsLeftForSolved", c.forSolved);
        listen(g);
        journal().clear();
        for (const RPegJump& m : moves)
            jump(g, m.from, m.to);
        EXPECT_EQ(g->getPegsLeft(), c.left);
        // Exactly one event for the whole game. With the default of 15 every position is within
        // the limit from the first jump, so this also shows that "solved" waits until no jump is
        // left.
        EXPECT_EQ(journal(), (Lines{c.event})) << c.left << " left, " << c.forSolved;
        EXPECT_FALSE(g->hasLegalMove());
    }
}

TEST_F(PegGame, RemovePegResetAndProperties) {
    auto* g = make<RPegGame>("RPegGame");
    hold("pegs", g);
    EXPECT_EQ(g->getProperty("pegID"), std::string("-1"));
    EXPECT_EQ(g->getProperty("pegsLeftForSolved"), std::string("15"));
    EXPECT_EQ(g->getProperty("pegMovingZ"), std::string("0"));
    // Without a picture nothing is made, but the count is set all the same.
    g->invokeMethod("fill", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getPegsLeft(), 15);
    EXPECT_EQ(filled(g), "");
    g->setProperty("pegID", "70000");
    // The low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(g->getProperty("pegID"), std::string("4464"));
    EXPECT_EQ(get(*g, "pegX", 16), "");
    EXPECT_EQ(get(*g, "pegY", 0), "");
    set(*g, "pegX", 16, "5");
    set(*g, "pegX", 15, "77");
    // The write to hole 16 was dropped and did not spill into the last hole.
    EXPECT_EQ(get(*g, "pegX", 15), "77");
    EXPECT_EQ(get(*g, "pegY", 15), "0");

    g = game(0);
    EXPECT_EQ(g->getPegsLeft(), 15);
    EXPECT_EQ(g->pegAt(3)->getX(), g->holeAt(3).x);
    for (const char* bad : {"0", "16"}) {
        g->invokeMethod("removePeg", bad, QZScriptableObject::argsEnd);
        EXPECT_EQ(g->getRemovedHole(), 0);
        EXPECT_EQ(g->getPegsLeft(), 15) << bad;
    }
    g->invokeMethod("reset", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->pegAt(0), nullptr) << "reset empties hole 1";
    EXPECT_EQ(g->getPegsLeft(), 14);
    g->invokeMethod("removePeg", "5", QZScriptableObject::argsEnd);
    g->invokeMethod("removePeg", "5", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getPegsLeft(), 12) << "an empty hole counts too";
    // Repeats the last removal: hole 5 is emptied now, not hole 1 as in a game where none was
    // chosen.
    g->invokeMethod("reset", QZScriptableObject::argsEnd);
    EXPECT_EQ(filled(g), "1 2 3 4 6 7 8 9 10 11 12 13 14 15");
    // No hole: one at random from the program's generator.
    gameSrand(77);
    // Draws the number in advance; seeding again lets the game draw the same one. This relies on
    // "fill" taking nothing from the generator. The result counts from 0, like getRemovedHole.
    const int expected = gameRand() % 15;
    gameSrand(77);
    g->invokeMethod("fill", QZScriptableObject::argsEnd);
    // Leaves no hole number from an earlier call, so the random choice is used.
    QZScriptableObject::clearArgs();
    g->invokeMethod("removePeg", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->getRemovedHole(), expected);
    EXPECT_EQ(g->pegAt(expected), nullptr);

    // The moving layer while a peg is held, the resting one after.
    g = game(1);
    QZAnimation* four = g->pegAt(3);
    four->mouseDown();
    EXPECT_EQ(four->getZ(), 9);
    four->mouseUp();
    EXPECT_EQ(four->getZ(), 4);
}

TEST_F(PegGame, HandlersMayDeleteTheGameOrTheMovedPeg) {
    std::array<bool, 15> start;
    start.fill(true);
    start[0] = false;
    std::vector<RPegJump> moves;
    ASSERT_TRUE(findEnd(start, 14, 1, moves));
    // The game goes in its "solved" handler: the peg is not moved afterwards.
    RPegGame* g = game(1);
    listen(g, [] { YHeap::instance().setTrinketVariable("pegs", nullptr); });
    journal().clear();
    for (const RPegJump& m : moves)
        jump(g, m.from, m.to);
    // `g` dangles from here on. The last jump read its holes before the drag that raised the
    // event, so nothing touches the game after it is gone.
    EXPECT_EQ(journal(), (Lines{"solved"}));
    EXPECT_EQ(YHeap::instance().valueOf("pegs"), nullptr);

    // The handler takes out the peg that just moved.
    events.clear();
    g = game(1);
    const int last = moves.back().to;
    // Runs inside the final drop. The one peg left is taken out, so the count ends at 0.
    listen(g, [&] { g->removePeg(std::to_string(last).c_str()); });
    journal().clear();
    for (const RPegJump& m : moves)
        jump(g, m.from, m.to);
    EXPECT_EQ(journal(), (Lines{"solved"}));
    EXPECT_EQ(filled(g), "");
    EXPECT_EQ(g->getPegsLeft(), 0);
}

TEST_F(PegGame, WindowMayGoFirst) {
    game(1);
    // Destroys the window, then lets go of the game that was in it; passing means getting through
    // both.
    window.reset();
    YHeap::instance().setTrinketVariable("pegs", nullptr);
    SUCCEED();
}

} // namespace
