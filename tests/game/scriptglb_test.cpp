// The shell's global script functions run by the start-up script: random numbers, the text
// file, transitions and scenes, double clicks, and the death callback of scriptable objects.
#include "scriptglb.h"

#include "action.h"
#include "app.h"
#include "aseqfix.h"
#include "deathint.h"
#include "efwindow.h"
#include "gamecfg.h"
#include "gamelog.h"
#include "gamerand.h"
#include "gametree.h"
#include "hooks.h"
#include "qzao.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzlink.h"
#include "qzmulti.h"
#include "qzsound.h"
#include "qztask.h"
#include "ranim.h"
#include "resloc.h"
#include "rhotspot.h"
#include "rpuzzle.h"
#include "rsclib.h"
#include "rsmkmov.h"
#include "rtext.h"
#include "rthread.h"
#include "rtrigger.h"
#include "rworldpt.h"
#include "smkfix.h"
#include "syscheck.h"
#include "win/headless.h"
#include "worldmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A library with background 100 and palette 100.
std::string sceneLibrary() {
    fixtures::AseqAnimation a;
    fixtures::AseqFrame f;
    f.width = 640;
    f.height = 480;
    // Every pixel holds colour index 50, so the whole 640 by 480 background takes its colour from
    // one palette entry.
    f.pixels.assign(640 * 480, 50);
    f.transparent = -1;
    a.frames.push_back(f);
    a.sequences.push_back({{0, 0, 0, 0}, {0, 0, fixtures::kAseqEnd, 0}});
    fixtures::RscLibrary lib;
    fixtures::RscType aseq, rrgb;
    aseq.name = "ASEQ";
    rrgb.name = "RRGB";
    fixtures::RscResource bg, pal;
    bg.id = 100;
    bg.data = fixtures::buildAseq(a);
    pal.id = 100;
    // 1536 bytes are 256 colours of three components with two bytes each. As every byte is 0x40,
    // each 16-bit component is 0x4040 in either byte order.
    pal.data.assign(1536, 0x40);
    aseq.resources.push_back(bg);
    rrgb.resources.push_back(pal);
    lib.types = {aseq, rrgb};
    fixtures::Bytes bytes;
    EXPECT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class ScriptGlobalsTest : public ::testing::Test {
protected:
    // A test gets its own file tree, an empty brival.ini and freshly started world memory, but no
    // main window. A test that needs the window before its script runs calls appInit(2) itself;
    // otherwise run() does it.
    void SetUp() override {
        host = &win::useHeadlessHost();
        QZApp::setInitialized(true);
        QZApp::useGDI();
        ::setenv("XDG_DATA_HOME", tree.host("").c_str(), 1);
        tree.write("brival.ini", "");
        resetGameConfig();
        startLogging();
        setDataFilePath(getDataFilePath());
        startWorldMemory();
        // A fixed seed makes the random numbers the same in every run of the test, so a failure
        // can be repeated.
        gameSrand(7);
    }
    // run() has already unregistered the script functions, so this is often a second call and must
    // stay harmless. It is needed for tests that register by hand and for those that an ASSERT
    // leaves early.
    void TearDown() override {
        unregisterScriptGlobals();
        appTerm();
        stopWorldMemory();
        releaseResourceFiles();
        resetGameConfig();
        QZApp::setInitialized(false);
    }
    // Runs the text as the start-up script until it ends; answers its say lines.
    Lines run(const std::string& text) {
        // The path comes from startup, which a derived fixture may change before its first run().
        // The old debug.txt goes first, because say lines are read from that file and lines of an
        // earlier run in the same test would be counted again.
        tree.write(startup, "yield off\n" + text);
        tree.remove("debug.txt");
        // The window is made once and then kept, so several run() calls in one test share its
        // state. A transition or palette left by one script is still there for the next.
        if (!gameMainWindow())
            appInit(2);
        registerScriptGlobals();
        // Five passes of 20 ms give a script 100 ms of the headless clock. Nothing here checks
        // that it has ended, so a longer script would simply yield fewer lines.
        for (int i = 0; i < 5; ++i) {
            host->advance(20);
            YThread::runAll();
        }
        unregisterScriptGlobals();
        Lines lines;
        // A script without say lines may leave no debug.txt. Reading an empty text instead gives
        // an empty list and not a failed read.
        std::istringstream in(tree.exists("debug.txt") ? tree.read("debug.txt") : "");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    GameTree tree;
    win::HeadlessHost* host = nullptr;
    // Where run() writes the start-up script: with resource libraries found, the search
    // directories are where it is looked for.
    std::string startup = "Startup.mps";
};

TEST_F(ScriptGlobalsTest, RandomNumberRangesAvoidanceAndWideRanges) {
    // With equal bounds just one value is possible, so the result can be compared exactly.
    EXPECT_EQ(run("RandomNumber 5 5\nsay RESULT\n"), Lines{"5"});
    std::string script;
    // Each round adds three say lines, so 40 rounds must give 120. Below, i steps by three: out[i]
    // is from the reversed range 7 3, out[i + 1] from 1 2 with 1 to be avoided, and out[i + 2]
    // from the full 32-bit range.
    for (int i = 0; i < 40; ++i)
        script += "RandomNumber 7 3\nsay RESULT\nRandomNumber 1 2 1\nsay RESULT\n"
                  "RandomNumber -2147483648 2147483647\nsay RESULT\n";
    const Lines out = run(script);
    ASSERT_EQ(out.size(), 120u);
    for (std::size_t i = 0; i < out.size(); i += 3) {
        const long long a = std::stoll(out[i]);
        EXPECT_GE(a, 3);
        EXPECT_LE(a, 7);
        // The range 1 to 2 without the avoided 1 leaves only 2, in all 40 rounds.
        EXPECT_EQ(out[i + 1], "2");
        // The widest range has 2147483647 + 2147483648 + 1 = 4294967296 values, one more than 32
        // bits can count. The result is parsed as long long so that a value outside the bounds
        // would be seen by the comparisons.
        const long long wide = std::stoll(out[i + 2]);
        EXPECT_GE(wide, -2147483648LL);
        EXPECT_LE(wide, 2147483647LL);
    }
}

TEST_F(ScriptGlobalsTest, TextFileLinesAndRefusedNames) {
    // The file exists beforehand with known text, so the last check shows both that it was not
    // written to and that opening it did not empty it.
    tree.write("BRIVAL.DAT", "kept");
    // The word yes after the text ends the line: "ab", then "c" with a line end, then "d" give
    // "abc\nd". The text "lost" comes after CloseFile and the "x" after a refused OpenFile, so
    // neither has a file to go to.
    run("OpenFile notes.txt\nWriteToFile ab\nWriteToFile c yes\nWriteToFile d\nCloseFile\n"
        "WriteToFile lost yes\nOpenFile BRIVAL.DAT\nWriteToFile x yes\nCloseFile\n");
    EXPECT_EQ(tree.read("notes.txt"), "abc\nd");
    EXPECT_EQ(tree.read("BRIVAL.DAT"), "kept");

    struct Case {
        const char* name;
        bool ok;
    };
    // Accepted names are relative and may have a subdirectory. Refused are empty names and empty
    // path parts, drives, rooted paths, any ".." part, device names with or without an extension,
    // and the game's own files, all regardless of case. The name console.txt shows that a device
    // name must match the whole stem: CON is refused, but a longer word beginning with it is not.
    const Case cases[] = {
        {"out.txt", true},         {"sub\\out.txt", true},  {"", false},
        {"C:\\out.txt", false},    {"\\out.txt", false},    {"/etc/passwd", false},
        {"..\\out.txt", false},    {"a\\..\\..\\b", false}, {"CON", false},
        {"nul.txt", false},        {"com1", false},         {"lpt9.log", false},
        {"brival.dat", false},     {"BRIVAL.INI", false},   {"BrivaLog.TXT", false},
        {"scripts\\x.mps", false}, {"RSC\\a.RSC", false},   {"resource.map", false},
        {"console.txt", true},     {"a\\\\b", false},       {"debug.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isScriptWritableName(c.name), c.ok) << c.name;
}

TEST_F(ScriptGlobalsTest, TransitionsWriteTheDataFileAndFrameTheWaitCursor) {
    appInit(2);
    restoreCursor(); // the start-up's wait cursor
    // The file is removed before each script, so finding it afterwards proves that this very
    // StartTransition wrote it.
    tree.remove("BRIVAL.DAT");
    // This script never ends its transition, which is why the wait cursor and the hidden screen
    // can still be seen after run() returns.
    run("StartTransition\n");
    EXPECT_TRUE(waitForDataFileSaves()); // written in the background
    EXPECT_TRUE(tree.exists("BRIVAL.DAT"));
    EXPECT_TRUE(isWaitCursorShown());
    EXPECT_FALSE(gameMainWindow()->isScreenShown());
    tree.remove("BRIVAL.DAT");
    // The transition of the first script is still open here, so this StartTransition is the second
    // in a row. A single EndTransition is nevertheless enough to take the wait cursor away and
    // show the screen.
    run("StartTransition\nEndTransition 1\n");
    EXPECT_TRUE(waitForDataFileSaves());
    EXPECT_TRUE(tree.exists("BRIVAL.DAT")); // written every time
    EXPECT_FALSE(isWaitCursorShown());
    EXPECT_TRUE(gameMainWindow()->isScreenShown());
    const std::string log = tree.read("brivalog.txt");
    EXPECT_NE(log.find("\nStarting Transition, current ms: "), std::string::npos);
    EXPECT_NE(log.find("*** CStatueDataset is not defined ***\n"), std::string::npos);
    EXPECT_NE(log.find("Ending Transition, current ms: "), std::string::npos);
}

TEST_F(ScriptGlobalsTest, StartTransitionLogsTheStatueDatasetThatAPortSees) {
    appInit(2);
    restoreCursor();
    // In the expected lines an empty string is an empty log line. A value of 0 is followed by the
    // notice "is now 0" between two empty lines, while the value 2 gives the query line alone. The
    // text property gives no query line, only the notice.
    struct Case {
        const char* name;
        std::string script;
        Lines lines; // from "Starting Transition" to the data file's write
    } cases[] = {
        {"none", "", {"*** CStatueDataset is not defined ***"}},
        {"global",
         "play p addGlobalIntProperty CStatueDataset\n",
         {"Querying CStatueDataset, value is 0", "", "**** CStatueDataset is now 0 ****", ""}},
        {"global, set",
         // A port shows the globals that stood when it was made.
         "play p addGlobalIntProperty CStatueDataset\nq=RWorldPort\nset q CStatueDataset 2\n",
         {"Querying CStatueDataset, value is 2"}},
        {"on a player",
         "play p addIntProperty CStatueDataset\nplay p activatePlayer Ana\n",
         {"Querying CStatueDataset, value is 0", "", "**** CStatueDataset is now 0 ****", ""}},
        {"a player's text",
         "play p addStringProperty CStatueDataset\nplay p activatePlayer Ana\n",
         {"", "**** CStatueDataset is now 0 ****", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // World memory is restarted for each case, because a global property or player added by
        // one script would otherwise be seen by the next.
        stopWorldMemory();
        startWorldMemory();
        tree.write("brivalog.txt", "");
        // The port p is made before the properties are added, and the scripts use it to add them.
        // The third case makes a second port, q, to set the new global.
        run("p=RWorldPort\n" + c.script + "StartTransition\n");
        std::istringstream log(tree.read("brivalog.txt"));
        Lines between;
        // Collecting begins with the line after "Starting Transition": the flag is set at the end
        // of the loop body, after the push, so the marker line itself is left out. The data file's
        // line ends the loop before it can be pushed.
        bool in = false;
        for (std::string l; std::getline(log, l);) {
            if (l.rfind("World Memory - writing data file", 0) == 0)
                break;
            if (in)
                between.push_back(l);
            in = in || l.rfind("Starting Transition", 0) == 0;
        }
        EXPECT_EQ(between, c.lines);
    }
}

TEST_F(ScriptGlobalsTest, SceneWithPaletteZeroAndDoubleClickSwitch) {
    tree.mkdir("RSC");
    tree.mkdir("scripts");
    tree.write("RSC/scene.rsc", sceneLibrary());
    // Found through the search directories, which list their files when added.
    tree.write("scripts/Startup.mps", "yield off\nScene 100 0\nScene 101\nScene 100\n"
                                      "SetDoubleClicksEnabled\nSetCorralTrinketNormalization 0\n");
    ASSERT_TRUE(locateResources());
    appInit(2);
    // Alerts shown while starting up are dropped, so the count below covers the script alone.
    host->boxes.clear();
    // The steps of run() are repeated by hand, since run() would write its script to the path in
    // startup and not use the one in the scripts directory.
    registerScriptGlobals();
    for (int i = 0; i < 5; ++i) {
        host->advance(20);
        YThread::runAll();
    }
    // The background stands while palette 0 is refused as a bad id; a missing background
    // asks for no palette.
    ASSERT_EQ(host->boxes.size(), 2u);
    // The three Scene calls give two alerts, in script order: the first for palette 0, the second
    // for background 101. The last call, Scene 100 without a palette number, adds none.
    EXPECT_EQ(host->boxes[0].text, "Bad RRGB resource id: 0");
    EXPECT_EQ(host->boxes[1].text, "ASEQ resource 101 not found.");
    EXPECT_NE(gameMainWindow()->getBackground(), nullptr);
    // Called without an argument, SetDoubleClicksEnabled leaves double clicks disabled.
    EXPECT_EQ(gameMainWindow()->getDoubleClicksDisabled(), 1);
    EXPECT_EQ(QZTrinket::corralNormalization, 0);
    // This is a static member that the fixture does not reset, so the test puts back 1 for those
    // that follow.
    QZTrinket::corralNormalization = 1;
}

// A movie of three frames whose palette is smkTestPalette, and a library whose background 100
// stands with palette 100 of the same colours.
struct MovieScene {
    std::string movie;
    std::string library;
};
MovieScene movieScene() {
    fixtures::SmkMovie m;
    m.width = 64;
    m.height = 32;
    m.rate = 40;
    const auto colours = fixtures::smkTestPalette(0);
    for (int f = 0; f < 3; ++f) {
        fixtures::SmkFrame fr;
        // The frames are filled with the indices 60, 61 and 62, one colour each, so each frame
        // differs from the one before.
        fr.pixels.assign(64u * 32u, static_cast<std::uint8_t>(60 + f));
        // Only the first frame carries a palette; the other two go on with the same colours.
        if (f == 0)
            fr.palette = colours;
        m.frames.push_back(std::move(fr));
    }
    const fixtures::Bytes movie = fixtures::makeSmacker(m);
    fixtures::RscLibrary lib;
    fixtures::RscType aseq, rrgb;
    aseq.name = "ASEQ";
    rrgb.name = "RRGB";
    fixtures::AseqAnimation a;
    a.frames.push_back(fixtures::aseqSolidFrame(640, 480, 50));
    a.sequences.push_back({fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqEnd)});
    fixtures::RscResource bg, pal;
    bg.id = 100;
    bg.data = fixtures::buildAseq(a);
    pal.id = 100;
    // 16-bit components as a movie's 8-bit ones widen to them.
    for (std::uint8_t c6 : colours) {
        // Writing the byte twice makes the 16-bit component c * 257, for example 0x80 becomes
        // 0x8080. Both halves are equal, so byte order does not matter and the high byte is the
        // movie's 8-bit value again.
        const std::uint8_t c = fixtures::smkColour(c6);
        pal.data.push_back(c);
        pal.data.push_back(c);
    }
    aseq.resources.push_back(bg);
    rrgb.resources.push_back(pal);
    lib.types = {aseq, rrgb};
    fixtures::Bytes bytes;
    EXPECT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    return {std::string(movie.begin(), movie.end()), std::string(bytes.begin(), bytes.end())};
}

// The 256 colours of the main window's screen canvas as red, green, blue bytes.
std::vector<int> screenColours() {
    // The answer holds 768 numbers, with entry n at 3 * n to 3 * n + 2. The colours are read back
    // from the canvas, so they include whatever a palette filter did to them.
    QZColor colours[256];
    gameMainWindow()->getCanvas()->getPalette(colours);
    std::vector<int> c;
    for (const QZColor& e : colours) {
        c.push_back(e.red8());
        c.push_back(e.green8());
        c.push_back(e.blue8());
    }
    return c;
}

// Adds the start-up hooks, a scene library and a movie of the same colours to the base fixture, so
// that palettes set by a scene and by a movie can be compared on one window.
class MovieScreen : public ScriptGlobalsTest {
protected:
    void SetUp() override {
        ScriptGlobalsTest::SetUp();
        installStartupHooks();
        const MovieScene scene = movieScene();
        tree.mkdir("RSC");
        tree.mkdir("scripts");
        // From here on run() overwrites the script in the scripts directory. The file has to exist
        // before locateResources(), which is why an empty one is written first.
        startup = "scripts/Startup.mps";
        tree.write(startup, ""); // listed when its directory is added
        tree.write("RSC/movie.rsc", scene.library);
        tree.write("m.smk", scene.movie);
        ASSERT_TRUE(locateResources());
        appInit(2);
    }
    void TearDown() override {
        // The two palette filters and the new handler belong to the whole process, so they would
        // still act in later tests if they were not cleared here.
        RSmackerMovie::paletteFilter = nullptr;
        EffectsWindow::setPaletteFilter(nullptr);
        std::set_new_handler(nullptr);
        ScriptGlobalsTest::TearDown();
        // The device that the movie reopened goes with this test's clock.
        QZWaveSound::closeDevice();
    }
    // The main loop's tasks after the clock moved on by 40 ms.
    void pass() {
        host->advance(40);
        QZApp::getApp()->getTaskList().apply(&QZTask::runIfActive);
    }
    // Starts the movie and gives it one pass, enough for its palette to reach the screen but not
    // to end its three frames. The caller owns the movie and must keep it alive while looking at
    // the screen.
    std::unique_ptr<RSmackerMovie> playMovie() {
        auto movie =
            std::make_unique<RSmackerMovie>(tree.win("m.smk").c_str(), 100, 100, nullptr, -1, 1, 0);
        movie->start();
        pass();
        return movie;
    }
};

TEST_F(MovieScreen, AMovieIsBrightenedLikeTheSceneOfTheSameColours) {
    run("Scene 100\nEndTransition 0\n");
    const std::vector<int> scene = screenColours();
    // Without this check the comparison below would prove little: if nothing were brightened,
    // scene and movie would agree anyway. Index 3 * 100 is the red component of entry 100.
    ASSERT_NE(scene[3 * 100], fixtures::smkColour(fixtures::smkTestPalette(0)[3 * 100]))
        << "the scene's palette is brightened";
    std::unique_ptr<RSmackerMovie> movie = playMovie();
    ASSERT_EQ(RSmackerMovie::currentMovie, movie.get());
    // The palette resource keeps 8 bits of each colour where the movie widens them to 16, so
    // the lifted colours may round one step apart.
    const std::vector<int> shown = screenColours();
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_LE(std::abs(shown[i] - scene[i]), 1) << "entry " << i / 3 << ", component " << i % 3;
}

TEST_F(MovieScreen, RestorePaletteGivesBackThePaletteFromBeforeTheMovie) {
    // A scene palette that differs from the movie's.
    QZColor grey[256];
    for (QZColor& c : grey)
        c = QZColor(0x4000, 0x4000, 0x4000);
    gameMainWindow()->setPalette(grey, 0);
    // The colours are read back after setPalette and not computed from the grey, so the comparison
    // holds whatever a filter made of them.
    const std::vector<int> before = screenColours();
    run("RestorePalette\n"); // no movie: nothing changes
    EXPECT_EQ(screenColours(), before);
    std::unique_ptr<RSmackerMovie> movie = playMovie();
    ASSERT_NE(screenColours(), before) << "the movie's palette shows";
    run("RestorePalette\n");
    EXPECT_EQ(screenColours(), before);
    // The palette is given back while the movie is still the current one; RestorePalette does not
    // stop it.
    EXPECT_EQ(RSmackerMovie::currentMovie, movie.get()) << "the movie goes on";
}

// A trinket that scripts never see, enough to be destroyed.
class Plain : public QZTrinket {
public:
    explicit Plain(QZTrinketWindow* w) : QZTrinket(w, 1) {}
    QZScriptableObject* duplicate() override { return nullptr; }
    void draw() override {}
};

// The count is global because told() is a plain function without state of its own. Its address
// also serves as the second argument of registerDeathInterest.
int gTold = 0;
void told(void*) {
    ++gTold;
}

TEST_F(ScriptGlobalsTest, DestroyedObjectsReachTheDeathInterestRegistry) {
    appInit(2);
    tree.write("Startup.mps", "yield off\n");
    registerScriptGlobals();
    // The classes with a delete hook of their own tell the registry through it.
    const auto hooks = [] {
        // The hooks are read anew at each call, so the same list can be checked twice: all set
        // after registering, all null after unregistering.
        return std::vector<QZLink*>{Action::getDeleteHook(),     QZMultiTrinket::getDeleteHook(),
                                    RAnimation::getDeleteHook(), RAnimationTrigger::getDeleteHook(),
                                    RHotSpot::getDeleteHook(),   RPuzzle::getDeleteHook(),
                                    RText::getDeleteHook(),      RTrigger::getDeleteHook(),
                                    RWorldPort::getDeleteHook()};
    };
    for (QZLink* h : hooks())
        EXPECT_NE(h, nullptr);
    gTold = 0;
    auto* t = new Plain(gameMainWindow());
    // The link lives on the stack and is handed over by address, so it must outlive each
    // registration that uses it.
    QZLinkToFct link(told);
    registerDeathInterest(t, &gTold, &link);
    // Plain has no delete hook of its own, so this covers the hook shared by trinkets. The delete
    // must both call the link once and take the record away.
    delete t;
    EXPECT_EQ(gTold, 1);
    EXPECT_FALSE(hasDeathRecord(t));
    // After tear-down the hook is gone and the registry empty.
    registerDeathInterest(&link, &gTold, &link);
    // The record just made is keyed by the link's address, and the link is not destroyed here.
    // Only the tear-down can have removed it.
    unregisterScriptGlobals();
    EXPECT_FALSE(hasDeathRecord(&link));
    for (QZLink* h : hooks())
        EXPECT_EQ(h, nullptr);
    // With the hooks gone, destroying u is reported to nobody, so the count stays at 1.
    auto* u = new Plain(gameMainWindow());
    registerDeathInterest(u, &gTold, &link);
    delete u;
    EXPECT_EQ(gTold, 1);
    // The record of u was not taken away by its destruction. It is cleared here, as it points to a
    // link that ends with this test.
    clearDeathInterests();
}

} // namespace
