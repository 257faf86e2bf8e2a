/*
 * Plays sound resources by number and hands out a handle for each, through which scripts and game
 * code pause, resume or kill them. One shared list owns a record for each handle, with the sound,
 * its stream and an optional link to call at the end. A sound played once removes its own record
 * when it finishes; a looping one stays until it is killed or all are released. Because callbacks
 * can change the list, records are looked up by handle instead of being held across a call.
 */
#include "sndbyid.h"

#include "gamelog.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzresmgr.h"
#include "qzscrptb.h"
#include "qzsound.h"
#include "rthread.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct SoundHandleRecord {
    std::int32_t handle;
    std::unique_ptr<QZIStream> stream;
    // Members are destroyed in reverse order of declaration, so the stream has to stay declared
    // above the sound that reads from it.
    std::unique_ptr<QZWaveSound> sound; // goes before its stream
    std::unique_ptr<QZLink> link;
};

struct Service {
    std::vector<std::unique_ptr<SoundHandleRecord>> records;
    // Counts up from 0, so -1 is free to mean that nothing was played.
    std::int32_t nextHandle = 0;
};

Service& service() {
    static Service s;
    return s;
}

std::vector<std::unique_ptr<SoundHandleRecord>>::iterator find(std::int32_t handle) {
    auto& r = service().records;
    return std::find_if(r.begin(), r.end(),
                        [handle](const auto& p) { return p->handle == handle; });
}

// Takes the record of a handle out of the list; null when there is none.
std::unique_ptr<SoundHandleRecord> take(std::int32_t handle) {
    auto it = find(handle);
    if (it == service().records.end())
        return nullptr;
    // The record leaves the list before anything in it is destroyed, so code that runs during the
    // destruction sees a list without it.
    std::unique_ptr<SoundHandleRecord> record = std::move(*it);
    service().records.erase(it);
    return record;
}

// The finished link of a sound played once. The handle, never reused, names the record.
void soundFinished(void* handleValue) {
    // The link carries the number itself in its pointer argument, so a late notice for a killed
    // sound finds no record and touches no freed memory.
    const auto handle = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(handleValue));
    auto it = find(handle);
    if (it == service().records.end())
        return;
    if ((*it)->link) {
        // The caller's link may kill this handle or play further sounds.
        const std::unique_ptr<QZLink> keep = std::move((*it)->link);
        keep->call();
    }
    // Freed inside the sound's own notice: the sound system touches the sound no more.
    take(handle).reset();
}

void fnKillSound() {
    killSoundByHandle(parseScriptNumberWrapped(QZScriptableObject::nextArg()));
}

void fnPauseSound() {
    pauseSoundByHandle(parseScriptNumberWrapped(QZScriptableObject::nextArg()));
}

void fnPlaySound() {
    const std::string id = QZScriptableObject::nextArg();
    const std::string loop = QZScriptableObject::nextArg();
    // Cut to 16 bits, so 65537 plays sound 1 and 65535 becomes -1, which plays nothing.
    const auto id16 = static_cast<std::int16_t>(parseScriptNumberWrapped(id.c_str()));
    YThread::setResultInt(playSoundById(id16, nullptr, parseScriptNumberWrapped(loop.c_str())));
}

void fnResumeSound() {
    resumeSoundByHandle(parseScriptNumberWrapped(QZScriptableObject::nextArg()));
}

void addFunction(const char* name, void (*function)()) {
    const QZLinkToFct link([](void* f) { reinterpret_cast<void (*)()>(f)(); },
                           reinterpret_cast<void*>(function));
    YThread::addKeyword(name, &link);
}

} // namespace

// The end link is used for a sound played once and ignored for a looping one. It is cloned, so the
// caller keeps its own.
std::int32_t playSoundById(std::int16_t id, const QZLink* link, std::int32_t loop) {
    if (id == -1)
        return -1;
    QZIStream* stream = QZResMgrGetIStream(id, "WAVE", kQZIStreamCache);
    if (stream == nullptr)
        return -1;
    auto record = std::make_unique<SoundHandleRecord>();
    record->handle = service().nextHandle++;
    record->stream.reset(stream);
    record->sound = std::make_unique<QZWaveSound>(stream, 1);
    if (loop == 0) {
        const QZLinkToFct done(soundFinished,
                               reinterpret_cast<void*>(static_cast<std::intptr_t>(record->handle)));
        record->sound->setFinishedLink(&done);
        record->sound->setPlayCount(1);
        if (link)
            record->link.reset(link->clone());
    } else {
        record->sound->setPlayCount(kQZSoundPlayForever);
    }
    // The handle and the sound are noted before the record is moved into the list, since record is
    // null from then on.
    const std::int32_t handle = record->handle;
    QZWaveSound* sound = record->sound.get();
    service().records.push_back(std::move(record));
    // Played only once the record is listed, so that an end reported from inside play can find it.
    sound->play(1);
    return handle;
}

std::int32_t playSoundById(std::int16_t id) {
    return playSoundById(id, nullptr, 0);
}

// The caller's end link is not called: the record has already left the list when the sound is
// destroyed. An unknown handle does nothing.
void killSoundByHandle(std::int32_t handle) {
    take(handle).reset();
}

QZWaveSound* soundOfHandle(std::int32_t handle) {
    auto it = find(handle);
    return it == service().records.end() ? nullptr : (*it)->sound.get();
}

void pauseSoundByHandle(std::int32_t handle) {
    // An unknown handle or a sound already paused is left alone.
    if (QZWaveSound* s = soundOfHandle(handle); s && !s->getIsPaused())
        s->pause();
}

void resumeSoundByHandle(std::int32_t handle) {
    if (QZWaveSound* s = soundOfHandle(handle); s && s->getIsPaused())
        s->resume();
}

std::int32_t soundHandleCount() {
    return static_cast<std::int32_t>(service().records.size());
}

void registerSoundFunctions() {
    addFunction("KillSound", fnKillSound);
    addFunction("PauseSound", fnPauseSound);
    addFunction("PlaySound", fnPlaySound);
    addFunction("ResumeSound", fnResumeSound);
}

void releaseSoundHandles() {
    std::vector<std::unique_ptr<SoundHandleRecord>> all;
    // The list is emptied before the sounds are destroyed, so a notice arriving meanwhile finds no
    // record. The handle counter runs on, and old handles stay invalid.
    all.swap(service().records);
    all.clear();
}
