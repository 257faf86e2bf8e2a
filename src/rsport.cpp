/*
 * Connects scene scripts with background clicks, application-wide events and the one piece of
 * background music. A port links itself into the window's background when made, keeps the link it
 * displaced, and gives it back or hands it on when destroyed. The music functions are static and
 * share one MusicState: starting opens a stream and a sound, a task runs fadeStep until the target
 * volume is reached, and pausing suspends that task along with the sound. The window must be set
 * before ports are made, and the stream function before music is started.
 */
#include "rsport.h"

#include "qzao.h"
#include "qzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsound.h"
#include "qzsys.h"
#include "qztask.h"
#include "qztbkgd.h"
#include "rsmkmov.h"

#include <climits>
#include <deque>
#include <string>

namespace {

QZSR sRScenePortClass("RScenePort", RScenePort::create);

using Link = QZLinkToObj<RScenePort>;

// Lives on when no port is left, so music can outlast a scene. The ID and volume hold what was
// last asked for, also while nothing plays.
struct MusicState {
    QZList<RScenePort> ports; // not owning, oldest first
    QZTrinketWindow* mainWindow = nullptr;
    std::int32_t enabled = 1;
    std::int16_t musicID = -1;
    std::int32_t volume = 100;
    QZWaveSound* music = nullptr; // owned
    QZIStream* stream = nullptr;  // owned
    RScenePort::StreamURL streamURL = nullptr;
    // Pauses nest: two pauses need two resumes before the music goes on.
    std::int32_t pauseCount = 0;
    // Made on the first fade and kept; a fade is in progress while fading is set.
    QZTask* fadeTask = nullptr;
    bool fading = false;
    std::int32_t fadeStart = 0;
    std::int32_t fadeTarget = 0;
    std::uint32_t fadeStartTick = 0;
    std::int32_t fadeTicks = 0;
    // Non-zero for a fade that ends in deleting the music, zero for a fade-in.
    std::int32_t fadeOutKill = 0;
    std::uint32_t pauseStartTick = 0;
};

MusicState& state() {
    static MusicState s;
    return s;
}

void deleteMusic() {
    MusicState& s = state();
    // The sound was built on the stream, so it goes before the stream does.
    delete s.music; // stops it
    s.music = nullptr;
    delete s.stream;
    s.stream = nullptr;
}

void endFade() {
    MusicState& s = state();
    if (s.fadeTask) {
        if (QZApp* app = QZApp::getApp())
            app->removeTask(s.fadeTask);
        // The task is kept for later fades; left suspended by a pause, it would hold up the next
        // one.
        s.fadeTask->suspended = false;
    }
    s.fading = false;
}

// The fade task at the end of the task list, made once.
void beginFade(void (*step)()) {
    MusicState& s = state();
    if (!s.fadeTask) {
        // The link carries the step function as its argument and the lambda casts it back. As the
        // task is made once, the step of the first call stays in use; both callers pass fadeStep.
        const QZLinkToFct link([](void* f) { reinterpret_cast<void (*)()>(f)(); },
                               reinterpret_cast<void*>(step));
        s.fadeTask = new QZTask(&link, 0);
    }
    if (QZApp* app = QZApp::getApp()) {
        // Taken out first, so a restarted fade has its task in the list once.
        app->removeTask(s.fadeTask);
        app->addTask(s.fadeTask);
    }
    s.fading = true;
}

std::int32_t fadeLength(std::int32_t seconds) {
    // Sixty ticks make a second, so 2 seconds give 120. The 64-bit product can't overflow, and
    // from 35791395 seconds on the result is held at INT_MAX.
    const long long ticks = static_cast<long long>(seconds) * 60;
    return ticks > INT_MAX ? INT_MAX : static_cast<std::int32_t>(ticks);
}

} // namespace

// ---- ports and background clicks

RScenePort::RScenePort() {
    MusicState& s = state();
    QZTBackground* background = s.mainWindow ? s.mainWindow->getBackground() : nullptr;
    if (background) {
        // The background deletes the link it replaces: the clone comes first.
        savedClickLink = QZLinkClone(background->mouseDownLink);
        const Link mine(this, &RScenePort::backgroundClicked);
        QZLinkReplace(background->mouseDownLink, &mine);
        tookClicks = true;
    }
    // Added at the end: the destructor relies on this order to find newer ports.
    s.ports.add(this);
}

RScenePort::~RScenePort() {
    MusicState& s = state();
    if (tookClicks) {
        // A newer port that took the clicks over from this one inherits what this one found,
        // so the chain never leads to a port that is gone.
        RScenePort* above = nullptr;
        bool after = false;
        for (const QZListElement<RScenePort>* e = s.ports.getHead(); e; e = e->next) {
            if (e->data == this) {
                after = true;
            } else if (after && e->data->tookClicks) {
                above = e->data;
                break;
            }
        }
        QZTBackground* background = s.mainWindow ? s.mainWindow->getBackground() : nullptr;
        if (above) {
            // With ports A, B and C made in that order, C holds a link to B and B one to A. When B
            // goes, C drops its link to B and takes over the one to A. Clearing B's pointer keeps
            // the delete below from destroying the link C now owns.
            delete above->savedClickLink;
            above->savedClickLink = savedClickLink;
            savedClickLink = nullptr;
        } else if (background) {
            // With no newer port above, the background gets back the link this port found. The
            // saved clone still belongs to this port and is deleted below.
            QZLinkReplace(background->mouseDownLink, savedClickLink);
        }
    }
    delete savedClickLink;
    savedClickLink = nullptr;
    // Called while the port is still listed, so getPorts still includes it.
    deleteHook.callWith(this);
    s.ports.remove(this);
}

QZScriptableObject* RScenePort::create() {
    return new RScenePort();
}

void RScenePort::backgroundClicked(void*) {
    // The handler may destroy this port: nothing of it is touched afterwards.
    fireEvent("backgroundClicked");
}

void RScenePort::broadcast(const char* event) {
    // Handlers may destroy ports, this one or others: each is guarded.
    std::deque<QZGuard> guards;
    std::deque<RScenePort*> ports;
    // The list is copied before any handler runs, so a port made by a handler misses this event. A
    // deque growing at its end doesn't relocate its elements, so the guards stay where they were
    // built.
    for (const QZListElement<RScenePort>* e = state().ports.getHead(); e; e = e->next) {
        guards.emplace_back(*e->data);
        ports.push_back(e->data);
    }
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (guards[i])
            ports[i]->fireEvent(event);
}

void RScenePort::broadcastExittingGame() {
    broadcast("exittingGame");
}

void RScenePort::broadcastPaused() {
    broadcast("paused");
}

void RScenePort::broadcastResumed() {
    broadcast("resumed");
}

std::int32_t RScenePort::handleKey() {
    const win::WPARAM key = QZEventGetParam();
    if (key == 0x20) {
        broadcast("spacebarPressed");
        return 1;
    }
    if (key == kQZKeyEnter) {
        broadcast("returnPressed");
        return 1;
    }
    return 0;
}

void RScenePort::setTrinketWindow(QZTrinketWindow* window) {
    // A port made before this is set finds no background and doesn't receive its clicks.
    state().mainWindow = window;
}

QZTrinketWindow* RScenePort::getTrinketWindow() {
    return state().mainWindow;
}

void RScenePort::setStreamURL(StreamURL url) {
    state().streamURL = url;
}

RScenePort::StreamURL RScenePort::getStreamURL() {
    return state().streamURL;
}

const QZList<RScenePort>& RScenePort::getPorts() {
    return state().ports;
}

// ---- the background music

void RScenePort::startBackgroundMusic(std::int16_t id, std::int32_t volume,
                                      std::int32_t fadeSeconds) {
    MusicState& s = state();
    // The same ID keeps the existing sound, which then gets the new volume or fade.
    if (id != s.musicID) {
        deleteMusic(); // a fade in progress goes on, for no music
        s.musicID = id;
    }
    // Recorded even while music is disabled, so that enabling it later starts this piece.
    s.volume = volume;
    if (!s.enabled)
        return;
    // Without a stream the start ends quietly; a later start with the same ID tries again.
    if (!s.music && s.streamURL) {
        s.stream = s.streamURL(s.musicID, 0);
        if (s.stream) {
            s.music = new QZWaveSound(s.stream, 0);
            s.music->setPlayCount(kQZSoundPlayForever);
        }
    }
    if (!s.music)
        return;
    if (fadeSeconds < 1) {
        s.music->setVolume(volume);
    } else {
        s.fadeStart = 0;
        s.fadeTarget = volume;
        s.fadeStartTick = QZSysTicks();
        s.fadeTicks = fadeLength(fadeSeconds);
        beginFade(fadeStep);
        s.fadeOutKill = 0;
        // Silenced before play, so nothing is heard at full volume ahead of the first fadeStep.
        s.music->setVolume(0);
    }
    if (s.pauseCount > 0) {
        // A fade begun during a pause is frozen at once; the stamp lets the resume leave out the
        // paused time.
        if (s.fading) {
            s.fadeTask->suspended = true;
            s.pauseStartTick = QZSysTicks();
        }
        s.music->pause();
    }
    // Started while paused, it starts paused and sounds when resumed.
    s.music->play(1);
}

void RScenePort::stopBackgroundMusic(std::int32_t fadeSeconds) {
    MusicState& s = state();
    if (!s.music)
        return;
    if (fadeSeconds < 1) {
        deleteMusic();
        endFade();
        return;
    }
    if (s.fading) {
        s.fadeStart = s.fadeTarget;
    } else {
        beginFade(fadeStep);
        s.fadeStart = s.music->getVolume();
    }
    s.fadeTarget = 0;
    s.fadeStartTick = QZSysTicks();
    s.fadeTicks = fadeLength(fadeSeconds);
    // Makes fadeStep delete the music once the volume has arrived at 0.
    s.fadeOutKill = 1;
}

void RScenePort::fadeStep() {
    MusicState& s = state();
    // The music can be gone while the fade still runs, for instance after a start with another ID
    // that found no stream.
    if (!s.music) {
        endFade();
        return;
    }
    const auto elapsed = static_cast<std::int32_t>(QZSysTicks() - s.fadeStartTick);
    // While it fades, the volume may change with every tick.
    QZSysWakeAtTick(QZSysTicks() + 1);
    // At least 1, as it is the divisor below. The volume runs in a straight line: from 0 to 80
    // over 120 ticks, tick 30 gives 30 * 80 / 120 = 20; from 100 to 0 over 60 ticks, tick 15 gives
    // -25 + 100 = 75.
    const long long span = s.fadeTicks > 0 ? s.fadeTicks : 1;
    long long v =
        static_cast<long long>(elapsed) * (s.fadeTarget - s.fadeStart) / span + s.fadeStart;
    // A fade between equal volumes has arrived from the start.
    const bool reached = (s.fadeStart < s.fadeTarget && v >= s.fadeTarget) ||
                         (s.fadeStart > s.fadeTarget && v <= s.fadeTarget) ||
                         s.fadeStart == s.fadeTarget;
    // Neighbouring ticks can round to the same volume; the sound is left alone then.
    if (!reached && v == s.music->getVolume())
        return;
    if (reached) {
        // A late step can overshoot, so the exact target is used. endFade takes the running task
        // off the list without deleting it, which is left to killBackgroundMusic.
        v = s.fadeTarget;
        endFade();
        if (s.fadeOutKill) {
            deleteMusic();
            return;
        }
    }
    s.music->setVolume(static_cast<std::int32_t>(v));
}

void RScenePort::pauseBackgroundMusic() {
    MusicState& s = state();
    // A sound already paused is skipped, as stamping pauseStartTick again would lose the time
    // paused so far.
    if (s.music && !s.music->getIsPaused()) {
        s.music->pause();
        if (s.fading) {
            s.fadeTask->suspended = true;
            s.pauseStartTick = QZSysTicks();
        }
    }
    // Counted without music too, so a piece started meanwhile begins paused.
    ++s.pauseCount;
}

void RScenePort::resumeBackgroundMusic() {
    MusicState& s = state();
    if (s.pauseCount > 0)
        --s.pauseCount;
    // A current movie keeps the music paused even when the count has come down to 0.
    if (s.pauseCount != 0 || !s.music || RSmackerMovie::currentMovie)
        return;
    s.music->resume();
    if (s.fading && s.fadeTask->suspended) {
        s.fadeTask->suspended = false;
        // Shifts the start by the paused time: a fade begun at tick 1000, paused at 1060 and
        // resumed at 1360 now starts at 1300, so 60 ticks have still elapsed.
        s.fadeStartTick += QZSysTicks() - s.pauseStartTick;
    }
}

void RScenePort::setBackgroundMusicEnabled(std::int32_t flag) {
    MusicState& s = state();
    if (flag == s.enabled)
        return;
    if (s.enabled) {
        s.enabled = 0;
        stopBackgroundMusic(0);
    } else {
        s.enabled = 1;
        // Disabling deleted the sound, so the remembered ID and volume build a new one, without a
        // fade.
        startBackgroundMusic(s.musicID, s.volume, 0);
    }
}

std::int32_t RScenePort::isBackgroundMusicEnabled() {
    return state().enabled;
}

void RScenePort::killBackgroundMusic() {
    MusicState& s = state();
    deleteMusic();
    // The task must leave the application's list before it is deleted. With the pointer cleared, a
    // later fade makes a new task.
    endFade();
    delete s.fadeTask;
    s.fadeTask = nullptr;
}

std::int16_t RScenePort::getBackgroundMusicID() {
    return state().musicID;
}

std::int32_t RScenePort::getBackgroundMusicVolume() {
    return state().volume;
}

void RScenePort::setBackgroundMusicVolume(std::int32_t volume) {
    MusicState& s = state();
    s.volume = volume;
    if (!s.music)
        return;
    // Otherwise the next fadeStep would overwrite the new volume.
    endFade();
    s.music->setVolume(volume);
}

QZWaveSound* RScenePort::getBackgroundMusic() {
    return state().music;
}

std::int32_t RScenePort::getPauseCount() {
    return state().pauseCount;
}

bool RScenePort::isFading() {
    return state().fading;
}

// ---- the script interface

void RScenePort::registerInterface() {
    // setIDText parses its text itself, whereas the other two setters receive a number from
    // readIntClamped.
    static const QZSDataRow<RScenePort> kData[] = {
        QZSRow<&RScenePort::setIDText, &RScenePort::getBackgroundMusicID>{"backgroundMusicID"},
        QZSRow<&RScenePort::setBackgroundMusicVolume, &RScenePort::getBackgroundMusicVolume,
               readIntClamped>{"backgroundMusicVolume"},
        QZSRow<&RScenePort::setBackgroundMusicEnabled, &RScenePort::isBackgroundMusicEnabled,
               readIntClamped>{"isBackgroundMusicEnabled"},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RScenePort> kMethods[] = {
        {"pauseBackgroundMusic", &RScenePort::scriptPause},
        {"resumeBackgroundMusic", &RScenePort::scriptResume},
        {"startBackgroundMusic", &RScenePort::scriptStart},
        {"stopBackgroundMusic", &RScenePort::scriptStop},
    };
    addMethods(kMethods);
    // The names must match the strings passed to broadcast and fireEvent.
    for (const char* event : {"backgroundClicked", "exittingGame", "paused", "resumed",
                              "returnPressed", "spacebarPressed"})
        addEvent(event);
}

void RScenePort::setIDText(void* v) {
    const auto id = static_cast<std::int16_t>(readIntClamped(v));
    // Writing the current ID again doesn't restart the music.
    if (id == state().musicID)
        return;
    stopBackgroundMusic(0);
    startBackgroundMusic(id, state().volume, 0);
}

void RScenePort::scriptPause() {
    pauseBackgroundMusic();
}

void RScenePort::scriptResume() {
    resumeBackgroundMusic();
}

void RScenePort::scriptStart() {
    MusicState& s = state();
    std::int16_t id = s.musicID;
    std::int32_t volume = s.volume;
    std::int32_t fade = 0;
    // Arguments are ID, volume and fade seconds. Reading stops at the first empty one and the rest
    // keep their defaults: the current ID, the current volume, no fade.
    const std::string a = nextArg();
    if (!a.empty()) {
        id = static_cast<std::int16_t>(readIntClamped(a.c_str()));
        const std::string b = nextArg();
        if (!b.empty()) {
            volume = readIntClamped(b.c_str());
            const std::string c = nextArg();
            if (!c.empty())
                fade = readIntClamped(c.c_str());
        }
    }
    startBackgroundMusic(id, volume, fade);
}

void RScenePort::scriptStop() {
    const std::string a = nextArg();
    // Without an argument the music stops at once, as it does for 0.
    stopBackgroundMusic(a.empty() ? 0 : readIntClamped(a.c_str()));
}
