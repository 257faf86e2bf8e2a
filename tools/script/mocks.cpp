/*
 * Gives scripts objects and global functions whose behaviour a test can steer and observe through
 * debug lines. Each mock enters a process-wide list when constructed and leaves it when destroyed;
 * the tick, the live count and the pending check all work from that list. A script's run call only
 * sets a deadline, and tickMocks later moves the mock clock and finishes those that are due.
 * Events and completions can run script code that deletes mocks, so pointers are checked again
 * after such calls.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "qzlink.h"
#include "qzscrptb.h"
#include "rthread.h"
#include "rvar.h"
#include "scripttools.h"

namespace scripttools {

namespace {

class Mock : public QZScriptableObject {
public:
    Mock() { all().push_back(this); }
    ~Mock() override {
        // Fires while the mock is still listed and its members are intact, so a handler can still
        // reach it.
        if (fireOnDelete)
            fireEvent("finished");
        auto& v = all();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    static std::vector<Mock*>& all() {
        // Allocated once and never freed, so mocks destroyed during process exit still find a
        // valid list.
        static auto* v = new std::vector<Mock*>();
        return *v;
    }

    // The copy of "a" is labelled "a'". A pending deadline and the armed last word are not carried
    // over, so the copy starts idle.
    QZScriptableObject* duplicate() override {
        auto* m = new Mock();
        m->label = label + "'";
        m->value = value;
        copyProperties(this, m);
        return m;
    }

    void registerInterface() override {
        QZLinkToObj<Mock> set(this, nullptr, &Mock::setValue);
        QZLinkToObj<Mock> get(this, nullptr, &Mock::getValue);
        addDataProperty("value", &set, &get);
        QZLinkToObj<Mock> def(this, &Mock::play);
        addDefaultMethod(&def);
        QZLinkToObj<Mock> run(this, &Mock::run);
        addMethod("run", &run);
        QZLinkToObj<Mock> fire(this, &Mock::fire);
        addMethod("fire", &fire);
        QZLinkToObj<Mock> finish(this, &Mock::finish);
        addMethod("finish", &finish);
        QZLinkToObj<Mock> last(this, &Mock::armLastWord);
        addMethod("fireOnDelete", &last);
        addEvent("mouseDown");
        addEvent("finished");
        addEvent("hit");
    }

    void setValue(void* text) { value = text ? static_cast<const char*>(text) : ""; }
    void getValue(void* out) { writeResult(out, value); }
    void play() { YThread::writeDebug((label + " default" + args()).c_str()); }
    void run() {
        std::string ms = nextArg();
        // Without an argument the delay is 100. A delay of 0 becomes a deadline one tick ahead,
        // because a finishAt of 0 means that nothing is pending; the debug line still reports 0.
        std::uint32_t delay =
            ms.empty() ? 100u : static_cast<std::uint32_t>(readIntClamped(ms.c_str()));
        finishAt = now + (delay ? delay : 1);
        YThread::writeDebug((label + " run " + std::to_string(delay)).c_str());
    }
    void fire() {
        std::string event = nextArg();
        fireEvent(event.c_str());
    }
    void finish() {
        // The completion may delete this mock, so the guard is tested before the object is touched
        // again.
        QZGuard alive(*this);
        fireCompletion();
        if (alive)
            fireEvent("finished");
    }
    void armLastWord() { fireOnDelete = true; }
    static std::string args() {
        std::string out;
        // An empty string marks the end of the arguments, so an empty argument in the middle also
        // ends the list.
        for (const char* a = nextArg(); *a; a = nextArg())
            out += std::string(" ") + a;
        return out;
    }

    std::string label;
    std::string value;
    std::uint32_t finishAt = 0;
    bool fireOnDelete = false; // fires "finished" from its destructor
    static std::uint32_t now;
};

std::uint32_t Mock::now = 0;

// Creation arguments become the label: "a" and "b" give "a b". A first argument of "fail" makes
// creation return null, which lets a script exercise that path.
QZScriptableObject* makeMock() {
    std::string first = QZScriptableObject::nextArg();
    if (first == "fail")
        return nullptr;
    auto* m = new Mock();
    m->label = first.empty() ? "mock" : first;
    for (const char* a = QZScriptableObject::nextArg(); *a; a = QZScriptableObject::nextArg())
        m->label += std::string(" ") + a;
    return m;
}

// An empty name gives null without a heap lookup; the callers accept null.
QZScriptableObject* objectNamed(const char* name) {
    return *name ? YHeap::instance().valueOf(name) : nullptr;
}

void echo(void*) {
    YThread::writeDebug(("Echo" + Mock::args()).c_str());
}
void add(void*) {
    std::int32_t a = QZScriptableObject::readIntClamped(QZScriptableObject::nextArg());
    std::int32_t b = QZScriptableObject::readIntClamped(QZScriptableObject::nextArg());
    YThread::setResultInt(a + b);
}
void fireNamed(void*) {
    QZScriptableObject* o = objectNamed(QZScriptableObject::nextArg());
    std::string event = QZScriptableObject::nextArg();
    if (o)
        o->fireEvent(event.c_str());
}
void click(void*) {
    if (QZScriptableObject* o = objectNamed(QZScriptableObject::nextArg()))
        o->fireEvent("mouseDown");
}
void deleteNamed(void*) {
    // Deleting null does nothing. A mock takes itself off the list in its destructor, and fires
    // "finished" there if armed.
    delete objectNamed(QZScriptableObject::nextArg());
}
void finishNamed(void*) {
    if (QZScriptableObject* o = objectNamed(QZScriptableObject::nextArg()))
        o->fireCompletion();
}

} // namespace

void registerMocks() {
    static bool done = false;
    if (done)
        return;
    done = true;
    new QZSR("Mock", makeMock);
    struct {
        const char* name;
        QZLinkToFct::Function f;
    } functions[] = {{"Echo", echo},          {"Add", add},
                     {"Fire", fireNamed},     {"Click", click},
                     {"Delete", deleteNamed}, {"Finish", finishNamed}};
    for (auto& f : functions) {
        QZLinkToFct link(f.f);
        YThread::addKeyword(f.name, &link);
    }
}

void tickMocks(std::uint32_t now) {
    Mock::now = now;
    std::vector<Mock*> due;
    // The due mocks are collected first because finishing one can add or remove mocks, which would
    // invalidate iteration over the live list. A run of 30 called at 100 is due from the first
    // tick at 130 or later.
    for (Mock* m : Mock::all())
        if (m->finishAt && now >= m->finishAt)
            due.push_back(m);
    for (Mock* m : due) {
        auto& v = Mock::all();
        // An earlier mock's handlers may have deleted this one, so its address is sought in the
        // list before it is dereferenced.
        if (std::find(v.begin(), v.end(), m) == v.end())
            continue;
        // Cleared before finishing, so that a handler calling run again sets a new deadline that
        // survives.
        m->finishAt = 0;
        m->finish();
    }
}

std::int32_t liveMocks() {
    return static_cast<std::int32_t>(Mock::all().size());
}

bool mocksPending() {
    for (Mock* m : Mock::all())
        if (m->finishAt)
            return true;
    return false;
}

} // namespace scripttools
