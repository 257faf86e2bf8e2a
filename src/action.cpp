/*
 * Gives script actions their common state and events, and creates them by name from a registry of
 * factory functions. A factory is registered under a name and createAction later looks it up. From
 * then on start and halt only switch the active flag, while finished clears it, calls the finish
 * link and fires the script event. The helpers at the end read script arguments and build and post
 * messages.
 */
#include "action.h"

#include "gamelog.h"
#include "gameutil.h"
#include "qzalert.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "rvar.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct ActionCreateRecord {
    std::string name;
    Action::CreateFunction create;
};

// Built on first use, so registration from another file's static initialiser works in any order.
std::vector<ActionCreateRecord>& registry() {
    static std::vector<ActionCreateRecord> r;
    return r;
}

} // namespace

Action::Action(std::int32_t interruptible) : interruptible(interruptible) {}

// By now the derived parts are already destroyed; a hook may rely on the Action part alone.
Action::~Action() {
    deleteHook.callWith(this);
    finishLink.reset();
}

void Action::registerInterface() {
    static const QZSDataRow<Action> kData[] = {
        QZSRow<kQZSIgnoreValue, &Action::isInterruptible>{"isInterruptible"},
    };
    addDataProperties(kData);
    using Link = QZLinkToObj<Action>;
    const Link halt(this, &Action::halt);
    const Link pause(this, &Action::pause);
    const Link resume(this, &Action::resume);
    const Link start(this, &Action::start);
    addMethod("halt", &halt);
    addMethod("pause", &pause);
    addMethod("resume", &resume);
    addMethod("start", &start);
    addEvent("finished");
}

// Ends the action silently: neither the finish link nor the event is triggered.
void Action::halt() {
    active = 0;
}

void Action::start() {
    active = 1;
}

void Action::finished() {
    // Cleared before the link runs, so a link that starts the action again leaves it active.
    active = 0;
    const QZGuard alive(*this);
    if (finishLink) {
        const std::shared_ptr<QZLink> link = finishLink; // lives through its own call
        link->call();
        if (!alive)
            return;
    }
    fireEvent("finished");
}

// Stores a clone, so the caller keeps its own link; null removes the present one.
void Action::setFinishLink(const QZLink* link) {
    finishLink.reset(link ? link->clone() : nullptr);
}

// Duplicate names are kept, and the lookup takes the earliest.
void Action::registerAction(const char* name, CreateFunction create) {
    if (name == nullptr || *name == '\0' || create == nullptr)
        return;
    registry().push_back({name, create});
}

Action* Action::createAction(const char* name, std::int32_t containerInterruptible) {
    if (name == nullptr)
        return nullptr;
    for (const ActionCreateRecord& r : registry())
        if (r.name == name)
            return r.create(containerInterruptible);
    return nullptr;
}

bool Action::isRegistered(const char* name) {
    for (const ActionCreateRecord& r : registry())
        if (name && r.name == name)
            return true;
    return false;
}

void Action::clearRegistry() {
    registry().clear();
    registry().shrink_to_fit();
}

namespace actionargs {

std::vector<std::string> read(std::size_t n) {
    std::vector<std::string> args;
    args.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        args.emplace_back(QZScriptableObject::nextArg());
    return args;
}

// Counts up to the last non-empty argument: "a", "", "b", "" gives 3.
std::size_t given(const std::vector<std::string>& args) {
    std::size_t n = args.size();
    while (n > 0 && args[n - 1].empty())
        --n;
    return n;
}

std::int32_t number(const std::string& text) {
    return parseScriptNumberWrapped(text.c_str());
}

std::int16_t number16(const std::string& text) {
    return parseScriptShort(text.c_str());
}

QZScriptableObject* object(const std::string& variable) {
    if (variable.empty())
        return nullptr;
    return YHeap::instance().valueOf(variable.c_str(), false);
}

} // namespace actionargs

std::string actionText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // One extra character makes room for the terminator and is trimmed afterwards: 5 becomes
        // 6, then 5. A formatting error yields an empty text.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

void actionCreated(const std::string& text) {
    QZSobExceptionPostMessage(text.c_str(), nullptr);
}

void actionWarning(const std::string& text) {
    QZAlert(text.c_str(), kQZAlertStyle, nullptr);
    QZSobExceptionPostWarning(text.c_str(), nullptr);
}
