// Thread lifecycle, the scheduler task, timers, event handlers and script switching.
#include <algorithm>
#include <cstring>
#include <optional>

#include "qzapp.h"
#include "qzlink.h"
#include "qzscrptb.h"
#include "qzsys.h"
#include "qztask.h"
#include "rthread_internal.h"
#include "rvar.h"
#include "win/crt.h"
#include "win/user.h"

// ---- event records ------------------------------------------------------------------

eventRecord::eventRecord(YThread* thread, std::int32_t handler, QZScriptableObject* receiver,
                         const char* receiverName, const char* eventName)
    : thread(thread), handler(handler), receiver(yobj::weak(receiver)),
      receiverName(receiverName ? receiverName : ""), eventName(eventName ? eventName : "") {
    yModule().eventRecords.push_back(this);
}

eventRecord::~eventRecord() {
    auto& list = yModule().eventRecords;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Nothing may call this record once it is gone.
    if (connected && receiver)
        yobj::connect(receiver.get(), eventName, nullptr, nullptr);
    if (!className.empty())
        yobj::setCreationHandler(className, nullptr);
}

void eventRecord::copyForDuplicate(void* pair) {
    auto* copy = static_cast<QZSEventCopy*>(pair);
    if (!copy || !copy->handler || !copy->owner)
        return;
    auto* rec = new eventRecord(thread, handler, copy->owner, nullptr, eventName.c_str());
    rec->connected = true;
    copy->handler->argument = rec;
}

namespace {

bool isRecord(void* p) {
    const auto& list = yModule().eventRecords;
    return std::find(list.begin(), list.end(), static_cast<eventRecord*>(p)) != list.end();
}

// Deletes the records that match (each removes itself from the list).
template <class Pred> void deleteRecords(Pred pred) {
    std::vector<eventRecord*> doomed;
    for (eventRecord* r : yModule().eventRecords)
        if (pred(r))
            doomed.push_back(r);
    for (eventRecord* r : doomed)
        delete r;
}

void deleteAllRecords() {
    deleteRecords([](eventRecord*) { return true; });
}

// Records of receivers that died have nothing left to do.
void pruneDead() {
    deleteRecords([](eventRecord* r) { return r->receiver.gone(); });
}

void runAllThunk(void*) {
    YThread::runAll();
}

// The heap is shared: it is emptied for a load only when no other thread has a script in it
// (their code refers to its variables by index).
bool aloneInHeap(const YThread* self) {
    for (const YThread* t : yModule().threads)
        if (t != self && t->loaded)
            return false;
    return true;
}

// The one heap kept aside while a new script compiles into a fresh one.
YHeap& stash() {
    static YHeap* h = new YHeap();
    return *h;
}

} // namespace

void YThread::removeHandlers(QZScriptableObject* trinket, const char* eventName) {
    pruneDead();
    if (!trinket)
        return;
    if (eventName) {
        for (eventRecord* r : yModule().eventRecords)
            if (r->receiver == trinket && r->eventName == eventName) {
                delete r;
                return;
            }
        return;
    }
    deleteRecords([trinket](eventRecord* r) { return r->receiver == trinket; });
}

void YThread::removeClassHandler(const std::string& className) {
    deleteRecords([&](eventRecord* r) {
        return !r->forObject() && !r->timer &&
               win::_stricmp(r->className.c_str(), className.c_str()) == 0;
    });
    yobj::setCreationHandler(className, nullptr);
}

const char* YThread::trinketName(QZScriptableObject* trinket) {
    pruneDead();
    const auto& list = yModule().eventRecords;
    auto first = std::find_if(list.begin(), list.end(),
                              [trinket](eventRecord* r) { return r->receiver == trinket; });
    if (first == list.end())
        return nullptr;
    const char* owner = yheap::ownerName(trinket);
    if ((*first)->receiverName.empty())
        return owner;
    if (!owner || (*first)->receiverName != owner) {
        yAlert("RECEIVER event name " + (*first)->receiverName +
               "\ndoes not match\ntrinket real name " + (owner ? owner : ""));
        for (auto it = first + 1; it != list.end(); ++it)
            if ((*it)->receiver == trinket)
                yAlert("Found eventRec holding the same trinket under the name " +
                       (*it)->receiverName);
        return nullptr;
    }
    return (*first)->receiverName.c_str();
}

// ---- lifecycle --------------------------------------------------------------------

void YThread::resetFields() {
    tracing = inInterrupt = blockedForCompletion = running = 0;
    idleTicks = scheduleTicks = idleLimit = scheduleLimit = idleHandler = scheduleHandler = 0;
    acceptEvents = 1;
    status = kStatusStep;
    yieldMode = kStatusStep;
    flow = YFlow{};
    savedFlow = YFlow{};
    completionObject.reset();
    code.clear();
    operands.clear();
    instructionCount = operandEntryCount = 0;
    pendingName.clear();
    switchExit = switchPushed = false;
    inHandlerRun = false;
}

namespace {

void setUpThread(YThread*) {
    YThreadModule& m = yModule();
    if (!m.schedulerTask && QZApp::getApp()) {
        QZLinkToFct link(runAllThunk);
        m.schedulerTask = new QZTask(&link, 0);
        QZApp::getApp()->getTaskList().remove(m.schedulerTask);
        QZApp::getApp()->getTaskList().add(m.schedulerTask);
    }
    yheap::setUp();
}

} // namespace

YThread::YThread(const char* scriptName, Resolver resolver) : resolver(resolver) {
    setUpThread(this);
    if (load(scriptName))
        yModule().threads.push_back(this);
}

YThread::YThread(QZIStream* stream) {
    setUpThread(this);
    resetFields();
    returnStack.assign(static_cast<std::size_t>(kReturnStackSize), 0);
    loaded = stream && loadResourceAndCompile(stream) ? 1 : 0;
    if (loaded)
        yModule().threads.push_back(this);
    else
        code.clear();
}

YThread::~YThread() {
    YThreadModule& m = yModule();
    deleteRecords([this](eventRecord* r) { return r->thread == this; });
    m.threads.erase(std::remove(m.threads.begin(), m.threads.end(), this), m.threads.end());
    if (m.pendingSwitchThread == this)
        m.pendingSwitchThread = nullptr;
    if (m.threads.empty()) {
        if (m.schedulerTask) {
            if (QZApp::getApp())
                QZApp::getApp()->getTaskList().remove(m.schedulerTask);
            delete m.schedulerTask;
            m.schedulerTask = nullptr;
        }
        yheap::clear();
    }
    delete unloadedLink;
    delete yieldedLink;
    delete startedLink;
    delete blockedLink;
}

void YThread::start() {
    if (!loaded)
        return;
    running = 1;
    if (startedLink)
        startedLink->call();
}

bool YThread::load(const char* name) {
    std::string chosen;
    if (!name) {
        chooseScriptFile(chosen, 0);
        name = chosen.c_str();
    }
    scriptName = name;
    unload();
    resetFields();
    scriptError = 0;
    if (scriptName.empty())
        return false;
    returnStack.assign(static_cast<std::size_t>(kReturnStackSize), 0);
    // A load starts with a fresh heap unless other threads use it.
    if (aloneInHeap(this)) {
        deleteAllRecords();
        yheap::clear();
        yheap::setUp();
    }
    loaded = loadFileAndCompile(scriptName.c_str()) ? 1 : 0;
    if (!loaded) {
        code.clear();
        operands.clear();
    }
    return loaded != 0;
}

void YThread::clearEvents() {
    running = 0;
    deleteAllRecords();
}

void YThread::unload() {
    if (loaded) {
        running = 0;
        if (aloneInHeap(this)) {
            deleteAllRecords();
            code.clear();
            operands.clear();
            yheap::clear();
            yheap::setUp();
        } else {
            deleteRecords([this](eventRecord* r) { return r->thread == this; });
        }
        code.clear();
        operands.clear();
        loaded = 0;
    }
    if (unloadedLink)
        unloadedLink->call();
}

// ---- script switching ----------------------------------------------------------------

bool YThread::switchTo(const std::string& name) {
    // The code and counters that a failed compile puts back.
    struct Saved {
        std::vector<YInstruction> code;
        std::vector<std::int16_t> operands;
        std::int32_t pc, count, entries;
    };
    const auto save = [this] {
        return Saved{std::move(code), std::move(operands), flow.pc, instructionCount,
                     operandEntryCount};
    };
    const auto restore = [this](Saved& old) {
        code = std::move(old.code);
        operands = std::move(old.operands);
        flow.pc = old.pc;
        instructionCount = old.count;
        operandEntryCount = old.entries;
    };
    // Fresh fields on the new code; the script stack is kept.
    const auto adopt = [this, &name](std::vector<YInstruction> newCode,
                                     std::vector<std::int16_t> newOperands) {
        std::vector<std::string> keptStack = std::move(scriptStack);
        resetFields();
        scriptStack = std::move(keptStack);
        code = std::move(newCode);
        operands = std::move(newOperands);
        instructionCount = static_cast<std::int32_t>(code.size());
        operandEntryCount = static_cast<std::int32_t>(operands.size());
        scriptName = name;
        loaded = 1;
    };
    if (!aloneInHeap(this)) {
        // Other threads keep the heap: compile into it and keep the old code on failure.
        Saved old = save();
        if (!loadFileAndCompile(name.c_str())) {
            restore(old);
            return false;
        }
        deleteRecords([this](eventRecord* r) { return r->thread == this; });
        adopt(std::move(code), std::move(operands));
        return true;
    }
    // The new script compiles into a fresh heap; the old one stays until it succeeded.
    YHeap& live = YHeap::instance();
    live.swap(stash());
    yheap::setUp();
    Saved old = save();
    bool ok = loadFileAndCompile(name.c_str());
    if (!ok) {
        yheap::clear();
        live.swap(stash());
        restore(old);
        return false;
    }
    deleteAllRecords();
    std::vector<YInstruction> newCode = std::move(code);
    std::vector<std::int16_t> newOperands = std::move(operands);
    // Back to the old heap to clear it, so that dying objects find their variables.
    live.swap(stash());
    yheap::clear();
    live.swap(stash());
    adopt(std::move(newCode), std::move(newOperands));
    return true;
}

void YThread::returnToCaller() {
    while (!scriptStack.empty()) {
        std::string caller = scriptStack.back();
        scriptStack.pop_back();
        if (switchTo(caller)) {
            start();
            return;
        }
    }
    unload();
}

void YThread::finishSwitch() {
    YThreadModule& m = yModule();
    if (m.quitting)
        return;
    if (switchExit) {
        switchExit = false;
        returnToCaller();
        return;
    }
    std::string name = std::move(pendingName);
    pendingName.clear();
    if (switchTo(name)) {
        start();
        return;
    }
    // The switch failed: the current script goes on.
    if (switchPushed && !scriptStack.empty())
        scriptStack.pop_back();
    switchPushed = false;
    running = 1;
    status = statusBeforeSwitch;
}

void YThread::callScript(const char* name) {
    if (!name || scriptName == name)
        return;
    scriptStack.push_back(scriptName);
    switchScript(name);
    switchPushed = true;
}

void YThread::switchScript(const char* name) {
    if (!name || scriptName == name)
        return;
    pendingName = name;
    switchExit = false;
    switchPushed = false;
    statusBeforeSwitch = yieldMode;
    yModule().pendingSwitchThread = this;
}

void YThread::writeScriptStack(std::FILE* file) const {
    if (!file)
        return;
    for (const std::string& s : scriptStack)
        std::fprintf(file, "%s\n", s.c_str());
}

void YThread::readScriptStack(std::FILE* file) {
    if (!file)
        return;
    char word[512];
    while (std::fscanf(file, "%511s", word) == 1)
        scriptStack.emplace_back(word);
}

// ---- the scheduler ---------------------------------------------------------------------

namespace {
// Timers tick once more than this many milliseconds have passed.
constexpr std::uint32_t kTickMs = 100;
} // namespace

void YThread::runAll() {
    YThreadModule& m = yModule();
    if (m.threads.empty())
        return;
    std::uint32_t now = QZSysMilliseconds();
    if (m.lastTick == 0) {
        m.lastTick = now;
    } else if (now - m.lastTick > kTickMs) {
        m.tick = true;
        m.lastTick = now;
    }
    // A pass copies the list into room kept from the last one (a nested pass makes its own).
    std::vector<YThread*> order;
    order.swap(m.runOrder);
    order.assign(m.threads.begin(), m.threads.end());
    for (YThread* t : order) {
        if (std::find(m.threads.begin(), m.threads.end(), t) == m.threads.end())
            continue;
        if (t->runSlice() == 1)
            break;
    }
    m.tick = false;
    m.runOrder.swap(order);
    // The loop wakes for the next tick while a thread counts ticks (an idle or schedule
    // handler waits), and for the end of a pause.
    for (const YThread* t : m.threads) {
        if (t->idleHandler || t->scheduleHandler)
            win::yieldUntil(m.lastTick + kTickMs + 1);
        if (t->flow.pauseDeadline != 0)
            win::yieldUntil(t->flow.pauseDeadline + 1);
    }
    if (YThread* t = m.pendingSwitchThread) {
        m.pendingSwitchThread = nullptr;
        t->finishSwitch();
    }
}

std::int32_t YThread::runSlice() {
    YThreadModule& m = yModule();
    if (m.tick && checkTimers())
        return 0;
    std::int32_t budget = m.budget;
    QZGuard alive(*this);
    for (;;) {
        if (m.pendingSwitchThread)
            return 1;
        step(nullptr);
        if (!alive)
            return 1;
        if (status == kStatusStep || status == kStatusEventDone || status == kStatusBlocked)
            break;
        if (--budget <= 0) {
            // A run-on thread gives up its turn here and goes on in the next pass, at once.
            win::yieldNoWait();
            break;
        }
    }
    return 0;
}

bool YThread::checkTimers() {
    ++scheduleTicks;
    ++idleTicks;
    // Runs a due timer's handler as an interrupt of this thread. Unless the handler finished or
    // was refused (kStatusEventDone), answers what checkTimers answers: true when the thread is
    // gone or no switch is pending; otherwise nothing, and the next timer is looked at.
    const auto fire = [this](std::int32_t handler, const char* name) -> std::optional<bool> {
        auto* rec = new eventRecord(this, handler, nullptr, name, nullptr);
        rec->timer = true;
        QZGuard alive(*this);
        step(rec);
        delete rec;
        if (!alive)
            return true;
        if (status != kStatusEventDone)
            return status != kStatusSwitching;
        return std::nullopt;
    };
    if (scheduleHandler && scheduleTicks > scheduleLimit) {
        // A schedule fires once; it starts both counts again.
        const std::int32_t handler = scheduleHandler;
        scheduleHandler = 0;
        idleTicks = 0;
        scheduleTicks = 0;
        if (const std::optional<bool> ends = fire(handler, "schedule"))
            return *ends;
    }
    if (idleHandler && idleTicks > idleLimit) {
        // The idle handler fires again and again.
        idleTicks = 0;
        if (const std::optional<bool> ends = fire(idleHandler, "idle"))
            return *ends;
    }
    return false;
}

void YThread::runSynchronously(void* argument) {
    YThreadModule& m = yModule();
    if (m.pendingSwitchThread || m.clearingHeap || !isRecord(argument))
        return;
    auto* record = static_cast<eventRecord*>(argument);
    if (record->receiver.gone())
        return;
    bool sync = m.synchronousEvents != 0;
    YStatus remembered = status;
    YStatus rememberedMode = yieldMode;
    bool wasInHandler = inHandlerRun;
    inHandlerRun = sync;
    std::int32_t budget = m.budget;
    QZGuard alive(*this);
    eventRecord* first = record;
    for (;;) {
        step(first);
        if (!alive)
            return;
        first = nullptr;
        if (status == kStatusStep || m.pendingSwitchThread || status == kStatusEventDone ||
            status == kStatusBlocked)
            break;
        if (--budget <= 0)
            break; // the rest of the handler runs in later turns
    }
    inHandlerRun = wasInHandler;
    if (sync) {
        // A yield inside the handler does not change the main flow's way of running.
        status = remembered;
        yieldMode = rememberedMode;
    }
}

// ---- results and modes --------------------------------------------------------------------

void YThread::setResult(const char* text) {
    if (yheap::ready())
        yheap::setText(YHeap::kResult, text ? text : "");
}
void YThread::setResultInt(std::int32_t value) {
    if (yheap::ready())
        yheap::setInt(YHeap::kResult, value);
}
void YThread::setResultDouble(double value) {
    if (yheap::ready())
        yheap::setDouble(YHeap::kResult, value);
}
void YThread::setSynchronousEvents(std::int32_t on) {
    yModule().synchronousEvents = on ? 1 : 0;
}
std::int32_t YThread::synchronousEvents() {
    return yModule().synchronousEvents;
}
YThread* YThread::currentThread() {
    const auto& t = yModule().threads;
    return t.empty() ? nullptr : t.front();
}
const std::vector<YThread*>& YThread::allThreads() {
    return yModule().threads;
}

namespace {
// Sets one field of every thread of the module.
void setForAll(std::int32_t YThread::*field, std::int32_t value) {
    for (YThread* t : yModule().threads)
        t->*field = value;
}
void setWaitingForAll(std::int32_t value) {
    for (YThread* t : yModule().threads)
        t->flow.waiting = value;
}
} // namespace

void YThread::resetIdleAll() {
    setForAll(&YThread::idleTicks, 0);
}
void YThread::setBlockedForCompletionAll() {
    setForAll(&YThread::blockedForCompletion, 1);
}
void YThread::clearBlockedForCompletionAll() {
    setForAll(&YThread::blockedForCompletion, 0);
}
void YThread::setWaitingAll() {
    setWaitingForAll(1);
}
void YThread::clearWaitingAll() {
    setWaitingForAll(0);
}

void YThread::setInstructionBudget(std::int32_t budget) {
    yModule().budget = budget > 0 ? budget : kDefaultBudget;
}

void YThread::resetModule() {
    YThreadModule& m = yModule();
    deleteAllRecords();
    m.pendingSwitchThread = nullptr;
    m.tick = false;
    m.lastTick = 0;
    m.traceMask = kTraceToBox;
    m.quitting = false;
    m.budget = kDefaultBudget;
    m.report = YCompileReport{};
}
