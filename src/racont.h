// Action containers: the actions that scripts create and hold. A composite runs its children
// side by side, a queue one after another (repeating when asked), a random action one child
// drawn at random. Children built from a kind name belong to the container; containers held
// by script variables are only borrowed and leave when they are destroyed.
#pragma once

#include "action.h"
#include "qztask.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ActionInfoRecord {
    Action* action;
    std::int32_t owned;
    // The child finished (or was halted while running) in the container's current run.
    std::uint8_t done = 0;
};

class ActionContainer : public Action {
public:
    explicit ActionContainer(std::int32_t interruptible);
    ~ActionContainer() override;

    void registerInterface() override;
    // True when every child is interruptible (and with no children).
    std::int32_t isInterruptible() override;

    // Adds a child; its finish link then leads here.
    void addAction(Action* child, std::int32_t owned);
    virtual void actionAdded(Action* child) { (void)child; }
    // Drops a child that is being destroyed (it is used as an identity only).
    virtual void removeAction(Action* child);
    // A child has finished.
    virtual void childFinished(Action* child) = 0;

    std::int32_t actionCount() const { return static_cast<std::int32_t>(records.size()); }
    const std::vector<ActionInfoRecord>& getRecords() const { return records; }
    // Whether the action is this container or one it holds, at any depth.
    bool holds(const Action* action) const;

    // The script method "add".
    void add();

protected:
    // Releases every child (owned ones are deleted).
    void releaseAll();
    Action* childAt(std::size_t i) const { return records[i].action; }
    bool isChild(const Action* child) const;
    // Held across a halt: a halt reached again through a child's work returns at once.
    bool halting = false;

    std::vector<ActionInfoRecord> records;

private:
    void release(const ActionInfoRecord& record);
    void childEnded(void* child);
    void childDied(void* child);
};

class RCompositeAction : public ActionContainer {
public:
    explicit RCompositeAction(std::int32_t interruptible);
    ~RCompositeAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;
    void removeAction(Action* child) override;
    void childFinished(Action* child) override;

    // Children that have finished (or were halted) in this run.
    std::size_t doneCount() const;

    static QZScriptableObject* create();
};

class RQueue : public ActionContainer {
public:
    RQueue(std::int32_t repeatCount, std::int32_t interruptible);
    ~RQueue() override;

    void registerInterface() override;
    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;
    void removeAction(Action* child) override;
    void childFinished(Action* child) override;
    void clear();

    std::int32_t getRepeatCount() const { return repeatCount; }
    std::int32_t getRounds() const { return rounds; }
    // The index of the child at the cursor; the child count at the end.
    std::size_t getCursor() const { return cursor < records.size() ? cursor : records.size(); }

    static QZScriptableObject* create();

private:
    // Starts the child at the cursor; children that finish during their start are followed
    // in a loop, not by recursion.
    void runFromCursor();
    // Moves past a finished child: true when a child stands at the cursor to be started.
    bool advance();
    void nextRound();
    void cancelRound();
    void setRepeatText(void* text);

    std::int32_t rounds = 0;
    std::int32_t repeatCount;
    // At the end until the queue first starts, and again once a run has gone past its last
    // child; children added meanwhile do not move it.
    static constexpr std::size_t kAtEnd = static_cast<std::size_t>(-1);
    std::size_t cursor = kAtEnd;
    // While runFromCursor starts a child: that child, and whether it finished meanwhile.
    Action* starting = nullptr;
    bool startedChildFinished = false;
    // Set when a whole round ended inside one start: the next round waits for the next turn.
    bool roundInsideStart = false;
    bool roundPending = false;
    std::unique_ptr<QZTask> roundTask;
};

class RRandomAction : public ActionContainer {
public:
    RRandomAction(std::int32_t useAllBeforeRepeat, std::int32_t interruptible);
    ~RRandomAction() override;

    void registerInterface() override;
    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;
    void actionAdded(Action* child) override;
    void removeAction(Action* child) override;
    void childFinished(Action* child) override;

    Action* getRunningChild() const { return running; }
    const std::vector<Action*>& getPool() const { return pool; }
    std::int32_t getUseAllBeforeRepeat() const { return useAllBeforeRepeat; }

    static QZScriptableObject* create();

private:
    void refillPool();

    Action* running = nullptr;
    std::int32_t useAllBeforeRepeat;
    std::vector<Action*> pool;
};
