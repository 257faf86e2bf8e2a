// The action base: the finished protocol with objects destroyed during the link and the
// event, the registry of kinds, the delete hook, and the factories' forms, texts and refusals.
#include "actionfix.h"

#include "animact.h"
#include "sndact.h"
#include "verbact.h"

using namespace actiontest;

namespace {

class ActionBase : public ActionTest {};

// The link may destroy the action, and so may the event, so the finishing code has to notice this
// after each call before it touches the action again.
TEST_F(ActionBase, FinishedRunsTheLinkThenTheEventAndTouchesNothingDestroyed) {
    struct Case {
        const char* name;
        bool deleteInLink;
        bool deleteInEvent;
        // What the journal holds after finishNow(). "gone:p" marks the probe's destruction; when
        // that happens in the link, no "event" may follow.
        Lines expected;
    } cases[] = {
        {"plain", false, false, {"link", "event"}},
        {"destroyed by the link", true, false, {"link", "gone:p"}},
        {"destroyed by the event", false, true, {"link", "event", "gone:p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        auto* p = new Probe("p", false, 1);
        p->registerInterface();
        // Stays null except in the row whose link destroys p; the delete at the end of the round
        // then does nothing.
        Probe* replacement = nullptr;
        apptest::FnLink onLink{[&] {
            journal().push_back("link");
            if (c.deleteInLink) {
                delete p;
                // A new action may take the freed address: it is not the one that finished.
                replacement = new Probe("new", false, 1);
                replacement->registerInterface();
            }
        }};
        const QZLinkToFct link = onLink.link();
        p->setFinishLink(&link);
        FinishedCounter events;
        events.then = [&] {
            journal().push_back("event");
            if (c.deleteInEvent)
                delete p;
        };
        events.attach(p);
        p->start();
        // Drops the entry of start(), so that the expected lines hold the finishing alone.
        journal().clear();
        p->finishNow();
        EXPECT_EQ(journal(), c.expected);
        // Only in the plain row does p still exist here; in the other two it is already freed and
        // may be neither read nor deleted.
        if (!c.deleteInLink && !c.deleteInEvent) {
            EXPECT_EQ(p->isActive(), 0);
            delete p;
        }
        delete replacement;
    }
}

// The main loop may sleep between turns, so a waiting task has to say how long it can be left
// alone. If it did not, the delay would end late or the loop would have to spin.
TEST_F(ActionBase, ADelayTellsTheLoopWhenItEnds) {
    // A loop that sleeps as long as its work says it may ends the delay on time, in two turns.
    Action* d = build("DelayAction", 1, "300");
    ASSERT_NE(d, nullptr);
    d->start();
    const win::DWORD start = host->now;
    int turns = 0;
    // Throws away any wait left over from earlier work, so that the loop below sees only what the
    // delay asks for.
    win::takeYieldWait();
    // The first pass moves the clock by 0 and lets the task state its remaining time, about 300
    // ms; the second pass sleeps that long and ends the delay. The limit of 10 turns guards
    // against a delay that never ends.
    for (win::DWORD wait = 0; d->isActive() && turns < 10; wait = win::takeYieldWait(), ++turns)
        pass(wait);
    EXPECT_EQ(d->isActive(), 0);
    EXPECT_GE(host->now - start, 300u);
    // One millisecond of rounding is allowed.
    EXPECT_LE(host->now - start, 301u);
    EXPECT_LE(turns, 2);
    delete d;
}

// The callback takes its own link off while it is being called. The link must stay alive until
// that call returns, and the second finish must then find none, which is why calls stays at 1.
TEST_F(ActionBase, AReplacedFinishLinkLivesThroughItsOwnCall) {
    auto* p = new Probe("p", false, 1);
    int calls = 0;
    apptest::FnLink onLink{[&] {
        ++calls;
        p->setFinishLink(nullptr); // frees the link being called
    }};
    const QZLinkToFct link = onLink.link();
    p->setFinishLink(&link);
    p->start();
    p->finishNow();
    p->start();
    p->finishNow();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p->getFinishLink(), nullptr);
    delete p;
}

TEST_F(ActionBase, RegistryLooksNamesUpExactlyFirstRegistrationWins) {
    // Names are compared with their case: "Probe" is known, "probe" is not.
    EXPECT_EQ(Action::createAction("probe", 1), nullptr);
    EXPECT_EQ(Action::createAction("Nothing", 1), nullptr);
    EXPECT_EQ(Action::createAction(nullptr, 1), nullptr);
    // An empty name and a null factory are both ignored, so neither leaves an entry that
    // createAction could stumble over.
    Action::registerAction("", Probe::create);
    Action::registerAction("Ignored", nullptr);
    EXPECT_FALSE(Action::isRegistered(""));
    EXPECT_FALSE(Action::isRegistered("Ignored"));
    // This second factory for a name already taken answers null, so getting an action below proves
    // that the first one is still in use.
    Action::registerAction("Probe", [](std::int32_t) -> Action* { return nullptr; });
    std::unique_ptr<Action> a(build("Probe", 0, "x"));
    ASSERT_NE(a, nullptr) << "the first registration of the name wins";
    EXPECT_EQ(a->isInterruptible(), 0) << "the container's flag reaches the factory";
    for (const char* kind :
         {"AnimAction", "PlayAnimAction", "DelayAction", "RandomDelayAction", "EmptyAction",
          "VerbAction", "PropertyAction", "MovieAction", "SoundAction"})
        EXPECT_TRUE(Action::isRegistered(kind)) << kind;
}

// The hook is told the address of each dying action, which lets an outside holder forget its
// pointers to it.
TEST_F(ActionBase, DeleteHookAndTheReadOnlyFlag) {
    std::vector<void*> told;
    struct Hook {
        static void note(void* self, void* dying) {
            static_cast<std::vector<void*>*>(self)->push_back(dying);
        }
    };
    // The clone copies the pointer t and not the vector, so a call through any copy of the link
    // still writes to the test's own list.
    struct HookLink : QZLink {
        explicit HookLink(std::vector<void*>* t) : t(t) {}
        // The hook is called with the dying object, so the form without an argument has nothing to
        // note.
        void call() override {}
        void callWith(void* dying) override { Hook::note(t, dying); }
        QZLink* clone() const override { return new HookLink(*this); }
        std::vector<void*>* t;
    } hook(&told);
    Action::setDeleteHook(&hook);
    auto* p = new Probe("p", false, 0);
    p->registerInterface();
    EXPECT_STREQ(p->getProperty("isInterruptible"), "0");
    // A script that sets the flag gets no error, yet the value given at construction stays.
    EXPECT_NE(p->setProperty("isInterruptible", "1"), 0) << "accepted";
    EXPECT_STREQ(p->getProperty("isInterruptible"), "0") << "and ignored";
    // Kept for comparison only; after the delete it must not be followed.
    void* identity = p;
    delete p;
    // Taken off before hook and told go out of scope, since the hook is shared by all actions and
    // later ones would write to a dead list.
    Action::setDeleteHook(nullptr);
    EXPECT_EQ(told, std::vector<void*>{identity});
    EXPECT_EQ(Action::getDeleteHook(), nullptr);
}

// The destructor halts a running action before it goes, hence "halt:p" ahead of "gone:p". Being
// destroyed is not finishing, so the link stays silent.
TEST_F(ActionBase, DestroyingARunningActionStopsItWithoutFinishing) {
    auto* p = new Probe("p", false, 1);
    int calls = 0;
    apptest::FnLink onLink{[&] { ++calls; }};
    const QZLinkToFct link = onLink.link();
    p->setFinishLink(&link);
    p->start();
    delete p;
    EXPECT_EQ(journal(), (Lines{"start:p", "halt:p", "gone:p"}));
    EXPECT_EQ(calls, 0);
}

// Every kind's forms: the creation text, or the refusal shown and posted as a warning.
TEST_F(ActionBase, FactoryFormsTextsAndRefusals) {
    // Gives VerbAction and PropertyAction an object to find. It is no animation, so PlayAnimAction
    // refuses it with the same words as a name that does not exist.
    hold("rec", new Recorder);
    struct Case {
        const char* kind;
        // The number of arguments picks the form: AnimAction reads three or four as id, z, repeat
        // count and flag, five or six with x and y after the id. Empty ones at the end count as
        // missing, so {"100", ""} is refused for RandomDelayAction, while {"100", "", "1"} reads
        // the gap as 0. Ids are cut to 16 signed bits: 65535 becomes -1.
        Lines args;
        // Used only when the script gives no flag of its own. A flag given but empty, as in
        // VerbAction's {"rec", "", "hide"}, is 0 even with 1 here.
        std::int32_t containerFlag;
        const char* text; // "!" first: a refusal
        // The flag the finished action must carry; a given number is kept as it is, so "  +5x"
        // yields 5 and not 1. Refusals have no action to ask, and their 0 is not looked at.
        std::int32_t interruptible;
    } cases[] = {
        {"AnimAction",
         {"7", "3", "2"},
         1,
         "Creating AnimAction, resID: 7, z: 3, repeatCount: 2, interruptible: (container "
         "specified)",
         1},
        {"AnimAction",
         {"65535", "3", "2", "0"},
         1,
         "Creating AnimAction, resID: -1, z: 3, repeatCount: 2, interruptible: 0",
         0},
        {"AnimAction",
         {"7", "10", "20", "3", "1"},
         0,
         "Creating AnimAction, resID: 7, x: 10, y: 20, z: 3, repeatCount: 1, interruptible: "
         "(container specified)",
         0},
        {"AnimAction",
         {"7", "10", "20", "3", "1", "1"},
         0,
         "Creating AnimAction, resID: 7, x: 10, y: 20, z: 3, repeatCount: 1, interruptible: 1",
         1},
        {"AnimAction", {"7", "3"}, 1, "!AnimAction - not enough parameters", 0},
        {"AnimAction", {"7", "", "", "", ""}, 1, "!AnimAction - not enough parameters", 0},
        {"PlayAnimAction", {"nobody"}, 1, "!PlayAnimAction - unknown object: nobody", 0},
        {"PlayAnimAction", {"rec"}, 1, "!PlayAnimAction - unknown object: rec", 0},
        {"PlayAnimAction", {""}, 1, "!PlayAnimAction - unknown object: ", 0},
        {"EmptyAction", {}, 0, "Creating EmptyAction - interruptible (container specified)", 0},
        {"EmptyAction", {"  +5x"}, 0, "Creating EmptyAction - interruptible: 5", 5},
        {"DelayAction",
         {"250"},
         1,
         "Creating DelayAction, delayTime (in ms): 250, interruptible: (container specified)",
         1},
        {"DelayAction",
         {"-3", "0"},
         1,
         "Creating DelayAction, delayTime (in ms): -3, interruptible: 0",
         0},
        {"DelayAction", {}, 1, "!DelayAction - not enough parameters", 0},
        {"RandomDelayAction",
         {"100", "200"},
         0,
         "Creating RandomDelayAction, min delay time (ms): 100, max delay time (ms): 200, "
         "interruptible: (container specified)",
         0},
        {"RandomDelayAction",
         {"100", "", "1"},
         0,
         "Creating RandomDelayAction, min delay time (ms): 100, max delay time (ms): 0, "
         "interruptible: 1",
         1},
        {"RandomDelayAction", {"100", ""}, 0, "!RandomDelayAction - not enough parameters", 0},
        {"SoundAction",
         {"65535"},
         1,
         "Creating SoundAction, sound ID: -1, streamed: (FALSE), interruptible: (container "
         "specified)",
         1},
        {"SoundAction",
         {"9", "1"},
         0,
         "Creating SoundAction, sound ID: 9, streamed: 1, interruptible: (container specified)",
         0},
        {"SoundAction",
         {"9", "", "1"},
         0,
         "Creating SoundAction, sound ID: 9, streamed: 0, interruptible: 1",
         1},
        {"SoundAction", {}, 0, "!SoundAction - not enough parameters", 0},
        {"MovieAction",
         {"intro.smk"},
         1,
         "Creating MovieAction, filename: intro.smk, extraBufferMemory: (SMACKAUTOEXTRA), "
         "useMoviePalette: (TRUE), cache: (FALSE), canInterrupt: (containerSpecified)",
         1},
        {"MovieAction",
         {"intro.smk", "64"},
         1,
         "Creating MovieAction, filename: intro.smk, extraBufferMemory: 64, useMoviePalette: "
         "(TRUE), cache: (FALSE), canInterrupt: (containerSpecified)",
         1},
        {"MovieAction",
         {"intro.smk", "64", "0"},
         1,
         "Creating MovieAction, filename: intro.smk, extraBufferMemory: 64, useMoviePalette: 0, "
         "cache: (FALSE), canInterrupt: (containerSpecified)",
         1},
        {"MovieAction",
         {"intro.smk", "64", "0", "1"},
         0,
         "Creating MovieAction, filename: intro.smk, extraBufferMemory: 64, useMoviePalette: 0, "
         "cache: 1, canInterrupt: (containerSpecified)",
         0},
        {"MovieAction",
         {"intro.smk", "", "", "", "1"},
         0,
         "Creating MovieAction, filename: intro.smk, extraBufferMemory: 0, useMoviePalette: 0, "
         "cache: 0, canInterrupt: 1",
         1},
        {"MovieAction", {}, 0, "!MovieAction - not enough parameters", 0},
        {"VerbAction",
         {"rec", "", "hide"},
         1,
         "Creating VerbAction, object variable name: rec, interruptible: 0, verb: hide",
         0},
        {"VerbAction",
         {"rec", "1", "move", "10", "20"},
         0,
         "Creating VerbAction, object variable name: rec, interruptible: 1, verb: move, "
         "parameters: 10 20 ",
         1},
        {"VerbAction", {"nobody", "1", "hide"}, 0, "!VerbAction - unknown object: nobody", 0},
        {"VerbAction", {"rec", "1"}, 0, "!VerbAction - not enough parameters", 0},
        {"PropertyAction",
         {"rec", "label", "hello"},
         1,
         "Creating PropertyAction, object variable name: rec, property: label, value: hello, "
         "interruptible: (container specified)",
         1},
        {"PropertyAction",
         {"rec", "", "", "0"},
         1,
         "Creating PropertyAction, object variable name: rec, property: , value: , "
         "interruptible: 0",
         0},
        {"PropertyAction", {"rec", "label"}, 1, "!PropertyAction - not enough parameters", 0},
        {"PropertyAction",
         {"ghost", "label", "x"},
         1,
         "!PropertyAction - unknown object: ghost",
         0},
    };
    for (const Case& c : cases) {
        // The arguments are quoted so that empty ones show in a failure, as in AnimAction '7' ''
        // '' '' ''.
        std::string label = c.kind;
        for (const std::string& a : c.args)
            label += " '" + a + "'";
        SCOPED_TRACE(label);
        // Alerts and posted lines pile up, and each row compares the whole lists, so the row
        // before must leave nothing behind.
        clearRecords();
        // The factories read their arguments from a list shared by the class. It is emptied,
        // filled in order and rewound, so that reading starts at the first one.
        QZScriptableObject::clearArgs();
        for (const std::string& a : c.args)
            QZScriptableObject::pushArg(a);
        QZScriptableObject::rewindArgs();
        std::unique_ptr<Action> action(Action::createAction(c.kind, c.containerFlag));
        // A refusal is told twice: as an alert with the bare text, and as a posted line with
        // "warning: " in front. Adding 1 to the text skips the mark.
        if (c.text[0] == '!') {
            EXPECT_EQ(action, nullptr);
            EXPECT_EQ(alerts(), Lines{c.text + 1});
            EXPECT_EQ(posted(), Lines{std::string("warning: ") + (c.text + 1)});
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(alerts().empty());
        // Exactly one line is posted for a creation, so a stray second message fails as well.
        EXPECT_EQ(posted(), Lines{std::string("message: ") + c.text});
        EXPECT_EQ(action->isInterruptible(), c.interruptible);
    }
}

// Script values have no length limit here: 5000 characters in a creation text, 3000 in a refusal
// and a 40-character file name must all come through uncut.
TEST_F(ActionBase, LongTextsAreKeptWhole) {
    hold("rec", new Recorder);
    const std::string value(5000, 'v');
    std::unique_ptr<Action> a(build("PropertyAction", 1, "rec", "label", value.c_str()));
    ASSERT_NE(a, nullptr);
    // Has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(posted().size(), 1u);
    // Looking for the words after the value too shows that the text was not cut right behind it.
    EXPECT_NE(posted()[0].find(value + ", interruptible"), std::string::npos);
    const std::string name(3000, 'n');
    // Drops the creation message above, so that the records hold only what the refusal tells.
    clearRecords();
    EXPECT_EQ(build("VerbAction", 1, name.c_str(), "1", "hide"), nullptr);
    EXPECT_EQ(alerts(), Lines{"VerbAction - unknown object: " + name});
    std::unique_ptr<Action> m(build("MovieAction", 1, "a_movie_file_name_longer_than_twenty.smk"));
    EXPECT_EQ(static_cast<MovieAction*>(m.get())->getFileName(),
              "a_movie_file_name_longer_than_twenty.smk");
}

} // namespace
