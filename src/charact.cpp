/*
 * Lets a script make a character play an animation or speak as one action among others. The static
 * create functions read the script's arguments, look up the character, warn and return null when
 * something is missing, and otherwise build the action and register its interest in the
 * character's death. start hands the character a link back to finished, so the end of the playback
 * ends the action. The character is not owned and may be destroyed first; characterDeleted then
 * clears the pointer, which is why the methods test it before using it.
 */
#include "charact.h"

#include "deathint.h"
#include "qzlink.h"
#include "rcharctr.h"

namespace {

// The initializer runs for its side effect, during static initialization: it ties the script names
// to the create functions. Whatever registerAction stores into must already be usable at that
// stage.
const bool gRegistered = [] {
    Action::registerAction("CharacterAnimAction", CharacterAnimAction::create);
    Action::registerAction("CharacterSpeechAction", CharacterSpeechAction::create);
    return true;
}();

// The character a script variable holds, or null (also for any other object).
RCharacter* characterIn(const std::string& variable) {
    return dynamic_cast<RCharacter*>(actionargs::object(variable));
}

} // namespace

// ---- CharacterAnimAction -------------------------------------------------------------------

CharacterAnimAction::CharacterAnimAction(RCharacter* c, std::int16_t anim, std::int32_t repeat,
                                         std::int32_t showSettle, std::int32_t interruptible)
    : Action(interruptible), showSettleWhenDone(showSettle), repeatCount(repeat), character(c),
      animID(anim) {}

CharacterAnimAction::~CharacterAnimAction() {
    // Leaving this to the base destructor would be too late: there the virtual halt no longer
    // reaches this class, so the character would not be told to stop.
    if (isActive())
        halt();
    // A null character has already reported its death, so there is no interest to withdraw. For a
    // living one, the registration must not outlast the action it points to.
    if (character)
        removeDeathInterest(character, this);
}

Action* CharacterAnimAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(5);
    // a[0] is used before the arguments are counted, so read has to return at least one entry. A
    // call that fails both checks gets the unknown object warning.
    RCharacter* c = characterIn(a[0]);
    if (!c) {
        actionWarning(actionText("CharacterAnimAction - unknown object: %s", a[0].c_str()));
        return nullptr;
    }
    const std::size_t n = given(a);
    if (n < 2) {
        actionWarning("CharacterAnimAction - not enough parameters");
        return nullptr;
    }
    const char* name = a[0].c_str();
    const std::int16_t anim = number16(a[1]);
    // Defaults for what the script leaves out. Each longer form replaces one more of them: with
    // three arguments, the third being 4, repeat is 4, showSettle stays 1 and flag stays the
    // container's.
    std::int32_t repeat = 1, showSettle = 1, flag = containerInterruptible;
    switch (n) {
    case 2:
        actionCreated(actionText("Creating CharacterAnimAction, RCharacter variable name: %s, "
                                 "animID: %d, repeatCount: (1), showSettleWhenDone: (TRUE), "
                                 "interruptible: (container specified)",
                                 name, anim));
        break;
    case 3:
        repeat = number(a[2]);
        actionCreated(actionText("Creating CharacterAnimAction, RCharacter variable name: %s, "
                                 "animID: %d, repeatCount: %d, showSettleWhenDone: (TRUE), "
                                 "interruptible: (container specified)",
                                 name, anim, repeat));
        break;
    case 4:
        repeat = number(a[2]);
        showSettle = number(a[3]);
        actionCreated(actionText("Creating CharacterAnimAction, RCharacter variable name: %s, "
                                 "animID: %d, repeatCount: %d, showSettleWhenDone: %d, "
                                 "interruptible: (container specified)",
                                 name, anim, repeat, showSettle));
        break;
    default:
        repeat = number(a[2]);
        showSettle = number(a[3]);
        flag = number(a[4]);
        actionCreated(actionText("Creating CharacterAnimAction, RCharacter variable name: %s, "
                                 "animID: %d, repeatCount: %d, showSettleWhenDone: %d, "
                                 "interruptible: %d",
                                 name, anim, repeat, showSettle, flag));
        break;
    }
    auto* action = new CharacterAnimAction(c, anim, repeat, showSettle, flag);
    // Registered as soon as the action exists, because the character may die while the action
    // still waits to be started.
    const QZLinkToObj<CharacterAnimAction> died(action, &CharacterAnimAction::characterDeleted);
    registerDeathInterest(c, action, &died);
    return action;
}

void CharacterAnimAction::start() {
    Action::start();
    // The character may have died since create. Finishing at once keeps the action from waiting
    // for a playback end that nobody would report.
    if (!character) {
        finished();
        return;
    }
    const QZLinkToObj<Action> done(this, &Action::finished);
    character->playAnim(animID, &done, repeatCount, showSettleWhenDone);
}

void CharacterAnimAction::halt() {
    // The base class handles the halt first, so anything that stop sets off in the character comes
    // after it.
    Action::halt();
    if (character)
        character->stop();
}

void CharacterAnimAction::pause() {
    if (character)
        character->pause();
}

void CharacterAnimAction::resume() {
    if (character)
        character->resume();
}

// ---- CharacterSpeechAction -----------------------------------------------------------------

CharacterSpeechAction::CharacterSpeechAction(RCharacter* c, std::int16_t sound,
                                             std::int32_t interruptible)
    : Action(interruptible), character(c), soundID(sound) {}

CharacterSpeechAction::~CharacterSpeechAction() {
    // As in CharacterAnimAction, the halt has to happen while this class's part of the object
    // still exists.
    if (isActive())
        halt();
    if (character)
        removeDeathInterest(character, this);
}

Action* CharacterSpeechAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(3);
    RCharacter* c = characterIn(a[0]);
    if (!c) {
        actionWarning(actionText("CharacterSpeechAction - unknown object: %s", a[0].c_str()));
        return nullptr;
    }
    const std::size_t n = given(a);
    if (n < 2) {
        actionWarning("CharacterSpeechAction - not enough parameters");
        return nullptr;
    }
    const std::int16_t sound = number16(a[1]);
    std::int32_t flag = containerInterruptible;
    // Only a third argument overrides the container's setting; with two, flag keeps
    // containerInterruptible.
    if (n == 3) {
        flag = number(a[2]);
        actionCreated(actionText("Creating CharacterSpeechAction, RCharacter variable name: %s, "
                                 "speechSoundID: %d, interruptible: %d",
                                 a[0].c_str(), sound, flag));
    } else {
        actionCreated(actionText("Creating CharacterSpeechAction, RCharacter variable name: %s, "
                                 "speechSoundID: %d, interruptible: (container specified)",
                                 a[0].c_str(), sound));
    }
    auto* action = new CharacterSpeechAction(c, sound, flag);
    const QZLinkToObj<CharacterSpeechAction> died(action, &CharacterSpeechAction::characterDeleted);
    registerDeathInterest(c, action, &died);
    return action;
}

void CharacterSpeechAction::start() {
    Action::start();
    // With no character left to report the end of the speech, the action reports it itself.
    if (!character) {
        finished();
        return;
    }
    // The speech sound is always streamed.
    const QZLinkToObj<Action> done(this, &Action::finished);
    character->playSpeech(soundID, &done, 1, 1);
}

void CharacterSpeechAction::halt() {
    Action::halt();
    // stop is given no sound, so it addresses the character and not this one speech.
    if (character)
        character->stop();
}

void CharacterSpeechAction::pause() {
    if (character)
        character->pause();
}

void CharacterSpeechAction::resume() {
    if (character)
        character->resume();
}
