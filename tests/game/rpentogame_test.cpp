// The pentomino game: the board and its properties and messages, drags through injected
// pointer input that snap to the nearest cell or send the piece home, the flipper and the
// rotater, the solved test, script placement, views, reset, stamping and deletion of the game
// by its own event handlers.
#include "actionfix.h"

#include "aseqfix.h"
#include "hooks.h"
#include "pentofix.h"
#include "pointer.h"
#include "pump.h"
#include "qzcanvas.h"
#include "qzcursor.h"
#include "qzistream.h"
#include "rpentgm.h"
#include "sndbyid.h"
#include "win/screen.h"

#include <deque>
#include <functional>

using namespace actiontest;
using namespace fixtures;

namespace {

// Pieces 1-12 are ids 1-12, cells of 20 pixels, registered at (300, 380) on layer 0; 50 the
// flipper at (500, 20), 51 the rotater at (560, 20), 60 the solution box (a 20 x 20 square
// of index 90), 61 a box of index 91.
QZIStream* streamOf(const AseqAnimation& a) {
    static std::deque<Bytes> kept;
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

AseqAnimation solid(int w, int h, std::uint8_t index, int x, int y) {
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(w, h, index));
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    setAseqRegistration(a, x, y, 0);
    return a;
}

QZIStream* source(std::int16_t id) {
    if (id >= 1 && id <= 12)
        return streamOf(pentominoPieceAseq(id - 1, 20, 20, 40 + id, 300, 380));
    switch (id) {
    case 50:
        return streamOf(solid(40, 40, 30, 500, 20));
    case 51:
        return streamOf(solid(40, 40, 31, 560, 20));
    case 60:
        return streamOf(solid(20, 20, 90, 0, 0));
    case 61:
        return streamOf(solid(20, 20, 91, 0, 0));
    default:
        return nullptr;
    }
}

std::int32_t playSound(std::int16_t id, const QZLink*, std::int32_t loop) {
    journal().push_back("sound " + std::to_string(id) + (loop ? " loop" : ""));
    return 0;
}

QZCursor gCursors[8];
QZCursor* cursorOf(std::int16_t id) {
    return id >= 0 && id < 8 ? &gCursors[id] : nullptr;
}

class PentominoGame : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        QZAnimation::sourceURL = source;
        QZAnimation::useEmbeddedCoordinates = 1;
        RPentominoGame::setSoundURLEx(playSound);
        pointer.attach(host, app.get(), window.get());
        pumpMessages();
    }
    void TearDown() override {
        YHeap::instance().clear();
        QZAnimation::sourceURL = nullptr;
        RPentominoGame::setSoundURLEx(nullptr);
        RPentominoGame::setCursorURL(nullptr);
        ActionTest::TearDown();
    }
    // A game at (100, 100) on layer 5, held by the script variable "game": a board of
    // columns x rows cells of 20 pixels, the solution rows given.
    RPentominoGame* game(int columns, int rows, std::vector<const char*> solutionRows = {}) {
        auto* g = make<RPentominoGame>("RPentominoGame", "100", "100", "5");
        hold("game", g);
        g->setProperty("cellsH", std::to_string(columns).c_str());
        g->setProperty("cellsV", std::to_string(rows).c_str());
        g->setProperty("cellWidth", "20");
        g->setProperty("cellHeight", "20");
        for (std::size_t r = 0; r < solutionRows.size(); ++r)
            g->invokeMethod("setSolutionString", std::to_string(r).c_str(), solutionRows[r],
                            QZScriptableObject::argsEnd);
        return g;
    }
    void makePiece(RPentominoGame* g, int n, int homeLeft = -1) {
        set(*g, "pieceGraphicID", n, std::to_string(n));
        if (homeLeft >= 0)
            g->invokeMethod(
                "setPieceHomeBox", std::to_string(n).c_str(), std::to_string(homeLeft).c_str(),
                "400", std::to_string(homeLeft + 120).c_str(), "470", QZScriptableObject::argsEnd);
    }
    std::string get(QZScriptableObject& o, const char* name) {
        QZScriptableObject::clearArgs();
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
    std::string get(QZScriptableObject& o, const char* name, int piece) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(piece));
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
    void set(QZScriptableObject& o, const char* name, int piece, const std::string& value) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(piece));
        o.setProperty(name, value.c_str());
    }
    void cellXY(RPentominoGame* g, int piece, int column, int row) {
        g->invokeMethod("setPieceCellXY", std::to_string(piece).c_str(),
                        std::to_string(column).c_str(), std::to_string(row).c_str(),
                        QZScriptableObject::argsEnd);
    }
    std::string board(RPentominoGame* g) {
        std::string s;
        for (int r = 0; r < g->getCellsV(); ++r) {
            if (r)
                s += '/';
            s.append(g->getBoard().data() + r * g->getCellsH(),
                     static_cast<std::size_t>(g->getCellsH()));
        }
        return s;
    }
    void moveTo(int x, int y) { pointer.moveTo(x, y); }
    void drag(const std::vector<std::pair<int, int>>& path) { pointer.drag(path); }
    // Drags the piece by its top-left cell so that its top-left corner lands at (x, y).
    void dragPiece(RPentominoGame* g, int n, int x, int y) {
        PentominoPiece* p = g->piece(n);
        ASSERT_TRUE(p);
        // A covered cell of the top row.
        int c = 0;
        while (!p->covers(0, c))
            ++c;
        const int px = p->getX() + c * 20 + 10, py = p->getY() + 10;
        drag(
            {{px, py}, {(px + x + c * 20 + 10) / 2, (py + y + 10) / 2}, {x + c * 20 + 10, y + 10}});
    }
    void countSolved(RPentominoGame* g, int& count, std::function<void()> then = nullptr) {
        struct Hit {
            int* count;
            std::function<void()> then;
            static void fire(void* self) {
                auto* h = static_cast<Hit*>(self);
                ++*h->count;
                journal().push_back("solved");
                if (h->then) {
                    const std::function<void()> fn = h->then;
                    fn();
                }
            }
        };
        hits.push_back(std::make_unique<Hit>(Hit{&count, std::move(then)}));
        const QZLinkToFct link(Hit::fire, hits.back().get());
        g->connect("solved", &link, nullptr);
    }
    InjectedPointer pointer;
    std::vector<std::shared_ptr<void>> hits;
};

TEST_F(PentominoGame, NewGamePropertiesAndMessages) {
    auto* g = make<RPentominoGame>("RPentominoGame", "100", "120", "5");
    hold("game", g);
    ASSERT_TRUE(g);
    EXPECT_EQ(get(*g, "cellsH"), "20");
    EXPECT_EQ(get(*g, "cellsV"), "20");
    EXPECT_EQ(get(*g, "cellWidth"), "0");
    EXPECT_TRUE(g->getBounds()->equals(QZRect(100, 120, 100, 120)));
    EXPECT_EQ(g->getZ(), 5);
    EXPECT_EQ(g->isMovable(), 0);
    for (const char* p : {"flipperGraphicID", "rotaterGraphicID", "solutionBoxGraphicID",
                          "pieceFlippedSoundID", "pieceSpotAOCursorID"})
        EXPECT_EQ(get(*g, p), "-1") << p;
    EXPECT_EQ(get(*g, "piecesVisible"), "1");
    EXPECT_EQ(get(*g, "pieceGraphicID", 1), "-1");
    EXPECT_EQ(get(*g, "pieceView", 1), "0");
    for (const char* p : {"pieceGraphicID", "pieceView", "pieceCellX", "pieceIsAnchored"}) {
        EXPECT_EQ(get(*g, p, 13), "") << p;
        EXPECT_EQ(get(*g, p, 0), "") << p;
    }
    EXPECT_EQ(get(*g, "pieceCellX", 1), "");
    EXPECT_EQ(get(*g, "pieceIsAnchored", 1), "");

    // Sizes: refused values leave the board as it is; the bounds follow the cells.
    for (const char* bad : {"0", "-3", "1025"})
        g->setProperty("cellsH", bad);
    g->setProperty("cellsV", "0");
    EXPECT_EQ(get(*g, "cellsH"), "20");
    EXPECT_EQ(g->getBoard().size(), 400u);
    g->setProperty("cellsH", "5");
    g->setProperty("cellsV", "3");
    g->setProperty("cellWidth", "20");
    g->setProperty("cellHeight", "10");
    EXPECT_TRUE(g->getBounds()->equals(QZRect(100, 120, 200, 150)));
    g->setProperty("cellsH", "1024");
    EXPECT_EQ(g->getBoard().size(), 3072u);
    g->setProperty("cellsH", "5");

    // Solution rows: copied from the row's start, the rest kept.
    g->invokeMethod("setSolutionString", "0", "-X-X-", QZScriptableObject::argsEnd);
    g->invokeMethod("setSolutionString", "0", "XX", QZScriptableObject::argsEnd);
    g->invokeMethod("setSolutionString", "0", "XXXXXX", QZScriptableObject::argsEnd);
    g->invokeMethod("setSolutionString", "3", "X", QZScriptableObject::argsEnd);
    g->invokeMethod("setSolutionString", "-1", "X", QZScriptableObject::argsEnd);
    EXPECT_EQ(std::string(g->getSolution().data(), 5), "XX-X-");

    // Piece numbers and pieces that do not exist.
    set(*g, "pieceGraphicID", 13, "1");
    set(*g, "pieceGraphicID", 1, "99"); // no such resource: nothing, no message
    set(*g, "pieceView", 2, "1");
    set(*g, "pieceIsAnchored", 0, "1");
    cellXY(g, 3, 0, 0);
    makePiece(g, 12);
    cellXY(g, 12, 1, 0); // 5 wide from column 1 passes the last column
    cellXY(g, 12, 0, -1);
    g->invokeMethod("setPieceHomeBox", "0", "1", "2", "3", "4", QZScriptableObject::argsEnd);
    const Lines expected = {
        "RPentominoGame: cellsH must be greater than 0",
        "RPentominoGame: cellsH must be greater than 0",
        "RPentominoGame: cellsH must be at most 1024",
        "RPentominoGame: cellsV must be greater than 0",
        "RPentominoGame: solution string too long",
        "RPentominoGame: invalid row number",
        "RPentominoGame: invalid row number",
        "RPentominoGame: invalid piece number",
        "RPentominoGame: invalid piece number",
        "RPentominoGame: invalid piece number",
        "RPentominoGame: no piece for piece number 3",
        "RPentominoGame: invalid (X,Y) for piece 12",
        "RPentominoGame: invalid (X,Y) for piece 12",
        "RPentominoGame: invalid piece number",
    };
    EXPECT_EQ(alerts(), expected);
    Lines warnings;
    for (const std::string& t : expected)
        warnings.push_back("warning: " + t);
    EXPECT_EQ(posted(), warnings);
    EXPECT_EQ(get(*g, "pieceGraphicID", 1), "-1");
    EXPECT_EQ(get(*g, "pieceGraphicID", 12), "12");
    EXPECT_EQ(g->piece(12)->getZ(), 6);
    EXPECT_EQ(g->piece(12)->getX(), 300) << "a new piece stands at its picture's own place";
}

TEST_F(PentominoGame, DropsRoundToTheNearestCellOrGoHome) {
    RPentominoGame* g = game(8, 3);
    makePiece(g, 12, 200); // 100 x 20, home (200, 400, 320, 470): at (210, 450)
    g->setProperty("pieceSnappedSoundID", "7");
    g->setProperty("pieceGoHomeSoundID", "8");
    g->setProperty("piecePickedUpSoundID", "9");
    EXPECT_EQ(g->piece(12)->getX(), 210);
    EXPECT_EQ(g->piece(12)->getY(), 450);
    struct Case {
        int x, y;
        const char* column; // "" goes home
        const char* row;
    };
    const Case cases[] = {
        {100 + 20 + 10, 100, "2", "0"}, // 10 right of a boundary: the next column
        {100 + 20 + 9, 100, "1", "0"},  // 9: the same one
        {100 - 10, 100 + 30, "0", "2"}, // 10 left of the board: column 0
        {100 - 11, 100, "", ""},        // 11 left: column -1, home
        {100 + 80, 100, "", ""},        // would pass the last column
        {100, 100 + 51, "", ""},        // would pass the last row
        {100 + 60, 100 + 20, "3", "1"},
    };
    for (const Case& c : cases) {
        journal().clear();
        dragPiece(g, 12, c.x, c.y);
        EXPECT_EQ(get(*g, "pieceCellX", 12), c.column) << c.x << "," << c.y;
        EXPECT_EQ(get(*g, "pieceCellY", 12), c.row) << c.x << "," << c.y;
        if (*c.column) {
            EXPECT_EQ(g->piece(12)->getX(), 100 + 20 * std::stoi(c.column));
            EXPECT_EQ(g->piece(12)->getY(), 100 + 20 * std::stoi(c.row));
            EXPECT_EQ(journal(), (Lines{"sound 9", "sound 7"}));
        } else {
            EXPECT_EQ(g->piece(12)->getX(), 210);
            EXPECT_EQ(g->piece(12)->getY(), 450);
            EXPECT_EQ(journal(), (Lines{"sound 9", "sound 8"}));
        }
    }
    EXPECT_EQ(board(g), "--------/---XXXXX/--------");

    // A piece may not cover a covered cell; its own old cells are free while it moves.
    makePiece(g, 2, 0); // the plus, 3 x 3
    dragPiece(g, 2, 100 + 100, 100);
    EXPECT_EQ(get(*g, "pieceCellX", 2), "") << "its middle row would cover column 6 of row 1";
    dragPiece(g, 2, 100, 100);
    EXPECT_EQ(get(*g, "pieceCellX", 2), "0");
    EXPECT_EQ(board(g), "-X------/XXXXXXXX/-X------");
    dragPiece(g, 12, 100 + 40, 100 + 20); // one column left: still clear of the plus
    EXPECT_EQ(get(*g, "pieceCellX", 12), "");
    EXPECT_EQ(board(g), "-X------/XXX-----/-X------") << "a refused piece went home unmarked";
}

TEST_F(PentominoGame, SolvedWhenTheCoveredCellsAreTheSolutions) {
    // Any mark but '-' asks for a covered cell.
    RPentominoGame* g = game(5, 3, {"XXXXX", "oo---", "ooo--"});
    int solved = 0;
    countSolved(g, solved);
    makePiece(g, 12, 0);
    makePiece(g, 4, 200); // XX- / XXX
    dragPiece(g, 12, 100, 100);
    EXPECT_EQ(solved, 0);
    dragPiece(g, 4, 100, 120);
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(board(g), "XXXXX/XX---/XXX--");
    // Picked up and put back, by a drag, by the script and by a view.
    dragPiece(g, 4, 100, 120);
    EXPECT_EQ(solved, 2);
    // Raised during a script's own call, the event is not delivered: the runtime says so.
    cellXY(g, 4, 0, 1);
    set(*g, "pieceView", 4, "0");
    EXPECT_EQ(solved, 2);
    EXPECT_EQ(alerts(),
              (Lines{"Invoking method \"setPieceCellXY\"\ncaused event \"solved\" (ignored)\n",
                     "Setting property \"pieceView\"\ncaused event \"solved\" (ignored)\n"}));
    host->boxes.clear();
    // Covered beyond the solution: not solved.
    cellXY(g, 4, 2, 1);
    EXPECT_EQ(board(g), "XXXXX/--XX-/--XXX");
    EXPECT_TRUE(host->boxes.empty());
    dragPiece(g, 4, 100, 120);
    EXPECT_EQ(solved, 3);

    // A solution of '-' only is never solved.
    RPentominoGame* empty = game(5, 1);
    int never = 0;
    countSolved(empty, never);
    makePiece(empty, 12, 0);
    dragPiece(empty, 12, 100, 100);
    EXPECT_EQ(get(*empty, "pieceCellX", 12), "0");
    EXPECT_EQ(never, 0);
}

TEST_F(PentominoGame, ToolsFlipAndTurnOncePerVisit) {
    RPentominoGame* g = game(8, 8);
    g->setProperty("flipperGraphicID", "50"); // (500, 20) 40 x 40
    g->setProperty("rotaterGraphicID", "51"); // (560, 20)
    g->setProperty("pieceFlippedSoundID", "3");
    g->setProperty("pieceRotatedSoundID", "4");
    EXPECT_EQ(get(*g, "flipperGraphicID"), "50");
    EXPECT_EQ(get(*g, "rotaterGraphicID"), "51");
    EXPECT_EQ(g->getFlipper()->isTouchy(), 0);
    EXPECT_EQ(g->getFlipper()->isMovable(), 0);
    makePiece(g, 9, 300); // XXXX / ---X, 80 x 40
    PentominoPiece* p = g->piece(9);
    journal().clear();
    // The piece's top-left cell is held: its picture reaches 80 to the right.
    drag({{p->getX() + 10, p->getY() + 10},
          {300, 300},
          {470, 30},
          {475, 35},
          {480, 40},
          {300, 300},
          {470, 30},
          {480, 200},
          {300, 300}});
    EXPECT_EQ(p->orientation(), 0) << "flipped twice: on, off, on again";
    EXPECT_EQ(journal(), (Lines{"sound 3", "sound 3"}));
    journal().clear();
    // Only the rotater: a quarter turn per visit; flipped pieces still turn clockwise.
    drag({{p->getX() + 10, p->getY() + 10}, {300, 300}, {575, 35}, {576, 36}, {300, 300}});
    EXPECT_EQ(p->orientation(), 1);
    EXPECT_EQ(journal(), (Lines{"sound 4"}));
    // The flipper wins when the piece meets both.
    drag({{p->getX() + 30, p->getY() + 10}, {300, 300}, {560, 30}, {300, 300}});
    EXPECT_EQ(p->orientation(), 5);
}

TEST_F(PentominoGame, ViewsResetAnchorsAndVisibility) {
    RPentominoGame* g = game(5, 5);
    makePiece(g, 12, 0);
    makePiece(g, 4, 200);
    cellXY(g, 12, 0, 4);
    cellXY(g, 4, 0, 0);
    EXPECT_EQ(board(g), "XX---/XXX--/-----/-----/XXXXX");
    // Turned in place where it fits; past the edge it goes home.
    set(*g, "pieceView", 4, "1");
    EXPECT_EQ(get(*g, "pieceView", 4), "1");
    EXPECT_EQ(get(*g, "pieceCellX", 4), "0");
    EXPECT_EQ(board(g), "XX---/XX---/X----/-----/XXXXX");
    set(*g, "pieceView", 12, "1");
    EXPECT_EQ(get(*g, "pieceCellX", 12), "");
    EXPECT_EQ(g->piece(12)->getX(), 50);
    EXPECT_EQ(g->piece(12)->getY(), 470 - 100);
    EXPECT_EQ(board(g), "XX---/XX---/X----/-----/-----");
    set(*g, "pieceView", 12, "9"); // ignored; the piece goes home all the same
    EXPECT_EQ(get(*g, "pieceView", 12), "1");

    // Anchored pieces stay through a reset, and cannot be picked up.
    set(*g, "pieceView", 12, "0");
    cellXY(g, 12, 0, 4);
    set(*g, "pieceIsAnchored", 4, "1");
    EXPECT_EQ(get(*g, "pieceIsAnchored", 4), "1");
    EXPECT_EQ(get(*g, "pieceIsAnchored", 12), "0");
    g->invokeMethod("reset", QZScriptableObject::argsEnd);
    EXPECT_EQ(get(*g, "pieceCellX", 4), "0");
    EXPECT_EQ(get(*g, "pieceCellX", 12), "");
    EXPECT_EQ(board(g), "XX---/XX---/X----/-----/-----");
    int picked = 0;
    const QZLinkToFct count([](void* n) { ++*static_cast<int*>(n); }, &picked);
    g->connect("piecePickedUp", &count, nullptr);
    dragPiece(g, 4, 160, 160);
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(get(*g, "pieceCellX", 4), "0");
    set(*g, "pieceIsAnchored", 4, "0");
    dragPiece(g, 4, 160, 160);
    EXPECT_EQ(picked, 1);

    g->setProperty("piecesVisible", "0");
    EXPECT_EQ(g->piece(4)->isVisible(), 0);
    EXPECT_EQ(g->piece(12)->isVisible(), 0);
    makePiece(g, 1);
    EXPECT_EQ(g->piece(1)->isVisible(), 1) << "pieces made later keep their own";
    EXPECT_EQ(get(*g, "piecesVisible"), "0");
}

TEST_F(PentominoGame, CursorsOfThePieces) {
    RPentominoGame* g = game(5, 5);
    makePiece(g, 1);
    EXPECT_EQ(g->piece(1)->pressCursor, QZTrinket::defaultPressCursor);
    RPentominoGame::setCursorURL(cursorOf);
    g->setProperty("pieceGrabAOCursorID", "2");
    g->setProperty("pieceSpotAOCursorID", "3");
    EXPECT_EQ(g->piece(1)->pressCursor, &gCursors[2]);
    EXPECT_EQ(g->piece(1)->hoverCursor, &gCursors[3]);
    makePiece(g, 2);
    EXPECT_EQ(g->piece(2)->pressCursor, &gCursors[2]);
    g->setProperty("pieceGrabAOCursorID", "-1");
    EXPECT_EQ(g->piece(2)->pressCursor, QZTrinket::defaultPressCursor);
    EXPECT_EQ(g->piece(2)->hoverCursor, &gCursors[3]);
    EXPECT_EQ(get(*g, "pieceSpotAOCursorID"), "3");

    // The sound service gives the game its hooks.
    installSoundHooks();
    EXPECT_EQ(RPentominoGame::getSoundURLEx(),
              static_cast<RPentominoGame::SoundURLEx>(&playSoundById));
    EXPECT_EQ(RPentominoGame::getStopSoundURL(), &killSoundByHandle);
}

TEST_F(PentominoGame, ZeroCellSizesAreOffTheBoard) {
    auto* g = make<RPentominoGame>("RPentominoGame", "100", "100", "5");
    hold("game", g);
    makePiece(g, 12, 0);
    g->setProperty("pieceGoHomeSoundID", "8");
    journal().clear();
    dragPiece(g, 12, 100, 100);
    EXPECT_EQ(get(*g, "pieceCellX", 12), "");
    EXPECT_EQ(journal(), (Lines{"sound 8"}));
    cellXY(g, 12, 0, 0);
    set(*g, "pieceView", 12, "1");
    g->invokeMethod("reset", QZScriptableObject::argsEnd);
    g->setProperty("cellWidth", "20"); // height still 0
    dragPiece(g, 12, 100, 100);
    EXPECT_EQ(get(*g, "pieceCellX", 12), "");
    EXPECT_EQ(alerts(), (Lines{"RPentominoGame: invalid (X,Y) for piece 12"}));
    EXPECT_EQ(std::count(g->getBoard().begin(), g->getBoard().end(), 'X'), 0);
}

TEST_F(PentominoGame, HandlersMayDeleteTheGame) {
    // "solved" deletes the game before the snap sound.
    RPentominoGame* g = game(5, 1, {"XXXXX"});
    makePiece(g, 12, 0);
    g->setProperty("pieceSnappedSoundID", "7");
    int solved = 0;
    countSolved(g, solved, [] { YHeap::instance().setTrinketVariable("game", nullptr); });
    journal().clear();
    dragPiece(g, 12, 100, 100);
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(YHeap::instance().valueOf("game"), nullptr);
    EXPECT_EQ(journal(), (Lines{"solved"}));

    // "piecePickedUp" deletes the game while its piece is pressed; the drag goes on.
    g = game(5, 1);
    makePiece(g, 12, 0);
    const QZLinkToFct drop([](void*) { YHeap::instance().setTrinketVariable("game", nullptr); });
    g->connect("piecePickedUp", &drop, nullptr);
    dragPiece(g, 12, 100, 100);
    EXPECT_EQ(YHeap::instance().valueOf("game"), nullptr);
    moveTo(5, 5);

    // "piecePickedUp" makes the pressed piece anew: the old one goes, its cells are freed.
    g = game(5, 2);
    makePiece(g, 12, 0);
    cellXY(g, 12, 0, 1);
    struct Remake {
        RPentominoGame* game;
        static void run(void* self) {
            RPentominoGame* game = static_cast<Remake*>(self)->game;
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg("12");
            game->setProperty("pieceGraphicID", "12");
        }
    } remake{g};
    const QZLinkToFct again(Remake::run, &remake);
    g->connect("piecePickedUp", &again, nullptr);
    QZGuard old(*g->piece(12));
    dragPiece(g, 12, 100, 100);
    EXPECT_FALSE(old);
    ASSERT_TRUE(g->piece(12));
    EXPECT_EQ(g->piece(12)->getX(), 300);
    EXPECT_EQ(board(g), "-----/-----");
}

TEST_F(PentominoGame, StampedGameDrawsItsSolutionIntoTheBackground) {
    window.reset();
    window = std::make_unique<QZTrinketWindow>(QZRect(0, 0, 640, 480),
                                               new AOBackground(640, 480, 8), 0, 0);
    window->select();
    RPentominoGame* g = game(3, 2, {"X-X", "-X-"});
    QZMemCanvas* canvas = window->getBackground()->getCanvas();
    auto pixel = [&](int x, int y) {
        void* p = nullptr;
        std::int32_t pitch = 0;
        canvas->lock(p, pitch);
        const int v = static_cast<std::uint8_t*>(p)[y * pitch + x];
        canvas->unlock();
        return v;
    };
    const int white = pixel(105, 105);
    g->setProperty("solutionBoxGraphicID", "60");
    EXPECT_EQ(g->getSolutionBox()->isVisible(), 0);
    g->invokeMethod("stamp", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->isStamped(), 1);
    EXPECT_EQ(g->isVisible(), 0);
    EXPECT_EQ(pixel(105, 105), 90);
    EXPECT_EQ(pixel(125, 105), white);
    EXPECT_EQ(pixel(145, 119), 90);
    EXPECT_EQ(pixel(125, 125), 90);
    EXPECT_EQ(pixel(105, 125), white);
    // A change while stamped: the game is stamped again with the new picture.
    g->setProperty("solutionBoxGraphicID", "61");
    EXPECT_EQ(g->isStamped(), 1);
    EXPECT_EQ(pixel(105, 105), 91);
    g->invokeMethod("setSolutionString", "1", "X", QZScriptableObject::argsEnd);
    EXPECT_EQ(pixel(105, 125), 91);
    g->invokeMethod("unstamp", QZScriptableObject::argsEnd);
    EXPECT_EQ(g->isStamped(), 0);
    EXPECT_EQ(g->isVisible(), 1);
    EXPECT_EQ(pixel(105, 105), white);
    EXPECT_EQ(pixel(105, 125), white);
    g->invokeMethod("unstamp", QZScriptableObject::argsEnd);
    EXPECT_EQ(pixel(105, 105), white);

    // Shown, it draws the boxes itself.
    window->update();
    QZMemCanvas* back = window->getBackBuffer();
    void* bits = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(back->lock(bits, pitch));
    auto at = [&](int x, int y) { return static_cast<std::uint8_t*>(bits)[y * pitch + x]; };
    EXPECT_EQ(at(105, 105), 91);
    EXPECT_EQ(at(125, 105), white);
    EXPECT_EQ(at(145, 125), white);
    EXPECT_EQ(at(105, 125), 91);
    back->unlock();
}

TEST_F(PentominoGame, WindowMayGoFirst) {
    auto* g = make<RPentominoGame>("RPentominoGame", "100", "100", "5");
    g->setProperty("flipperGraphicID", "50");
    g->setProperty("solutionBoxGraphicID", "60");
    makePiece(g, 3);
    // The window deletes every trinket in it, the game's pictures on the lowest layer first.
    window.reset();
    SUCCEED();
}

} // namespace
