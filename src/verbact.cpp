/*
 * Implements two actions that work on a script object found by its variable name: one calls a
 * method, the other sets a property. Each create function reads the script arguments, builds the
 * action and registers an interest in the object's death, which clears the target pointer. The
 * work is done within start, which then reports the action finished, and is done again by halt.
 * Since that work can run script code that destroys the action itself, guards are checked before
 * members are touched afterwards.
 */
#include "verbact.h"

#include "deathint.h"
#include "qzlink.h"

namespace {

// The variable exists only to run the lambda during static initialisation, which makes both names
// known to the action registry.
const bool gRegistered = [] {
    Action::registerAction("VerbAction", VerbAction::create);
    Action::registerAction("PropertyAction", PropertyAction::create);
    return true;
}();

} // namespace

// ---- VerbAction ----------------------------------------------------------------------------

VerbAction::VerbAction(QZScriptableObject* object, const char* verb, std::int32_t interruptible)
    : Action(interruptible), target(object) {
    // Entry 0 is filled here even for a null verb, so performVerb can rely on front().
    parameters.emplace_back(verb ? verb : "");
}

// Destroying an active action still runs its verb through halt. The interest is removed after
// that, because the verb may have destroyed the target and cleared the pointer.
VerbAction::~VerbAction() {
    if (isActive())
        halt();
    if (target)
        removeDeathInterest(target, this);
}

// Reads variable, flag and verb, then parameters. The container's flag is unused, as the script
// gives its own. Returns null after a warning when the object is unknown or the verb is empty.
Action* VerbAction::create(std::int32_t) {
    const std::string variable = nextArg();
    const std::string flagText = nextArg();
    const std::string verb = nextArg();
    QZScriptableObject* object = actionargs::object(variable);
    if (object == nullptr) {
        actionWarning(actionText("VerbAction - unknown object: %s", variable.c_str()));
        return nullptr;
    }
    if (verb.empty()) {
        actionWarning("VerbAction - not enough parameters");
        return nullptr;
    }
    const std::int32_t flag = actionargs::number(flagText);
    std::string text =
        actionText("Creating VerbAction, object variable name: %s, interruptible: %d, verb: %s",
                   variable.c_str(), flag, verb.c_str());
    auto* action = new VerbAction(object, verb.c_str(), flag);
    // An empty argument ends the list, so a script cannot pass an empty parameter this way.
    for (std::string p = nextArg(); !p.empty(); p = nextArg()) {
        // Size 1 means only the verb is stored, so the heading is added once, before the first
        // parameter.
        if (action->parameters.size() == 1)
            text += ", parameters: ";
        text += p;
        text += ' ';
        action->addParameter(p.c_str());
    }
    actionCreated(text);
    const QZLinkToObj<VerbAction> died(action, &VerbAction::objectDeleted);
    registerDeathInterest(object, action, &died);
    return action;
}

void VerbAction::addParameter(const char* text) {
    parameters.emplace_back(text ? text : "");
}

// Does nothing once the target is gone or while the verb is already running. An unsupported verb
// only warns, so start still finishes the action.
void VerbAction::performVerb() {
    if (target == nullptr || performing)
        return;
    performing = true;
    const QZGuard alive(*this);
    // Arguments left from an earlier call are dropped before this verb's own are pushed, starting
    // at index 1 because index 0 is the verb.
    clearArgs();
    for (std::size_t i = 1; i < parameters.size(); ++i)
        pushArg(parameters[i]);
    // The verb may destroy this action: keep the text it needs.
    const std::string verb = parameters.front();
    const std::int32_t found = target->invokeMethod(verb.c_str(), argsEnd);
    if (!found)
        actionWarning(actionText("VerbAction, verb not supported: %s", verb.c_str()));
    // If the verb destroyed this action, the flag is no longer there to reset.
    if (alive)
        performing = false;
}

void VerbAction::start() {
    Action::start();
    const QZGuard alive(*this);
    performVerb();
    // Also reached when the target is gone, so the action still reports its end.
    if (alive)
        finished();
}

void VerbAction::halt() {
    Action::halt();
    performVerb();
}

void VerbAction::objectDeleted() {
    target = nullptr;
}

// ---- PropertyAction ------------------------------------------------------------------------

PropertyAction::PropertyAction(QZScriptableObject* object, const char* name, const char* text,
                               std::int32_t interruptible)
    : Action(interruptible), target(object), property(name ? name : ""), value(text ? text : "") {}

PropertyAction::~PropertyAction() {
    if (isActive())
        halt();
    if (target)
        removeDeathInterest(target, this);
}

// Reads object, property, value and an optional flag. Three arguments take the container's flag; a
// fourth of 0 overrides it with 0. The object is looked up before the count is checked, so an
// unknown object is reported first.
Action* PropertyAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(4);
    QZScriptableObject* object = actionargs::object(a[0]);
    if (object == nullptr) {
        actionWarning(actionText("PropertyAction - unknown object: %s", a[0].c_str()));
        return nullptr;
    }
    const std::size_t n = given(a);
    std::int32_t flag = containerInterruptible;
    if (n == 4) {
        flag = number(a[3]);
        actionCreated(actionText("Creating PropertyAction, object variable name: %s, property: "
                                 "%s, value: %s, interruptible: %d",
                                 a[0].c_str(), a[1].c_str(), a[2].c_str(), flag));
    } else if (n == 3) {
        actionCreated(actionText("Creating PropertyAction, object variable name: %s, property: "
                                 "%s, value: %s, interruptible: (container specified)",
                                 a[0].c_str(), a[1].c_str(), a[2].c_str()));
    } else {
        actionWarning("PropertyAction - not enough parameters");
        return nullptr;
    }
    auto* action = new PropertyAction(object, a[1].c_str(), a[2].c_str(), flag);
    const QZLinkToObj<PropertyAction> died(action, &PropertyAction::objectDeleted);
    registerDeathInterest(object, action, &died);
    return action;
}

// Guarded like performVerb: setting the property may come back here or destroy this action, so the
// name is copied for the warning that may follow.
void PropertyAction::applyProperty() {
    if (target == nullptr || applying)
        return;
    applying = true;
    const QZGuard alive(*this);
    const std::string name = property;
    if (!target->setProperty(name.c_str(), value.c_str()))
        actionWarning(actionText("PropertyAction, property not found: %s", name.c_str()));
    if (alive)
        applying = false;
}

void PropertyAction::start() {
    Action::start();
    const QZGuard alive(*this);
    applyProperty();
    if (alive)
        finished();
}

// Sets the same value again, even if it was changed since start.
void PropertyAction::halt() {
    Action::halt();
    applyProperty();
}

// With the target null, applyProperty does nothing and the destructor has no interest to remove.
void PropertyAction::objectDeleted() {
    target = nullptr;
}
