// The pentomino pieces: the shape table against the turn and mirror rules, the drawn picture
// against the shape in every orientation, turning, mirroring and going home.
#include "actionfix.h"

#include "aseqfix.h"
#include "pentofix.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "rpento.h"

#include <memory>

using namespace actiontest;
using namespace fixtures;

namespace {

QZIStream* streamOf(const AseqAnimation& a) {
    return keptStream(a);
}

// The rows of a 25-cell shape, as "XX/-X/XX", as wide and high as the shape.
std::string rowsOf(const char* shape) {
    // The size comes from the furthest 'X' each way: one at index 8 is column 3, row 1, so at
    // least 4 wide and 2 high. This relies on shapes being pushed into the top-left corner, which
    // the table test checks.
    int width = 0, height = 0;
    for (int i = 0; i < 25; ++i)
        if (shape[i] == 'X') {
            width = std::max(width, i % 5 + 1);
            height = std::max(height, i / 5 + 1);
        }
    std::string s;
    for (int r = 0; r < height; ++r) {
        if (r)
            s += '/';
        s.append(shape + r * 5, static_cast<std::size_t>(width));
    }
    return s;
}

// Builds pieces without a game. Tests number them 1 to 12, the shape and picture helpers 0 to 11.
// Covered cells are painted with index 50, which the drawing test looks for.
class Pentomino : public ActionTest {
protected:
    std::unique_ptr<PentominoPiece> piece(int n, int cell = 4, int x = 0, int y = 0) {
        return std::make_unique<PentominoPiece>(
            pentominoShapeBlock(n - 1), streamOf(pentominoPieceAseq(n - 1, cell, cell, 50, x, y)));
    }
};

TEST(PentominoTable, FollowsTheTurnAndMirrorRules) {
    // 12 pieces x 8 orientations x 25 cells. Asserted first because the loops below index the
    // table by that layout.
    ASSERT_EQ(std::string(kPentominoShapes).size(), 2400u);
    EXPECT_EQ(std::string(kPentominoShapes), pentominoShapeTable());
    for (int p = 0; p < kPentominoPieces; ++p) {
        EXPECT_EQ(rowsOf(pentominoShapeBlock(p)), pentominoFirstRows(p)) << "piece " << p + 1;
        for (int o = 0; o < kPentominoOrientations; ++o) {
            const char* s = pentominoShapeBlock(p) + o * 25;
            int cells = 0;
            bool topRow = false, leftColumn = false;
            for (int i = 0; i < 25; ++i) {
                ASSERT_TRUE(s[i] == 'X' || s[i] == '-');
                cells += s[i] == 'X';
                topRow |= s[i] == 'X' && i < 5;
                leftColumn |= s[i] == 'X' && i % 5 == 0;
            }
            EXPECT_EQ(cells, 5) << p + 1 << "/" << o;
            // Each shape must touch both the top row and the left column, or its width and height
            // would not match its picture.
            EXPECT_TRUE(topRow && leftColumn) << p + 1 << "/" << o;
        }
    }
    EXPECT_EQ(pentominoShapeBlock(12), nullptr);
    EXPECT_EQ(pentominoShapeBlock(-1), nullptr);
}

TEST_F(Pentomino, DrawnPictureMatchesTheShapeInEveryOrientation) {
    // Room enough: the longest piece is 5 cells of 4 pixels, so drawn at 8 it ends at 28.
    QZMemCanvas canvas(40, 40, 8, 0);
    for (int n = 1; n <= kPentominoPieces; ++n) {
        auto p = piece(n);
        for (int o = 0; o < kPentominoOrientations; ++o) {
            p->setOrientation(o);
            ASSERT_EQ(p->orientation(), o);
            EXPECT_EQ(p->getBounds()->right - p->getBounds()->left, p->shapeWidth() * 4);
            EXPECT_EQ(p->getBounds()->bottom - p->getBounds()->top, p->shapeHeight() * 4);
            void* bits = nullptr;
            std::int32_t pitch = 0;
            ASSERT_TRUE(canvas.lock(bits, pitch));
            // Wipes the previous orientation, whose pixels would otherwise be read as covered
            // cells.
            for (int y = 0; y < 40; ++y)
                std::fill_n(static_cast<std::uint8_t*>(bits) + y * pitch, 40, 0);
            canvas.unlock();
            p->drawInto(8, 8, &canvas);
            ASSERT_TRUE(canvas.lock(bits, pitch));
            std::string drawn;
            // Samples one pixel in the middle of each 4-pixel cell. Row 1, column 3 is read at y =
            // 8 + 4 + 2 = 14, x = 8 + 12 + 2 = 22.
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    drawn += static_cast<std::uint8_t*>(
                                 bits)[(8 + r * 4 + 2) * pitch + 8 + c * 4 + 2] == 50
                                 ? 'X'
                                 : '-';
            canvas.unlock();
            EXPECT_EQ(drawn, std::string(p->shape(), 25)) << "piece " << n << " orientation " << o;
        }
    }
}

TEST_F(Pentomino, TurningAndMirroring) {
    auto p = piece(9);
    EXPECT_EQ(p->getX(), 0);
    EXPECT_EQ(p->orientation(), 0);
    struct Case {
        int from;
        const char* op;
        std::vector<int> through;
    };
    // Orientations 0 to 3 are the turns, 4 to 7 their mirror images. "rotate" counts up in the
    // first group and down in the second, wrapping within the group (3 to 0, 4 to 7); "flip" moves
    // by 4, so twice restores the piece.
    const Case cases[] = {
        {2, "rotate", {3, 0, 1, 2}}, {6, "rotate", {5, 4, 7, 6}}, {3, "flip", {7, 3}},
        {0, "flip", {4, 0}},         {5, "flip", {1, 5}},
    };
    for (const Case& c : cases) {
        p->setOrientation(c.from);
        for (int expected : c.through) {
            std::string(c.op) == "rotate" ? p->rotate() : p->flip();
            EXPECT_EQ(p->orientation(), expected) << c.op << " from " << c.from;
            EXPECT_EQ(p->getDrawDirection(), pentominoDrawDirection(expected));
        }
    }
    p->setOrientation(2);
    p->setOrientation(8);
    p->setOrientation(-1);
    // 8 and -1 are out of range and leave the orientation alone.
    EXPECT_EQ(p->orientation(), 2);

    p->setOrientation(1);
    EXPECT_EQ(rowsOf(p->shape()), "-X/-X/-X/XX");
    p->setOrientation(5);
    EXPECT_EQ(rowsOf(p->shape()), "X-/X-/X-/XX");

    // The straight piece swaps its sides at each turn: lying in even orientations, standing in odd
    // ones.
    auto i = piece(12);
    for (int o = 0; o < 8; ++o) {
        i->setOrientation(o);
        EXPECT_EQ(i->shapeWidth(), o % 2 ? 1 : 5) << o;
        EXPECT_EQ(i->shapeHeight(), o % 2 ? 5 : 1) << o;
    }
}

TEST_F(Pentomino, GoesHomeCentredOnTheBottomEdge) {
    // Piece 9 with cells of 10 pixels: 40 x 20.
    auto p = piece(9, 10, 7, 9);
    EXPECT_EQ(p->getX(), 7);
    EXPECT_EQ(p->getY(), 9);
    p->goHome();
    // No home box has been set yet. -41 / 2 gives -20.
    EXPECT_EQ(p->getX(), (-1 - 40) / 2);
    EXPECT_EQ(p->getY(), -1 - 20);
    p->setHomeBox(QZRect(100, 200, 181, 260));
    p->goHome();
    // The box is 81 wide and the piece 40: 41 / 2 = 20, so x = 100 + 20. The bottom edges meet at
    // 260 - 20 = 240.
    EXPECT_EQ(p->getX(), 120);
    EXPECT_EQ(p->getY(), 240);
    // Turned, the picture is 20 x 40.
    p->rotate();
    p->goHome();
    // (81 - 20) / 2 = 30 to the right of 100; the height of 40 gives 260 - 40 = 220.
    EXPECT_EQ(p->getX(), 130);
    EXPECT_EQ(p->getY(), 220);
    // A box narrower than the piece: the division truncates towards zero.
    p->setHomeBox(QZRect(0, 0, 5, 50));
    p->goHome();
    // The piece is still turned, 20 wide: (5 - 20) / 2 = -7, where rounding down would give -8.
    EXPECT_EQ(p->getX(), -7);
}

} // namespace
