// Actions: script-run steps that run for a while and then report their end to their container
// through the finish link, and to scripts through "finished". Concrete kinds are built by name
// through the action registry; the helpers below are the conventions every kind's factory
// follows (fixed argument positions, the last non-empty argument picks the form, creation
// texts posted as messages, refusals shown and posted as warnings).
#pragma once

#include "qzhook.h"
#include "qzscrptb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QZLink;

class Action : public QZScriptableObject {
public:
    using CreateFunction = Action* (*)(std::int32_t containerInterruptible);

    explicit Action(std::int32_t interruptible);
    ~Action() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    virtual void halt();
    virtual std::int32_t isActive() { return active; }
    virtual std::int32_t isInterruptible() { return interruptible; }
    virtual void pause() {}
    virtual void resume() {}
    virtual void start();

    // The end of the action: the finish link first, then "finished" unless the link
    // destroyed the action. Nothing of the action is touched once it is gone.
    void finished();
    // Stores a clone (null clears it). A link replaced or freed during its own call lives
    // until the call returns.
    void setFinishLink(const QZLink* link);
    QZLink* getFinishLink() const { return finishLink.get(); }

    // ---- the registry of kinds
    static void registerAction(const char* name, CreateFunction create);
    // The first kind of exactly that name (case counts), or null.
    static Action* createAction(const char* name, std::int32_t containerInterruptible);
    static bool isRegistered(const char* name);
    static void clearRegistry();
    // Called with every action being destroyed (null: none); a clone is kept.
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }

protected:
    std::int32_t interruptible;
    std::int32_t active = 0;

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    std::shared_ptr<QZLink> finishLink;
};

// ---- the factories' conventions
namespace actionargs {

// The next n arguments of the current call ("" for those not given).
std::vector<std::string> read(std::size_t n);
// The number of arguments up to the last non-empty one (0 when all are empty).
std::size_t given(const std::vector<std::string>& args);
// A decimal number as scripts give it, 32 bits; and cut to 16 bits.
std::int32_t number(const std::string& text);
std::int16_t number16(const std::string& text);
// The object a script variable holds (the variable keeps it), or null.
QZScriptableObject* object(const std::string& variable);

} // namespace actionargs

// printf-style text of any length.
std::string actionText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A creation text: posted as a plain message.
void actionCreated(const std::string& text);
// A refusal or run-time warning: an alert, then a posted warning.
void actionWarning(const std::string& text);
