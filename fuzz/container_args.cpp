// The container factories and their script interface on arbitrary script arguments: the first
// byte picks a kind, the rest are lines: the factory's arguments up to an empty line, then
// "name=value" settings. Each container made is driven through one drop of an answer whose
// properties come from the settings too ("answer.name=value"), then destroyed.
#include "aseqfix.h"
#include "deathint.h"
#include "fuzzapp.h"
#include "qzanim.h"
#include "qzistream.h"
#include "qztbkgd.h"
#include "ranswer.h"
#include "rattrcnt.h"
#include "rfabcnt.h"
#include "rrowcnt.h"
#include "rvalcnt.h"
#include "rvar.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Input bytes become a container by way of the shared script argument list, and the container then
// meets a fresh answer in each of two rounds. Lines before the first empty one are pushed as
// arguments; later ones are split into settings for the container and properties for the answers.
// Both rounds use the same container, so the second starts from the state the first left. The
// window, the hooks and the graphics source are set once and serve all inputs.
struct Kind {
    const char* name;
    QZSFactory create; // named here so that every kind is linked in
};

const Kind kKinds[] = {
    {"RAttributeContainer", RAttributeContainer::create},
    {"RValueContainer", RValueContainer::create},
    {"RStackingContainer", RStackingContainer::create},
    {"RFabricContainer", RFabricContainer::create},
    {"RHorizontalContainer", RHorizontalContainer::create},
    {"RHorizontalValueContainer", RHorizontalValueContainer::create},
};

// Resource 1: a 16 x 8 graphic of two frames, half transparent.
QZIStream* source(std::int16_t id) {
    // Built on the first call and kept, so the streams made below point to bytes that stay alive.
    static const fixtures::Bytes bytes = [] {
        using namespace fixtures;
        AseqAnimation a;
        std::vector<std::uint8_t> px(16 * 8, 0);
        // Sets pixels 0, 2, 4 up to 126 of the 128 to 7; the others stay 0.
        for (int i = 0; i < 64; ++i)
            px[std::size_t(i * 2)] = 7;
        a.frames.push_back(aseqFrame(16, 8, px));
        a.frames.push_back(aseqSolidFrame(16, 8, 9));
        a.sequences.push_back(
            {aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
        return buildAseq(a);
    }();
    if (id != 1)
        return nullptr;
    return new QZIStreamMem(const_cast<std::uint8_t*>(bytes.data()), std::int32_t(bytes.size()));
}

// An answer of one graphic with those of the script properties that the input names.
class FuzzAnswer : public RAnswer {
public:
    // props is filled before the body runs, which registerInterface needs: it looks there for the
    // names to add.
    FuzzAnswer(std::int32_t x, std::int32_t y, const std::map<std::string, std::string>& p)
        : RAnswer(x, y, 3), props(p) {
        if (QZIStream* s = source(1))
            addTrinket(new QZAnimation(s, x, y, QZTrinketWindow::firstWindow), 0, 1, 1);
        registerInterface();
    }
    // Runs while props and the RAnswer part still exist, so whoever hears of the death can still
    // reach the whole object.
    ~FuzzAnswer() override { announceDeath(); }
    void registerInterface() override {
        RAnswer::registerInterface();
        using Link = QZLinkToObj<FuzzAnswer>;
        struct Prop {
            const char* name;
            Link::MemberWithArg get;
        };
        static const Prop kProps[] = {
            {"attribute", &FuzzAnswer::getAttribute},   {"value", &FuzzAnswer::getValue},
            {"isUsingHotPoint", &FuzzAnswer::getUsing}, {"hotPointX", &FuzzAnswer::getHotX},
            {"hotPointY", &FuzzAnswer::getHotY},
        };
        // One setter serves all these properties: a write is accepted and dropped, so the values
        // stay those of the input.
        const Link ignore(this, &FuzzAnswer::ignore);
        // A name counts even with an empty value. With "answer.value=3" alone, only "value" is
        // added here.
        for (const Prop& p : kProps)
            if (props.count(p.name)) {
                const Link getter(this, p.get);
                addDataProperty(p.name, &ignore, &getter);
            }
    }
    void ignore(void*) {}
    // The getters are linked only for names found in props, so the lookup by [] finds an entry.
    void getAttribute(void* b) { writeResult(b, props["attribute"]); }
    void getValue(void* b) { writeResult(b, props["value"]); }
    void getUsing(void* b) { writeResult(b, props["isUsingHotPoint"]); }
    void getHotX(void* b) { writeResult(b, props["hotPointX"]); }
    void getHotY(void* b) { writeResult(b, props["hotPointY"]); }

    std::map<std::string, std::string> props;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzApp(FuzzAudio::Quiet);
    if (size == 0)
        return 0;
    // The window must be in firstWindow before an answer is made, because its animation is created
    // on that window.
    static QZTrinketWindow* window = [] {
        win::setMessageBoxHandler(fuzzSilentAlert);
        YHeap::instance().setUp();
        QZScriptableObject::destroyHook = [](QZScriptableObject* o) { notifyObjectDeath(o); };
        auto* w = new QZTrinketWindow(QZRect(0, 0, 640, 480), new QZTBackground(), 0, 0);
        QZTrinketWindow::firstWindow = w;
        QZAnimation::sourceURL = source;
        return w;
    }();
    (void)window;
    // Byte 8 gives 8 % 6 = 2, the stacking container.
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    // Starts with one line so that back() is valid before the first line feed.
    std::vector<std::string> lines(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    std::size_t i = 0;
    // The argument list outlives an input, so what the last one left is dropped first.
    QZScriptableObject::clearArgs();
    for (; i < lines.size() && !lines[i].empty(); ++i)
        QZScriptableObject::pushArg(lines[i]);
    QZScriptableObject* made = QZScriptableObject::createFilled(kind.name);
    auto* c = dynamic_cast<RContainer*>(made);
    // Null when nothing was made or when the object is no RContainer; delete accepts both.
    if (!c) {
        delete made;
        return 0;
    }
    std::map<std::string, std::string> answerProps;
    std::vector<std::pair<std::string, std::string>> settings;
    // Steps over the empty line first. If there was none, i is already at the end and no settings
    // are read.
    for (++i; i < lines.size(); ++i) {
        // Splits at the first '=', so "a=b=c" sets a to "b=c". A line without '=' is skipped.
        const std::size_t eq = lines[i].find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
        // A repeated answer name keeps its last value, while repeated container settings are all
        // applied in input order.
        if (name.rfind("answer.", 0) == 0)
            answerProps[name.substr(7)] = value;
        else
            settings.emplace_back(std::move(name), std::move(value));
    }
    for (const auto& [name, value] : settings)
        c->setProperty(name.c_str(), value.c_str());

    const QZRect& b = *c->getBounds();
    for (int round = 0; round < 2; ++round) {
        FuzzAnswer a(b.left + round * 5, b.top + round * 3, answerProps);
        std::int32_t score = 0;
        c->answerFlyOn(&a);
        a.mouseDrag();
        // Only an accepted answer is tied to the container and reported as placed; the fly-off
        // call follows either way.
        if (c->accepts(&a, score)) {
            a.setContainer(c);
            c->answerPlaced(&a);
        }
        c->answerFlyOff(&a);
        c->isFull();
        c->isSolved();
        for (const auto* e = c->getProperties().getHead(); e; e = e->next)
            if (e->data->kind == QZScriptableObjectProperty::kData)
                c->getProperty(e->data->name);
        // The first answer is taken out before it dies. The second is not, so its death is
        // announced while the container still exists and may hold it.
        if (round == 0) {
            c->removeAnswer(&a);
            a.setContainer(nullptr);
        }
    }
    delete c;
    return 0;
}
