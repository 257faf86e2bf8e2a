// The movie trinket on and off screen: the task swaps and their undoing in every ending,
// signals, palettes, the quit-dialog pattern and the script interface.
#include "rsmkmov.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qzsound.h"
#include "qztask.h"
#include "smkfix.h"
#include "temptree.h"
#include "trinketfix.h"
#include "win/smack.h"

using namespace trinkettest;
using namespace fixtures;
using win::DWORD;

namespace {

// Frame f: a background of index 30 + f with a 16 × 16 square of 100 + f moving right.
SmkMovie makeMovie(int frames, std::uint32_t w = 64, std::uint32_t h = 32) {
    SmkMovie m;
    m.width = w;
    m.height = h;
    // Forty milliseconds a frame, the same step pass() takes by default, so one pass moves a movie
    // on by one frame. Scripts read it back as rate 25, from 1000 / 40.
    m.rate = 40;
    for (int f = 0; f < frames; ++f) {
        SmkFrame fr;
        fr.pixels.assign(std::size_t(w) * h, std::uint8_t(30 + f));
        // The square moves 4 columns a frame and wraps at the right edge: at width 64, frame 13
        // starts at column 52 and its last 4 columns land on 0..3.
        for (std::uint32_t y = 8; y < 24; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                fr.pixels[y * w + (x + 4u * f) % w] = std::uint8_t(100 + f);
        // Only the first frame carries a palette, so a movie's colours are applied once and stay
        // for all its frames.
        if (f == 0)
            fr.palette = smkTestPalette(0);
        m.frames.push_back(std::move(fr));
    }
    return m;
}

// Gives each test a window and a six-frame movie file. Tests hold their movies as raw pointers and
// delete them themselves, unless a handler or the window's destruction does it first;
// currentMovie, movieCount and paletteFilter are static, so a movie left behind would show up in
// the next test.
class MovieTest : public TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        window = std::make_unique<Window>();
        // The filter is static and would otherwise carry over from other code into the palette
        // checks.
        RSmackerMovie::paletteFilter = nullptr;
        tree.write("m.smk", makeSmacker(makeMovie(6)));
        path = tree.win("m.smk");
    }
    void TearDown() override {
        // The window goes before the base class is torn down, and takes with it any movie still
        // attached to it.
        window.reset();
        // The device the last movie reopened goes with this test's clock.
        QZWaveSound::closeDevice();
        TrinketTest::TearDown();
    }
    bool inTasks(QZTask* t) { return app->getTaskList().contains(t); }
    // Counts entries instead of asking whether there is one, so an update task put back twice
    // shows as 2, which contains() would hide.
    int taskCount(QZTask* t) {
        int n = 0;
        for (auto* e = app->getTaskList().getHead(); e; e = e->next)
            n += e->data == t;
        return n;
    }
    // One pass of the main loop's tasks, after the clock moved on by ms.
    void pass(DWORD ms = 40) {
        // The clock moves before the tasks run, so a frame that falls due at the new time is shown
        // in this very pass. With 0 the tasks run again without a new frame falling due.
        host->advance(ms);
        app->getTaskList().apply(&QZTask::runIfActive);
    }
    // The window updates again, and nothing of a movie is left running.
    void expectScreenGivenBack(const char* when) {
        SCOPED_TRACE(when);
        // Exactly one: with none the window would stop updating, with two it would update twice a
        // pass.
        EXPECT_EQ(taskCount(window->updateTask), 1);
        EXPECT_TRUE(host->cursorVisible);
    }
    RSmackerMovie* make(const QZLink* finish = nullptr, std::int32_t usePalette = 1,
                        const std::string& file = "") {
        // The caller owns the result. An empty file name stands for the six-frame m.smk, and the
        // movie sits at 10, 20 in the window.
        return new RSmackerMovie(file.empty() ? path.c_str() : file.c_str(), 10, 20, finish, -1,
                                 usePalette, 0);
    }

    TempTree tree;
    std::string path;
    std::unique_ptr<Window> window;
};

// Six frames take six passes, but only the first five can be compared with the screen: the sixth
// pass ends the movie and the window draws over it.
TEST_F(MovieTest, OnScreenMoviePlaysIntoTheWindowInPlaceOfItsUpdate) {
    const SmkMovie m = makeMovie(6);
    int finished = 0;
    FnLink done{[&] { ++finished; }};
    const QZLinkToFct link = done.link();
    RSmackerMovie* movie = make(&link);
    ASSERT_NE(movie->smack, nullptr);
    EXPECT_EQ(RSmackerMovie::currentMovie, movie);
    const QZRect* b = movie->getBounds();
    // Right and bottom are the position plus the movie's size: 10 + 64 = 74 and 20 + 32 = 52.
    EXPECT_EQ((std::vector<int>{b->left, b->top, b->right, b->bottom}),
              (std::vector<int>{10, 20, 74, 52}));
    EXPECT_EQ(movie->getZ(), 32765);
    movie->start();
    // Starting on screen swaps the tasks: the window's update leaves the list and the movie's
    // frame task enters it, so the window cannot paint over the frames.
    EXPECT_FALSE(inTasks(window->updateTask));
    ASSERT_NE(movie->frameTask, nullptr);
    EXPECT_TRUE(inTasks(movie->frameTask));
    EXPECT_FALSE(host->cursorVisible);
    // The last frame stops the movie, and the window's redraw then covers it.
    for (int f = 0; f < 5; ++f) {
        pass();
        // A step of 3 in both directions is smaller than the 16 × 16 square, so the samples hit
        // both the square and the background.
        for (int y = 0; y < 32; y += 3)
            for (int x = 0; x < 64; x += 3)
                ASSERT_EQ(at(*window, 10 + x, 20 + y), m.frames[f].pixels[y * 64 + x])
                    << "frame " << f << " at " << x << "," << y;
    }
    EXPECT_EQ(finished, 0);
    pass();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(movie->playing, 0);
    EXPECT_EQ(movie->frameTask, nullptr);
    expectScreenGivenBack("after the last frame");
    // A full second later nothing may be left that would call the finish link a second time.
    pass(1000);
    EXPECT_EQ(finished, 1);
    delete movie;
    EXPECT_EQ(finished, 1) << "destroying a movie does not finish it again";
    EXPECT_EQ(RSmackerMovie::currentMovie, nullptr);
}

TEST_F(MovieTest, EveryEndingGivesTheWindowItsUpdateBack) {
    struct Case {
        const char* name;
        // The movie is passed as a reference to the pointer, so an ending that deletes it can also
        // null it; the checks on the movie afterwards are then skipped and the last delete does
        // nothing.
        std::function<void(RSmackerMovie*&)> end;
        int finishes; // calls of the finish link by the ending
    } cases[] = {
        {"stop", [](RSmackerMovie*& m) { m->stop(); }, 1},
        {"release", [](RSmackerMovie*& m) { m->release(); }, 1},
        {"delete while playing", [](RSmackerMovie*& m) { delete m, m = nullptr; }, 0},
        {"off screen", [](RSmackerMovie*& m) { m->goOffscreen(); }, 0},
        {"delete while stopped on screen",
         [](RSmackerMovie*& m) {
             m->playing = 0; // as the quit dialog leaves it
             delete m, m = nullptr;
         },
         0},
        {"release while stopped on screen",
         [](RSmackerMovie*& m) {
             // With playing already 0, release() still has to give the window back but does not
             // call the finish link, unlike the release of a playing movie above.
             m->playing = 0;
             m->release();
         },
         0},
    };
    for (const Case& c : cases) {
        int finished = 0;
        FnLink done{[&] { ++finished; }};
        const QZLinkToFct link = done.link();
        RSmackerMovie* movie = make(&link);
        movie->start();
        // Two of six frames are shown, so the ending comes in mid-movie and not from the last
        // frame.
        pass();
        pass();
        ASSERT_FALSE(inTasks(window->updateTask)) << c.name;
        c.end(movie);
        expectScreenGivenBack(c.name);
        EXPECT_EQ(finished, c.finishes) << c.name;
        if (movie) {
            EXPECT_EQ(movie->frameTask, nullptr) << c.name;
        }
        // A further pass shows that the ending holds: a frame task left in the list would run
        // here, and a second return of the update would raise the count to 2.
        pass();
        expectScreenGivenBack(c.name);
        delete movie;
        expectScreenGivenBack(c.name);
        EXPECT_LE(finished, 1) << c.name << ": the destructor does not finish the movie";
    }
}

TEST_F(MovieTest, WindowDestroyedUnderAPlayingMovie) {
    RSmackerMovie* movie = make();
    movie->start();
    pass();
    // Kept because the window is gone by the time of the check; the pointer is only looked up in
    // the task list.
    QZTask* task = window->updateTask;
    window.reset(); // deletes the movie with its other trinkets
    EXPECT_FALSE(inTasks(task));
    EXPECT_EQ(RSmackerMovie::currentMovie, nullptr);
    EXPECT_EQ(RSmackerMovie::movieCount, 0);
    // Runs what is left in the list, so a task surviving its window or movie would be hit here.
    pass();
}

TEST_F(MovieTest, HandlersMayDeleteTheMovie) {
    // From the signal handler, from the finish link at the last frame, from "finished".
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        RSmackerMovie* movie = nullptr;
        int calls = 0;
        // The lambda captures the variable, not its value, so it can be built before the movie
        // exists and deletes whatever movie holds when it is called. Nulling it ends the loop of
        // passes below.
        FnLink kill{[&] {
            ++calls;
            delete movie;
            movie = nullptr;
        }};
        const QZLinkToFct link = kill.link();
        // Kind 1 hands the link to the constructor; the other two connect it by name once the
        // interface is registered.
        movie = make(kind == 1 ? &link : nullptr);
        movie->registerInterface();
        if (kind == 0) {
            movie->connect("signal", &link, nullptr);
            movie->invokeMethod("addSignals", "3", QZScriptableObject::argsEnd);
        } else if (kind == 2) {
            movie->connect("finished", &link, nullptr);
        }
        movie->start();
        // Ten passes are more than the six frames need. The test on movie stops the loop as soon
        // as a handler has deleted it.
        for (int i = 0; i < 10 && movie; ++i)
            pass();
        EXPECT_EQ(movie, nullptr);
        EXPECT_EQ(calls, 1);
        expectScreenGivenBack("after the handler");
        pass();
    }
}

TEST_F(MovieTest, SignalsComeInOrderAndNotOnTheLastFrame) {
    // Script frame numbers count from 1, the expected ones from 0, so "1", "3" give 0, 2. "-1"
    // means all frames when adding and when removing. Adding "2" twice raises one signal, "0"
    // counts as the first frame, and "6", the last frame, raises none because the movie finishes
    // there.
    struct Case {
        std::vector<const char*> add, remove;
        std::vector<DWORD> expect; // 0-based frames at which "signal" was raised
    } cases[] = {
        {{"1", "3"}, {}, {0, 2}},           {{"-1"}, {}, {0, 1, 2, 3, 4}},
        {{"6", "2", "2", "0"}, {}, {0, 1}}, {{"-1"}, {"2", "5"}, {0, 2, 3}},
        {{"1", "4"}, {"-1"}, {}},
    };
    for (const Case& c : cases) {
        RSmackerMovie* movie = make();
        movie->registerInterface();
        std::vector<DWORD> seen;
        int finished = 0;
        // Read while the signal is being raised, when FrameNum is still the frame just shown;
        // after the pass it has moved on to the next.
        FnLink onSignal{[&] { seen.push_back(movie->smack->FrameNum); }};
        FnLink onFinish{[&] { ++finished; }};
        const QZLinkToFct s = onSignal.link(), f = onFinish.link();
        movie->connect("signal", &s, nullptr);
        movie->connect("finished", &f, nullptr);
        QZScriptableObject::clearArgs();
        for (const char* a : c.add)
            QZScriptableObject::pushArg(a);
        movie->invokeFilled("addSignals");
        // The argument list is shared between calls, so without clearing it the frames just added
        // would be removed again. When c.remove is empty the call gets no arguments and removes
        // nothing.
        QZScriptableObject::clearArgs();
        for (const char* a : c.remove)
            QZScriptableObject::pushArg(a);
        movie->invokeFilled("removeSignals");
        movie->start();
        for (int i = 0; i < 8; ++i)
            pass();
        EXPECT_EQ(seen, c.expect);
        EXPECT_EQ(finished, 1);
        delete movie;
    }
}

TEST_F(MovieTest, JumpPastTheNextSignalSkipsTheRest) {
    RSmackerMovie* movie = make();
    movie->registerInterface();
    int signals = 0;
    FnLink onSignal{[&] { ++signals; }};
    const QZLinkToFct s = onSignal.link();
    movie->connect("signal", &s, nullptr);
    // These become frames 1 and 3 counted from 0. The jump to 2 passes the first, and the one at 3
    // is then not raised either, although it still lies ahead.
    movie->invokeMethod("addSignals", "2", "4", QZScriptableObject::argsEnd);
    movie->start();
    pass();
    movie->setProperty("frame", "2"); // the layer's frame 2: past the signal at frame 1
    for (int i = 0; i < 8; ++i)
        pass();
    EXPECT_EQ(signals, 0);
    delete movie;
}

TEST_F(MovieTest, OffScreenMovieIsDrawnByTheWindowAndKeepsItsUpdate) {
    const SmkMovie m = makeMovie(6);
    RSmackerMovie* movie = make();
    movie->goOffscreen();
    ASSERT_NE(movie->offscreen, nullptr);
    EXPECT_EQ(RSmackerMovie::currentMovie, nullptr);
    movie->start();
    // Off screen there is no swap: the window's update stays in the list, steps the movie and
    // draws it, so the movie needs no frame task of its own.
    EXPECT_EQ(taskCount(window->updateTask), 1);
    EXPECT_EQ(movie->frameTask, nullptr);
    EXPECT_TRUE(host->cursorVisible);
    for (int f = 0; f < 3; ++f)
        pass();
    // The third frame was stepped by the window, then drawn into the back buffer.
    pass(0);
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 64; x += 5)
            ASSERT_EQ(back(*window, 10 + x, 20 + y), m.frames[2].pixels[y * 64 + x])
                << x << "," << y;
    delete movie;
}

TEST_F(MovieTest, QuitDialogPatternKeepsPlayingAndComesBack) {
    int finished = 0;
    FnLink done{[&] { ++finished; }};
    const QZLinkToFct link = done.link();
    RSmackerMovie* movie = make(&link);
    movie->start();
    pass();
    // The dialog opens: the movie goes off screen, the window updates meanwhile.
    movie->goOffscreen();
    expectScreenGivenBack("dialog shown");
    pass();
    // FrameNum names the frame to come: one pass on screen and one off screen leave it at 2.
    EXPECT_EQ(movie->smack->FrameNum, 2u) << "the movie goes on playing off screen";
    // Stay: back on screen, the movie takes the window again.
    RSmackerMovie::currentMovie = nullptr;
    // Since playing is still 1, coming back swaps the tasks at once, without another start(), and
    // makes this the current movie again.
    movie->goOnscreen();
    EXPECT_EQ(RSmackerMovie::currentMovie, movie);
    EXPECT_FALSE(inTasks(window->updateTask));
    // Four frames are left, so six passes are enough to reach the end and also show that it
    // finishes only once.
    for (int i = 0; i < 6; ++i)
        pass();
    EXPECT_EQ(finished, 1);
    expectScreenGivenBack("the end");
    delete movie;

    // The game may clear playing while the dialog is shown and set it again afterwards.
    finished = 0;
    movie = make(&link);
    movie->start();
    pass();
    // Cleared directly, not through stop(), so the finish link is not called and the movie can be
    // resumed.
    movie->playing = 0;
    movie->goOffscreen();
    expectScreenGivenBack("playing cleared, dialog shown");
    RSmackerMovie::currentMovie = nullptr;
    movie->goOnscreen();
    pass();
    expectScreenGivenBack("on screen again, not yet playing");
    // Setting the field swaps nothing by itself; the next pass notices it and takes the window's
    // update out.
    movie->playing = 1;
    pass();
    EXPECT_FALSE(inTasks(window->updateTask)) << "playing again takes the screen";
    for (int i = 0; i < 8; ++i)
        pass();
    EXPECT_EQ(finished, 1);
    expectScreenGivenBack("the end after the dialog");
    delete movie;

    // A stopped movie put on screen takes the window only when it starts.
    movie = make();
    // This movie was never started, so playing is 0 and goOnscreen() leaves the window's update
    // where it is.
    movie->goOffscreen();
    movie->goOnscreen();
    expectScreenGivenBack("stopped movie on screen");
    delete movie;
    expectScreenGivenBack("deleted");
}

TEST_F(MovieTest, EachMovieGivesBackThePaletteItFound) {
    // The scene's entries 10..245 (the others are the system's).
    const auto scenePart = [&] {
        QZColor c[256];
        window->getBackBuffer()->getPalette(c);
        std::vector<int> rgb;
        for (int i = 10; i < 246; ++i)
            rgb.insert(rgb.end(), {c[i].red8(), c[i].green8(), c[i].blue8()});
        return rgb;
    };
    QZColor scene[256];
    // Red rises and blue falls with the index, so no two entries are alike and a palette restored
    // only in part or shifted by one would be noticed.
    for (int i = 0; i < 256; ++i)
        scene[i] = QZColor(std::uint16_t(i << 8), 0x4000, std::uint16_t((255 - i) << 8));
    window->setPalette(scene, 0);
    const std::vector<int> before = scenePart();
    // Twenty frames keep this movie playing while the second runs to its end: about seven passes
    // are used by then, and 13 frames remain.
    SmkMovie longer = makeMovie(20);
    tree.write("long.smk", makeSmacker(longer));
    SmkMovie grey = makeMovie(6);
    // A different palette, so that the second movie's colours can be told from the first's.
    grey.frames[0].palette = smkTestPalette(1);
    tree.write("grey.smk", makeSmacker(grey));

    RSmackerMovie* a = make(nullptr, 1, tree.win("long.smk"));
    a->start();
    pass();
    const std::vector<int> first = scenePart();
    ASSERT_NE(first, before) << "the first movie's palette is applied";
    // The first goes off screen, playing on; a second movie made meanwhile finds the first
    // movie's palette.
    a->goOffscreen();
    RSmackerMovie* b = make(nullptr, 1, tree.win("grey.smk"));
    ASSERT_EQ(RSmackerMovie::currentMovie, b);
    b->start();
    pass();
    ASSERT_NE(scenePart(), first) << "the second movie's palette is applied";
    // The bound keeps a movie that never ends from hanging the test; five more passes should do.
    for (int i = 0; i < 8 && b->playing; ++i)
        pass();
    ASSERT_EQ(b->playing, 0);
    ASSERT_EQ(a->playing, 1);
    // Each movie saves what it finds, so the palettes come back in reverse order: grey.smk returns
    // long.smk's, which in turn returns the scene's.
    EXPECT_EQ(scenePart(), first) << "the second movie gives back the first movie's palette";
    // The palette was given back when the movie ended, so deleting it must leave the colours
    // alone.
    delete b;
    EXPECT_EQ(scenePart(), first);
    for (int i = 0; i < 30 && a->playing; ++i)
        pass();
    ASSERT_EQ(a->playing, 0);
    EXPECT_EQ(scenePart(), before) << "the first gives back the scene's";
    delete a;
    EXPECT_EQ(scenePart(), before);
}

TEST_F(MovieTest, FileThatDoesNotOpenFinishesAtOnceAndReadsZero) {
    int finished = 0;
    FnLink done{[&] { ++finished; }};
    const QZLinkToFct link = done.link();
    tree.write("bad.smk", mutateSmacker(makeSmacker(makeMovie(3)), SmkMutation::BadTrees));
    // Two ways to fail: there is no such file, or the file is there but its trees are damaged.
    // Both must leave a movie object that can be used and deleted.
    for (const std::string& file : {tree.win("missing.smk"), tree.win("bad.smk")}) {
        finished = 0;
        RSmackerMovie* movie = make(&link, 1, file);
        // The link has already been called when the constructor returns, so whoever waits for the
        // movie goes on without a start().
        EXPECT_EQ(finished, 1) << file;
        EXPECT_EQ(movie->smack, nullptr);
        movie->registerInterface();
        for (const char* p : {"frame", "frames", "rate", "width", "height"})
            EXPECT_STREQ(movie->getProperty(p), "0") << p;
        movie->start();
        EXPECT_EQ(movie->playing, 0);
        expectScreenGivenBack("failed open");
        delete movie;
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(MovieTest, ScriptPropertiesReadTheMovie) {
    RSmackerMovie* movie = make();
    movie->registerInterface();
    struct Read {
        const char* name;
        const char* value;
    } reads[] = {{"frame", "1"},  {"frames", "6"},  {"rate", "25"},
                 {"width", "64"}, {"height", "32"}, {"collecting", "0"}};
    for (const Read& r : reads)
        EXPECT_STREQ(movie->getProperty(r.name), r.value) << r.name;
    // "frame" is written counting from 0 but reads back counting from 1, so "3" reads as "4".
    // Values outside the movie land on the last frame: both "1000" and "-5" read as "6".
    struct Write {
        const char* value;
        const char* reads;
    } writes[] = {{"3", "4"}, {"0", "1"}, {"1000", "6"}, {"-5", "6"}};
    for (const Write& w : writes) {
        movie->setProperty("frame", w.value);
        EXPECT_STREQ(movie->getProperty("frame"), w.reads) << w.value;
    }
    // Labels by index; an argument sets the index, reads move it on.
    struct Label {
        const char* arg;
        const char* starts;
    } labels[] = {{"", "Total playback time"}, {"", "Milliseconds*100"},
                  {"15", "The size"},          {"", ""},
                  {"18", "The highest"},       {"99", ""}};
    // An empty argument keeps the running index: the first two reads give labels 0 and 1, "15"
    // jumps there and the next read gives 16, which is blank. Index 99 is past the end and gives
    // an empty text.
    for (const Label& l : labels) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(l.arg);
        const std::string got = movie->getProperty("summaryText");
        EXPECT_EQ(got.substr(0, std::strlen(l.starts)), l.starts) << l.arg;
        // Comparing a prefix of length 0 succeeds for any text, so blank labels need a check of
        // the whole string.
        if (!*l.starts) {
            EXPECT_EQ(got, "");
        }
    }
    QZScriptableObject::clearArgs();
    QZScriptableObject::pushArg("1");
    // Summary value 1 belongs to the label "Milliseconds*100": 40 ms a frame gives 4000.
    EXPECT_STREQ(movie->getProperty("summary"), "4000");
    // The rate is derived by dividing by this field, so zero has to be caught and read as 0.
    movie->smack->MSPerFrame = 0;
    EXPECT_STREQ(movie->getProperty("rate"), "0");
    movie->smack->MSPerFrame = 4000;
    movie->setProperty("collecting", "1");
    EXPECT_STREQ(movie->getProperty("collecting"), "1");
    std::string args;
    movie->getCreationArgs(args);
    EXPECT_EQ(args, path + " 10 20 -1 1 1");
    EXPECT_EQ(movie->duplicate(), nullptr);
    delete movie;
}

TEST_F(MovieTest, PaletteLayoutsAreReadWithinThePalette) {
    win::Smack smk;
    for (int i = 0; i < 768; ++i)
        smk.Palette[i] = std::uint8_t(i * 7);
    // Byte i of the palette is i * 7 cut to 8 bits, so bytes 3, 4, 5 are 21, 28, 35. Type 0 takes
    // them as red, green, blue and type 2 in reverse; type 4 uses four bytes an entry and starts
    // at byte 4. Eight-bit values widen by * 257, so 21 becomes 0x1515. Type 1 reads 16-bit
    // values, low byte first: bytes 0 and 1 give 7 << 8. For 0xD, entry 255 would start at byte
    // 2040 of 768 and reads as zero.
    struct Case {
        DWORD type;
        int entry;
        std::uint16_t r, g, b;
    } cases[] = {
        {0, 1, 21 * 257, 28 * 257, 35 * 257},
        {2, 1, 35 * 257, 28 * 257, 21 * 257},
        {4, 1, std::uint16_t((28 % 256) * 257), std::uint16_t((35 % 256) * 257),
         std::uint16_t((42 % 256) * 257)},
        {1, 0, 7 << 8, 14 | 21 << 8, 28 | 35 << 8},
        {0xD, 255, 0, 0, 0}, // 16-bit with stride 8: past the palette's end
    };
    for (const Case& c : cases) {
        smk.PalType = c.type;
        QZColor colors[256];
        RSmackerMovie::buildPalette(smk, colors);
        EXPECT_EQ(colors[c.entry].red, c.r) << c.type;
        EXPECT_EQ(colors[c.entry].green, c.g) << c.type;
        EXPECT_EQ(colors[c.entry].blue, c.b) << c.type;
        EXPECT_EQ(colors[c.entry].index, -1);
    }
}

TEST_F(MovieTest, SoundIsPausedWhileAnyMovieExists) {
    EXPECT_EQ(RSmackerMovie::movieCount, 0);
    RSmackerMovie* a = make();
    RSmackerMovie* b = make();
    // The count follows construction and deletion, not playing: neither movie has been started.
    EXPECT_EQ(RSmackerMovie::movieCount, 2);
    delete a;
    EXPECT_EQ(RSmackerMovie::movieCount, 1);
    delete b;
    EXPECT_EQ(RSmackerMovie::movieCount, 0);
}

TEST_F(MovieTest, FactoryReadsItsArguments) {
    auto* movie = static_cast<RSmackerMovie*>(RSmackerMovie::create());
    delete movie; // no arguments: an empty movie
    QZScriptableObject::clearArgs();
    // In order: file, x, y, extra buffer, use of the palette, off screen. The empty fourth
    // argument yields the default -1, and the final "1" gives the movie its off-screen buffer from
    // the start.
    for (const char* a : {path.c_str(), "5", "6", "", "0", "1"})
        QZScriptableObject::pushArg(a);
    movie = static_cast<RSmackerMovie*>(RSmackerMovie::create());
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->extraBuffer, -1);
    EXPECT_EQ(movie->usePalette, 0);
    EXPECT_NE(movie->offscreen, nullptr);
    EXPECT_EQ(movie->getX(), 5);
    delete movie;
}

} // namespace
