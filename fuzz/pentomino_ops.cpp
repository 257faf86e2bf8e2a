// The pentomino game driven by arbitrary script calls and piece handling: each operation byte
// names a property, a method or a mouse step of a piece, followed by short argument texts.
// The board keeps its size, the marks stay on the board, and drawing stays in the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include <sanitizer/lsan_interface.h>
#include <vector>

#include "fuzzapp.h"
#include "pentofix.h"
#include "qzao.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "rpentgm.h"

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
    static QZTrinketWindow* w = [] {
        fuzzHeadlessApp();
        auto* t = new QZTrinketWindow(QZRect(0, 0, 200, 150), new AOBackground(200, 150, 8), 0, 0);
        t->select();
        return t;
    }();
    return *w;
}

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

void check(const RPentominoGame& g) {
    const bool ok =
        g.getCellsH() >= 1 && g.getCellsH() <= RPentominoGame::kMaxCells && g.getCellsV() >= 1 &&
        g.getCellsV() <= RPentominoGame::kMaxCells &&
        g.getBoard().size() == static_cast<std::size_t>(g.getCellsH()) * g.getCellsV() &&
        g.getSolution().size() == g.getBoard().size();
    if (!ok)
        std::abort();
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
    if (size > 4096)
        return 0;
    QZTrinketWindow& w = fuzzWindow();
    QZAnimation::sourceURL = source;
    auto* g = new RPentominoGame(5, 5, 2, &w);
    g->registerInterface();
    std::size_t at = 0;
    auto text = [&] {
        const std::size_t length = at < size ? data[at++] % 12 : 0;
        const std::size_t n = std::min(length, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    };
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::uint8_t kind = op % 4;
        const std::uint8_t which = op / 4;
        if (kind == 0) {
            const std::string n = text(), value = text();
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(n);
            g->setProperty(kProperties[which % std::size(kProperties)], value.c_str());
        } else if (kind == 1) {
            const std::string n = text();
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(n);
            g->getProperty(kProperties[which % std::size(kProperties)]);
        } else if (kind == 2) {
            std::vector<std::string> args;
            for (int i = 0; i < 5; ++i)
                args.push_back(text());
            g->invokeMethod(kMethods[which % std::size(kMethods)], args[0].c_str(), args[1].c_str(),
                            args[2].c_str(), args[3].c_str(), args[4].c_str(),
                            QZScriptableObject::argsEnd);
        } else {
            // A mouse step of a piece: press, drag by an offset, release.
            PentominoPiece* p = g->piece(which % 12 + 1);
            const std::int32_t dx = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            const std::int32_t dy = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            if (p && p->isTouchy()) {
                p->mouseDown();
                p->setPosition(p->getX() + dx, p->getY() + dy);
                p->mouseDrag();
                p->mouseUp();
            }
        }
        check(*g);
        w.update();
    }
    delete g;
    w.update();
    QZAnimation::sourceURL = nullptr;
    return 0;
}
