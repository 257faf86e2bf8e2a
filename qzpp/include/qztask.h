// A unit of work that the main loop runs once per turn.
#pragma once

#include <cstdint>

class QZLink;

class QZTask {
public:
    // Stores the priority and a clone of the link (which may be null); the task is
    // not entered into the application's task list: its creator does that.
    explicit QZTask(const QZLink* link, std::uint32_t priority = 0);
    QZTask(std::uint32_t priority, const QZLink* link);
    QZTask(const QZTask&) = delete;
    QZTask& operator=(const QZTask&) = delete;
    // Takes the task out of the application's task list and deletes its link.
    // Virtual, so that a derived task deleted through the base is destroyed whole.
    virtual ~QZTask();

    virtual void run();

    void setLink(const QZLink* link);
    QZLink* getLink() const { return link; }
    std::uint32_t getPriority() const { return priority; }
    // Re-sorts the task when it is in the application's task list.
    void setPriority(std::uint32_t p);

    // The list's comparator: ascending unsigned priority, equal ones in insertion order.
    static std::int32_t compare(QZTask* existing, QZTask* item);
    // The task pass calls this for every task.
    static std::int32_t runIfActive(QZTask* task);

    std::uint32_t priority;
    QZLink* link;
    // Set and cleared by the owner: a suspended task keeps its place and is skipped.
    bool suspended;
};
