// The pentomino puzzle: a board of cells at the game's position, a solution pattern of cells
// to cover, and twelve pieces that the player drags onto the board, where a piece snaps to the
// nearest cell when it lies wholly on the board and covers no covered cell. A piece passed
// over the flipper is mirrored, over the rotater turned. "solved" fires when the covered cells
// are exactly the solution's.
#pragma once

#include <cstdint>
#include <vector>

#include "heldtrk.h"
#include "qzanim.h"
#include "qzao.h"
#include "qzhook.h"
#include "qzrect.h"
#include "rpento.h"

class QZCursor;
class QZLink;

class RPentominoGame : public QZTrinket {
public:
    using CursorURL = QZCursor* (*)(std::int16_t id);
    // play(sound id, completion link or null, loop flag) -> handle, -1 when nothing plays.
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);

    // The largest number of cells on a side.
    static constexpr std::int32_t kMaxCells = 1024;

    RPentominoGame(std::int32_t x, std::int32_t y, std::int32_t z, QZTrinketWindow* window);
    ~RPentominoGame() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void stamp() override;
    void unstamp() override;
    void draw() override;

    // The cell under a piece: false when a cell size is 0 or the shape would not lie wholly on
    // the board there.
    bool cellUnderPiece(PentominoPiece* piece, std::int32_t& column, std::int32_t& row) const;
    bool pieceFits(PentominoPiece* piece, std::int32_t column, std::int32_t row) const;
    // Answers false when a handler of "solved" deleted the game.
    bool stampPiece(PentominoPiece* piece, std::int32_t column, std::int32_t row);
    void unstampPiece(PentominoPiece* piece, std::int32_t column, std::int32_t row);
    // Covered exactly where the solution asks.
    bool isSolved() const;

    // Piece n (1 to 12), or null.
    PentominoPiece* piece(std::int32_t n) const;
    QZAnimation* getFlipper() const { return flipper.get(); }
    QZAnimation* getRotater() const { return rotater.get(); }
    QZAnimation* getSolutionBox() const { return solutionBox.get(); }
    std::int32_t getCellsH() const { return cellsH; }
    std::int32_t getCellsV() const { return cellsV; }
    // Board and solution cells, row-major.
    const std::vector<char>& getBoard() const { return board; }
    const std::vector<char>& getSolution() const { return solution; }

    static void setCursorURL(CursorURL hook) { cursorURL.set(hook); }
    static CursorURL getCursorURL() { return cursorURL.get(); }
    static void setSoundURLEx(SoundURLEx hook) { soundURLEx.set(hook); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setStopSoundURL(StopSoundURL hook) { stopSoundURL.set(hook); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }
    static QZScriptableObject* create();

private:
    void onPiecePickedUp(void* piece);
    void onPieceDragged(void* piece);
    void onPieceDropped(void* piece);
    void playSound(std::int16_t id) const;
    void newBoard();
    // Around a change of the board, the cells, the solution or its picture: takes the game out
    // of the background, then sets the bounds for the cells and redraws; a game that was
    // stamped is stamped again.
    bool beginChange();
    void endChange(bool wasStamped);
    QZRect boardBounds() const;
    QZAnimation* loadPicture(std::int16_t id) const;
    void applyPressCursor(PentominoPiece* p) const;
    void applyHoverCursor(PentominoPiece* p) const;
    void updateHoverAtPointer();
    void drawSolutionCells(const QZRect& clip, QZMemCanvas* into);
    // Piece number argument of a script call: 1 to 12 as 0 to 11, else -1.
    static std::int32_t pieceIndexArg();
    void setCellsHText(void* v);
    void setCellsVText(void* v);
    void setCells(std::int32_t& field, const char* text, const char* message);
    void setCellHeightText(void* v);
    void setCellWidthText(void* v);
    void getFlipperText(void* b);
    void setFlipperText(void* v);
    void getRotaterText(void* b);
    void setRotaterText(void* v);
    void getSolutionBoxText(void* b);
    void setSolutionBoxText(void* v);
    void getPieceCellXText(void* b);
    void getPieceCellYText(void* b);
    void getPieceGraphicText(void* b);
    void setPieceGraphicText(void* v);
    void getPieceAnchoredText(void* b);
    void setPieceAnchoredText(void* v);
    void getPieceViewText(void* b);
    void setPieceViewText(void* v);
    void setPiecesVisibleText(void* v);
    void setGrabCursor(void* v);
    void setSpotCursor(void* v);
    void scriptReset();
    void scriptSetPieceCellXY();
    void scriptSetPieceHomeBox();
    void scriptSetSolutionString();
    void scriptStamp() { stamp(); }
    void scriptUnstamp() { unstamp(); }

    std::int32_t piecesVisible = 1;
    std::int32_t cellHeight = 0;
    std::int32_t cellWidth = 0;
    std::vector<char> board;
    std::vector<char> solution;
    HeldTrinket<QZAnimation> flipper;
    HeldTrinket<QZAnimation> rotater;
    HeldTrinket<QZAnimation> solutionBox;
    std::int16_t flipperID = -1;
    std::int16_t rotaterID = -1;
    std::int16_t solutionBoxID = -1;
    QZRect homeBoxes[kPentominoPieces];
    PentominoPiece* toolPiece = nullptr; // one of the pieces; compared, never followed
    HeldTrinket<PentominoPiece> pieces[kPentominoPieces];
    std::int16_t pieceIDs[kPentominoPieces];
    std::int16_t pieceFlippedSoundID = -1;
    std::int16_t pieceGoHomeSoundID = -1;
    std::int16_t pieceGrabAOCursorID = -1;
    std::int16_t piecePickedUpSoundID = -1;
    std::int16_t pieceRotatedSoundID = -1;
    std::int16_t pieceSnappedSoundID = -1;
    std::int16_t pieceSpotAOCursorID = -1;
    std::int32_t cellsH = 20;
    std::int32_t cellsV = 20;

    static inline QZClassHook<CursorURL> cursorURL;
    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZClassHook<StopSoundURL> stopSoundURL;
};
