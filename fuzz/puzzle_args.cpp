// The puzzle and the answer kinds on arbitrary script arguments. The input is lines; fields
// are separated by '|'. Lines up to the first empty one make answers in the variables a0, a1,
// …: the first field picks the kind, the rest are the factory's arguments. Then two attribute
// containers c0 and c1 are added, and every further line is a call on the puzzle p: its method
// (or "set" name value, or "answer" index method args… on an answer), then its arguments.
// Last, each answer is picked up, dragged and dropped, and everything is destroyed.
#include "aseqfix.h"
#include "deathint.h"
#include "fontfact.h"
#include "fuzzapp.h"
#include "nfntfix.h"
#include "qzanim.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "rattrcnt.h"
#include "rdgtansw.h"
#include "rgansw.h"
#include "rgtansw.h"
#include "rpuzzle.h"
#include "rvar.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Kind {
    const char* name;
    QZSFactory create; // named here so that every kind is linked in
};

const Kind kKinds[] = {
    {"RGraphicAnswer", RGraphicAnswer::create},
    {"RGraphicTextAnswer", RGraphicTextAnswer::create},
    {"RDoubleGraphicTextAnswer", RDoubleGraphicTextAnswer::create},
};

// Naming these factories links in the two classes that are created by name below; the set-up
// mentions the array so that it counts as used.
const QZSFactory kOthers[] = {RPuzzle::create, RAttributeContainer::create};

// Resource 1: a 16 x 8 graphic of two frames; resource 2 a single frame.
QZIStream* source(std::int16_t id) {
    // Static, so the bytes outlive the streams made over them; each request gets a new stream on
    // the same bytes.
    static const fixtures::Bytes one = [] {
        using namespace fixtures;
        AseqAnimation a;
        a.frames.push_back(aseqSolidFrame(16, 8, 7));
        a.frames.push_back(aseqSolidFrame(16, 8, 9));
        a.sequences.push_back(
            {aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
        return buildAseq(a);
    }();
    static const fixtures::Bytes two = [] {
        using namespace fixtures;
        AseqAnimation a;
        a.frames.push_back(aseqSolidFrame(4, 4, 3));
        a.sequences.push_back({aseqShow(0), aseqCommand(kAseqEnd)});
        return buildAseq(a);
    }();
    const fixtures::Bytes* b = id == 1 ? &one : id == 2 ? &two : nullptr;
    if (!b)
        return nullptr;
    return new QZIStreamMem(const_cast<std::uint8_t*>(b->data()), std::int32_t(b->size()));
}

QZIStream* fonts(std::int16_t id) {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return id == 1 ? new QZIStreamMem(const_cast<std::uint8_t*>(b.data()), std::int32_t(b.size()))
                   : nullptr;
}

// Starts with one empty field, so f[0] exists even for an empty line. Empty fields are kept:
// "a||b" gives "a", "" and "b".
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f(1);
    for (char ch : line) {
        if (ch == '|')
            f.emplace_back();
        else
            f.back() += ch;
    }
    return f;
}

// The argument list is shared by all scriptable objects, so it is cleared before the fields from
// first onward are pushed.
void pushFrom(const std::vector<std::string>& f, std::size_t first) {
    QZScriptableObject::clearArgs();
    for (std::size_t k = first; k < f.size(); ++k)
        QZScriptableObject::pushArg(f[k]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzApp(FuzzAudio::Quiet);
    // The window, the hooks and the sources are set up on the first input only and serve all later
    // ones.
    static QZTrinketWindow* window = [] {
        (void)kOthers;
        win::setMessageBoxHandler(fuzzSilentAlert);
        YHeap::instance().setUp();
        QZScriptableObject::destroyHook = [](QZScriptableObject* o) { notifyObjectDeath(o); };
        auto* w = new QZTrinketWindow(QZRect(0, 0, 640, 480), new QZTBackground(), 0, 0);
        QZTrinketWindow::firstWindow = w;
        QZAnimation::sourceURL = source;
        FontFactory::setNFNTURL(fonts);
        return w;
    }();
    (void)window;
    std::vector<std::string> lines(1);
    // Reading stops once a 200th line is begun; that line stays empty and the rest of the input is
    // dropped.
    for (std::size_t i = 0; i < size && lines.size() < 200; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    YHeap& heap = YHeap::instance();
    std::vector<std::string> answers;
    std::size_t i = 0;
    for (; i < lines.size() && !lines[i].empty() && answers.size() < 8; ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        // The first byte of the field, modulo 3, picks the kind: 'a' is 97 and gives 1,
        // RGraphicTextAnswer. The cast to an unsigned byte keeps characters above 127 from
        // becoming a negative index.
        const Kind& kind =
            kKinds[std::size_t(f[0].empty() ? 0 : std::uint8_t(f[0][0])) % std::size(kKinds)];
        pushFrom(f, 1);
        // A refused creation adds no name, so the answers are numbered without gaps. Only names
        // are kept, and each use looks the object up again.
        if (QZScriptableObject* a = QZScriptableObject::createFilled(kind.name)) {
            const std::string name = "a" + std::to_string(answers.size());
            heap.setTrinketVariable(name.c_str(), a);
            answers.push_back(name);
        }
    }
    QZScriptableObject* p = QZScriptableObject::create("RPuzzle", QZScriptableObject::argsEnd);
    heap.setTrinketVariable("p", p);
    heap.setTrinketVariable("c0", QZScriptableObject::create("RAttributeContainer", "100", "100",
                                                             "60", "40", "5", "x",
                                                             QZScriptableObject::argsEnd));
    heap.setTrinketVariable("c1",
                            QZScriptableObject::create("RAttributeContainer", "1", "300", "100",
                                                       "5", "y", QZScriptableObject::argsEnd));
    if (p) {
        for (const char* c : {"c0", "c1"})
            p->invokeMethod("addContainer", c, QZScriptableObject::argsEnd);
        for (const std::string& a : answers)
            p->invokeMethod("addAnswer", a.c_str(), QZScriptableObject::argsEnd);
    }
    // When an empty line ended the answers, the increment steps over it.
    for (++i; i < lines.size(); ++i) {
        // Looked up for every line, because an earlier line may have dropped p; the remaining
        // lines are then skipped.
        QZScriptableObject* target = heap.valueOf("p");
        if (!target)
            break;
        const std::vector<std::string> f = fields(lines[i]);
        if (f[0] == "set" && f.size() >= 3) {
            target->setProperty(f[1].c_str(), f[2].c_str());
        } else if (f[0] == "get" && f.size() >= 2) {
            target->getProperty(f[1].c_str());
        } else if (f[0] == "answer" && f.size() >= 3 && !answers.empty()) {
            // The byte's code counts, not the digit's value: with five answers "0" is 48 and picks
            // index 3.
            const std::string& name =
                answers[std::size_t(std::uint8_t(f[1].empty() ? 0 : f[1][0])) % answers.size()];
            if (QZScriptableObject* a = heap.valueOf(name.c_str())) {
                // Setting needs five fields, as in answer|0|set|name|value; a shorter line falls
                // through and calls a method named "set".
                if (f[2] == "set" && f.size() >= 5) {
                    a->setProperty(f[3].c_str(), f[4].c_str());
                } else {
                    // Fields 0 to 2 are the word, the index and the method, so the arguments begin
                    // at 3.
                    pushFrom(f, 3);
                    QZScriptableObject::rewindArgs();
                    a->invokeMethod(f[2].c_str(), QZScriptableObject::argsEnd);
                }
            }
        } else if (f[0] == "drop") {
            // Sets the named variable to null, as "drop|c1" does for a container still added to
            // the puzzle; "drop" alone takes p away.
            heap.setTrinketVariable(f.size() >= 2 ? f[1].c_str() : "p", nullptr);
        } else {
            pushFrom(f, 1);
            QZScriptableObject::rewindArgs();
            target->invokeMethod(f[0].c_str(), QZScriptableObject::argsEnd);
        }
    }
    for (const std::string& name : answers) {
        // The cast also passes on null, so an answer dropped by a script line is skipped.
        auto* a = dynamic_cast<RAnswer*>(heap.valueOf(name.c_str()));
        if (!a)
            continue;
        // Picking up or dragging may destroy the answer, so the guard is asked before each further
        // step.
        QZGuard alive(*a);
        a->pickUp();
        if (alive) {
            std::int32_t dx = 100, dy = 95;
            a->offset(dx, dy);
            a->mouseDrag();
        }
        if (alive)
            a->drop();
    }
    // Clears what this input put on the heap, then sets the heap up again, as the first-time
    // set-up did, so the next input starts afresh.
    heap.clear();
    heap.setUp();
    return 0;
}
