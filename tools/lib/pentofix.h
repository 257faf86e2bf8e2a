// The pentomino shape table made from each piece's first orientation: orientations 0 to 3
// turn it by quarter turns clockwise, 4 to 7 mirror those left to right, and every shape is
// pushed into the top-left corner of its 5 x 5 square.
#pragma once

#include <string>

#include "aseqfix.h"

namespace fixtures {

// The rows of piece n's first orientation (n 0 to 11), joined by '/'.
const char* pentominoFirstRows(int piece);
// 12 pieces x 8 orientations x 25 cells, "X" covered, "-" free.
std::string pentominoShapeTable();
// The table as the lines of a C++ string literal, 25 characters a line.
std::string pentominoShapeSource();
// The picture of piece n in its first orientation: one sequence looping on one frame whose
// covered cells are cellWidth x cellHeight pixels of the index and whose free cells are
// transparent, registered at (x, y).
AseqAnimation pentominoPieceAseq(int piece, int cellWidth, int cellHeight, std::uint8_t index,
                                 int x = 0, int y = 0);

} // namespace fixtures
