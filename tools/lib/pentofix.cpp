/*
 * Builds pentomino shapes as text and pictures from one string per piece. Each string is parsed
 * into a 5 x 5 square, which is turned, mirrored and pushed to the corner to give the table's
 * cells in piece, orientation, row and column order. The source form is that same table cut into
 * literal lines, while the picture takes the parsed square directly and scales its cells to
 * pixels.
 */
#include "pentofix.h"

#include <array>

namespace fixtures {

namespace {

using Square = std::array<std::array<char, 5>, 5>;

constexpr const char* kFirstRows[12] = {
    "XX/-X/XX",    "-X-/XXX/-X-", "XX-/-XX/--X", "XX-/XXX",   "-X-/XXX/X--", "X--/XXX/X--",
    "--X/--X/XXX", "XX-/-X-/-XX", "XXXX/---X",   "--XX/XXX-", "X-/XX/X-/X-", "XXXXX",
};

Square parse(const char* rows) {
    Square s;
    for (auto& row : s)
        row.fill('-');
    int r = 0, c = 0;
    for (const char* p = rows; *p; ++p) {
        if (*p == '/') {
            ++r;
            c = 0;
        } else {
            s[r][c++] = *p;
        }
    }
    return s;
}

// The left column, read from the bottom up, becomes the top row. The whole square turns, so a
// small piece ends up away from the corner until pushTopLeft moves it.
Square turnClockwise(const Square& s) {
    Square t;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            t[r][c] = s[4 - c][r];
    return t;
}

Square mirror(const Square& s) {
    Square t;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            t[r][c] = s[r][4 - c];
    return t;
}

// Moves the shape by its topmost row and leftmost column, found separately because the corner cell
// itself may be free. A square without any 'X' comes back blank.
Square pushTopLeft(const Square& s) {
    int top = 5, left = 5;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (s[r][c] == 'X') {
                top = r < top ? r : top;
                left = c < left ? c : left;
            }
    Square t;
    for (auto& row : t)
        row.fill('-');
    for (int r = top; r < 5; ++r)
        for (int c = left; c < 5; ++c)
            t[r - top][c - left] = s[r][c];
    return t;
}

} // namespace

const char* pentominoFirstRows(int piece) {
    return piece >= 0 && piece < 12 ? kFirstRows[piece] : "";
}

std::string pentominoShapeTable() {
    std::string table;
    for (const char* rows : kFirstRows) {
        Square turned[4];
        turned[0] = parse(rows);
        for (int k = 1; k < 4; ++k)
            turned[k] = turnClockwise(turned[k - 1]);
        // Orientations that look alike are kept, so a cell's place can be computed: piece 1,
        // orientation 2 starts at (1 * 8 + 2) * 25 = 250.
        for (int o = 0; o < 8; ++o) {
            const Square s = pushTopLeft(o < 4 ? turned[o] : mirror(turned[o - 4]));
            for (const auto& row : s)
                table.append(row.data(), 5);
        }
    }
    return table;
}

std::string pentominoShapeSource() {
    const std::string table = pentominoShapeTable();
    std::string out;
    for (std::size_t i = 0; i < table.size(); i += 25) {
        // A piece fills 8 * 25 = 200 characters. The labels count from 1, so the piece with index
        // 0 is "piece 1".
        if (i % 200 == 0)
            out += "    // piece " + std::to_string(i / 200 + 1) + "\n";
        out += "    \"" + table.substr(i, 25) + "\"\n";
    }
    return out;
}

AseqAnimation pentominoPieceAseq(int piece, int cellWidth, int cellHeight, std::uint8_t index,
                                 int x, int y) {
    // A piece out of range parses as a blank square and gives a frame of 0 x 0 pixels. Otherwise
    // the frame is cut to the covered cells: "XX-/XXX" with cells of 10 x 10 makes 30 x 20.
    const Square s = parse(pentominoFirstRows(piece));
    int columns = 0, rows = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (s[r][c] == 'X') {
                columns = c + 1 > columns ? c + 1 : columns;
                rows = r + 1 > rows ? r + 1 : rows;
            }
    const int width = columns * cellWidth, height = rows * cellHeight;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            if (s[py / cellHeight][px / cellWidth] == 'X')
                pixels[static_cast<std::size_t>(py) * width + px] = index;
    AseqAnimation a;
    a.frames.push_back(aseqFrame(width, height, std::move(pixels), 0));
    a.sequences.push_back({aseqShow(0), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    setAseqRegistration(a, x, y, 0);
    return a;
}

} // namespace fixtures
