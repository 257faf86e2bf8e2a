// The pentomino game driven by arbitrary script calls and piece handling: each operation byte
// names a property, a method or a mouse step of a piece, followed by short argument texts.
// The board keeps its size, the marks stay on the board, and drawing stays in the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include <sanitizer/lsan_interface.h>

#include "pentofix.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "rpentgm.h"
#include "scriptops.h"

namespace {

QZIStream* source(std::int16_t id) {
    static std::deque<fixtures::Bytes> kept;
    if (kept.empty()) {
        for (int p = 0; p < 12; ++p)
            kept.push_back(fixtures::buildAseq(fixtures::pentominoPieceAseq(p, 6, 5, 40, 10, 10)));
        kept.push_back(fixtures::buildAseq(fixtures::pentominoPieceAseq(11, 4, 4, 50, 100, 0)));
    }
    if (id < 1 || id > 13)
        return nullptr;
    const fixtures::Bytes& b = kept[static_cast<std::size_t>(id - 1)];
    return new QZIStreamMem(b.data(), static_cast<std::int32_t>(b.size()));
}

QZTrinketWindow& fuzzWindow() {
    return fuzzTrinketWindow(QZRect(0, 0, 200, 150), [] { return new AOBackground(200, 150, 8); });
}

const ScriptOp kKinds[] = {ScriptOp::SetProperty, ScriptOp::GetProperty, ScriptOp::Invoke,
                           ScriptOp::Drag};
const char* const kProperties[] = {
    "cellsH",
    "cellsV",
    "cellHeight",
    "cellWidth",
    "flipperGraphicID",
    "pieceCellX",
    "pieceCellY",
    "pieceGraphicID",
    "pieceIsAnchored",
    "pieceView",
    "piecesVisible",
    "rotaterGraphicID",
    "solutionBoxGraphicID",
    "x",
    "y",
};
const char* const kMethods[] = {"reset", "setPieceCellXY", "setPieceHomeBox", "setSolutionString",
                                "stamp", "unstamp"};
const ScriptOps kOps = {kKinds, kProperties, kMethods, 5, 12};

RPentominoGame* makeGame() {
    auto* g = new RPentominoGame(5, 5, 2, &fuzzWindow());
    g->registerInterface();
    return g;
}

// A mouse step of a piece: press, drag by an offset, release.
void step(RPentominoGame& g, std::uint8_t which, std::int32_t dx, std::int32_t dy) {
    PentominoPiece* p = g.piece(which % 12 + 1);
    if (p && p->isTouchy()) {
        p->mouseDown();
        p->setPosition(p->getX() + dx, p->getY() + dy);
        p->mouseDrag();
        p->mouseUp();
    }
}

// The board keeps its shape; every operation is drawn.
void checkAndDraw(const RPentominoGame& g) {
    const bool ok =
        g.getCellsH() >= 1 && g.getCellsH() <= RPentominoGame::kMaxCells && g.getCellsV() >= 1 &&
        g.getCellsV() <= RPentominoGame::kMaxCells &&
        g.getBoard().size() == static_cast<std::size_t>(g.getCellsH()) * g.getCellsV() &&
        g.getSolution().size() == g.getBoard().size();
    if (!ok)
        std::abort();
    fuzzWindow().update();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The one-time set-up (the application, the font library's configuration behind the system
// font) runs before the inputs, so it is not taken for a leak of the first one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan::ScopedDisabler fontLibrary;
    fuzzWindow();
    const std::uint8_t first[] = {28, 0, 1, 49, 3, 251, 251};
    LLVMFuzzerTestOneInput(first, sizeof first);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    playScriptOps(kOps, data, size, fuzzWindow(), source, makeGame, step, checkAndDraw);
    return 0;
}
