// Shared set-up of the container tests: the drag fixture's window and input, animations for
// container graphics, fabric segments and the information graphic, an answer whose script
// properties ("attribute", "value", the hot point) are chosen per test, and a record of the
// sounds played through the containers' and the answers' hooks.
#pragma once

#include "dragfix.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "aseqfix.h"
#include "gametree.h"
#include "qzanim.h"
#include "qzistream.h"
#include "rgansw.h"
#include "rpuzzle.h"
#include "rvar.h"

namespace cnttest {

using actiontest::journal;
using actiontest::posted;

// Sounds as their ids, in order.
inline std::vector<int>& sounds() {
    static std::vector<int> s;
    return s;
}

inline std::int32_t recordSound(std::int16_t id, const QZLink*, std::int32_t) {
    sounds().push_back(id);
    return 0;
}

// Resource 50: a 40 x 30 graphic registered at (300, 200) whose first frame is opaque in its
// left half only; frame 2 is opaque throughout. Resource 60: a 100 x 20 segment of two frames.
// Resource 70: a 10 x 10 information graphic of six frames. Resource 80: like 50 but 20 x 10,
// for answers.
inline QZIStream* source(std::int16_t id) {
    using namespace fixtures;
    static std::deque<Bytes> kept;
    AseqAnimation a;
    if (id == 50 || id == 80) {
        const int w = id == 50 ? 40 : 20, h = id == 50 ? 30 : 10;
        std::vector<std::uint8_t> half(std::size_t(w * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                half[std::size_t(y * w + x)] = 20;
        a.frames.push_back(aseqFrame(w, h, half));
        a.frames.push_back(aseqSolidFrame(w, h, 21));
        setAseqRegistration(a, 300, 200, 0);
    } else if (id == 60) {
        a.frames.push_back(aseqSolidFrame(100, 20, 30));
        a.frames.push_back(aseqSolidFrame(100, 20, 31));
    } else if (id == 70) {
        for (int i = 0; i < 6; ++i)
            a.frames.push_back(aseqSolidFrame(10, 10, std::uint8_t(40 + i)));
    } else {
        return nullptr;
    }
    std::vector<AseqEntry> seq;
    for (std::size_t i = 0; i < a.frames.size(); ++i)
        seq.push_back(aseqShow(std::int16_t(i)));
    seq.push_back(aseqCommand(kAseqLoop));
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(seq);
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), std::int32_t(kept.back().size()));
}

// An answer of one w x h box at its home point. Each script property is there only when asked
// for; "hotPointX" and "hotPointY" read as the hot point's place on the screen.
class PropAnswer : public RAnswer {
public:
    struct Props {
        const char* attribute = nullptr;
        const char* value = nullptr;
        int usingHotPoint = -1; // -1: no "isUsingHotPoint" property
        int hotX = 0, hotY = 0;
        int w = 20, h = 10;
    };
    PropAnswer(QZTrinketWindow* win, std::int32_t x, std::int32_t y, const Props& p,
               std::int32_t layer = 10)
        : RAnswer(x, y, layer), props(p) {
        addTrinket(new dragtest::Box(win, QZRect(x, y, x + p.w, y + p.h), 5), 0, 1, 1);
        if (p.attribute)
            attribute = p.attribute;
        if (p.value)
            value = p.value;
        registerInterface();
    }
    ~PropAnswer() override { announceDeath(); }
    void registerInterface() override {
        RAnswer::registerInterface();
        using Link = QZLinkToObj<PropAnswer>;
        const Link ignore(this, &PropAnswer::ignore);
        if (props.attribute) {
            const Link s(this, &PropAnswer::setAttr), g(this, &PropAnswer::getAttr);
            addDataProperty("attribute", &s, &g);
        }
        if (props.value) {
            const Link s(this, &PropAnswer::setValue), g(this, &PropAnswer::getValue);
            addDataProperty("value", &s, &g);
        }
        if (props.usingHotPoint >= 0) {
            const Link u(this, &PropAnswer::getUsing), x(this, &PropAnswer::getHotX),
                y(this, &PropAnswer::getHotY);
            addDataProperty("isUsingHotPoint", &ignore, &u);
            addDataProperty("hotPointX", &ignore, &x);
            addDataProperty("hotPointY", &ignore, &y);
        }
    }
    void setAttr(void* v) { attribute = static_cast<const char*>(v); }
    void getAttr(void* b) { writeResult(b, attribute); }
    void setValue(void* v) { value = static_cast<const char*>(v); }
    void getValue(void* b) { writeResult(b, value); }
    void getUsing(void* b) { writeResult(b, props.usingHotPoint); }
    void getHotX(void* b) { writeResult(b, getBounds()->left + props.hotX); }
    void getHotY(void* b) { writeResult(b, getBounds()->top + props.hotY); }
    void ignore(void*) {}

    Props props;
    std::string attribute;
    std::string value;
};

class ContainerTest : public dragtest::DragTest {
protected:
    void SetUp() override {
        DragTest::SetUp();
        QZAnimation::sourceURL = source;
        QZAnimation::useEmbeddedCoordinates = 1;
        RContainer::setSoundURLEx(recordSound);
        RAnswer::setSoundURLEx(recordSound);
        RAnswer::setDefaultSnapSound(33);
        sounds().clear();
    }
    void TearDown() override {
        answers.clear();
        QZAnimation::sourceURL = nullptr;
        RContainer::setSoundURLEx(nullptr);
        RAnswer::setSoundURLEx(nullptr);
        RAnswer::setDefaultSnapSound(-1);
        DragTest::TearDown();
    }
    // An answer the test keeps until its end (or deletes itself through release()).
    PropAnswer* answer(int x, int y, const PropAnswer::Props& p = {}, int layer = 10) {
        answers.push_back(std::make_unique<PropAnswer>(window.get(), x, y, p, layer));
        return answers.back().get();
    }
    static std::string text(const QZRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    static std::string get(QZScriptableObject* o, const char* name) {
        const char* v = o->getProperty(name);
        return v ? v : "<none>";
    }
    // Takes an answer out as the puzzle does on a pick-up: its container lets go first.
    static void takeOut(RContainer* c, RAnswer* a) {
        c->removeAnswer(a);
        a->setContainer(nullptr);
    }
    // Places an answer as the puzzle does.
    static void place(RContainer* c, RAnswer* a) {
        a->setContainer(c);
        c->answerPlaced(a);
    }

    std::string log() const { return tree.exists("brivalog.txt") ? tree.read("brivalog.txt") : ""; }
    // The lines of the log from the offset on.
    actiontest::Lines logLines(std::size_t from = 0) const {
        actiontest::Lines lines;
        const std::string log = this->log();
        for (std::size_t at = from; at < log.size();) {
            const std::size_t end = std::min(log.find('\n', at), log.size());
            lines.push_back(log.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    GameTree tree; // the log goes to a folder of its own
    std::vector<std::unique_ptr<PropAnswer>> answers;
};

// A puzzle played with the pointer: the puzzle, its picture answers (resource 80, 20 x 10,
// opaque in the left half) and its containers live in script variables, are made by class
// name and joined through the puzzle's script methods; every event of all three journals.
class PuzzleBoard : public ContainerTest {
protected:
    template <class... Args> void call(QZScriptableObject* o, const char* method, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        o->invokeMethod(method, QZScriptableObject::argsEnd);
    }
    template <class... Args>
    QZScriptableObject* create(const char* var, const char* cls, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject* o = QZScriptableObject::createFilled(cls);
        hold(var, o);
        return o;
    }
    RPuzzle* puzzle() {
        auto* p = static_cast<RPuzzle*>(create("p", "RPuzzle"));
        dragtest::listen(p, "p", {"containersFull", "answersUsed", "puzzleSolved", "puzzleWrong"});
        return p;
    }
    // A picture answer at home (x, y), layer 10.
    RGraphicAnswer* picture(const char* var, int x, int y, const char* attribute,
                            const char* value = "0") {
        auto* a =
            static_cast<RGraphicAnswer*>(create(var, "RGraphicAnswer", std::to_string(x),
                                                std::to_string(y), "10", "80", attribute, value));
        dragtest::listenAnswer(a, var);
        call(p, "addAnswer", var);
        return a;
    }
    template <class... Args> RContainer* container(const char* var, const char* cls, Args... args) {
        auto* c = static_cast<RContainer*>(create(var, cls, args...));
        dragtest::listenContainer(c, var);
        call(p, "addContainer", var);
        return c;
    }
    // Empties the variable, which deletes what it holds.
    static void destroy(const char* var) { YHeap::instance().setTrinketVariable(var, nullptr); }
    static QZScriptableObject* held(const char* var) { return YHeap::instance().valueOf(var); }
    // The main window's pixel after its update.
    std::uint8_t pixel(int x, int y) {
        window->update();
        void* bits = nullptr;
        std::int32_t pitch = 0;
        window->getBackBuffer()->lock(bits, pitch);
        const std::uint8_t v = static_cast<std::uint8_t*>(bits)[y * pitch + x];
        window->getBackBuffer()->unlock();
        return v;
    }

    // Builds the board again (into p and the variables) for each victim and event: a handler
    // of the event destroys the victim, then the paths are dragged one after the other.
    // Nothing may crash, and a handler fires at least minimum times in all.
    using Path = std::vector<std::pair<int, int>>;
    void everyHandlerDestroys(const std::function<void()>& build, const std::vector<Path>& paths,
                              const std::vector<const char*>& victims, int minimum) {
        const char* events[] = {
            "containersFull", "answersUsed",   "puzzleSolved",     "puzzleWrong",
            "pickedUp",       "dropped",       "addedToContainer", "removedFromContainer",
            "answerPlaced",   "answerRemoved", "answerFlyOn",      "answerFlyOff"};
        static std::string victim;
        static int kills;
        kills = 0;
        for (const char* v : victims)
            for (const char* e : events)
                for (const char* source : victims) {
                    YHeap::instance().clear();
                    YHeap::instance().setUp();
                    build();
                    QZScriptableObject* o = held(source);
                    if (!o || !o->findProperty(e, QZScriptableObjectProperty::kEvent))
                        continue;
                    victim = v;
                    const QZLinkToFct kill([](void*) {
                        ++kills;
                        destroy(victim.c_str());
                    });
                    o->connect(e, &kill, nullptr);
                    for (const Path& path : paths)
                        drag(path);
                }
        YHeap::instance().clear();
        YHeap::instance().setUp();
        EXPECT_GE(kills, minimum) << "the events fire on the way";
    }

    RPuzzle* p = nullptr;
};

} // namespace cnttest
