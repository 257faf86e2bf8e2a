// Peg solitaire driven by arbitrary script calls and peg drops: each operation byte names a
// property, a method or a drop of a peg at an offset. The count of pegs never passes 15 and
// every peg rests in the hole it is filed under.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "aseqfix.h"
#include "fuzzapp.h"
#include "qzao.h"
#include "qzistream.h"
#include "rpeg.h"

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
    static QZTrinketWindow* w = [] {
        fuzzHeadlessApp();
        auto* t = new QZTrinketWindow(QZRect(0, 0, 160, 120), new QZTBackground(), 0, 0);
        t->select();
        return t;
    }();
    return *w;
}

const char* const kProperties[] = {"pegID", "pegMovingZ", "pegX", "pegY", "pegsLeftForSolved"};
const char* const kMethods[] = {"fill", "removePeg", "reset"};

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
    if (size > 4096)
        return 0;
    QZTrinketWindow& w = fuzzWindow();
    QZAnimation::sourceURL = source;
    auto* g = new RPegGame(1);
    g->registerInterface();
    g->setProperty("pegID", "1");
    for (int n = 1; n <= 15; ++n) {
        QZScriptableObject::clearArgs();
        QZScriptableObject::pushArg(std::to_string(n));
        g->setProperty("pegX", std::to_string(n * 9).c_str());
    }
    std::size_t at = 0;
    auto text = [&] {
        const std::size_t length = at < size ? data[at++] % 10 : 0;
        const std::size_t n = std::min(length, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    };
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::uint8_t kind = op % 3;
        const std::uint8_t which = op / 3;
        if (kind == 0) {
            const std::string n = text(), value = text();
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(n);
            g->setProperty(kProperties[which % std::size(kProperties)], value.c_str());
        } else if (kind == 1) {
            const std::string arg = text();
            g->invokeMethod(kMethods[which % std::size(kMethods)], arg.c_str(),
                            QZScriptableObject::argsEnd);
        } else {
            const std::int32_t dx = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            const std::int32_t dy = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            if (QZAnimation* p = g->pegAt(which % RPegGame::kHoles)) {
                p->mouseDown();
                p->setPosition(p->getX() + dx, p->getY() + dy);
                p->mouseUp();
            }
        }
        check(*g);
    }
    delete g;
    w.update();
    QZAnimation::sourceURL = nullptr;
    return 0;
}
