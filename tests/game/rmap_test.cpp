// The map board: walks over the terrain with their log lines, trails, traps, sounds and the
// finish; the step cadence, pausing and interrupting; the trails of successive walks; the
// properties and their indexed forms; refused moves and boards; and a map deleted by its own
// "finished" handler.
#include "actionfix.h"

#include "aseqfix.h"
#include "hooks.h"
#include "qzanim.h"
#include "qzistream.h"
#include "rmap.h"
#include "sndbyid.h"
#include "win/headless.h"
#include "win/user.h"

#include <utility>

using namespace actiontest;
using namespace fixtures;

namespace {

QZIStream* streamOf(const AseqAnimation& a) {
    return keptStream(a);
}

AseqAnimation solid(int w, int h, int x, int y, int frames) {
    AseqAnimation a;
    for (int i = 0; i < frames; ++i)
        a.frames.push_back(aseqSolidFrame(w, h, static_cast<std::uint8_t>(30 + i)));
    std::vector<AseqEntry> seq;
    // The first frame holds at a pause; the others are reached by setFrame.
    for (int i = 0; i < frames; ++i) {
        seq.push_back(aseqShow(static_cast<std::int16_t>(i)));
        if (i == 0)
            seq.push_back(aseqCommand(kAseqPause));
    }
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(seq);
    setAseqRegistration(a, x, y, 0);
    return a;
}

// 10: the map picture, 200 x 150 at (100, 50); 11..18: trail pictures of 10 x 10 with two
// frames; 20: the start picture, 6 x 8; 21: the finish picture, 12 x 12.
QZIStream* source(std::int16_t id) {
    if (id == 10)
        return streamOf(solid(200, 150, 100, 50, 1));
    if (id >= 11 && id <= 18)
        return streamOf(solid(10, 10, 0, 0, 2));
    if (id == 20)
        return streamOf(solid(6, 8, 0, 0, 1));
    if (id == 21)
        return streamOf(solid(12, 12, 0, 0, 1));
    return nullptr;
}

std::vector<int>& sounds() {
    static std::vector<int> s;
    return s;
}

std::int32_t playSound(std::int16_t id, const QZLink* link, std::int32_t loop) {
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(loop, 0);
    sounds().push_back(id);
    return static_cast<std::int32_t>(sounds().size());
}

using Cell = std::pair<int, int>;

// A finished link's listener: notes the map it is told of; then, if set, runs.
struct Heard {
    int calls = 0;
    void* seen = nullptr;
    std::function<void()> then;
    void hit(void* map) {
        ++calls;
        seen = map;
        if (then) {
            const std::function<void()> fn = then;
            fn();
        }
    }
    QZLinkToObj<Heard> link() { return QZLinkToObj<Heard>(this, &Heard::hit); }
};

class MapBoard : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZAnimation::sourceURL = source;
        QZAnimation::useEmbeddedCoordinates = 1;
        RMap::setSoundURLEx(playSound);
        sounds().clear();
    }
    void TearDown() override {
        RMap::setSoundURLEx(nullptr);
        QZAnimation::sourceURL = nullptr;
        ActionTest::TearDown();
    }

    // A 5 x 5 board of 20-pixel cells on the map picture, a trail picture per direction.
    RMap* board(const char* z = "4") {
        auto* m = make<RMap>("RMap", z);
        EXPECT_TRUE(m);
        set(*m, "mapGraphicID", "10");
        set(*m, "cellsH", "5");
        set(*m, "cellsV", "5");
        set(*m, "cellSizeH", "20");
        set(*m, "cellSizeV", "20");
        for (int d = 0; d < 8; ++d)
            setAt(*m, "directionGraphicID", std::to_string(d).c_str(),
                  std::to_string(11 + d).c_str());
        hold("map", m);
        return m;
    }
    void set(QZScriptableObject& o, const char* name, const char* value) {
        ASSERT_NE(o.setProperty(name, value), 0) << name;
    }
    void setAt(QZScriptableObject& o, const char* name, const char* index, const char* value) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(index);
        ASSERT_NE(o.setProperty(name, value), 0) << name;
    }
    std::string get(QZScriptableObject& o, const char* name, const char* index = nullptr) {
        QZScriptableObject::clearArgs();
        if (index)
            QZScriptableObject::pushArg(index);
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
    template <class... Args> void call(QZScriptableObject& o, const char* method, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        ASSERT_NE(o.invokeMethod(method, QZScriptableObject::argsEnd), 0) << method;
    }
    // The cells of the trail pictures (index 100 and up), in order of index.
    std::vector<Cell> trail(RMap& m, int bank) {
        std::vector<std::pair<int, Cell>> at;
        for (const auto* e = m.getChildren().getHead(); e; e = e->next) {
            const int i = e->data->index;
            if (i < bank || i >= bank + 100)
                continue;
            const QZRect& b = *e->data->trinket->getBounds();
            at.push_back({i, {(b.left - 105) / 20, (b.top - 55) / 20}});
            EXPECT_EQ((b.left - 105) % 20, 0);
            EXPECT_EQ((b.top - 55) % 20, 0);
        }
        std::sort(at.begin(), at.end());
        std::vector<Cell> cells;
        for (const auto& p : at)
            cells.push_back(p.second);
        return cells;
    }
    std::vector<int> trailFrames(RMap& m, int bank) {
        std::vector<int> frames;
        for (const auto* e = m.getChildren().getHead(); e; e = e->next)
            if (e->data->index >= bank && e->data->index < bank + 100)
                frames.push_back(dynamic_cast<QZAnimation*>(e->data->trinket)->currentFrame());
        return frames;
    }
    // Runs the walk on the main loop's passes until it ends (or a bound is reached).
    int walk(RMap& m, int passes = 100) {
        int n = 0;
        while (m.isWalking() && n < passes) {
            pass(1000);
            ++n;
        }
        return n;
    }
    Lines messages() const {
        Lines l;
        for (const std::string& p : posted())
            if (p.rfind("message: ", 0) == 0)
                l.push_back(p.substr(9));
        return l;
    }
};

TEST_F(MapBoard, WalksEndOnTheFinishOffTheBoardOrOnATrap) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> moves;
        std::vector<const char*> rows; // setTerrain rows 1..
        std::vector<Cell> trail;
        Lines ending;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"finish", {{6, 2}}, {}, {{1, 1}}, {"Hit the finish!", ""}, {}},
        {"past the finish",
         {{6, 3}},
         {},
         {{1, 1}, {2, 2}, {3, 3}},
         {"Didn't hit anything...", ""},
         {}},
        {"off the board", {{0, 1}}, {}, {}, {"Ran off the board!", ""}, {40}},
        {"over the finish",
         {{2, 2}, {1, 2}, {6, 1}},
         {},
         {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 3}},
         {"Didn't hit anything...", ""},
         {}},
        {"trap 7", {{2, 4}}, {"00070"}, {{1, 0}, {2, 0}}, {"Hit trap 7", ""}, {77}},
        {"trap 1 without a sound",
         {{1, 3}},
         {"00000", "00000", "10000"},
         {{0, 1}},
         {"Hit trap 1", ""},
         {}},
        {"zero byte of a short row", {{2, 4}}, {"000"}, {{1, 0}, {2, 0}}, {"Hit trap -48", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RMap* m = board();
        set(*m, "finishX", "2");
        set(*m, "finishY", "2");
        set(*m, "offMapSoundID", "40");
        setAt(*m, "trapSoundID", "7", "77");
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            call(*m, "setTerrain", std::to_string(r + 1).c_str(), c.rows[r]);
        for (const auto& [d, n] : c.moves)
            call(*m, "addMove", std::to_string(d).c_str(), std::to_string(n).c_str());
        FinishedCounter finished;
        finished.attach(m);
        clearRecords();
        call(*m, "move");
        EXPECT_TRUE(m->isWalking());
        const Lines start = messages();
        ASSERT_EQ(start.size(), 3u);
        EXPECT_EQ(start[0], "");
        EXPECT_EQ(start[1],
                  "Map starting moves, moves in queue: " + std::to_string(c.moves.size()));
        EXPECT_EQ(start[2], "Next move: direction " + std::to_string(c.moves[0].first) +
                                ", length " + std::to_string(c.moves[0].second));
        walk(*m);
        EXPECT_FALSE(m->isWalking());
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(trail(*m, 100), c.trail);
        const Lines all = messages();
        ASSERT_GE(all.size(), 5u);
        EXPECT_EQ(Lines(all.end() - 2, all.end()), c.ending);
        EXPECT_EQ(sounds(), c.sounds);
        sounds().clear();
        YHeap::instance().clear();
        YHeap::instance().setUp();
    }
}

TEST_F(MapBoard, MovesInTheLogAndTheirCountOfSteps) {
    RMap* m = board();
    call(*m, "addMove", "2", "1");
    call(*m, "addMove", "1", "2");
    clearRecords();
    call(*m, "move");
    EXPECT_EQ(walk(*m), 3) << "one step per cell";
    const Lines want = {"",
                        "Map starting moves, moves in queue: 2",
                        "Next move: direction 2, length 1",
                        "Next move: direction 1, length 2",
                        "",
                        "Didn't hit anything...",
                        ""};
    EXPECT_EQ(messages(), want);
    EXPECT_EQ(trail(*m, 100), (std::vector<Cell>{{1, 0}, {1, 1}, {1, 2}}));
    // The trail pictures: direction 2 leaves picture 13 and direction 1 picture 12, placed
    // centred in the 20-pixel cells of the map picture at (100, 50).
    EXPECT_EQ(m->getTrinket(100)->getX(), 125);
    EXPECT_EQ(m->getTrinket(100)->getY(), 55);
    EXPECT_EQ(m->getTrinket(102)->getY(), 95);
}

TEST_F(MapBoard, StepsComeMoveDelayApartAndAPauseShiftsThem) {
    RMap* m = board();
    call(*m, "addMove", "2", "4");
    call(*m, "move");
    // Ticks of 1/60 s: the first step on the first turn after the clock moved on.
    const int t0 = static_cast<int>(host->now);
    std::vector<int> stepTimes;
    int before = m->getNextTrailIndex();
    for (int t = 1; t <= 3000 && m->isWalking(); ++t) {
        if (t == 1100)
            call(*m, "pause");
        if (t == 500)
            win::takeYieldWait();
        pass(1);
        if (t == 500) { // between two steps the loop sleeps until the next one is due
            EXPECT_NEAR(static_cast<double>(win::takeYieldWait()), 500.0, 20.0);
        }
        if (m->getNextTrailIndex() != before) {
            stepTimes.push_back(static_cast<int>(host->now) - t0);
            before = m->getNextTrailIndex();
        }
        if (t == 1100) {
            EXPECT_TRUE(m->isPaused());
            for (int k = 0; k < 2000; ++k)
                pass(1);
            EXPECT_EQ(m->getNextTrailIndex(), before) << "no step while paused";
            call(*m, "resume");
        }
    }
    // Steps at about 0 and 1 s; the pause of two seconds at 1.1 s moves the third from 2 s to
    // 4 s.
    ASSERT_GE(stepTimes.size(), 3u);
    EXPECT_LE(stepTimes[0], 20);

    EXPECT_NEAR(stepTimes[1], 1000, 20);
    EXPECT_NEAR(stepTimes[2], 4000, 40);
    EXPECT_FALSE(m->isPaused());
}

TEST_F(MapBoard, ThreeWalksKeepTheLastTrailDimmedAndDropTheOneBefore) {
    RMap* m = board();
    call(*m, "addMove", "6", "2");
    for (int walkNo = 1; walkNo <= 3; ++walkNo) {
        call(*m, "move");
        walk(*m);
    }
    // The first walk drew into 100..199, the second into 200..299; the third took the first's
    // bank after removing its trail.
    EXPECT_EQ(m->getTrailBank(), 100);
    EXPECT_EQ(trail(*m, 100), (std::vector<Cell>{{1, 1}, {2, 2}}));
    EXPECT_EQ(trailFrames(*m, 100), (std::vector<int>{1, 1}));
    EXPECT_EQ(trailFrames(*m, 200), (std::vector<int>{2, 2})) << "the previous trail, dimmed";
    call(*m, "move");
    EXPECT_EQ(m->getTrailBank(), 200);
    EXPECT_TRUE(trail(*m, 200).empty()) << "the walk before the previous one is gone";
    EXPECT_EQ(trailFrames(*m, 100), (std::vector<int>{2, 2}));
}

TEST_F(MapBoard, InterruptPlacesTheRestWithoutFinished) {
    RMap* m = board();
    call(*m, "addMove", "2", "2");
    call(*m, "addMove", "1", "3");
    FinishedCounter finished;
    finished.attach(m);
    Heard heard;
    const auto link = heard.link();
    m->setFinishedLink(&link);
    call(*m, "move");
    pass(1000);
    EXPECT_EQ(trail(*m, 100).size(), 1u);
    call(*m, "interruptMove");
    EXPECT_FALSE(m->isWalking());
    EXPECT_EQ(trail(*m, 100), (std::vector<Cell>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(messages().back(), "");
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(heard.calls, 0);
    pass(5000);
    EXPECT_EQ(finished.count, 0);

    // A new move replays the queue from the start; clearMoves ends it silently.
    call(*m, "move");
    EXPECT_EQ(m->getPositionX(), 0);
    call(*m, "clearMoves");
    EXPECT_FALSE(m->isWalking());
    EXPECT_TRUE(m->getMoves().isEmpty());
    // Without moves "move" ends at once, with the event and the finished link.
    m->move();
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.seen, m);
    EXPECT_FALSE(m->isWalking());
}

TEST_F(MapBoard, PropertiesAndTheirIndexes) {
    RMap* m = board();
    setAt(*m, "trapSoundID", "3", "33");
    EXPECT_EQ(get(*m, "directionGraphicID", "0"), "11");
    EXPECT_EQ(get(*m, "directionGraphicID", "7"), "18");
    EXPECT_EQ(get(*m, "trapSoundID", "3"), "33");
    EXPECT_EQ(get(*m, "trapSoundID", "4"), "-1");
    for (const char* bad : {"-1", "8", ""})
        EXPECT_EQ(get(*m, "directionGraphicID", bad), bad[0] ? "" : "11") << bad;
    EXPECT_EQ(get(*m, "trapSoundID", "10"), "");
    setAt(*m, "trapSoundID", "10", "5");
    setAt(*m, "directionGraphicID", "9", "5");
    EXPECT_EQ(get(*m, "moveDelay"), "60");
    set(*m, "moveDelay", "30");
    EXPECT_EQ(get(*m, "moveDelay"), "30");
    // 16-bit ids keep their low bits.
    set(*m, "offMapSoundID", "65535");
    EXPECT_EQ(get(*m, "offMapSoundID"), "-1");

    // The terrain survives a write of the same size and is reset by a new one.
    call(*m, "setTerrain", "2", "01234");
    EXPECT_EQ(m->cellAt(4, 1), '4');
    set(*m, "cellsH", "5");
    EXPECT_EQ(m->cellAt(4, 1), '4');
    set(*m, "cellsH", "6");
    EXPECT_EQ(get(*m, "cellsH"), "6");
    EXPECT_EQ(m->cellAt(4, 1), '0');
    EXPECT_EQ(m->cellAt(5, 4), '0');
    // Rows outside 1..cellsV and texts longer than the row are ignored.
    for (const char* row : {"0", "6", "-1"})
        call(*m, "setTerrain", row, "1");
    call(*m, "setTerrain", "1", "1111111");
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(m->cellAt(x, y), '0');

    // The start and finish pictures are centred in their cells, following the map picture.
    set(*m, "startGraphicID", "20");
    set(*m, "startX", "1");
    set(*m, "startY", "2");
    set(*m, "finishGraphicID", "21");
    set(*m, "finishX", "4");
    QZTrinket* start = m->getTrinket(2);
    QZTrinket* finish = m->getTrinket(3);
    ASSERT_TRUE(start && finish);
    EXPECT_EQ(start->getBounds()->left, 100 + 20 + 7);
    EXPECT_EQ(start->getBounds()->top, 50 + 40 + 6);
    EXPECT_EQ(finish->getBounds()->left, 100 + 80 + 4);
    EXPECT_EQ(finish->getBounds()->top, 50 + 4);
    set(*m, "cellSizeH", "30");
    EXPECT_EQ(start->getBounds()->left, 100 + 30 + 12);
    EXPECT_EQ(m->getZ(), 4);
    EXPECT_EQ(start->getZ(), 5);
    // A missing animation takes the picture away.
    set(*m, "finishGraphicID", "99");
    EXPECT_EQ(m->getTrinket(3), nullptr);
    EXPECT_EQ(get(*m, "finishGraphicID"), "99");
}

TEST_F(MapBoard, RefusedMovesAndBoards) {
    RMap* m = board();
    clearRecords();
    for (const auto& [d, n] :
         {std::pair<const char*, const char*>{"8", "1"}, {"-1", "2"}, {"2", "0"}, {"3", "-4"}})
        call(*m, "addMove", d, n);
    EXPECT_TRUE(m->getMoves().isEmpty());
    ASSERT_EQ(posted().size(), 4u);
    EXPECT_EQ(posted()[0], "warning: RMap - move refused: direction 8, length 1");
    EXPECT_TRUE(host->boxes.empty()) << "the map shows nothing to the user";

    // A board above 1024 cells a side has no terrain: the first step leaves it.
    set(*m, "cellsH", "100000");
    set(*m, "cellsV", "100000");
    EXPECT_FALSE(m->hasTerrain());
    call(*m, "addMove", "2", "1");
    call(*m, "move");
    walk(*m);
    EXPECT_EQ(messages()[messages().size() - 2], "Ran off the board!");
    set(*m, "cellsH", "1024");
    set(*m, "cellsV", "1");
    EXPECT_TRUE(m->hasTerrain());

    // Long moves over a wide board run into the edge; interrupting one ends too.
    call(*m, "clearMoves");
    call(*m, "addMove", "2", "2000000000");
    call(*m, "move");
    call(*m, "interruptMove");
    EXPECT_FALSE(m->isWalking());
    EXPECT_EQ(m->getPositionX(), 1024);
}

TEST_F(MapBoard, AHandlerMayDeleteTheMap) {
    RMap* m = board();
    call(*m, "addMove", "0", "1");
    Heard heard;
    const auto link = heard.link();
    m->setFinishedLink(&link);
    FinishedCounter finished;
    finished.then = [&] { YHeap::instance().clear(); };
    finished.attach(m);
    call(*m, "move");
    pass(1000);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(heard.calls, 0) << "the link of a deleted map is not called";
    pass(1000);

    // The link sees the map and may clear itself while it runs.
    YHeap::instance().setUp();
    RMap* n = board();
    heard.then = [&] { n->setFinishedLink(nullptr); };
    n->setFinishedLink(&link);
    n->move();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.seen, n);
    EXPECT_EQ(n->getFinishedLink(), nullptr);
}

} // namespace

TEST(MapHooks, TheSoundServiceInstallsPlayAndStop) {
    installSoundHooks();
    EXPECT_NE(RMap::getSoundURLEx(), nullptr);
    EXPECT_EQ(RMap::getStopSoundURL(), &killSoundByHandle);
    RMap::setSoundURLEx(nullptr);
    RMap::setStopSoundURL(nullptr);
}
