/*
 * Plays the jumps against an array that holds at most one peg per hole, so a slot's index is the
 * peg's place in the game and its screen position follows from that. Filling creates a peg for
 * each empty slot and hooks its mouse down and up to the game. A mouse up then looks for the hole
 * under the peg, checks the jump in the table, moves the peg between slots and fires the closing
 * event. Script calls number holes from 1, while the arrays count from 0.
 */
#include "rpeg.h"

#include "gamerand.h"
#include "qzlink.h"

#include <string>
#include <string_view>

namespace {

QZSR sRPegGameClass("RPegGame", RPegGame::create);

using Link = QZLinkToObj<RPegGame>;

// Holes here count from 1, so code that indexes pegs subtracts 1. The row {1, 4, 2} lets the peg
// of pegs[0] land in pegs[3] and takes pegs[1]. Both directions of a jump have their own row, and
// the search loops stop at the -1 row, which must stay last.
constexpr RPegJump kJumps[] = {
    {1, 6, 3},    {1, 4, 2},    {2, 9, 5},  {2, 7, 4},    {3, 8, 5},   {3, 10, 6},
    {4, 1, 2},    {4, 6, 5},    {4, 11, 7}, {4, 13, 8},   {5, 14, 9},  {5, 12, 8},
    {6, 1, 3},    {6, 4, 5},    {6, 13, 9}, {6, 15, 10},  {7, 2, 4},   {7, 9, 8},
    {8, 3, 5},    {8, 10, 9},   {9, 2, 5},  {9, 7, 8},    {10, 3, 6},  {10, 8, 9},
    {11, 4, 7},   {11, 13, 12}, {12, 5, 8}, {12, 14, 13}, {13, 4, 8},  {13, 6, 9},
    {13, 11, 12}, {13, 15, 14}, {14, 5, 9}, {14, 12, 13}, {15, 6, 10}, {15, 13, 14},
    {-1, -1, -1},
};

} // namespace

// Both layers start equal, so a picked-up peg rises above the others after the script has set
// pegMovingZ higher.
RPegGame::RPegGame(std::int32_t restingLayer) : pegZ(restingLayer), pegMovingZ(restingLayer) {}

RPegGame::~RPegGame() {
    for (auto& p : pegs)
        p.reset(nullptr);
    // The pegs are gone by now, so a hook that asks pegAt gets null for each index.
    deleteHook.callWith(this);
}

const RPegJump* RPegGame::jumpTable() {
    return kJumps;
}

QZScriptableObject* RPegGame::create() {
    return new RPegGame(readIntClamped(nextArg()));
}

QZAnimation* RPegGame::pegAt(std::int32_t index) const {
    return index >= 0 && index < kHoles ? pegs[index].get() : nullptr;
}

// Tries the peg's tag first and trusts it if that slot really holds this peg. Otherwise it
// searches the slots, and -1 means the game does not hold the peg.
std::int32_t RPegGame::holeOf(QZAnimation* peg) const {
    if (peg->tag >= 0 && peg->tag < kHoles && pegs[peg->tag].get() == peg)
        return peg->tag;
    for (std::int32_t i = 0; i < kHoles; ++i)
        if (pegs[i].get() == peg)
            return i;
    return -1;
}

// Without a picture ID, a window or a stream the hole simply stays empty. The peg's size is kept
// because dropPeg builds its hole rectangles from it, the positions being mere points.
void RPegGame::makePeg(std::int32_t hole) {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (pegID == -1 || !QZAnimation::sourceURL || !w)
        return;
    QZIStream* stream = QZAnimation::sourceURL(pegID);
    if (!stream)
        return;
    auto* peg = new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w);
    pegs[hole].reset(peg);
    peg->tag = hole;
    peg->setPosition(holes[hole].x, holes[hole].y);
    const Link down(this, &RPegGame::pickUpPeg, peg);
    const Link up(this, &RPegGame::dropPeg, peg);
    QZLinkReplace(peg->mouseDownLink, &down);
    QZLinkReplace(peg->mouseUpLink, &up);
    pegHeight = peg->getBounds()->bottom - peg->getBounds()->top;
    pegWidth = peg->getBounds()->right - peg->getBounds()->left;
}

void RPegGame::fill() {
    for (std::int32_t h = 0; h < kHoles; ++h)
        if (!pegs[h])
            makePeg(h);
    pegsLeft = kHoles;
}

// Pegs still in play are kept where they are and just the gaps get new ones, before the hole last
// chosen by removePeg is emptied again.
void RPegGame::reset() {
    fill();
    pegs[removedHole].reset(nullptr);
    pegsLeft = kHoles - 1;
}

void RPegGame::removePeg(const char* hole) {
    if (!hole || !*hole) {
        removedHole = gameRand() % kHoles;
    } else {
        // Text "5" becomes index 4. A number outside 1 to 15 takes no peg, but sets removedHole to
        // 0, so a later reset opens the first hole.
        removedHole = readIntClamped(hole) - 1;
        if (removedHole < 0 || removedHole >= kHoles) {
            removedHole = 0;
            return;
        }
    }
    pegs[removedHole].reset(nullptr);
    --pegsLeft;
}

bool RPegGame::hasLegalMove() const {
    for (const RPegJump* j = kJumps; j->from != -1; ++j)
        if (pegs[j->from - 1] && pegs[j->over - 1] && !pegs[j->to - 1])
            return true;
    return false;
}

void RPegGame::pickUpPeg(void* v) {
    static_cast<QZAnimation*>(v)->setZ(pegMovingZ);
}

void RPegGame::dropPeg(void* v) {
    auto* peg = static_cast<QZAnimation*>(v);
    const std::int32_t from = holeOf(peg);
    if (from < 0)
        return;
    std::int32_t target = from;
    std::int32_t under = -1;
    // The first hole in index order that the peg touches wins, even if it overlaps a later one
    // more. If that is its own hole or another filled one, the peg goes back.
    for (std::int32_t i = 0; i < kHoles && under < 0; ++i) {
        const QZRect hole(holes[i].x, holes[i].y, holes[i].x + pegWidth, holes[i].y + pegHeight);
        if (hole.overlaps(*peg->getBounds()))
            under = i;
    }
    if (under >= 0 && !pegs[under]) {
        const RPegJump* jump = kJumps;
        while (jump->from != -1 &&
               !(jump->from == from + 1 && jump->to == under + 1 && pegs[jump->over - 1]))
            ++jump;
        if (jump->from != -1) {
            // The slots and the count must be up to date before hasLegalMove reads them. Releasing
            // the peg from its old slot hands it over without destroying it.
            pegs[jump->over - 1].reset(nullptr);
            --pegsLeft;
            pegs[under].reset(pegs[from].release());
            peg->tag = under;
            target = under;
            if (!hasLegalMove()) {
                // The handler may delete the game or the peg.
                QZGuard game(*this);
                QZGuard alive(*peg);
                // With pegsLeftForSolved at 1, a last jump that leaves one peg fires "solved" and
                // one that leaves two fires "noMoreMoves".
                fireEvent(pegsLeft > pegsLeftForSolved ? "noMoreMoves" : "solved");
                if (!game || !alive)
                    return;
            }
        }
    }
    peg->setPosition(holes[target].x, holes[target].y);
    peg->setZ(pegZ);
}

// ---- script interface

std::int32_t RPegGame::holeArg() {
    const std::int32_t n = readIntClamped(nextArg());
    return n >= 1 && n <= kHoles ? n - 1 : -1;
}

void RPegGame::registerInterface() {
    static const QZSDataRow<RPegGame> kData[] = {
        QZSNumberRow<&RPegGame::pegID, readIntClamped>{"pegID"},
        QZSNumberRow<&RPegGame::pegMovingZ, readIntClamped>{"pegMovingZ"},
        {"pegX", &RPegGame::setPegX, &RPegGame::getPegX},
        {"pegY", &RPegGame::setPegY, &RPegGame::getPegY},
        QZSNumberRow<&RPegGame::pegsLeftForSolved, readIntClamped>{"pegsLeftForSolved"},
    };
    addDataProperties(kData);
    const Link fillLink(this, &RPegGame::scriptFill);
    addMethod("fill", &fillLink);
    const Link removeLink(this, &RPegGame::scriptRemovePeg);
    addMethod("removePeg", &removeLink);
    const Link resetLink(this, &RPegGame::scriptReset);
    addMethod("reset", &resetLink);
    addEvent("solved");
    addEvent("noMoreMoves");
}

void RPegGame::getPegX(void* b) {
    const std::int32_t i = holeArg();
    if (i < 0)
        writeResult(b, std::string_view(""));
    else
        writeResult(b, holes[i].x);
}
// Stores the new position without moving a peg already in the hole; it is used the next time a peg
// is made for or dropped into that hole.
void RPegGame::setPegX(void* v) {
    const std::int32_t i = holeArg();
    if (i >= 0)
        holes[i].x = readIntClamped(v);
}
void RPegGame::getPegY(void* b) {
    const std::int32_t i = holeArg();
    if (i < 0)
        writeResult(b, std::string_view(""));
    else
        writeResult(b, holes[i].y);
}
void RPegGame::setPegY(void* v) {
    const std::int32_t i = holeArg();
    if (i >= 0)
        holes[i].y = readIntClamped(v);
}

void RPegGame::scriptRemovePeg() {
    const std::string hole = nextArg();
    removePeg(hole.c_str());
}
