/*
 * Runs actions as a group: all at once, one after another in repeated rounds, or one drawn by
 * chance. A container keeps its children in records and gives each a finish link; the end of a
 * child arrives in childEnded and goes to the childFinished of the class, which starts the next
 * child or finishes the container. A child can end inside its own start, and handlers can halt,
 * change or destroy the container during such a call, which is why guards, copied lists and the
 * halting and starting fields surround the calls. Children created from a name belong to the
 * container and are deleted with it; script objects are borrowed and watched for their death.
 */
#include "racont.h"

#include "deathint.h"
#include "gamelog.h"
#include "gamerand.h"
#include "qzalert.h"
#include "qzapp.h"
#include "qzlink.h"
#include "qzsobexc.h"
#include "qzsys.h"

#include <algorithm>

namespace {

using ContainerLink = QZLinkToObj<ActionContainer>;

// The two creation arguments of a container: the second counts only after a first.
void readPair(std::int32_t& first, std::int32_t firstDefault, std::int32_t& interruptible) {
    // Both arguments are taken from the list even when the first is empty. The texts "3" and "0"
    // give 3 and 0; an empty text and "0" give the default and 1.
    const std::string a = QZScriptableObject::nextArg();
    const std::string b = QZScriptableObject::nextArg();
    first = a.empty() ? firstDefault : actionargs::number(a);
    interruptible = !a.empty() && !b.empty() ? actionargs::number(b) : 1;
}

QZSR sRCompositeActionClass("RCompositeAction", RCompositeAction::create);
QZSR sRQueueClass("RQueue", RQueue::create);
QZSR sRRandomActionClass("RRandomAction", RRandomAction::create);

} // namespace

// ---- the base ------------------------------------------------------------------------------

ActionContainer::ActionContainer(std::int32_t interruptible) : Action(interruptible) {}

// The parts of the derived class are gone by now, so a virtual halt would no longer reach it. The
// derived destructors therefore halt a running container themselves.
ActionContainer::~ActionContainer() {
    releaseAll();
}

void ActionContainer::registerInterface() {
    Action::registerInterface();
    static const QZSDataRow<ActionContainer> kData[] = {
        QZSRow<kQZSIgnoreValue, &ActionContainer::actionCount>{"actionCount"},
        QZSRow<kQZSIgnoreValue, &ActionContainer::isActive>{"isActive"},
    };
    addDataProperties(kData);
    const ContainerLink addLink(this, &ActionContainer::add);
    addMethod("add", &addLink);
}

// One child that refuses makes the whole container refuse, and an empty container agrees. The
// container's own interruptible value is not asked; it is handed to children that add creates.
std::int32_t ActionContainer::isInterruptible() {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!childAt(i)->isInterruptible())
            return 0;
    return 1;
}

// Compares addresses only, so it may be asked about an action that has been destroyed.
bool ActionContainer::isChild(const Action* child) const {
    return std::any_of(records.begin(), records.end(),
                       [child](const ActionInfoRecord& r) { return r.action == child; });
}

// Searches nested containers to any depth and counts the container itself as held.
bool ActionContainer::holds(const Action* action) const {
    if (action == this)
        return true;
    for (const ActionInfoRecord& r : records) {
        if (r.action == action)
            return true;
        if (const auto* c = dynamic_cast<const ActionContainer*>(r.action); c && c->holds(action))
            return true;
    }
    return false;
}

// The same action may be added twice and then has two records, but it has one finish link, which
// carries the action as argument. actionAdded comes last, when the record is in place.
void ActionContainer::addAction(Action* child, std::int32_t owned) {
    if (child == nullptr)
        return;
    records.push_back({child, owned});
    const ContainerLink link(this, &ActionContainer::childEnded, child);
    child->setFinishLink(&link);
    actionAdded(child);
}

void ActionContainer::childEnded(void* child) {
    childFinished(static_cast<Action*>(child));
}

// removeAction is virtual, so the queue can also correct its cursor and the random action its
// pool.
void ActionContainer::childDied(void* child) {
    removeAction(static_cast<Action*>(child));
}

void ActionContainer::release(const ActionInfoRecord& record) {
    Action* child = record.action;
    if (record.owned) {
        delete child;
        return;
    }
    removeDeathInterest(child, this);
    // Another container may have taken over the finish link since; only a link that still leads
    // here is removed.
    if (QZLink* link = child->getFinishLink(); link && link->getObject() == this)
        child->setFinishLink(nullptr);
}

// Nothing is deleted here, whatever the owned flag says.
void ActionContainer::removeAction(Action* child) {
    // The child is being destroyed: it is an identity only, and every record of it goes.
    const auto gone =
        std::remove_if(records.begin(), records.end(),
                       [child](const ActionInfoRecord& r) { return r.action == child; });
    if (gone == records.end())
        return;
    records.erase(gone, records.end());
    removeDeathInterest(child, this);
}

void ActionContainer::releaseAll() {
    std::vector<ActionInfoRecord> all;
    // The container is empty before the first child is released, so code that runs during a
    // child's destruction cannot meet a half-released list.
    all.swap(records);
    for (const ActionInfoRecord& r : all)
        release(r);
}

void ActionContainer::add() {
    const std::string name = nextArg();
    // The name is tried as an existing object first; only when there is none is it read as the
    // name of an action to create.
    if (QZScriptableObject* held = actionargs::object(name)) {
        auto* child = dynamic_cast<Action*>(held);
        if (child == nullptr) {
            const std::string text = actionText("Unknown action or container: %s", name.c_str());
            QZAlert(text.c_str(), kQZAlertStyle, nullptr);
            QZSobExceptionPostMessage(text.c_str(), this);
            return;
        }
        const auto* inner = dynamic_cast<ActionContainer*>(child);
        // If this container already sits somewhere inside the child, adding the child would close
        // a circle, and isInterruptible or start would then call each other without end.
        if (child == this || (inner && inner->holds(this))) {
            actionWarning(actionText("%s - add ignored, a container cannot hold itself: %s",
                                     getClassName() ? getClassName() : "ActionContainer",
                                     name.c_str()));
            return;
        }
        addAction(child, 0);
        // Only borrowed children need the watch, as their life is decided elsewhere. An owned
        // child is deleted by release.
        const ContainerLink died(this, &ActionContainer::childDied);
        registerDeathInterest(child, this, &died);
        return;
    }
    if (Action* child = Action::createAction(name.c_str(), interruptible)) {
        addAction(child, 1);
        return;
    }
    const std::string text = actionText("Unknown action or container: %s", name.c_str());
    QZAlert(text.c_str(), kQZAlertStyle, nullptr);
    QZSobExceptionPostMessage(text.c_str(), this);
}

// ---- composite -----------------------------------------------------------------------------

RCompositeAction::RCompositeAction(std::int32_t interruptible) : ActionContainer(interruptible) {}

RCompositeAction::~RCompositeAction() {
    if (isActive())
        halt();
}

QZScriptableObject* RCompositeAction::create() {
    const std::string a = nextArg();
    return new RCompositeAction(a.empty() ? 1 : actionargs::number(a));
}

// Counts records, not actions: an action added twice counts twice, and childFinished marks both of
// its records.
std::size_t RCompositeAction::doneCount() const {
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const ActionInfoRecord& r) { return r.done; }));
}

void RCompositeAction::start() {
    if (active) {
        actionWarning("RCompositeAction - start method ignored, already running!");
        return;
    }
    Action::start();
    if (records.empty()) {
        finished();
        return;
    }
    // The loop below runs over a copy, because a child's start can add or remove records.
    std::vector<Action*> children;
    children.reserve(records.size());
    for (ActionInfoRecord& r : records) {
        // All marks are cleared before the first child starts. With three marks left from an
        // earlier run, a first child ending at once would count as 3 of 3 and finish the composite
        // too early.
        r.done = 0;
        children.push_back(r.action);
    }
    const QZGuard alive(*this);
    for (Action* child : children) {
        // A handler may halt or destroy this composite, or a child may leave, meanwhile.
        if (!active || !isChild(child))
            continue;
        // A child that ends inside this call has already been through childFinished, and after it
        // the composite itself may be gone.
        child->start();
        if (!alive)
            return;
    }
}

void RCompositeAction::childFinished(Action* child) {
    if (!active)
        return;
    for (ActionInfoRecord& r : records)
        if (r.action == child)
            r.done = 1;
    if (doneCount() >= records.size())
        finished();
}

// Children that cannot be interrupted keep running, and then the composite stays active too. The
// halting field stops a second halt from a handler and holds back the check in removeAction.
void RCompositeAction::halt() {
    if (halting)
        return;
    halting = true;
    const QZGuard alive(*this);
    std::vector<Action*> children;
    children.reserve(records.size());
    for (const ActionInfoRecord& r : records)
        children.push_back(r.action);
    for (Action* child : children) {
        if (!isChild(child) || !child->isInterruptible())
            continue;
        if (child->isActive())
            for (ActionInfoRecord& r : records)
                if (r.action == child)
                    r.done = 1;
        child->halt();
        if (!alive)
            return;
    }
    halting = false;
    // With three running children of which one refuses, 2 of 3 are done and the composite goes on;
    // the end of the third brings the count to 3 in childFinished.
    if (doneCount() >= records.size())
        Action::halt();
}

// Index and size are read afresh on each turn, since a child's pause may change the records.
void RCompositeAction::pause() {
    for (std::size_t i = 0; i < records.size(); ++i)
        childAt(i)->pause();
}

void RCompositeAction::resume() {
    for (std::size_t i = 0; i < records.size(); ++i)
        childAt(i)->resume();
}

void RCompositeAction::removeAction(Action* child) {
    // The records go first, so the count is compared with the children that remain. During a halt
    // the check is left to the end of halt.
    ActionContainer::removeAction(child);
    // The last unfinished child may have gone.
    if (active && !halting && doneCount() >= records.size())
        finished();
}

// ---- queue ---------------------------------------------------------------------------------

RQueue::RQueue(std::int32_t repeat, std::int32_t interruptible)
    : ActionContainer(interruptible), repeatCount(repeat == 0 ? 1 : repeat) {}

// The round task holds a link to this queue, so it must leave the task list and go before the
// queue does.
RQueue::~RQueue() {
    if (isActive())
        halt();
    roundTask.reset();
}

QZScriptableObject* RQueue::create() {
    std::int32_t repeat = 1, interruptible = 1;
    readPair(repeat, 1, interruptible);
    return new RQueue(repeat, interruptible);
}

void RQueue::registerInterface() {
    ActionContainer::registerInterface();
    static const QZSDataRow<RQueue> kData[] = {
        QZSRow<&RQueue::setRepeatText, &RQueue::repeatCount>{"repeatCount"},
    };
    addDataProperties(kData);
    const QZLinkToObj<RQueue> clearLink(this, &RQueue::clear);
    addMethod("clear", &clearLink);
}

// A count of 0 is stored as 1, as in the constructor; -1 repeats without end.
void RQueue::setRepeatText(void* text) {
    const std::int32_t n = actionargs::number(static_cast<const char*>(text));
    repeatCount = n == 0 ? 1 : n;
}

void RQueue::start() {
    if (active) {
        actionWarning("RQueue - start method ignored, already running!");
        return;
    }
    Action::start();
    rounds = 0;
    // A round still waiting from an earlier run must not start a child in this one.
    cancelRound();
    if (records.empty()) {
        cursor = kAtEnd;
        finished();
        return;
    }
    cursor = 0;
    runFromCursor();
}

// Starts children in a loop for as long as they end inside their own start. Such an end is only
// noted by childFinished, so a long row of short actions does not deepen the call stack. A child
// that ends later brings control back through childFinished.
void RQueue::runFromCursor() {
    const QZGuard alive(*this);
    std::size_t startedHere = 0;
    while (active && cursor < records.size()) {
        Action* child = childAt(cursor);
        // A handler inside start can lead to a nested run of this method, so the outer values are
        // kept and put back afterwards.
        Action* const outer = starting;
        const bool outerFinished = startedChildFinished;
        starting = child;
        startedChildFinished = false;
        child->start();
        if (!alive)
            return;
        // removeAction clears starting when the child is destroyed meanwhile; then its end is not
        // taken as a reason to go on.
        const bool ended = startedChildFinished && starting == child;
        starting = outer;
        startedChildFinished = outerFinished;
        if (!ended)
            return;
        ++startedHere;
        // With three children that all end at once, the count reaches 3 at the third and tells
        // advance that a whole round took no time.
        roundInsideStart = startedHere >= records.size();
        if (!advance())
            return;
    }
}

// Moves the cursor and tells whether a child should be started there now. With two children and a
// count of 2 the cursor goes 0, 1, back to 0 with one round counted, then 1, and the second full
// round finishes the queue.
bool RQueue::advance() {
    const bool wholeRound = roundInsideStart;
    roundInsideStart = false;
    ++cursor;
    if (cursor < records.size())
        return true;
    // For -1 the rounds are not even counted. Any other negative count ends after the first round.
    if (repeatCount != -1 && ++rounds >= repeatCount) {
        // Set before finished, so that a handler which starts the queue again does not have its
        // new cursor overwritten.
        cursor = kAtEnd;
        finished();
        return false;
    }
    cursor = 0;
    // An endless queue of children that end at once would never leave the loop in runFromCursor
    // and would block the program.
    if (repeatCount == -1 && wholeRound) {
        // Every child of the round ended at once: the next round starts at the next turn.
        if (!roundTask) {
            const QZLinkToObj<RQueue> next(this, &RQueue::nextRound);
            roundTask = std::make_unique<QZTask>(&next, 0);
        }
        roundPending = true;
        // The same task object serves all rounds, so it is put on the list only when it is not
        // there yet.
        if (QZApp* app = QZApp::getApp(); app && !app->getTaskList().contains(roundTask.get()))
            app->addTask(roundTask.get());
        QZSysWakeAt(QZSysMilliseconds()); // at the next turn
        return false;
    }
    return true;
}

// The task object itself is kept for later rounds; only its place on the list is given up.
void RQueue::cancelRound() {
    roundPending = false;
    if (roundTask)
        if (QZApp* app = QZApp::getApp())
            app->removeTask(roundTask.get());
}

void RQueue::nextRound() {
    // The task stays on the list while rounds follow each other, so it runs once per turn.
    if (!roundPending || !active || cursor >= records.size()) {
        cancelRound();
        return;
    }
    // Cleared before the run, because advance sets it again when another round has to wait. If it
    // is still clear afterwards, the task is no longer needed.
    roundPending = false;
    const QZGuard alive(*this);
    runFromCursor();
    if (alive && !roundPending)
        cancelRound();
}

void RQueue::childFinished(Action* child) {
    if (!active)
        return;
    // The child ended inside its own start; going on from here would nest one run in another.
    if (child == starting) {
        startedChildFinished = true; // runFromCursor moves on
        return;
    }
    // Only the end of the child at the cursor moves the queue; a late report from another child is
    // ignored.
    if (cursor >= records.size() || childAt(cursor) != child)
        return;
    if (advance())
        runFromCursor();
}

// Halts children from the cursor on until one refuses. If A runs and B, the next, cannot be
// interrupted, A is halted, the cursor stops at B and B is started. The queue itself halts only
// when the cursor gets past the last child.
void RQueue::halt() {
    if (halting)
        return;
    halting = true;
    const QZGuard alive(*this);
    cancelRound();
    bool haltedOne = false;
    while (cursor < records.size() && childAt(cursor)->isInterruptible()) {
        Action* child = childAt(cursor);
        child->halt();
        if (!alive)
            return;
        haltedOne = true;
        // The child's halt may have reported an end and moved the cursor already; a second step
        // would skip a child.
        if (cursor < records.size() && childAt(cursor) == child)
            ++cursor;
    }
    halting = false;
    if (cursor >= records.size()) {
        cursor = kAtEnd;
        Action::halt();
        return;
    }
    // If none was halted, the child at the cursor is still running and must not be started again.
    if (haltedOne && active)
        runFromCursor();
}

void RQueue::clear() {
    const QZGuard alive(*this);
    halt();
    if (!alive)
        return;
    // When a child refused to halt, the queue goes on and keeps its children.
    if (cursor >= records.size()) {
        releaseAll();
        cursor = kAtEnd;
    }
}

void RQueue::pause() {
    if (cursor < records.size())
        childAt(cursor)->pause();
}

void RQueue::resume() {
    if (cursor < records.size())
        childAt(cursor)->resume();
}

void RQueue::removeAction(Action* child) {
    // The cursor moves before the child's records go; at the end it stays there.
    for (std::size_t i = records.size(); i-- > 0 && cursor < records.size();) {
        if (records[i].action != child)
            continue;
        if (i == cursor)
            cursor = 0;
        else if (i < cursor)
            --cursor;
    }
    // Tells runFromCursor, which may be inside this child's start, that the child is gone.
    if (starting == child)
        starting = nullptr;
    ActionContainer::removeAction(child);
    if (records.empty())
        cursor = kAtEnd;
}

// ---- random --------------------------------------------------------------------------------

RRandomAction::RRandomAction(std::int32_t useAll, std::int32_t interruptible)
    : ActionContainer(interruptible), useAllBeforeRepeat(useAll) {}

RRandomAction::~RRandomAction() {
    if (isActive())
        halt();
    pool.clear();
}

QZScriptableObject* RRandomAction::create() {
    std::int32_t useAll = 0, interruptible = 1;
    readPair(useAll, 0, interruptible);
    return new RRandomAction(useAll, interruptible);
}

void RRandomAction::registerInterface() {
    ActionContainer::registerInterface();
    static const QZSDataRow<RRandomAction> kData[] = {
        QZSNumberRow<&RRandomAction::useAllBeforeRepeat, parseScriptNumberWrapped>{
            "useAllBeforeRepeat"},
    };
    addDataProperties(kData);
}

// The pool holds one pointer for each record, so an action added twice is twice as likely to be
// drawn. It owns nothing.
void RRandomAction::refillPool() {
    pool.clear();
    for (std::size_t i = 0; i < records.size(); ++i)
        pool.push_back(childAt(i));
}

// A new action can be drawn at the next start, even in the middle of a round.
void RRandomAction::actionAdded(Action* child) {
    pool.push_back(child);
}

void RRandomAction::start() {
    if (active) {
        actionWarning("RRandomAction - start method ignored, already running!");
        return;
    }
    Action::start();
    if (records.empty()) {
        finished();
        return;
    }
    // The pool can be empty while records remain, when the last action not yet drawn was
    // destroyed.
    if (pool.empty())
        refillPool();
    // The remainder is the place in the pool: a draw of 17 with 5 actions gives 2.
    const std::size_t index = static_cast<std::size_t>(gameRand()) % pool.size();
    running = pool[index];
    // A drawn action leaves the pool, so each is used once before the pool is filled again. The
    // last of one round can still be the first of the next.
    if (useAllBeforeRepeat) {
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
        if (pool.empty())
            refillPool();
    }
    // Comes last, with running and the pool settled, because the action may end inside this call
    // or destroy the container.
    running->start();
}

void RRandomAction::childFinished(Action* child) {
    if (child != running)
        return;
    // Cleared before finished, so a handler can start the container again and the new choice is
    // kept.
    running = nullptr;
    finished();
}

// Without a running child, or with one that cannot be interrupted, nothing changes and the
// container stays as it is.
void RRandomAction::halt() {
    if (halting || running == nullptr || !running->isInterruptible())
        return;
    halting = true;
    const QZGuard alive(*this);
    Action* child = running;
    child->halt();
    if (!alive)
        return;
    halting = false;
    running = nullptr;
    Action::halt();
}

void RRandomAction::pause() {
    if (running)
        running->pause();
}

void RRandomAction::resume() {
    if (running)
        running->resume();
}

void RRandomAction::removeAction(Action* child) {
    if (running == child)
        running = nullptr;
    // All entries of the action leave the pool as well, so start cannot draw one that no longer
    // exists.
    pool.erase(std::remove(pool.begin(), pool.end(), child), pool.end());
    ActionContainer::removeAction(child);
}
