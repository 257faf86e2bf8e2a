// A piece of the pentomino game: an animation of the piece's picture that knows its shape in
// each of its eight orientations, turns and mirrors its picture to match, and goes back to
// its home box.
#pragma once

#include <cstdint>

#include "qzanim.h"
#include "qzrect.h"

class QZIStream;

// 12 pieces x 8 orientations x 25 cells (5 rows of 5, top row first): "X" covered, "-" free.
// Orientations 0 to 3 turn the first by quarter turns clockwise, 4 to 7 mirror those left to
// right; every shape lies in the top-left corner of its square.
extern const char kPentominoShapes[2401];
inline constexpr std::int32_t kPentominoPieces = 12;
inline constexpr std::int32_t kPentominoOrientations = 8;

// The draw direction that shows a picture drawn in orientation 0 in orientation o.
std::uint8_t pentominoDrawDirection(std::int32_t orientation);
// The 200 characters of piece n (0 to 11), or null.
const char* pentominoShapeBlock(std::int32_t piece);

class PentominoPiece : public QZAnimation {
public:
    // The animation of the stream (taken over) at the resource's own position in the main
    // window; the shape block is not owned.
    PentominoPiece(const char* shapeBlock, QZIStream* stream);
    ~PentominoPiece() override;

    // Mirrors left to right on screen.
    void flip();
    // Turns a quarter turn clockwise on screen, mirrored or not.
    void rotate();
    // 0 to 7; other values are ignored.
    void setOrientation(std::int32_t o);
    std::int32_t orientation() const { return currentOrientation; }
    // The 25 cells of the current orientation.
    const char* shape() const { return block + currentOrientation * 25; }
    std::int32_t shapeWidth() const;
    std::int32_t shapeHeight() const;
    bool covers(std::int32_t row, std::int32_t column) const {
        return shape()[row * 5 + column] == 'X';
    }
    void setHomeBox(const QZRect& box) { homeBox = box; }
    const QZRect& getHomeBox() const { return homeBox; }
    // Centred across the home box, standing on its bottom edge.
    void goHome();

private:
    void showOrientation();

    std::int32_t currentOrientation = 0;
    QZRect homeBox;
    const char* block;
};
