// The application set-up: the centred main window, the key handler, the cursor table and the
// wait cursor.
#include "app.h"

#include "aseqfix.h"
#include "efwindow.h"
#include "gamelog.h"
#include "gametree.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qztcrsr.h"
#include "ranim.h"
#include "ranswer.h"
#include "rcharctr.h"
#include "resloc.h"
#include "rpbutton.h"
#include "rsclib.h"
#include "win/headless.h"
#include "win/screen.h"

#include <gtest/gtest.h>

namespace {

// Brings the application up on a headless host and takes it down after each test. The screen is
// sized and the log started before appInit, because the main window is centred on that screen.
// Tests that need cursor pictures write an ASEQ library into the tree and have it located; as
// appInit has already run by then, a test of the default cursors must end the application and
// start it again.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &win::useHeadlessHost();
        win::screen().resize(800, 600);
        QZApp::setInitialized(true);
        QZApp::useGDI();
        startLogging();
        appInit(2);
    }
    void TearDown() override {
        // Some tests have already called appTerm themselves, so it has to bear a second call.
        appTerm();
        win::screen().resize(640, 480);
        QZApp::setInitialized(false);
    }
    static void press(win::WPARAM key) {
        // appKeyHandler takes no argument and works on the current event, so the key message has
        // to be made current before the call.
        win::MSG m{};
        m.message = win::WM_KEYDOWN;
        m.wParam = key;
        QZEventSetCurrent(m);
        appKeyHandler();
    }

    // Constructed before SetUp runs, so the folder is there when logging starts; the log is read
    // back from it as brivalog.txt.
    GameTree tree;
    win::HeadlessHost* host = nullptr;
};

TEST_F(AppTest, WindowIsCentredAndTheWaitCursorShowsUntilRestored) {
    const QZRect r = gameMainWindow()->getRect();
    // The margins are half of what the window leaves free: (800 - 640) / 2 = 80 across, and (600 -
    // 480) / 2 = 60 down.
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 640);
    // The set-up leaves the wait cursor showing; the test has not asked for it yet.
    EXPECT_TRUE(isWaitCursorShown());
    showWaitCursor(); // a second call changes nothing
    // One restore undoes both the set-up's cursor and the call above, so showing is a state and
    // not a count.
    restoreCursor();
    EXPECT_FALSE(isWaitCursorShown());
    restoreCursor();
    EXPECT_FALSE(isWaitCursorShown());
}

TEST_F(AppTest, KeysSetTheLevelToggleTheDelayAndQuitOnce) {
    // The level is the key's distance from F1, so F3 gives 2.
    press(kQZKeyF1 + 2); // F3
    EXPECT_EQ(getDebugLevel(), 2);
    press(kQZKeyF1 + 4); // F5
    EXPECT_EQ(gameMainWindow()->debugDelay, 10);
    press(kQZKeyF1 + 4);
    EXPECT_EQ(gameMainWindow()->debugDelay, 0);
    press('a');
    EXPECT_FALSE(isQuitDialogOpen());
    press(kQZKeyEscape);
    EXPECT_TRUE(isQuitDialogOpen());
    press(kQZKeyEscape); // already open: nothing
    EXPECT_TRUE(isQuitDialogOpen());
    setDebugLevel(3);
}

TEST_F(AppTest, CursorHotSpotsAndMissingCursors) {
    struct Case {
        std::int16_t id;
        bool listed;
        std::int32_t x, y;
    };
    const Case cases[] = {{25, true, 1, 2},
                          {38, true, 15, 15},
                          {31, true, 30, 13},
                          {40, false, 0, 0},
                          {-1, false, 0, 0}};
    // The hot spot is compared only for listed ids; for the others the false result is all that is
    // checked.
    for (const Case& c : cases) {
        std::int32_t x = 0, y = 0;
        EXPECT_EQ(cursorHotSpot(c.id, x, y), c.listed) << c.id;
        if (c.listed) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
    // No cursor library is written in this test, so the look-up finds no picture, gives null and
    // logs the id.
    EXPECT_EQ(getCursor(40), nullptr);
    EXPECT_NE(tree.read("brivalog.txt").find("ERROR: Cursor with id 40 not found.\n"),
              std::string::npos);
}

TEST_F(AppTest, CursorsGetTheirTableHotSpotOrKeepTheirOwn) {
    fixtures::AseqAnimation a;
    fixtures::AseqFrame f;
    f.width = 32;
    f.height = 32;
    f.pixels.assign(32 * 32, 7);
    a.frames.push_back(f);
    a.sequences.push_back(
        {{0, 0, 0, 0}, {0, 0, fixtures::kAseqLoop, 0}, {0, 0, fixtures::kAseqEnd, 0}});
    fixtures::RscLibrary lib;
    fixtures::RscType t;
    t.name = "ASEQ";
    // 38 is in the hot spot table and 40 is not, though both have the same picture. Any difference
    // in their hot spots therefore comes from the table.
    for (int id : {38, 40}) {
        fixtures::RscResource r;
        r.id = static_cast<std::uint16_t>(id);
        r.data = fixtures::buildAseq(a);
        t.resources.push_back(r);
    }
    lib.types = {t};
    fixtures::Bytes bytes;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    tree.mkdir("RSC");
    tree.write("RSC/cursors.rsc", std::string(bytes.begin(), bytes.end()));
    // The library must be on disk before this call, or the cursors below would not be found.
    ASSERT_TRUE(locateResources());
    auto* c38 = dynamic_cast<QZTCursor*>(getCursor(38));
    auto* c40 = dynamic_cast<QZTCursor*>(getCursor(40));
    ASSERT_NE(c38, nullptr);
    ASSERT_NE(c40, nullptr);
    EXPECT_EQ(c38->getHotSpot().x, 15);
    EXPECT_EQ(c38->getHotSpot().y, 15);
    EXPECT_EQ(c40->getHotSpot().x, 0);
    EXPECT_EQ(c40->getHotSpot().y, 0);
    EXPECT_EQ(getCursor(38), c38); // kept
    // The cursors go before the library they came from. Left to TearDown, appTerm would run only
    // after the files had been released.
    appTerm();
    releaseResourceFiles();
}

TEST_F(AppTest, ClassCursorsAndTheCursorSourceOfAnimationsAndCharacters) {
    fixtures::AseqAnimation a;
    a.frames.push_back(fixtures::aseqSolidFrame(16, 16, 7));
    a.sequences.push_back({fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqLoop),
                           fixtures::aseqCommand(fixtures::kAseqEnd)});
    fixtures::RscLibrary lib;
    fixtures::RscType t;
    t.name = "ASEQ";
    for (int id : {25, 26, 27, 28, 29, 30}) {
        fixtures::RscResource r;
        r.id = static_cast<std::uint16_t>(id);
        r.data = fixtures::buildAseq(a);
        t.resources.push_back(r);
    }
    lib.types = {t};
    fixtures::Bytes bytes;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    tree.mkdir("RSC");
    tree.write("RSC/classcur.rsc", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(locateResources());
    // SetUp ran appInit when there was no library yet. The application is ended here and started
    // again below, so that the default cursors are taken from the new pictures.
    appTerm();
    const fixtures::Bytes picture = fixtures::buildAseq(a);
    const auto stream = [&picture] {
        return new QZIStreamMem(picture.data(), static_cast<std::int32_t>(picture.size()));
    };
    EXPECT_EQ(RPButton::getDefaultPressCursor(), nullptr);
    EXPECT_EQ(RAnswer::getDefaultPressCursor(), nullptr);
    appInit(2);
    QZCursor* arrow = getCursor(25);
    // Without this check the comparisons below could pass with null on both sides.
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(QZTrinket::defaultCursor, arrow);
    EXPECT_EQ(QZTrinket::defaultPressCursor, getCursor(27));
    EXPECT_EQ(RAnimation::getDefaultPressCursor(), arrow);
    EXPECT_EQ(RAnimation::getDefaultHoverCursor(), arrow);
    EXPECT_EQ(RCharacter::getDefaultPressCursor(), getCursor(26));
    EXPECT_EQ(RCharacter::getDefaultHoverCursor(), getCursor(26));
    // getCursorURL gives back a function; called with an id, it must yield the same cursor object
    // as getCursor.
    EXPECT_EQ(RAnimation::getCursorURL()(30), getCursor(30));
    EXPECT_EQ(RCharacter::getCursorURL()(30), getCursor(30));
    // Answers grab with 29 and show 28 over them; push buttons show 26.
    ASSERT_NE(getCursor(28), nullptr);
    ASSERT_NE(getCursor(29), nullptr);
    {
        // The answer and the button live in a block of their own, so they are gone before appTerm
        // drops the cursors they point to.
        RAnswer answer(10, 10, 5);
        EXPECT_EQ(answer.pressCursor, getCursor(29));
        EXPECT_EQ(answer.hoverCursor, getCursor(28));
        RPButton button(stream(), gameMainWindow());
        EXPECT_EQ(button.pressCursor, getCursor(26));
        EXPECT_EQ(button.hoverCursor, getCursor(26));
    }
    appTerm();
    EXPECT_EQ(RPButton::getDefaultPressCursor(), nullptr);
    EXPECT_EQ(RAnimation::getDefaultPressCursor(), nullptr);
    EXPECT_EQ(RCharacter::getCursorURL(), nullptr);
    releaseResourceFiles();
}

} // namespace
