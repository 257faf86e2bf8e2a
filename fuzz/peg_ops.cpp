// Peg solitaire driven by arbitrary script calls and peg drops: each operation byte names a
// property, a method or a drop of a peg at an offset. The count of pegs never passes 15 and
// every peg rests in the hole it is filed under.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "aseqfix.h"
#include "qzistream.h"
#include "rpeg.h"
#include "scriptops.h"

namespace {

QZIStream* source(std::int16_t id) {
    static const fixtures::Bytes bytes = [] {
        fixtures::AseqAnimation a;
        a.frames.push_back(fixtures::aseqSolidFrame(6, 6, 20));
        a.sequences.push_back({fixtures::aseqShow(0), fixtures::aseqCommand(fixtures::kAseqLoop),
                               fixtures::aseqCommand(fixtures::kAseqEnd)});
        return fixtures::buildAseq(a);
    }();
    if (id != 1)
        return nullptr;
    return new QZIStreamMem(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

QZTrinketWindow& fuzzWindow() {
    return fuzzTrinketWindow(QZRect(0, 0, 160, 120), [] { return new QZTBackground(); });
}

const ScriptOp kKinds[] = {ScriptOp::SetProperty, ScriptOp::Invoke, ScriptOp::Drag};
const char* const kProperties[] = {"pegID", "pegMovingZ", "pegX", "pegY", "pegsLeftForSolved"};
const char* const kMethods[] = {"fill", "removePeg", "reset"};
const ScriptOps kOps = {kKinds, kProperties, kMethods, 1, 10};

RPegGame* makeGame() {
    auto* g = new RPegGame(1);
    g->registerInterface();
    g->setProperty("pegID", "1");
    for (int n = 1; n <= 15; ++n) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(n));
        g->setProperty("pegX", std::to_string(n * 9).c_str());
    }
    return g;
}

// A drop: the peg of a hole picked up, moved by the offsets and let go.
void drop(RPegGame& g, std::uint8_t which, std::int32_t dx, std::int32_t dy) {
    if (QZAnimation* p = g.pegAt(which % RPegGame::kHoles)) {
        p->mouseDown();
        p->setPosition(p->getX() + dx, p->getY() + dy);
        p->mouseUp();
    }
}

void check(const RPegGame& g) {
    if (g.getPegsLeft() > RPegGame::kHoles)
        std::abort();
    for (std::int32_t i = 0; i < RPegGame::kHoles; ++i)
        if (QZAnimation* p = g.pegAt(i); p && p->tag != i)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The one-time set-up (the application, the font library's configuration behind the system
// font) runs before the inputs, so it is not taken for a leak of the first one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan::ScopedDisabler fontLibrary;
    fuzzWindow();
    const std::uint8_t first[] = {1, 0, 2, 4, 251, 0};
    LLVMFuzzerTestOneInput(first, sizeof first);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    playScriptOps(kOps, data, size, fuzzWindow(), source, makeGame, drop, check);
    return 0;
}
