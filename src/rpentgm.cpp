/*
 * Runs a pentomino board on two character grids of equal size, one for the cells covered now and
 * one for the cells the solution wants covered. Picking up a piece frees its cells, and dropping
 * it snaps it to the nearest cell and marks them, or sends it home if it does not fit. The grid
 * does not record which piece covers a cell, so a piece's cells are worked out from its position
 * and shape, and must be freed before either changes. Script changes to the board's look run
 * between beginChange and endChange, which lift a stamped picture and put it back.
 */
#include "rpentgm.h"

#include "qzalert.h"
#include "qzcanvas.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "qztbkgd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

QZSR sRPentominoGameClass("RPentominoGame", RPentominoGame::create);

using Link = QZLinkToObj<RPentominoGame>;

void warn(const char* text) {
    QZAlert(text, kQZAlertStyle, nullptr);
    QZSobExceptionPostWarning(text, nullptr);
}

// The format must hold exactly one %d. Longer text is cut to fit the buffer.
void warnPiece(const char* format, std::int32_t n) {
    char text[96];
    std::snprintf(text, sizeof text, format, n);
    warn(text);
}

// Edges and positions are computed in 64 bits and then held at the 32-bit limits, so huge script
// values cannot wrap to the other side.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Division to the nearest, halves away from the cell's start; b is not 0.
std::int64_t roundedDivision(std::int64_t a, std::int64_t b) {
    // With b at 20, 9 gives 0 and 10 gives 1, while -10 gives 0 and -11 gives -1. A piece up to
    // half a cell left of the board therefore still counts as being in column 0.
    return a >= 0 ? (a + b / 2) / b : (a - b / 2 + 1) / b;
}

// C++ division cuts toward zero, so a negative quotient with a remainder is lowered by one: -1 by
// 20 gives -1, not 0, and -20 by 20 stays -1.
std::int64_t floorDivision(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void writeEmpty(void* b) {
    QZScriptableObject::writeResult(b, std::string_view(""));
}

} // namespace

// The cell size starts at 0, so the bounds are a single point and no piece can lie on the board
// until the script sets both sizes. The cell counts must be set before newBoard, which sizes the
// grids from them.
RPentominoGame::RPentominoGame(std::int32_t x, std::int32_t y, std::int32_t z, QZTrinketWindow* w)
    : QZTrinket(w, kQZRedrawRegion) {
    cellsH = cellsV = 20;
    cellWidth = cellHeight = 0;
    bounds = QZRect(x, y, x, y);
    setZ(z);
    setMovable(0);
    corralled = 0;
    pressCursor = nullptr;
    hoverCursor = nullptr;
    std::fill(std::begin(pieceIDs), std::end(pieceIDs), static_cast<std::int16_t>(-1));
    newBoard();
    if (window)
        window->updateHoverAtPointer();
}

RPentominoGame::~RPentominoGame() {
    // The background stamp is taken back first, while the game is still whole. toolPiece is a
    // plain pointer into pieces, so it is cleared before they go.
    unstamp();
    board.clear();
    solution.clear();
    flipper.reset(nullptr);
    rotater.reset(nullptr);
    solutionBox.reset(nullptr);
    toolPiece = nullptr;
    for (auto& p : pieces)
        p.reset(nullptr);
}

QZScriptableObject* RPentominoGame::create() {
    // Each argument is read in its own statement because C++ leaves the order of evaluation inside
    // a call's argument list open, and nextArg depends on that order.
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    const std::int32_t z = readIntClamped(nextArg());
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!w)
        return nullptr;
    return new RPentominoGame(x, y, z, w);
}

// Both grids are stored row by row, so a cell's index is row * cellsH + column. A '-' is a free or
// unwanted cell.
void RPentominoGame::newBoard() {
    const auto cells = static_cast<std::size_t>(cellsH) * static_cast<std::size_t>(cellsV);
    board.assign(cells, '-');
    solution.assign(cells, '-');
}

// The top left corner stays fixed and the size follows from the cells: 20 columns of 30 starting
// at 100 end at 700.
QZRect RPentominoGame::boardBounds() const {
    const std::int64_t x = bounds.left, y = bounds.top;
    return QZRect(bounds.left, bounds.top,
                  clamp32(x + static_cast<std::int64_t>(cellsH) * cellWidth),
                  clamp32(y + static_cast<std::int64_t>(cellsV) * cellHeight));
}

PentominoPiece* RPentominoGame::piece(std::int32_t n) const {
    return n >= 1 && n <= kPentominoPieces ? pieces[n - 1].get() : nullptr;
}

// Turns the script's piece number, counted from 1, into an array index, or -1 if it is out of
// range. It uses up one script argument, so call it once and before reading later ones.
std::int32_t RPentominoGame::pieceIndexArg() {
    const std::int32_t n = readIntClamped(nextArg());
    return n >= 1 && n <= kPentominoPieces ? n - 1 : -1;
}

// ---- the board

bool RPentominoGame::cellUnderPiece(PentominoPiece* p, std::int32_t& column,
                                    std::int32_t& row) const {
    if (!p || cellWidth == 0 || cellHeight == 0)
        return false;
    // The cell nearest the piece's top left corner is taken. With the board at 100 and cells 20
    // wide, a piece at 129 is in column 1 and one at 131 in column 2.
    const std::int64_t c =
        roundedDivision(static_cast<std::int64_t>(p->getBounds()->left) - bounds.left, cellWidth);
    const std::int64_t r =
        roundedDivision(static_cast<std::int64_t>(p->getBounds()->top) - bounds.top, cellHeight);
    // The whole box around the shape must be on the board, which lets callers index the grid
    // without checks. A piece 3 wide fits in column 17 of 20, since 17 + 3 - 1 is 19, but not in
    // 18. The outputs are written on success alone.
    if (c < 0 || c + p->shapeWidth() - 1 >= cellsH || r < 0 || r + p->shapeHeight() - 1 >= cellsV)
        return false;
    column = static_cast<std::int32_t>(c);
    row = static_cast<std::int32_t>(r);
    return true;
}

// Needs a column and row already known to keep the shape's box on the board. Empty corners of that
// box do not count, so pieces can interlock. The piece's own cells must be freed first, or it
// would collide with itself.
bool RPentominoGame::pieceFits(PentominoPiece* p, std::int32_t column, std::int32_t row) const {
    for (std::int32_t r = 0; r < p->shapeHeight(); ++r)
        for (std::int32_t c = 0; c < p->shapeWidth(); ++c)
            if (p->covers(r, c) &&
                board[static_cast<std::size_t>(row + r) * cellsH + (column + c)] != '-')
                return false;
    return true;
}

// Marks cells without checking them, so the caller must have tested the place with pieceFits.
// False means the "solved" handler deleted the game, and the caller must then touch neither the
// game nor its pieces.
bool RPentominoGame::stampPiece(PentominoPiece* p, std::int32_t column, std::int32_t row) {
    p->setPosition(clamp32(bounds.left + static_cast<std::int64_t>(column) * cellWidth),
                   clamp32(bounds.top + static_cast<std::int64_t>(row) * cellHeight));
    for (std::int32_t r = 0; r < p->shapeHeight(); ++r)
        for (std::int32_t c = 0; c < p->shapeWidth(); ++c)
            if (p->covers(r, c))
                board[static_cast<std::size_t>(row + r) * cellsH + (column + c)] = 'X';
    if (!isSolved())
        return true;
    QZGuard alive(*this);
    fireEvent("solved");
    return static_cast<bool>(alive);
}

void RPentominoGame::unstampPiece(PentominoPiece* p, std::int32_t column, std::int32_t row) {
    for (std::int32_t r = 0; r < p->shapeHeight(); ++r)
        for (std::int32_t c = 0; c < p->shapeWidth(); ++c)
            if (p->covers(r, c))
                board[static_cast<std::size_t>(row + r) * cellsH + (column + c)] = '-';
}

// Compares covered with wanted cells and ignores which piece lies where, so any arrangement that
// fills the same cells solves the puzzle.
bool RPentominoGame::isSolved() const {
    for (std::size_t i = 0; i < board.size(); ++i)
        if ((board[i] != '-') != (solution[i] != '-'))
            return false;
    return true;
}

void RPentominoGame::playSound(std::int16_t id) const {
    if (id != -1 && soundURLEx)
        soundURLEx(id, nullptr, 0);
}

// ---- the pieces' mouse links

void RPentominoGame::onPiecePickedUp(void* v) {
    auto* p = static_cast<PentominoPiece*>(v);
    std::int32_t column = 0, row = 0;
    // The cells are freed at the start of the drag, while the piece still has its old position and
    // view. Otherwise its own marks could block the drop.
    if (cellUnderPiece(p, column, row))
        unstampPiece(p, column, row);
    playSound(piecePickedUpSoundID);
    // The event comes last because its handler may run script, and nothing in this method needs
    // the game afterwards.
    fireEvent("piecePickedUp");
}

// Drag messages keep coming while a piece lies over a tool, so toolPiece acts as a latch: the
// first contact turns the piece once, and further turns wait until a dragged piece touches neither
// tool. If both tools are touched at once, the flipper wins.
void RPentominoGame::onPieceDragged(void* v) {
    auto* p = static_cast<PentominoPiece*>(v);
    const bool overFlipper = flipper && p->intersects(flipper.get());
    const bool overRotater = rotater && p->intersects(rotater.get());
    if (!toolPiece && overFlipper) {
        toolPiece = p;
        p->flip();
        playSound(pieceFlippedSoundID);
    } else if (!toolPiece && overRotater) {
        toolPiece = p;
        p->rotate();
        playSound(pieceRotatedSoundID);
    } else if (toolPiece && !overFlipper && !overRotater) {
        toolPiece = nullptr;
    }
}

void RPentominoGame::onPieceDropped(void* v) {
    auto* p = static_cast<PentominoPiece*>(v);
    std::int32_t column = 0, row = 0;
    // The order of the two tests matters, as pieceFits indexes the grid with the column and row
    // that cellUnderPiece has checked.
    if (cellUnderPiece(p, column, row) && pieceFits(p, column, row)) {
        // A "solved" handler may delete the game, and with it the piece.
        if (!stampPiece(p, column, row))
            return;
        playSound(pieceSnappedSoundID);
    } else {
        p->goHome();
        playSound(pieceGoHomeSoundID);
    }
}

// ---- pictures and cursors

QZAnimation* RPentominoGame::loadPicture(std::int16_t id) const {
    // The caller owns the returned picture. Null means that there is no picture source, window or
    // stream, and the setters below then keep what they had.
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!QZAnimation::sourceURL || !w)
        return nullptr;
    QZIStream* stream = QZAnimation::sourceURL(id);
    if (!stream)
        return nullptr;
    return new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w);
}

// An ID of -1 selects the default cursor. For other IDs cursorURL is called directly, so callers
// must first check that it is set.
void RPentominoGame::applyPressCursor(PentominoPiece* p) const {
    p->pressCursor =
        pieceGrabAOCursorID == -1 ? QZTrinket::defaultPressCursor : cursorURL(pieceGrabAOCursorID);
}

void RPentominoGame::applyHoverCursor(PentominoPiece* p) const {
    p->hoverCursor =
        pieceSpotAOCursorID == -1 ? QZTrinket::defaultHoverCursor : cursorURL(pieceSpotAOCursorID);
}

void RPentominoGame::updateHoverAtPointer() {
    if (window)
        window->updateHoverAtPointer();
}

// ---- drawing and stamping

void RPentominoGame::drawSolutionCells(const QZRect& area, QZMemCanvas* into) {
    // Serves both outputs: with a canvas it paints into that, and with null it draws to the
    // window, clipped to the board.
    QZAnimation* box = solutionBox.get();
    if (!box || cellWidth <= 0 || cellHeight <= 0 || area.right <= area.left ||
        area.bottom <= area.top)
        return;
    // Only the cells whose picture can meet the area.
    const std::int64_t boxW = std::max(0, box->getBounds()->right - box->getBounds()->left);
    const std::int64_t boxH = std::max(0, box->getBounds()->bottom - box->getBounds()->top);
    const std::int64_t x = bounds.left, y = bounds.top;
    // The picture may be wider than a cell, so the first column is moved left by its width. With
    // the board at 100, cells of 20 and a picture of 30, an area from 250 to 300 needs columns 6
    // to 10.
    const std::int64_t c0 =
        std::max<std::int64_t>(0, floorDivision(area.left - boxW - x, cellWidth));
    // Rounding down matters here: an area ending at 95 on a board at 100 gives -1 and an empty
    // loop, where plain division would give 0 and draw column 0.
    const std::int64_t c1 =
        std::min<std::int64_t>(cellsH - 1, floorDivision(area.right - x, cellWidth));
    const std::int64_t r0 =
        std::max<std::int64_t>(0, floorDivision(area.top - boxH - y, cellHeight));
    const std::int64_t r1 =
        std::min<std::int64_t>(cellsV - 1, floorDivision(area.bottom - y, cellHeight));
    // Where pictures are larger than their cells they overlap, and this order decides which one
    // ends up on top.
    for (std::int64_t c = c0; c <= c1; ++c)
        for (std::int64_t r = r0; r <= r1; ++r) {
            if (solution[static_cast<std::size_t>(r * cellsH + c)] == '-')
                continue;
            const auto px = static_cast<std::int32_t>(x + c * cellWidth);
            const auto py = static_cast<std::int32_t>(y + r * cellHeight);
            if (into)
                box->drawInto(px, py, into);
            else
                box->drawAtClipped(QZPoint(px, py), bounds);
        }
}

void RPentominoGame::draw() {
    // The board can reach beyond the window, so the area is cut to the back buffer before the
    // cells are chosen.
    QZRect area = bounds;
    if (QZMemCanvas* buffer = window ? window->getBackBuffer() : nullptr)
        area = area.intersection(QZRect(0, 0, buffer->getWidth(), buffer->getHeight()));
    if (area.equals(QZRect::emptyRect))
        return;
    drawSolutionCells(area, nullptr);
}

// Paints the solution cells into the background and then hides the game, as the background now
// shows them. A second call does nothing, so stamps do not pile up.
void RPentominoGame::stamp() {
    if (isStamped())
        return;
    if (QZMemCanvas* canvas = pushBackgroundStamp())
        drawSolutionCells(QZRect(0, 0, canvas->getWidth(), canvas->getHeight()), canvas);
    setVisible(0);
    setUpdateState(0);
}

void RPentominoGame::unstamp() {
    if (!isStamped())
        return;
    popBackgroundStamp();
    setVisible(1);
    invalidate();
}

// Must run before anything that alters the drawn picture and be paired with endChange. It lifts
// the stamp, so the old cells leave the background, and invalidates the old bounds while they are
// still known. The result has to be handed to endChange.
bool RPentominoGame::beginChange() {
    const bool wasStamped = isStamped() != 0;
    unstamp();
    invalidate();
    return wasStamped;
}

void RPentominoGame::endChange(bool wasStamped) {
    // The guard covers setBounds: if the game is gone after that call, no member may be used. The
    // new bounds are invalidated next, and a board that was stamped is stamped again with the new
    // picture.
    QZGuard alive(*this);
    setBounds(boardBounds());
    if (!alive)
        return;
    invalidate();
    if (wasStamped)
        stamp();
}

// ---- script interface

void RPentominoGame::registerInterface() {
    QZTrinket::registerInterface();
    // The piece cell rows ignore values written to them; a script places a piece with
    // setPieceCellXY instead.
    static const QZSDataRow<RPentominoGame> kData[] = {
        QZSRow<&RPentominoGame::setCellsHText, &RPentominoGame::cellsH>{"cellsH"},
        QZSRow<&RPentominoGame::setCellsVText, &RPentominoGame::cellsV>{"cellsV"},
        QZSRow<&RPentominoGame::setCellHeightText, &RPentominoGame::cellHeight>{"cellHeight"},
        QZSRow<&RPentominoGame::setCellWidthText, &RPentominoGame::cellWidth>{"cellWidth"},
        {"flipperGraphicID", &RPentominoGame::setFlipperText, &RPentominoGame::getFlipperText},
        QZSRow<kQZSIgnoreValue, &RPentominoGame::getPieceCellXText>{"pieceCellX"},
        QZSRow<kQZSIgnoreValue, &RPentominoGame::getPieceCellYText>{"pieceCellY"},
        QZSNumberRow<&RPentominoGame::pieceFlippedSoundID, readIntClamped>{"pieceFlippedSoundID"},
        QZSNumberRow<&RPentominoGame::pieceGoHomeSoundID, readIntClamped>{"pieceGoHomeSoundID"},
        QZSRow<&RPentominoGame::setGrabCursor, &RPentominoGame::pieceGrabAOCursorID>{
            "pieceGrabAOCursorID"},
        {"pieceGraphicID", &RPentominoGame::setPieceGraphicText,
         &RPentominoGame::getPieceGraphicText},
        {"pieceIsAnchored", &RPentominoGame::setPieceAnchoredText,
         &RPentominoGame::getPieceAnchoredText},
        QZSNumberRow<&RPentominoGame::piecePickedUpSoundID, readIntClamped>{"piecePickedUpSoundID"},
        QZSNumberRow<&RPentominoGame::pieceRotatedSoundID, readIntClamped>{"pieceRotatedSoundID"},
        QZSNumberRow<&RPentominoGame::pieceSnappedSoundID, readIntClamped>{"pieceSnappedSoundID"},
        QZSRow<&RPentominoGame::setSpotCursor, &RPentominoGame::pieceSpotAOCursorID>{
            "pieceSpotAOCursorID"},
        QZSRow<&RPentominoGame::setPiecesVisibleText, &RPentominoGame::piecesVisible>{
            "piecesVisible"},
        {"pieceView", &RPentominoGame::setPieceViewText, &RPentominoGame::getPieceViewText},
        {"rotaterGraphicID", &RPentominoGame::setRotaterText, &RPentominoGame::getRotaterText},
        {"solutionBoxGraphicID", &RPentominoGame::setSolutionBoxText,
         &RPentominoGame::getSolutionBoxText},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RPentominoGame> kMethods[] = {
        {"reset", &RPentominoGame::scriptReset},
        {"setPieceCellXY", &RPentominoGame::scriptSetPieceCellXY},
        {"setPieceHomeBox", &RPentominoGame::scriptSetPieceHomeBox},
        {"setSolutionString", &RPentominoGame::scriptSetSolutionString},
        {"stamp", &RPentominoGame::scriptStamp},
        {"unstamp", &RPentominoGame::scriptUnstamp},
    };
    addMethods(kMethods);
    addEvent("piecePickedUp");
    addEvent("solved");
}

void RPentominoGame::setCellsHText(void* v) {
    setCells(cellsH, static_cast<const char*>(v), "cellsH");
}
void RPentominoGame::setCellsVText(void* v) {
    setCells(cellsV, static_cast<const char*>(v), "cellsV");
}

// Shared by both directions, with field referring to cellsH or cellsV. A rejected number leaves
// the board as it was.
void RPentominoGame::setCells(std::int32_t& field, const char* text, const char* name) {
    const std::int32_t n = readIntClamped(text);
    char message[80];
    if (n <= 0) {
        std::snprintf(message, sizeof message, "RPentominoGame: %s must be greater than 0", name);
        warn(message);
        return;
    }
    if (n > kMaxCells) {
        std::snprintf(message, sizeof message, "RPentominoGame: %s must be at most %d", name,
                      kMaxCells);
        warn(message);
        return;
    }
    // Setting the same count again must not wipe the placed pieces' marks and the solution.
    if (n == field)
        return;
    // The count has to change before newBoard, which sizes the grids from it. The bounds still
    // have their old value here, so beginChange invalidates the right area.
    field = n;
    // What was placed and the solution are forgotten; the pieces stay where they are.
    const bool wasStamped = beginChange();
    newBoard();
    endChange(wasStamped);
}

// The grids do not depend on the cell size, so they are kept and just the bounds and the drawing
// change. At 0 or below no solution cells are drawn.
void RPentominoGame::setCellHeightText(void* v) {
    const bool wasStamped = beginChange();
    cellHeight = readIntClamped(v);
    endChange(wasStamped);
}
void RPentominoGame::setCellWidthText(void* v) {
    const bool wasStamped = beginChange();
    cellWidth = readIntClamped(v);
    endChange(wasStamped);
}

void RPentominoGame::getFlipperText(void* b) {
    writeResult(b, flipper ? flipperID : -1);
}
void RPentominoGame::setFlipperText(void* v) {
    // The ID is narrowed to 16 bits. The new picture is loaded before the old one is dropped, so a
    // failed load changes nothing.
    const auto id = static_cast<std::int16_t>(readIntClamped(v));
    QZAnimation* a = loadPicture(id);
    if (!a)
        return;
    flipper.reset(nullptr);
    a->corralled = 0;
    // The flipper is neither movable nor touchy; it serves as an area that onPieceDragged tests
    // pieces against.
    a->setMovable(0);
    a->setTouchy(0);
    flipper.reset(a);
    flipperID = id;
}
void RPentominoGame::getRotaterText(void* b) {
    writeResult(b, rotater ? rotaterID : -1);
}
void RPentominoGame::setRotaterText(void* v) {
    const auto id = static_cast<std::int16_t>(readIntClamped(v));
    QZAnimation* a = loadPicture(id);
    if (!a)
        return;
    rotater.reset(nullptr);
    // Set up like the flipper, since it too is there just to be touched by a dragged piece.
    a->corralled = 0;
    a->setMovable(0);
    a->setTouchy(0);
    rotater.reset(a);
    rotaterID = id;
}
void RPentominoGame::getSolutionBoxText(void* b) {
    writeResult(b, solutionBox ? solutionBoxID : -1);
}
void RPentominoGame::setSolutionBoxText(void* v) {
    const auto id = static_cast<std::int16_t>(readIntClamped(v));
    QZAnimation* a = loadPicture(id);
    if (!a)
        return;
    a->corralled = 0;
    // The box is a pattern that drawSolutionCells repeats for each wanted cell, so it must not
    // show itself at its own position.
    a->setVisible(0);
    // Begun after the load has succeeded, so a failure does not disturb the stamp. The change is
    // needed because a stamped board still shows the old box.
    const bool wasStamped = beginChange();
    solutionBox.reset(nullptr);
    solutionBox.reset(a);
    solutionBoxID = id;
    endChange(wasStamped);
}

void RPentominoGame::getPieceCellXText(void* b) {
    // Piece numbers count from 1, but the column written back counts from 0. A bad number, a
    // missing piece or one off the board gives empty text.
    const std::int32_t i = pieceIndexArg();
    std::int32_t column = 0, row = 0;
    if (i >= 0 && cellUnderPiece(pieces[i].get(), column, row))
        writeResult(b, column);
    else
        writeEmpty(b);
}
void RPentominoGame::getPieceCellYText(void* b) {
    const std::int32_t i = pieceIndexArg();
    std::int32_t column = 0, row = 0;
    if (i >= 0 && cellUnderPiece(pieces[i].get(), column, row))
        writeResult(b, row);
    else
        writeEmpty(b);
}

void RPentominoGame::getPieceGraphicText(void* b) {
    const std::int32_t i = pieceIndexArg();
    if (i < 0)
        writeEmpty(b);
    else
        writeResult(b, pieces[i] ? pieceIDs[i] : -1);
}

void RPentominoGame::setPieceGraphicText(void* v) {
    const std::int32_t i = pieceIndexArg();
    if (i < 0) {
        warn("RPentominoGame: invalid piece number");
        return;
    }
    const auto id = static_cast<std::int16_t>(readIntClamped(v));
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    // The stream is opened before the old piece is touched, so an ID without a picture leaves that
    // piece in play.
    QZIStream* stream = QZAnimation::sourceURL && w ? QZAnimation::sourceURL(id) : nullptr;
    if (!stream)
        return;
    if (PentominoPiece* old = pieces[i].get()) {
        // The cells of a piece that goes are free again.
        std::int32_t column = 0, row = 0;
        if (cellUnderPiece(old, column, row))
            unstampPiece(old, column, row);
        // The latch would otherwise point to a destroyed piece.
        if (toolPiece == old)
            toolPiece = nullptr;
        pieces[i].reset(nullptr);
    }
    // The piece number picks the shape and the ID just the picture, so changing the graphic never
    // changes which cells are covered in a given view.
    auto* p = new PentominoPiece(pentominoShapeBlock(i), stream);
    pieces[i].reset(p);
    pieceIDs[i] = id;
    p->setZ(getZ() + 1);
    p->corralled = 0;
    // Home boxes are stored per piece number, so a script may set them before the piece exists.
    p->setHomeBox(homeBoxes[i]);
    struct Hook {
        QZLink*& slot;
        Link::MemberWithArg member;
    };
    // The slots are references to the piece's own link pointers, so QZLinkReplace changes the
    // piece and not a copy. Each link carries the piece as its argument, which is what the
    // handlers get as v.
    const Hook hooks[] = {
        {p->mouseDownLink, &RPentominoGame::onPiecePickedUp},
        {p->mouseDragLink, &RPentominoGame::onPieceDragged},
        {p->mouseUpLink, &RPentominoGame::onPieceDropped},
    };
    for (const Hook& h : hooks) {
        const Link link(this, h.member, p);
        QZLinkReplace(h.slot, &link);
    }
    if (cursorURL) {
        applyPressCursor(p);
        applyHoverCursor(p);
        updateHoverAtPointer();
    }
}

void RPentominoGame::getPieceAnchoredText(void* b) {
    const std::int32_t i = pieceIndexArg();
    if (i < 0 || !pieces[i])
        writeEmpty(b);
    else
        writeResult(b, pieces[i]->isTouchy() ? 0 : 1);
}
void RPentominoGame::setPieceAnchoredText(void* v) {
    const std::int32_t i = pieceIndexArg();
    if (i < 0 || !pieces[i]) {
        warn("RPentominoGame: invalid piece number");
        return;
    }
    // Anchored is the opposite of touchy: any value but 0 makes the piece untouchable, and
    // scriptReset then leaves it in place.
    pieces[i]->setTouchy(readIntClamped(v) == 0 ? 1 : 0);
}

void RPentominoGame::getPieceViewText(void* b) {
    const std::int32_t i = pieceIndexArg();
    if (i < 0)
        writeEmpty(b);
    else
        writeResult(b, pieces[i] ? pieces[i]->orientation() : 0);
}
void RPentominoGame::setPieceViewText(void* v) {
    const std::int32_t i = pieceIndexArg();
    PentominoPiece* p = i >= 0 ? pieces[i].get() : nullptr;
    if (!p) {
        warn("RPentominoGame: invalid piece number");
        return;
    }
    std::int32_t column = 0, row = 0;
    const bool wasOnBoard = cellUnderPiece(p, column, row);
    // The old cells must be freed before the turn, because the shape's cells depend on the view.
    if (wasOnBoard)
        unstampPiece(p, column, row);
    p->setOrientation(readIntClamped(v));
    // The piece keeps its top left cell if the new shape fits there. The edges are tested again as
    // the box can grow: at column 18 of 20 a width of 2 fits, but a width of 4 would reach column
    // 21. A piece that does not fit, or was not on the board, goes home.
    if (wasOnBoard && column + p->shapeWidth() - 1 < cellsH &&
        row + p->shapeHeight() - 1 < cellsV && pieceFits(p, column, row))
        stampPiece(p, column, row);
    else
        p->goHome();
}

void RPentominoGame::setPiecesVisibleText(void* v) {
    piecesVisible = readIntClamped(v);
    for (auto& p : pieces)
        if (p)
            p->setVisible(piecesVisible);
}

void RPentominoGame::setGrabCursor(void* v) {
    // The ID is kept even while cursorURL is missing, so that pieces made later can use it.
    pieceGrabAOCursorID = static_cast<std::int16_t>(readIntClamped(v));
    if (!cursorURL)
        return;
    for (auto& p : pieces)
        if (p)
            applyPressCursor(p.get());
}
void RPentominoGame::setSpotCursor(void* v) {
    pieceSpotAOCursorID = static_cast<std::int16_t>(readIntClamped(v));
    if (!cursorURL)
        return;
    for (auto& p : pieces)
        if (p)
            applyHoverCursor(p.get());
    // The pointer may already rest on a piece, which should show the new cursor without waiting
    // for a move.
    updateHoverAtPointer();
}

void RPentominoGame::scriptReset() {
    for (auto& held : pieces) {
        PentominoPiece* p = held.get();
        std::int32_t column = 0, row = 0;
        // Anchored pieces and pieces off the board stay as they are. The cells are freed before
        // goHome, since the position that identifies them is lost after it.
        if (p && p->isTouchy() && cellUnderPiece(p, column, row)) {
            unstampPiece(p, column, row);
            p->goHome();
        }
    }
}

void RPentominoGame::scriptSetPieceCellXY() {
    const std::int32_t n = readIntClamped(nextArg());
    const std::int32_t column = readIntClamped(nextArg());
    const std::int32_t row = readIntClamped(nextArg());
    if (n < 1 || n > kPentominoPieces) {
        warn("RPentominoGame: invalid piece number");
        return;
    }
    // The range test that follows adds the shape's size in 64 bits, so a column near the 32-bit
    // limit cannot overflow and pass as valid.
    PentominoPiece* p = pieces[n - 1].get();
    if (!p) {
        warnPiece("RPentominoGame: no piece for piece number %d", n);
        return;
    }
    // With a cell size of 0 no position is on the board.
    if (cellWidth == 0 || cellHeight == 0 || column < 0 ||
        static_cast<std::int64_t>(column) + p->shapeWidth() - 1 >= cellsH || row < 0 ||
        static_cast<std::int64_t>(row) + p->shapeHeight() - 1 >= cellsV) {
        warnPiece("RPentominoGame: invalid (X,Y) for piece %d", n);
        return;
    }
    std::int32_t oldColumn = 0, oldRow = 0;
    // Freeing the old cells first lets a piece shift by one cell, where its new place overlaps its
    // old one. If another piece is in the way, it goes home instead of back to the old cell.
    if (cellUnderPiece(p, oldColumn, oldRow))
        unstampPiece(p, oldColumn, oldRow);
    if (pieceFits(p, column, row))
        stampPiece(p, column, row);
    else
        p->goHome();
}

void RPentominoGame::scriptSetPieceHomeBox() {
    const std::int32_t n = readIntClamped(nextArg());
    const std::int32_t left = readIntClamped(nextArg());
    const std::int32_t top = readIntClamped(nextArg());
    const std::int32_t right = readIntClamped(nextArg());
    const std::int32_t bottom = readIntClamped(nextArg());
    if (n < 1 || n > kPentominoPieces) {
        warn("RPentominoGame: invalid piece number");
        return;
    }
    // Kept even when there is no such piece yet; setPieceGraphicText hands it over later. An
    // existing piece moves to the new home at once.
    homeBoxes[n - 1] = QZRect(left, top, right, bottom);
    if (PentominoPiece* p = pieces[n - 1].get()) {
        p->setHomeBox(homeBoxes[n - 1]);
        p->goHome();
    }
}

// Sets one row of the wanted cells, counted from 0, where '-' means blank and any other character
// a wanted cell. Text shorter than the row changes just its first columns, so four characters on a
// 20-column board leave columns 4 to 19 as they were.
void RPentominoGame::scriptSetSolutionString() {
    const std::int32_t row = readIntClamped(nextArg());
    const std::string text = nextArg();
    if (row < 0 || row >= cellsV) {
        warn("RPentominoGame: invalid row number");
        return;
    }
    if (text.size() > static_cast<std::size_t>(cellsH)) {
        warn("RPentominoGame: solution string too long");
        return;
    }
    const bool wasStamped = beginChange();
    // With 20 columns, row 2 starts at index 40. The row and length checks above keep the copy
    // inside that row.
    std::memcpy(solution.data() + static_cast<std::size_t>(row) * cellsH, text.data(), text.size());
    endChange(wasStamped);
}
