// Window backgrounds: the white fill, the image copied back inside the dirty region, and the
// stamp stack.
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

namespace {

// A view of a canvas it does not own; the canvas must outlive it.
struct Pixels {
    QZMemCanvas* canvas;
    // Reads one byte per pixel, so it fits 8-bit canvases only. Rows are pitch bytes apart, which
    // need not equal the width, and x and y are not checked against the canvas.
    std::uint8_t at(int x, int y) const {
        void* p = nullptr;
        std::int32_t pitch = 0;
        canvas->lock(p, pitch);
        const std::uint8_t v = static_cast<std::uint8_t*>(p)[y * pitch + x];
        canvas->unlock();
        return v;
    }
    // The frame is off so that the border pixels get the fill colour too. These settings stay on
    // the canvas afterwards.
    void fill(const QZRect& r, std::uint8_t v) {
        canvas->setFill(true);
        canvas->setFrame(false);
        canvas->setFillColor(QZColor(std::int32_t(v)));
        canvas->rectangle(r);
    }
};

// Two rectangles that touch only at a corner: an L-shaped bounding box with a hole.
QZRegion twoSquares() {
    QZRegion r(QZRect(0, 0, 10, 10));
    r.unite(QZRegion(QZRect(10, 10, 20, 20)));
    return r;
}

} // namespace

class Backgrounds : public TrinketTest {};

TEST_F(Backgrounds, ThePlainBackgroundFillsTheRegionWhite) {
    QZMemCanvas dest(40, 40, 8, 1);
    Pixels d{&dest};
    d.fill(QZRect(0, 0, 40, 40), 5);
    QZTBackground bg;
    QZRect changed;
    // A null region and an empty one are both accepted: the call returns 0 and the pixels keep
    // their 5.
    EXPECT_EQ(bg.draw(&dest, nullptr, changed), 0);
    QZRegion none;
    EXPECT_EQ(bg.draw(&dest, &none, changed), 0);
    EXPECT_EQ(d.at(5, 5), 5);
    const QZRegion r = twoSquares();
    EXPECT_EQ(bg.draw(&dest, &r, changed), 0);
    EXPECT_EQ(d.at(5, 5), 255);
    EXPECT_EQ(d.at(15, 15), 255);
    // (15, 5) is in the bounding box of the two squares but in neither square, so it would turn
    // white if the whole box were filled.
    EXPECT_EQ(d.at(15, 5), 5);
    EXPECT_EQ(bg.getCanvas(), nullptr);
    bg.pushStamp(QZRect(0, 0, 5, 5)); // nothing to save
    bg.popStamp();
}

TEST_F(Backgrounds, TheImageIsCopiedBackOnlyInsideTheRegion) {
    AOBackground bg(40, 40, 8);
    Pixels image{bg.getCanvas()};
    image.fill(QZRect(0, 0, 40, 40), 60);
    QZMemCanvas dest(40, 40, 8, 1);
    Pixels d{&dest};
    d.fill(QZRect(0, 0, 40, 40), 5);

    QZRect changed;
    QZRegion none;
    EXPECT_EQ(bg.draw(&dest, &none, changed), 0);
    EXPECT_EQ(d.at(5, 5), 5);
    const QZRegion r = twoSquares();
    EXPECT_EQ(bg.draw(&dest, &r, changed), 0); // reports nothing to the window
    EXPECT_EQ(d.at(5, 5), 60);
    // Right and bottom edges are exclusive: (19, 19) is the last pixel of the second square and
    // (20, 20) the first one outside.
    EXPECT_EQ(d.at(19, 19), 60);
    EXPECT_EQ(d.at(15, 5), 5);
    EXPECT_EQ(d.at(20, 20), 5);

    // From another canvas.
    QZMemCanvas source(40, 40, 8, 1);
    Pixels s{&source};
    s.fill(QZRect(0, 0, 40, 40), 61);
    bg.setImageCanvas(&source);
    // image still views the canvas fetched at the start, so a 61 here shows that the source's
    // pixels were copied into that canvas.
    EXPECT_EQ(image.at(39, 39), 61);
    bg.setImageStream(nullptr);
    bg.setImageRes(nullptr);
}

TEST_F(Backgrounds, StampsRestoreLastInFirstOut) {
    AOBackground bg(40, 40, 8);
    Pixels image{bg.getCanvas()};
    image.fill(QZRect(0, 0, 40, 40), 10);
    bg.popStamp(); // empty: nothing
    EXPECT_EQ(bg.stampCount(), 0);

    // A stamp saves the pixels as they are now, so each push has to come before the painting it is
    // meant to undo.
    bg.pushStamp(QZRect(0, 0, 20, 20));
    image.fill(QZRect(0, 0, 20, 20), 11);
    // This one saves 11 where it overlaps the first stamp, x and y from 10 to 20, and 10
    // elsewhere.
    bg.pushStamp(QZRect(10, 10, 30, 30));
    image.fill(QZRect(10, 10, 30, 30), 12);
    // Partly outside: only the part on the canvas is saved.
    bg.pushStamp(QZRect(30, 30, 60, 60));
    image.fill(QZRect(30, 30, 40, 40), 13);
    // Wholly outside: saves nothing but keeps the pairing.
    bg.pushStamp(QZRect(100, 100, 120, 120));
    EXPECT_EQ(bg.stampCount(), 4);

    // Takes off the stamp that lay wholly outside, so the 13 stays; the next pop brings back the
    // 10 beneath it.
    bg.popStamp();
    EXPECT_EQ(image.at(35, 35), 13);
    bg.popStamp();
    EXPECT_EQ(image.at(35, 35), 10);
    EXPECT_EQ(image.at(15, 15), 12);
    // Back to the state before the 12: 11 in the overlap at (15, 15), 10 at (25, 25).
    bg.popStamp();
    EXPECT_EQ(image.at(15, 15), 11);
    EXPECT_EQ(image.at(25, 25), 10);
    bg.popStamp();
    EXPECT_EQ(image.at(5, 5), 10);
    EXPECT_EQ(image.at(15, 15), 10);
    EXPECT_EQ(bg.stampCount(), 0);
}

TEST_F(Backgrounds, TheWindowDrawsItsBackgroundIntoTheDirtyArea) {
    auto* bg = new AOBackground(640, 480, 8);
    Pixels image{bg->getCanvas()};
    image.fill(QZRect(0, 0, 640, 480), 70);
    Window w(bg);
    Box a(&w, QZRect(10, 10, 30, 30), 40);
    w.update();
    EXPECT_EQ(at(w, 5, 5), 70);
    EXPECT_EQ(at(w, 15, 15), 40);
    // Painting the image marks nothing dirty in the window. Only the place that the trinket leaves
    // is redrawn, so 71 shows up there while (5, 5) keeps the old 70.
    image.fill(QZRect(0, 0, 640, 480), 71);
    a.setX(100);
    w.update();
    EXPECT_EQ(at(w, 15, 15), 71); // where the trinket was
    EXPECT_EQ(at(w, 5, 5), 70);   // not dirty
    w.setBackground(nullptr);
    w.invalidateAll(); // nothing without a background
    EXPECT_EQ(w.getBackground(), nullptr);
}
