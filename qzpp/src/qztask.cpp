// Tasks: units of work in the application's task list, run once per turn of the main loop.
#include "qztask.h"

#include "qzapp.h"
#include "qzdebug.h"
#include "qzlink.h"

// Keeps its own clone of the link. The task does not run until it is added to the application's
// list.
QZTask::QZTask(const QZLink* l, std::uint32_t p) : priority(p), link(nullptr), suspended(false) {
    QZ_FATAL_IF(!QZApp::isInitialized(),
                "QZTask::QZTask - global instances of QZTask are not allowed!");
    QZ_FATAL_IF(QZApp::getApp() == NULL,
                "QZTask::QZTask - must have an QZApp instance before creating an QZTask!");
    link = l ? l->clone() : nullptr;
}

QZTask::QZTask(std::uint32_t p, const QZLink* l) : QZTask(l, p) {}

// Once the application is gone there is no list to leave, and only the link is freed.
QZTask::~QZTask() {
    if (QZApp* app = QZApp::getApp())
        app->getTaskList().remove(this);
    delete link;
}

void QZTask::run() {
    if (link)
        link->call();
}

void QZTask::setLink(const QZLink* l) {
    QZLinkReplace(link, l);
}

void QZTask::setPriority(std::uint32_t p) {
    QZApp* app = QZApp::getApp();
    if (app && app->getTaskList().contains(this)) {
        // The list places items by priority when they are added, so a listed task is taken out and
        // added again.
        app->getTaskList().remove(this);
        priority = p;
        app->getTaskList().add(this);
    } else {
        priority = p;
    }
}

// Ties give 1: 5 against 5 gives 1, 6 against 5 gives 0.
std::int32_t QZTask::compare(QZTask* existing, QZTask* item) {
    return existing->priority <= item->priority ? 1 : 0;
}

std::int32_t QZTask::runIfActive(QZTask* task) {
    if (!task->suspended)
        task->run();
    return 0;
}
