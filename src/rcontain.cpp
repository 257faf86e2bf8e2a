/*
 * Keeps the list of answers held by a drop target and reports changes to it as script events.
 * Placing an answer lists it and registers a death interest; taking it off drops that interest, so
 * the two stay in step. Derived kinds decide whether the container is solved, and enabling or
 * disabling it unlocks or locks the held answers.
 */
#include "rcontain.h"

#include "deathint.h"
#include "gamelog.h"
#include "qzlink.h"
#include "ranswer.h"

namespace {

using Link = QZLinkToObj<RContainer>;

} // namespace

RContainer::RContainer(std::int32_t z)
    : QZMultiTrinket(QZTrinketWindow::firstWindow, kQZRedrawRegion) {
    QZTrinket::setZ(z);
    QZTrinket::setMovable(0);
    QZTrinket::setTouchy(0);
    corralled = 0;
}

RContainer::~RContainer() {
    announceDeath();
    // Reads the head afresh on each pass because the body removes it. An answer's container link
    // is cleared only while it still points here.
    while (const auto* head = answers.getHead()) {
        RAnswer* a = head->data;
        answers.remove(a);
        removeDeathInterest(a, this);
        if (a->getContainer() == this)
            a->forgetContainer();
    }
}

void RContainer::announceDeath() {
    if (announced)
        return;
    // Set before notifying, so neither a listener that leads back here nor the base destructor
    // after a kind's own call announces twice.
    announced = true;
    notifyObjectDeath(this);
}

void RContainer::playSound(std::int16_t id) {
    if (id != -1 && soundURLEx)
        soundURLEx(id, nullptr, 0);
}

void RContainer::offset(std::int32_t& dx, std::int32_t& dy) {
    QZMultiTrinket::offset(dx, dy);
    for (const auto* e = answers.getHead(); e; e = e->next) {
        // Fresh copies for each answer, since offset takes references and one answer's change
        // would carry into the next.
        std::int32_t x = dx, y = dy;
        e->data->offset(x, y);
    }
}

void RContainer::answerPlaced(RAnswer* answer) {
    if (answer && !answers.contains(answer)) {
        answers.add(answer);
        // A held answer that is destroyed leaves the list, whoever destroys it.
        const Link died(this, &RContainer::heldAnswerDied);
        registerDeathInterest(answer, this, &died);
    }
    fireEvent("answerPlaced");
}

void RContainer::answerPlacedThenLock(RAnswer* answer) {
    QZGuard alive(*this);
    QZGuard answerAlive(*answer);
    // Named with its class so that a kind's override, which may have called this method, is not
    // entered again. The event handler runs inside this call, hence the guard test before anything
    // else is touched.
    RContainer::answerPlaced(answer);
    if (!alive || !answerAlive)
        return;
    if (lockCorrectAnswers && isSolved())
        answer->lock();
}

void RContainer::answerFlyOff(RAnswer*) {
    fireEvent("answerFlyOff");
}

void RContainer::answerFlyOn(RAnswer*) {
    fireEvent("answerFlyOn");
}

void RContainer::disable() {
    enabled = 0;
    for (const auto* e = answers.getHead(); e; e = e->next)
        e->data->lock();
}

void RContainer::enable() {
    enabled = 1;
    for (const auto* e = answers.getHead(); e; e = e->next)
        e->data->unlock();
}

void RContainer::removeAnswer(RAnswer* answer) {
    forgetAnswer(answer);
    fireEvent("answerRemoved");
}

void RContainer::forgetAnswer(RAnswer* answer) {
    if (answer && answers.contains(answer)) {
        answers.remove(answer);
        removeDeathInterest(answer, this);
    }
}

void RContainer::heldAnswerDied(void* answer) {
    forgetAnswer(static_cast<RAnswer*>(answer));
}

// ---- the script interface

void RContainer::setEnabledText(void* v) {
    // Uses the virtual calls instead of writing the field, so a script's change also reaches the
    // held answers.
    if (parseScriptNumberWrapped(v))
        enable();
    else
        disable();
}

void RContainer::registerInterface() {
    QZMultiTrinket::registerInterface();
    static const QZSDataRow<RContainer> kData[] = {
        QZSRow<kQZSIgnoreValue, &RContainer::answerCount>{"answerCount"},
        QZSRow<&RContainer::setEnabledText, &RContainer::enabled>{"enabled"},
        QZSRow<kQZSIgnoreValue, &RContainer::isFull>{"isFull"},
        QZSRow<kQZSIgnoreValue, &RContainer::isSolved>{"isSolved"},
        QZSNumberRow<&RContainer::lockCorrectAnswers, parseScriptNumberWrapped>{
            "lockCorrectAnswers"},
        QZSNumberRow<&RContainer::rejectIncorrectAnswers, parseScriptNumberWrapped>{
            "rejectIncorrectAnswers"},
    };
    addDataProperties(kData);
    addEvent("answerFlyOff");
    addEvent("answerFlyOn");
    addEvent("answerPlaced");
    addEvent("answerRemoved");
}
