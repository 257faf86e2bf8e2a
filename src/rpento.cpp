/*
 * Holds the shapes of the twelve pieces and keeps a piece's picture in step with its cells. A
 * piece's pose is one orientation number: flip, rotate and setOrientation change it and then hand
 * the matching draw direction to the animation, while covers and the two size methods read the 25
 * characters the number selects. No shape is turned or mirrored by calculation, so the shape table
 * and the direction list have to agree.
 */
#include "rpento.h"

#include "qzistream.h"

// The literals join into one string of 12 x 8 x 25 = 2400 characters and a closing null, so a line
// one character short would shift every shape after it. With p and o counted from 0, cell (r, c)
// of piece p in orientation o is at p * 200 + o * 25 + r * 5 + c.
const char kPentominoShapes[2401] =
    // piece 1
    "XX----X---XX-------------"
    "X-X--XXX-----------------"
    "XX---X----XX-------------"
    "XXX--X-X-----------------"
    "XX---X----XX-------------"
    "X-X--XXX-----------------"
    "XX----X---XX-------------"
    "XXX--X-X-----------------"
    // piece 2
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    "-X---XXX---X-------------"
    // piece 3
    "XX----XX----X------------"
    "--X---XX--XX-------------"
    "X----XX----XX------------"
    "-XX--XX---X--------------"
    "-XX--XX---X--------------"
    "X----XX----XX------------"
    "--X---XX--XX-------------"
    "XX----XX----X------------"
    // piece 4
    "XX---XXX-----------------"
    "XX---XX---X--------------"
    "XXX---XX-----------------"
    "-X---XX---XX-------------"
    "-XX--XXX-----------------"
    "XX---XX----X-------------"
    "XXX--XX------------------"
    "X----XX---XX-------------"
    // piece 5
    "-X---XXX--X--------------"
    "XX----XX---X-------------"
    "--X--XXX---X-------------"
    "-X---XX----XX------------"
    "-X---XXX----X------------"
    "-XX--XX----X-------------"
    "X----XXX---X-------------"
    "-X----XX--XX-------------"
    // piece 6
    "X----XXX--X--------------"
    "XXX---X----X-------------"
    "--X--XXX----X------------"
    "-X----X---XXX------------"
    "--X--XXX----X------------"
    "XXX---X----X-------------"
    "X----XXX--X--------------"
    "-X----X---XXX------------"
    // piece 7
    "--X----X--XXX------------"
    "X----X----XXX------------"
    "XXX--X----X--------------"
    "XXX----X----X------------"
    "X----X----XXX------------"
    "--X----X--XXX------------"
    "XXX----X----X------------"
    "XXX--X----X--------------"
    // piece 8
    "XX----X----XX------------"
    "--X--XXX--X--------------"
    "XX----X----XX------------"
    "--X--XXX--X--------------"
    "-XX---X---XX-------------"
    "X----XXX----X------------"
    "-XX---X---XX-------------"
    "X----XXX----X------------"
    // piece 9
    "XXXX----X----------------"
    "-X----X----X---XX--------"
    "X----XXXX----------------"
    "XX---X----X----X---------"
    "XXXX-X-------------------"
    "X----X----X----XX--------"
    "---X-XXXX----------------"
    "XX----X----X----X--------"
    // piece 10
    "--XX-XXX-----------------"
    "X----X----XX----X--------"
    "-XXX-XX------------------"
    "X----XX----X----X--------"
    "XX----XXX----------------"
    "-X----X---XX---X---------"
    "XXX----XX----------------"
    "-X---XX---X----X---------"
    // piece 11
    "X----XX---X----X---------"
    "XXXX---X-----------------"
    "-X----X---XX----X--------"
    "-X---XXXX----------------"
    "-X---XX----X----X--------"
    "XXXX--X------------------"
    "X----X----XX---X---------"
    "--X--XXXX----------------"
    // piece 12
    "XXXXX--------------------"
    "X----X----X----X----X----"
    "XXXXX--------------------"
    "X----X----X----X----X----"
    "XXXXX--------------------"
    "X----X----X----X----X----"
    "XXXXX--------------------"
    "X----X----X----X----X----";

namespace {

// Indexed by orientation. Directions are numbered in another order, so an orientation can't be
// passed on as it is: orientation 2 is shown by direction 3.
constexpr std::uint8_t kDrawDirections[8] = {0, 4, 3, 7, 1, 5, 2, 6};

} // namespace

std::uint8_t pentominoDrawDirection(std::int32_t orientation) {
    return orientation >= 0 && orientation < 8 ? kDrawDirections[orientation] : 0;
}

const char* pentominoShapeBlock(std::int32_t piece) {
    return piece >= 0 && piece < kPentominoPieces ? kPentominoShapes + piece * 200 : nullptr;
}

// A null block falls back to the first piece's shapes, so that shape() has characters to read.
PentominoPiece::PentominoPiece(const char* shapeBlock, QZIStream* stream)
    : QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate,
                  QZTrinketWindow::firstWindow),
      block(shapeBlock ? shapeBlock : kPentominoShapes) {}

PentominoPiece::~PentominoPiece() = default;

void PentominoPiece::showOrientation() {
    setDrawDirection(pentominoDrawDirection(currentOrientation));
}

void PentominoPiece::flip() {
    // Orientations o and o + 4 mirror each other: 2 becomes 6, and a second flip brings back 2.
    currentOrientation = (currentOrientation + 4) % 8;
    showOrientation();
}

void PentominoPiece::rotate() {
    // In a mirror a clockwise turn runs the other way, so the mirrored orientations count down: 4,
    // 7, 6, 5, 4. Piece 4 shows it in the table: its orientation 4 turned clockwise is the pattern
    // stored at 7.
    if (currentOrientation < 4)
        currentOrientation = (currentOrientation + 1) % 4;
    else
        currentOrientation = currentOrientation == 4 ? 7 : currentOrientation - 1;
    showOrientation();
}

void PentominoPiece::setOrientation(std::int32_t o) {
    if (o < 0 || o > 7)
        return;
    currentOrientation = o;
    showOrientation();
}

std::int32_t PentominoPiece::shapeWidth() const {
    // Shapes touch the left edge, so the rightmost covered column plus one is the width: piece 12
    // gives 5 in orientation 0 and 1 in orientation 1.
    std::int32_t width = 1;
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t c = 0; c < 5; ++c)
            if (covers(r, c) && c + 1 > width)
                width = c + 1;
    return width;
}

std::int32_t PentominoPiece::shapeHeight() const {
    std::int32_t height = 1;
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t c = 0; c < 5; ++c)
            if (covers(r, c) && r + 1 > height)
                height = r + 1;
    return height;
}

void PentominoPiece::goHome() {
    const std::int32_t w = bounds.right - bounds.left;
    const std::int32_t h = bounds.bottom - bounds.top;
    // A picture 40 wide in a box from 100 to 160 goes to 100 + (60 - 40) / 2 = 110; one 80 wide
    // goes to 90 and hangs over by 10 on both sides.
    const std::int32_t x = homeBox.left + ((homeBox.right - homeBox.left) - w) / 2;
    const std::int32_t y = homeBox.bottom - h;
    setPosition(x, y);
}
