/*
 * Runs a queue of moves across a grid of cells and shows the route with pictures. Scripts set the
 * board size, terrain and moves, then call move(), which puts a task on the application; its
 * tick() calls step() when a step is due. step() changes the position, tests the new cell and
 * either leaves a trail or ends the walk. interruptMove() drives the same step() in a loop,
 * without the clock and without "finished". Setting the board size clears the terrain, so sizes
 * come before terrain rows.
 */
#include "rmap.h"

#include "qzanim.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "qzsys.h"
#include "qztask.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

QZSR sRMapClass("RMap", RMap::create);

using Link = QZLinkToObj<RMap>;

// Read in pairs with kDy, y growing downward: 0 up, 1 down, 2 right, 3 left, 4 up-right, 5
// up-left, 6 down-right, 7 down-left.
constexpr std::int32_t kDx[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr std::int32_t kDy[8] = {-1, 1, 0, 0, -1, -1, 1, 1};

// Child indexes of the fixed pictures. Trails start at 100 or 200, clear of these.
constexpr std::int32_t kMapPicture = 1;
constexpr std::int32_t kStartPicture = 2;
constexpr std::int32_t kFinishPicture = 3;

std::int32_t now() {
    return static_cast<std::int32_t>(QZSysTicks());
}

bool validDirection(std::int32_t d) {
    return d >= 0 && d < 8;
}

// Tick times wrap like the clock.
std::int32_t wrapped(std::int64_t v) {
    // Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. The sum must already be 64
    // bits wide, or it would overflow before it gets here.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

RMap::RMap(std::int32_t z, QZTrinketWindow* window) : QZMultiTrinket(window, 2) {
    setZ(z);
    setMovable(0);
    corralled = 0;
    // The shared cursor is read once here; a later setCursor() reaches only maps built afterwards.
    setPressCursor(cursor);
    setHoverCursor(cursor);
}

RMap::~RMap() {
    // Comes first: it takes the task off the application before the task is destroyed, and drops
    // the locator into the moves before they are flushed.
    stopWalk();
    walkTask.reset();
    terrain.reset();
    finishedLink.reset();
    moves.flush(true);
}

QZScriptableObject* RMap::create() {
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    const std::int32_t z = readIntClamped(nextArg());
    return w ? new RMap(z, w) : nullptr;
}

// Terrain -------------------------------------------------------------------------------------

void RMap::resizeTerrain() {
    // Any change of size discards the whole terrain. While the other side is still 0 there is
    // none; once both are within 1..kMaxCells, every cell starts as '0', free.
    terrain.reset();
    if (cellsH > 0 && cellsV > 0 && cellsH <= kMaxCells && cellsV <= kMaxCells) {
        const std::size_t n = static_cast<std::size_t>(cellsH) * static_cast<std::size_t>(cellsV);
        terrain = std::make_unique<char[]>(n);
        std::memset(terrain.get(), '0', n);
    }
}

void RMap::setCellsH(std::int32_t n) {
    if (n == cellsH)
        return;
    cellsH = n;
    resizeTerrain();
}

void RMap::setCellsV(std::int32_t n) {
    if (n == cellsV)
        return;
    cellsV = n;
    resizeTerrain();
}

char RMap::cellAt(std::int32_t x, std::int32_t y) const {
    // Outside the board the result is the zero byte, not the character '0', so it can't be
    // mistaken for a free cell.
    if (!terrain || x < 0 || y < 0 || x >= cellsH || y >= cellsV)
        return 0;
    // Rows lie one after another: with cellsH 10, cell (3, 2) is at 3 + 2 * 10 = 23.
    return terrain[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * cellsH];
}

bool RMap::setTerrainRow(std::int32_t row, const char* digits) {
    if (!terrain || !digits || row < 1 || row > cellsV)
        return false;
    const std::size_t len = std::strlen(digits);
    if (len > static_cast<std::size_t>(cellsH))
        return false;
    char* cells = terrain.get() + static_cast<std::size_t>(row - 1) * cellsH;
    std::memcpy(cells, digits, len);
    // Cells past the end of a short text get the zero byte, which step() treats as a trap. With
    // cellsH 5, "010" gives free, trap 1, free and two trap cells, so a row needs a '0' for each
    // free cell.
    std::memset(cells + len, 0, static_cast<std::size_t>(cellsH) - len);
    return true;
}

// Pictures ------------------------------------------------------------------------------------

QZAnimation* RMap::makePicture(std::int16_t id) {
    // An id of -1 means no picture.
    if (id == -1 || !QZAnimation::sourceURL || !window)
        return nullptr;
    QZIStream* stream = QZAnimation::sourceURL(id);
    if (!stream)
        return nullptr;
    return new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, window);
}

// Centres the picture in a 0-based cell, measured from the map picture's corner, or from (0, 0)
// without one. With the map at x 10, cells 40 wide and a picture 20 wide, column 3 gives 10 + 120
// + 10 = 140.
void RMap::placeInCell(QZTrinket* picture, std::int32_t col, std::int32_t row) {
    if (!picture)
        return;
    std::int32_t ox = 0, oy = 0;
    if (QZTrinket* map = getTrinket(kMapPicture)) {
        ox = map->getX();
        oy = map->getY();
    }
    const QZRect& b = *picture->getBounds();
    const std::int32_t w = b.right - b.left;
    const std::int32_t h = b.bottom - b.top;
    // Script values may be anything: the sums are taken wide and cut to 32 bits.
    const std::int64_t x =
        std::int64_t{ox} + std::int64_t{col} * cellSizeH + (std::int64_t{cellSizeH} - w) / 2;
    const std::int64_t y =
        std::int64_t{oy} + std::int64_t{row} * cellSizeV + (std::int64_t{cellSizeV} - h) / 2;
    picture->setPosition(wrapped(x), wrapped(y));
    recomputeBounds();
}

void RMap::placeStartAndFinish() {
    placeInCell(getTrinket(kStartPicture), startX, startY);
    placeInCell(getTrinket(kFinishPicture), finishX, finishY);
}

void RMap::replacePicture(std::int32_t index, std::int16_t id) {
    // The old picture goes even if the new one can't be made. The caller has to place the new one
    // in its cell.
    removeTrinkets(index);
    QZAnimation* picture = makePicture(id);
    if (!picture)
        return;
    addTrinket(picture, index == kMapPicture ? 0 : 1, index, 1);
}

void RMap::leaveTrail(std::int16_t id) {
    if (QZAnimation* picture = makePicture(id)) {
        addTrinket(picture, 1, nextTrailIndex, 1);
        placeInCell(picture, posX, posY);
    }
    // Counts the step even when it has no picture, so an index stands for a step of the walk.
    ++nextTrailIndex;
}

// Keeps the last walk's trail on view, dimmed, and removes the one before it. The two use separate
// index banks, starting at 100 and 200.
void RMap::dimAndDropTrails() {
    for (const auto* e = getChildren().getHead(); e; e = e->next) {
        const std::int32_t i = e->data->index;
        if (i >= trailBank && i < trailBank + kTrailSize)
            if (auto* a = dynamic_cast<QZAnimation*>(e->data->trinket))
                a->setFrame(2, 0);
    }
    // Switches banks: 300 - 200 = 100 and 300 - 100 = 200. As trailBank starts at 200, the first
    // walk uses 100. Removal waits until the loop over the children is done, so the list doesn't
    // change under it.
    trailBank = 300 - trailBank;
    for (std::int32_t i = trailBank; i < trailBank + kTrailSize; ++i)
        removeTrinkets(i);
    nextTrailIndex = trailBank;
}

// The walk ------------------------------------------------------------------------------------

bool RMap::addMove(std::int32_t direction, std::int32_t length) {
    if (!validDirection(direction) || length < 1) {
        char text[96];
        std::snprintf(text, sizeof text, "RMap - move refused: direction %d, length %d", direction,
                      length);
        QZSobExceptionPostWarning(text, this);
        return false;
    }
    moves.add(new MoveVector{direction, length});
    return true;
}

void RMap::clearMoves() {
    // The locator points into the list, so the walk ends before the moves are flushed.
    stopWalk();
    moves.flush(true);
}

void RMap::post(const char* text) {
    QZSobExceptionPostMessage(text, this);
}

void RMap::postNextMove(const MoveVector& m) {
    char text[80];
    std::snprintf(text, sizeof text, "Next move: direction %d, length %d", m.direction, m.length);
    post(text);
}

void RMap::playSound(std::int16_t id) {
    // An id of -1 is silent, as is a map without a sound source.
    if (id != -1 && soundURLEx)
        soundURLEx(id, nullptr, 0);
}

// Starts from the first queued move, restarting a walk already under way. The moves stay queued,
// so calling it again repeats the route.
void RMap::move() {
    // An empty queue counts as finished at once; position and trails stay as they were. Beyond
    // this point the locator has a first move to read.
    if (moves.isEmpty()) {
        fireFinished();
        return;
    }
    stopWalk();
    QZApp* app = QZApp::getApp();
    if (!app)
        return;
    if (!walkTask) {
        const Link link(this, &RMap::tick);
        walkTask = std::make_unique<QZTask>(&link, 0);
    }
    walkTask->suspended = false;
    // Removed before being added, so the application holds the task once.
    app->removeTask(walkTask.get());
    app->addTask(walkTask.get());
    posX = startX;
    posY = startY;
    dimAndDropTrails();
    moveCursor = std::make_unique<QZListLocator<MoveVector>>(moves);
    stepsLeft = moveCursor->current()->length;
    // The first step is due as soon as the clock passes this tick, not after moveDelay.
    nextStepTime = now();
    walking = 1;
    char text[64];
    std::snprintf(text, sizeof text, "Map starting moves, moves in queue: %d", moves.getCount());
    post("");
    post(text);
    postNextMove(*moveCursor->current());
}

void RMap::stopWalk() {
    // The task is taken off the application but not destroyed, since this can run inside the
    // task's own tick(). move() uses it again.
    if (walkTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(walkTask.get());
        walkTask->suspended = false;
    }
    moveCursor.reset();
    walking = 0;
}

bool RMap::isPaused() const {
    return walking && walkTask && walkTask->suspended;
}

void RMap::tick() {
    if (!walking)
        return;
    // The wrapped difference keeps its sign when the clock wraps: with a due time of 2147483647
    // and a clock of -2147483648 it is 1, so the step is due. An equal time is still too early,
    // hence the wake-up at the due time + 1.
    if (wrapped(static_cast<std::int64_t>(now()) - nextStepTime) <= 0) {
        QZSysWakeAtTick(static_cast<std::uint32_t>(nextStepTime) + 1);
        return;
    }
    // Counted from the due time, not from now, so lateness doesn't add up: with a delay of 60, a
    // step due at 1000 but run at 1005 is followed by one due at 1060.
    nextStepTime = wrapped(static_cast<std::int64_t>(nextStepTime) + moveDelay);
    // Said before the step, whose handlers may delete the map (a walk that ends there leaves
    // one wake-up for nothing).
    QZSysWakeAtTick(static_cast<std::uint32_t>(nextStepTime) + 1);
    step(true);
}

bool RMap::step(bool report) {
    const MoveVector* m = moveCursor ? moveCursor->current() : nullptr;
    if (!m) {
        stopWalk();
        return false;
    }
    const std::int32_t direction = m->direction;
    // The position changes before any test, so the start cell itself is not checked, and after
    // running off the board the position lies outside it.
    if (validDirection(direction)) {
        posX += kDx[direction];
        posY += kDy[direction];
    }
    // Has to come before the cell test: cellAt() gives 0 outside the board, which would read as a
    // trap. A map without terrain ends here on its first step.
    if (!terrain || posX < 0 || posX >= cellsH || posY < 0 || posY >= cellsV) {
        playSound(offMapSoundID);
        stopWalk();
        post("Ran off the board!");
        post("");
        if (report)
            fireFinished();
        return false;
    }
    const char cell = cellAt(posX, posY);
    if (cell != '0') {
        // '3' gives 3, while the zero byte of a short row gives -48. Other values than 1 to 9 end
        // the walk without a sound, and the range test also guards the array index.
        const auto trap = static_cast<std::int8_t>(cell - '0');
        if (trap >= 1 && trap <= 9)
            playSound(trapSoundID[trap]);
        // The walk is ended before "finished" fires, so a handler finds it stopped and may call
        // move() again.
        stopWalk();
        char text[32];
        std::snprintf(text, sizeof text, "Hit trap %d", trap);
        post(text);
        post("");
        if (report)
            fireFinished();
        return false;
    }
    // Taken from the move just walked, so the cell where the route turns shows the direction it
    // was entered from.
    const std::int16_t g = validDirection(direction) ? directionGraphicID[direction] : -1;
    // Counts down the current move: a length of 3 goes 2, 1, 0, and at 0 the next move takes over.
    if (--stepsLeft != 0) {
        leaveTrail(g);
        return true;
    }
    moveCursor->advance(1);
    if (const MoveVector* next = moveCursor->current()) {
        leaveTrail(g);
        stepsLeft = next->length;
        postNextMove(*next);
        post("");
        return true;
    }
    stopWalk();
    // The finish is tested only once the moves are used up; passing over it earlier doesn't end
    // the walk. The finish cell gets no trail picture.
    if (posX == finishX && posY == finishY) {
        post("Hit the finish!");
    } else {
        leaveTrail(g);
        post("Didn't hit anything...");
    }
    post("");
    if (report)
        fireFinished();
    return false;
}

void RMap::fireFinished() {
    // A handler of the event may delete the map; the guard then turns false, and finishedLink must
    // not be touched.
    QZGuard guard(*this);
    fireEvent("finished");
    if (!guard || !finishedLink)
        return;
    // The link may be replaced or cleared during its call: it runs from a shared copy.
    const std::shared_ptr<QZLink> running = finishedLink;
    running->callWith(this);
}

// Works on a paused walk too. Trails, sounds and log messages come as usual, but "finished" is not
// fired.
void RMap::interruptMove() {
    // Every step moves one cell on a bounded board or ends the walk: this ends.
    while (walking)
        step(false);
}

void RMap::pause() {
    if (!walking || !walkTask || walkTask->suspended)
        return;
    walkTask->suspended = true;
    pauseStart = now();
}

void RMap::resume() {
    if (!walking || !walkTask || !walkTask->suspended)
        return;
    walkTask->suspended = false;
    // Moves the due time by the length of the pause, keeping the remaining wait: due at 1000,
    // paused at 980 and resumed at 1500 gives 1520, still 20 ticks ahead.
    nextStepTime = wrapped(static_cast<std::int64_t>(nextStepTime) + now() - pauseStart);
}

void RMap::setFinishedLink(const QZLink* link) {
    finishedLink = link ? std::shared_ptr<QZLink>(link->clone()) : nullptr;
}

// Script interface ----------------------------------------------------------------------------

void RMap::registerInterface() {
    QZMultiTrinket::registerInterface();
    static const QZSDataRow<RMap> kData[] = {
        QZSRow<&RMap::setCellsH, &RMap::cellsH, readIntClamped>{"cellsH"},
        QZSRow<&RMap::setCellSizeH, &RMap::cellSizeH>{"cellSizeH"},
        QZSRow<&RMap::setCellSizeV, &RMap::cellSizeV>{"cellSizeV"},
        QZSRow<&RMap::setCellsV, &RMap::cellsV, readIntClamped>{"cellsV"},
        {"directionGraphicID", &RMap::setDirectionGraphicID, &RMap::getDirectionGraphicID},
        QZSRow<&RMap::setFinishGraphicID, &RMap::finishGraphicID>{"finishGraphicID"},
        QZSRow<&RMap::setFinishX, &RMap::finishX>{"finishX"},
        QZSRow<&RMap::setFinishY, &RMap::finishY>{"finishY"},
        QZSRow<&RMap::setMapGraphicID, &RMap::mapGraphicID>{"mapGraphicID"},
        QZSNumberRow<&RMap::moveDelay, readIntClamped>{"moveDelay"},
        QZSNumberRow<&RMap::offMapSoundID, readIntClamped>{"offMapSoundID"},
        QZSRow<&RMap::setStartGraphicID, &RMap::startGraphicID>{"startGraphicID"},
        QZSRow<&RMap::setStartX, &RMap::startX>{"startX"},
        QZSRow<&RMap::setStartY, &RMap::startY>{"startY"},
        {"trapSoundID", &RMap::setTrapSoundID, &RMap::getTrapSoundID},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RMap> kMethods[] = {
        {"addMove", &RMap::scriptAddMove},
        {"clearMoves", &RMap::scriptClearMoves},
        {"interruptMove", &RMap::scriptInterruptMove},
        {"move", &RMap::scriptMove},
        {"pause", &RMap::scriptPause},
        {"resume", &RMap::scriptResume},
        {"setTerrain", &RMap::scriptSetTerrain},
    };
    addMethods(kMethods);
    // The name has to match the one fireFinished() fires.
    addEvent("finished");
}

void RMap::scriptAddMove() {
    const std::int32_t direction = readIntClamped(nextArg());
    const std::int32_t length = readIntClamped(nextArg());
    addMove(direction, length);
}

void RMap::scriptSetTerrain() {
    const std::int32_t row = readIntClamped(nextArg());
    const std::string digits = nextArg();
    setTerrainRow(row, digits.c_str());
}

void RMap::setCellSizeH(void* v) {
    cellSizeH = readIntClamped(v);
    // Start and finish pictures follow the new cell size; trail pictures already left stay where
    // they are.
    placeStartAndFinish();
}
void RMap::setCellSizeV(void* v) {
    cellSizeV = readIntClamped(v);
    placeStartAndFinish();
}

void RMap::getDirectionGraphicID(void* b) {
    // For an indexed property the index comes from nextArg(), while the value travels through the
    // parameter. An index out of range reads as an empty text and is ignored when set.
    const std::int32_t i = readIntClamped(nextArg());
    if (validDirection(i))
        writeResult(b, directionGraphicID[i]);
    else
        writeResult(b, std::string_view());
}
void RMap::setDirectionGraphicID(void* v) {
    const std::int32_t i = readIntClamped(nextArg());
    if (validDirection(i))
        directionGraphicID[i] = static_cast<std::int16_t>(readIntClamped(v));
}

void RMap::getTrapSoundID(void* b) {
    const std::int32_t i = readIntClamped(nextArg());
    // Indexed by the trap digit itself, which is why there are ten entries for directions' eight.
    if (i >= 0 && i < 10)
        writeResult(b, trapSoundID[i]);
    else
        writeResult(b, std::string_view());
}
void RMap::setTrapSoundID(void* v) {
    const std::int32_t i = readIntClamped(nextArg());
    if (i >= 0 && i < 10)
        trapSoundID[i] = static_cast<std::int16_t>(readIntClamped(v));
}

void RMap::setFinishGraphicID(void* v) {
    // Cut to 16 bits, so 65535 becomes -1, no picture. An unchanged id returns early and doesn't
    // load the picture again.
    const std::int16_t id = static_cast<std::int16_t>(readIntClamped(v));
    if (id == finishGraphicID)
        return;
    finishGraphicID = id;
    replacePicture(kFinishPicture, id);
    placeInCell(getTrinket(kFinishPicture), finishX, finishY);
}
void RMap::setStartGraphicID(void* v) {
    const std::int16_t id = static_cast<std::int16_t>(readIntClamped(v));
    if (id == startGraphicID)
        return;
    startGraphicID = id;
    replacePicture(kStartPicture, id);
    placeInCell(getTrinket(kStartPicture), startX, startY);
}
void RMap::setMapGraphicID(void* v) {
    const std::int16_t id = static_cast<std::int16_t>(readIntClamped(v));
    if (id == mapGraphicID)
        return;
    mapGraphicID = id;
    replacePicture(kMapPicture, id);
    // Both are placed relative to the map picture's corner, so they have to be placed again when
    // it changes.
    placeStartAndFinish();
}

void RMap::setFinishX(void* v) {
    finishX = readIntClamped(v);
    placeInCell(getTrinket(kFinishPicture), finishX, finishY);
}
void RMap::setFinishY(void* v) {
    finishY = readIntClamped(v);
    placeInCell(getTrinket(kFinishPicture), finishX, finishY);
}
void RMap::setStartX(void* v) {
    // A running walk isn't affected: move() copies the start into the position when it begins.
    startX = readIntClamped(v);
    placeInCell(getTrinket(kStartPicture), startX, startY);
}
void RMap::setStartY(void* v) {
    startY = readIntClamped(v);
    placeInCell(getTrinket(kStartPicture), startX, startY);
}
