// The hub's widgets with injected pointer input on the headless backend and a signed-in player:
// the level buttons' frames, the group's levels and its confirmation rule, the check box and
// the map buttons' states.
#include "hubfix.h"

using namespace hubtest;

namespace {

// Holds the ids passed to source, in call order. The list is a function-local static and outlives
// a test, so GroupConfirmationRule clears it just before the call it wants to watch.
std::vector<int>& requested() {
    static std::vector<int> ids;
    return ids;
}

// Map button animations 100 + n at (30 n, 300); the confirmation's background, picture and
// buttons (yes at (200, 200), no at (250, 200)).
QZIStream* source(std::int16_t id) {
    // Recorded before the lookup, so an id that ends in a null stream is listed too.
    requested().push_back(id);
    // The id fixes the place: 101 gives x = 30 and 103 gives x = 90, so a click at (35, 305) lands
    // on the button made with 101.
    if (id >= 100 && id < 120)
        return solidStream(3, 30 * (id - 100), 300);
    switch (id) {
    case BigOleButtonGroup::kQuestion:
    case BigOleButtonGroup::kCMAQuestion:
    case BigOleButtonGroup::kQuestionGraphic:
        return solidStream(1, 180, 180);
    case BigOleButtonGroup::kYes:
        return solidStream(3, 200, 200);
    case BigOleButtonGroup::kNo:
        return solidStream(3, 250, 200);
    default:
        return nullptr;
    }
}

class HubWidgets : public HubTest {
protected:
    void SetUp() override {
        // The hook is set before the base set-up runs, so a picture requested during that set-up
        // would already come from source.
        sourceHook = source;
        HubTest::SetUp();
    }
};

// The expected frames follow 16 * colour + 4 * (level - 1) + 1, plus 2 when selected. Colour 2,
// level 3, selected gives 32 + 8 + 1 + 2 = 43. Three colours of four levels with four frames each
// account for the 48 frames of the stream.
TEST_F(HubWidgets, LevelButtonFramesFollowColourLevelAndSelection) {
    struct Case {
        int colour, level, selected, frame;
    };
    const Case cases[] = {
        {0, 1, 0, 1},  {0, 1, 1, 3},  {0, 4, 0, 13}, {1, 2, 0, 21},
        {2, 3, 0, 41}, {2, 3, 1, 43}, {2, 4, 1, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(BigOleButton::frameFor(c.colour, c.level, c.selected), c.frame);
        BigOleButton b(solidStream(48), 10, 10, c.colour, c.level, c.selected, nullptr,
                       window.get());
        EXPECT_EQ(b.currentFrame(), c.frame);
        b.setSelected(!c.selected);
        // An unselected rest frame is 1 more than a multiple of 4, so selection is exactly bit 1
        // and the exclusive or works both ways: 41 ^ 2 is 43 and 43 ^ 2 is 41.
        EXPECT_EQ(b.currentFrame(), c.frame ^ 2);
        b.setSelected(c.selected);
        EXPECT_EQ(b.currentFrame(), c.frame);
    }
}

TEST_F(HubWidgets, LevelButtonPressDragAndRelease) {
    Calls calls;
    const QZLinkToFct link = calls.link();
    BigOleButton b(solidStream(48), 100, 100, 2, 3, 0, &link, window.get());
    b.setMovable(0);
    // The check steps run between the pointer events, while the button is still held. The pressed
    // picture is the rest frame plus one, here 42, and comes and goes as the pointer enters and
    // leaves. The link fires on the release inside, once.
    gesture({down(105, 105), check([&] { EXPECT_EQ(b.currentFrame(), 42); }), move(300, 300),
             check([&] { EXPECT_EQ(b.currentFrame(), 41); }), // outside: the rest picture
             move(110, 106), check([&] { EXPECT_EQ(b.currentFrame(), 42); }), up(110, 106)});
    EXPECT_EQ(b.currentFrame(), 41);
    EXPECT_EQ(calls.args.size(), 1u);

    gesture({down(105, 105), up(300, 300)}); // released outside: no press
    EXPECT_EQ(b.currentFrame(), 41);
    EXPECT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(b.getX(), 100); // the drag moved nothing
}

TEST_F(HubWidgets, LevelButtonDeletedByItsPressLink) {
    Calls calls;
    BigOleButton* b = nullptr;
    // The link deletes the button from inside its own press handling, so the button must not touch
    // its members once the link has been called. Capturing b by reference lets this be set up
    // before the button exists.
    calls.then = [&] {
        delete b;
        b = nullptr;
    };
    const QZLinkToFct link = calls.link();
    b = new BigOleButton(solidStream(48), 100, 100, 0, 1, 0, &link, window.get());
    b->setMovable(0);
    click(105, 105);
    EXPECT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(b, nullptr);
}

TEST_F(HubWidgets, GroupShowsAndAppliesLevels) {
    WorkStationRecord* cws2 = player().workStation(locationNameToId("CWS2"));
    ASSERT_NE(cws2, nullptr);
    cws2->levelColor[0] = 1;
    cws2->levelColor[2] = 2;
    setWm("currentLevel", "2", {"CWS2"});
    BigOleButtonGroup g(solidStream(48), "CWS2", 200, 50, window.get());
    g.disableMoving();
    // Indexed by level, entry 0 being filler. levelColor[0] belongs to level 1, so level 1 shows
    // 16 + 1 = 17, the selected level 2 shows 4 + 3 = 7, level 3 shows 32 + 8 + 1 = 41 and the
    // plain level 4 shows 13.
    const int rest[] = {0, 17, 7, 41, 13};
    for (int level = 1; level <= 4; ++level) {
        ASSERT_NE(g.button(level), nullptr);
        EXPECT_EQ(g.button(level)->getX(), 200 + 24 * (level - 1));
        EXPECT_EQ(g.button(level)->currentFrame(), rest[level]) << level;
        EXPECT_EQ(g.button(level)->getZ(), g.getZ() + 3);
    }
    // Opened elsewhere than CWS2: a change applies at once.
    click(200 + 24 * 2 + 5, 55);
    EXPECT_EQ(wm("currentLevel", {"CWS2"}), "3");
    // The click at x = 253 hits the level 3 button, which starts at 248. Selection adds 2 to its
    // 41 and takes 2 from level 2's 7.
    EXPECT_EQ(g.button(3)->currentFrame(), 43);
    EXPECT_EQ(g.button(2)->currentFrame(), 5);
    EXPECT_EQ(g.hasChanged(), 1);
    // The current level again: nothing at all.
    g.selectLevel(3);
    EXPECT_EQ(wm("currentLevel", {"CWS2"}), "3");
    EXPECT_EQ(g.getTrinket(5), nullptr);
}

// A group asks when the player is at its own place, unless that place's own solved flag is set. In
// a game "CMA" goes by visits instead: from "CBA1" it asks after two visits and applies at once
// after none.
TEST_F(HubWidgets, GroupConfirmationRule) {
    struct Case {
        const char* code;
        const char* here;
        int inGame;
        int cmaVisits;
        const char* solvedFlag; // set to 1 when given
        bool asks;
    };
    const Case cases[] = {
        {"CMA", "CMA", 0, 0, nullptr, true},   // practice at CMA
        {"CMA", "CBA1", 1, 0, nullptr, false}, // in game, never visited
        {"CMA", "CBA1", 1, 2, nullptr, true},  // visited, not solved
        {"CMA", "CBA1", 1, 2, "CMASolved", false},
        {"CMA", "CBA1", 0, 0, nullptr, false}, // practice elsewhere
        {"PWS1", "PWS1", 1, 0, nullptr, true},
        {"PWS1", "PWS1", 1, 0, "PWS1Solved", false},
        {"PWS2", "PWS2", 0, 0, "PWS2Solved", false},
        {"OMA", "OMA", 1, 0, nullptr, true},
        {"OMA", "OMA", 1, 0, "OMASolved", false},
        {"CWS2", "CWS1", 1, 0, nullptr, false},
        {"CWS2", "CWS2", 1, 0, nullptr, true},
        {"CWS2", "CWS2", 1, 0, "CMASolved", true}, // another activity's flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " at " + c.here + (c.solvedFlag ? " solved" : ""));
        // The values outlast a turn of the loop, so each flag is written again for each row. With
        // no solvedFlag the && stops before the string comparison, which must not see a null
        // pointer.
        for (const char* flag : {"CMASolved", "OMASolved", "PWS1Solved", "PWS2Solved"})
            setWm(flag, c.solvedFlag && std::string(flag) == c.solvedFlag ? "1" : "0");
        setWm("inGame", std::to_string(c.inGame).c_str());
        setWm("visitedCount", std::to_string(c.cmaVisits).c_str(), {"CMA"});
        setWm("currentLevel", "1", {c.code});
        hubshared::setCurrentLocation(locationNameToId(c.here));
        BigOleButtonGroup g(solidStream(48), c.code, 0, 0, window.get());
        // Cleared after the group is built, so the list holds just what selectLevel loads.
        requested().clear();
        g.selectLevel(2);
        EXPECT_EQ(g.getRequestedLevel(), 2);
        // While the question is open the stored level is still 1, although the requested level is
        // already 2.
        EXPECT_EQ(wm("currentLevel", {c.code}), c.asks ? "1" : "2");
        EXPECT_EQ(g.hasChanged(), c.asks ? 0 : 1);
        EXPECT_EQ(g.dialog() != nullptr, c.asks);
        if (c.asks) {
            const int background = std::string(c.code) == "CMA" ? 30570 : 30569;
            // The order of loading is compared as well, with the background first; "CMA" has a
            // background of its own.
            EXPECT_EQ(requested(), (std::vector<int>{background, 30561, 30563, 30564}));
            // The level buttons sit at the group's z + 3, so z + 4 puts the dialog over them.
            EXPECT_EQ(g.dialog()->getZ(), g.getZ() + 4);
        }
        // Once a change is applied, the next applies at once.
        if (!c.asks) {
            g.selectLevel(4);
            EXPECT_EQ(wm("currentLevel", {c.code}), "4");
        }
    }
}

TEST_F(HubWidgets, ConfirmationAnsweredByItsButtons) {
    hubshared::setCurrentLocation(locationNameToId("CWS2"));
    setWm("currentLevel", "1", {"CWS2"});
    BigOleButtonGroup g(solidStream(48), "CWS2", 20, 50, window.get());
    g.disableMoving();
    // A point five pixels inside a level's button: level 3 gives 20 + 48 + 5 = 73. The row stays
    // well left of the yes and no buttons at 200 and 250.
    const auto levelAt = [](int level) { return 20 + 24 * (level - 1) + 5; };

    click(levelAt(3), 55);
    ASSERT_NE(g.dialog(), nullptr);
    click(levelAt(4), 55); // the dialog's hot spot lies above the level buttons
    EXPECT_EQ(g.getRequestedLevel(), 3);
    click(255, 205); // no: level and selection stay
    EXPECT_EQ(g.dialog(), nullptr);
    EXPECT_EQ(wm("currentLevel", {"CWS2"}), "1");
    // A refusal leaves level 1 selected (1 + 2 = 3) and level 3 at its rest frame (8 + 1 = 9).
    EXPECT_EQ(g.button(1)->currentFrame(), 3);
    EXPECT_EQ(g.button(3)->currentFrame(), 9);

    click(levelAt(3), 55); // after a refusal it asks again
    ASSERT_NE(g.dialog(), nullptr);
    click(205, 205); // yes
    EXPECT_EQ(g.dialog(), nullptr);
    EXPECT_EQ(wm("currentLevel", {"CWS2"}), "3");
    EXPECT_EQ(g.button(3)->currentFrame(), 11);
    EXPECT_EQ(g.button(1)->currentFrame(), 1);

    click(levelAt(2), 55); // after a confirmed change: at once
    EXPECT_EQ(g.dialog(), nullptr);
    EXPECT_EQ(wm("currentLevel", {"CWS2"}), "2");
}

TEST_F(HubWidgets, GroupWithoutWorldPortReadsZero) {
    hubshared::setWorldPort(nullptr);
    BigOleButtonGroup g(solidStream(48), "CWS1", 0, 0, window.get());
    // With no port, colour and level read as zero, so no button is selected and the frames are 1,
    // 5, 9 and 13.
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(g.button(level)->currentFrame(), (level - 1) * 4 + 1);
    g.selectLevel(2); // nothing to write to
    // The selection still moves on screen (5 + 2 = 7), even though the level cannot be stored.
    EXPECT_EQ(g.button(2)->currentFrame(), 7);
}

TEST_F(HubWidgets, CheckBoxToggles) {
    setWm("isAutoLevelingEnabled", "0", {"OWS1"});
    AutoLevelCheckBox box("OWS1", solidStream(2), 300, 80, window.get());
    box.setMovable(0);
    // Frame 2 is the empty box and frame 1 the ticked one.
    EXPECT_EQ(box.currentFrame(), 2);
    gesture({down(305, 85),
             check([&] { EXPECT_EQ(box.currentFrame(), 1); }), // what a release would leave
             move(400, 400), check([&] { EXPECT_EQ(box.currentFrame(), 2); }),
             up(400, 400)}); // outside: unchanged
    EXPECT_EQ(box.isEnabled(), 0);
    EXPECT_EQ(wm("isAutoLevelingEnabled", {"OWS1"}), "0");
    click(305, 85);
    EXPECT_EQ(box.isEnabled(), 1);
    EXPECT_EQ(box.currentFrame(), 1);
    EXPECT_EQ(wm("isAutoLevelingEnabled", {"OWS1"}), "1");
    click(305, 85);
    EXPECT_EQ(box.currentFrame(), 2);
    EXPECT_EQ(wm("isAutoLevelingEnabled", {"OWS1"}), "0");

    // A stored value other than 1 also counts as on.
    setWm("isAutoLevelingEnabled", "7", {"OWS1"});
    AutoLevelCheckBox on("OWS1", solidStream(2), 0, 0, window.get());
    EXPECT_EQ(on.currentFrame(), 1);
}

TEST_F(HubWidgets, MapButtonStates) {
    hubshared::setCurrentLocation(locationNameToId("CWS1"));
    setWm("visitedCount", "2", {"CWS2"});
    setWm("visitedCount", "0", {"CWS3"});
    Calls notVisited, selected2, selected3, selectedHere;
    const QZLinkToObj<Calls> speak = notVisited.argLink();
    // The link is static and shared by the map buttons, unlike the press link given to each
    // constructor.
    MapButton::setNotVisitedLink(&speak);
    const QZLinkToFct l1 = selectedHere.link(), l2 = selected2.link(), l3 = selected3.link();
    MapButton here(100, &l1, locationNameToId("CWS1"), window.get());
    MapButton visited(101, &l2, locationNameToId("CWS2"), window.get());
    MapButton never(102, &l3, locationNameToId("CWS3"), window.get());
    for (MapButton* b : {&here, &visited, &never})
        b->setMovable(0);
    // At rest the frame equals the state: 2 for the current location, 1 for a visited one, 3 for
    // one never visited.
    EXPECT_EQ(here.getState(), 2);
    EXPECT_EQ(here.currentFrame(), 2);
    EXPECT_EQ(visited.getState(), 1);
    EXPECT_EQ(visited.currentFrame(), 1);
    EXPECT_EQ(never.getState(), 3);
    EXPECT_EQ(never.currentFrame(), 3);
    EXPECT_EQ(never.getX(), 60);

    click(65, 305); // never visited: only the speech
    EXPECT_EQ(notVisited.args, std::vector<std::intptr_t>{30513});
    EXPECT_TRUE(selected3.args.empty());
    EXPECT_EQ(never.currentFrame(), 3);

    // Pressing a visited button previews frame 2, and dragging off it restores frame 1 without
    // calling its link.
    gesture({down(35, 305), check([&] { EXPECT_EQ(visited.currentFrame(), 2); }), move(300, 100),
             check([&] { EXPECT_EQ(visited.currentFrame(), 1); }), up(300, 100)});
    EXPECT_TRUE(selected2.args.empty());
    click(35, 305);
    EXPECT_EQ(selected2.args.size(), 1u);
    EXPECT_EQ(visited.currentFrame(), 2); // not put back

    click(5, 305);
    EXPECT_EQ(selectedHere.args.size(), 1u);

    // Besides testing the silent press, this leaves no link to this test's locals behind in the
    // class.
    MapButton::setNotVisitedLink(nullptr);
    click(65, 305); // nothing at all
    EXPECT_EQ(notVisited.args.size(), 1u);
}

TEST_F(HubWidgets, MapButtonDeletedByItsPressLink) {
    // The visit is needed: a button for a place never visited would not call its press link, and
    // nothing would be deleted.
    setWm("visitedCount", "1", {"OWS1"});
    Calls calls;
    MapButton* b = nullptr;
    calls.then = [&] {
        delete b;
        b = nullptr;
    };
    const QZLinkToFct link = calls.link();
    b = new MapButton(103, &link, locationNameToId("OWS1"), window.get());
    b->setMovable(0);
    click(95, 305);
    EXPECT_EQ(calls.args.size(), 1u);
    EXPECT_EQ(b, nullptr);
}

} // namespace
