/*
 * Plays a sound or a movie as one step of an action sequence. Factories registered by name read
 * the script's arguments and build the action; start then opens the media and hands it a link back
 * to the action. When the media ends or cannot be opened, the action reports finished, so that the
 * sequence does not wait for it. Halting frees the media without that report, and the destructors
 * rely on it for clean-up.
 */
#include "sndact.h"

#include "qzistream.h"
#include "qzlink.h"
#include "qzsound.h"
#include "rsmkmov.h"

namespace {

// Runs during static initialisation, before main, so the registry behind registerAction must be
// usable that early. The value itself just gives the initialiser something to set.
const bool gRegistered = [] {
    Action::registerAction("MovieAction", MovieAction::create);
    Action::registerAction("SoundAction", SoundAction::create);
    return true;
}();

} // namespace

// ---- SoundAction ---------------------------------------------------------------------------

SoundAction::SoundAction(std::int16_t id, std::int32_t stream, std::int32_t interruptible)
    : Action(interruptible), streamed(stream), soundID(id) {}

SoundAction::~SoundAction() {
    // In a destructor this call reaches SoundAction's own halt, not one overridden in a derived
    // class.
    if (isActive())
        halt();
}

Action* SoundAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(3);
    const std::size_t n = given(a);
    if (n == 0) {
        actionWarning("SoundAction - not enough parameters");
        return nullptr;
    }
    const std::int16_t id = number16(a[0]);
    // What the script leaves out keeps these values: not streamed, and interruptible as the
    // container says. Given "12" and "1", the sound 12 is streamed and still follows the
    // container.
    std::int32_t stream = 0, flag = containerInterruptible;
    if (n == 1) {
        actionCreated(actionText("Creating SoundAction, sound ID: %d, streamed: (FALSE), "
                                 "interruptible: (container specified)",
                                 id));
    } else if (n == 2) {
        stream = number(a[1]);
        actionCreated(actionText("Creating SoundAction, sound ID: %d, streamed: %d, "
                                 "interruptible: (container specified)",
                                 id, stream));
    } else {
        stream = number(a[1]);
        flag = number(a[2]);
        actionCreated(
            actionText("Creating SoundAction, sound ID: %d, streamed: %d, interruptible: %d", id,
                       stream, flag));
    }
    return new SoundAction(id, stream, flag);
}

void SoundAction::start() {
    // The base class is started before the checks, so that the early exits below finish an action
    // that has been started.
    Action::start();
    if (soundID == -1 || streamURL == nullptr) {
        finished();
        return;
    }
    // A streamed sound asks for a buffer of 0, any other for the whole resource.
    stream = streamURL(soundID, streamed ? 0 : kQZIStreamCache);
    if (stream == nullptr) {
        finished();
        return;
    }
    sound = new QZWaveSound(stream, 1);
    const QZLinkToObj<SoundAction> done(this, &SoundAction::soundDone);
    sound->setFinishedLink(&done);
    sound->setPlayCount(1);
    // A sound that would not start takes the same path as one that has ended, so its stream is
    // freed and the sequence moves on.
    if (!sound->play(1))
        soundDone();
}

// The media is freed before the end is reported, and no member is used after finished; keep that
// call last.
void SoundAction::soundDone() {
    halt();
    finished();
}

void SoundAction::halt() {
    Action::halt();
    // Both members are cleared before anything is deleted, so a call that comes back here during
    // the deletes finds null. The sound goes before the stream it plays from.
    QZWaveSound* s = sound;
    QZIStream* in = stream;
    sound = nullptr;
    stream = nullptr;
    delete s; // stops it
    delete in;
}

void SoundAction::pause() {
    if (sound)
        sound->pause();
}

void SoundAction::resume() {
    if (sound)
        sound->resume();
}

// ---- MovieAction ---------------------------------------------------------------------------

MovieAction::MovieAction(const char* name, std::int32_t extra, std::int32_t palette,
                         std::int32_t preload, std::int32_t interruptible)
    : Action(interruptible), cache(preload), useMoviePalette(palette), fileName(name ? name : ""),
      extraBufferMemory(extra) {}

MovieAction::~MovieAction() {
    // The movie is tested too, so one still held by an action that is no longer active is freed as
    // well.
    if (isActive() || movie)
        halt();
}

Action* MovieAction::create(std::int32_t containerInterruptible) {
    using namespace actionargs;
    const std::vector<std::string> a = read(5);
    const std::size_t n = given(a);
    if (n == 0) {
        actionWarning("MovieAction - not enough parameters");
        return nullptr;
    }
    // Points into the argument list, which lives until this function returns; the action keeps its
    // own copy in a string.
    const char* name = a[0].c_str();
    // Defaults for arguments left out. Each test below fills one more, so "a.smk" and "0" set
    // extra to 0 and leave palette 1, preload 0 and the container's flag.
    std::int32_t extra = -1, palette = 1, preload = 0, flag = containerInterruptible;
    if (n >= 2)
        extra = number(a[1]);
    if (n >= 3)
        palette = number(a[2]);
    if (n >= 4)
        preload = number(a[3]);
    if (n == 5)
        flag = number(a[4]);
    std::string text;
    // Chooses the log text alone: it names the values that were defaulted rather than given. The
    // default case is that of all five arguments.
    switch (n) {
    case 1:
        text = actionText("Creating MovieAction, filename: %s, extraBufferMemory: "
                          "(SMACKAUTOEXTRA), useMoviePalette: (TRUE), cache: (FALSE), "
                          "canInterrupt: (containerSpecified)",
                          name);
        break;
    case 2:
        text = actionText("Creating MovieAction, filename: %s, extraBufferMemory: %d, "
                          "useMoviePalette: (TRUE), cache: (FALSE), canInterrupt: "
                          "(containerSpecified)",
                          name, extra);
        break;
    case 3:
        text = actionText("Creating MovieAction, filename: %s, extraBufferMemory: %d, "
                          "useMoviePalette: %d, cache: (FALSE), canInterrupt: "
                          "(containerSpecified)",
                          name, extra, palette);
        break;
    case 4:
        text = actionText("Creating MovieAction, filename: %s, extraBufferMemory: %d, "
                          "useMoviePalette: %d, cache: %d, canInterrupt: (containerSpecified)",
                          name, extra, palette, preload);
        break;
    default:
        text = actionText("Creating MovieAction, filename: %s, extraBufferMemory: %d, "
                          "useMoviePalette: %d, cache: %d, canInterrupt: %d",
                          name, extra, palette, preload, flag);
        break;
    }
    actionCreated(text);
    return new MovieAction(name, extra, palette, preload, flag);
}

void MovieAction::start() {
    Action::start();
    const QZLinkToObj<MovieAction> done(this, &MovieAction::movieDone);
    // The movie may report its end from inside its constructor, when movie is not yet set and the
    // object cannot be deleted. The flag makes movieDone just note this, and the lines after the
    // constructor deal with it.
    constructing = true;
    openFailed = false;
    auto* made =
        new RSmackerMovie(fileName.c_str(), 0, 0, &done, extraBufferMemory, useMoviePalette, cache);
    constructing = false;
    if (openFailed) {
        // Its end came from inside its constructor: it goes now, and with it the pause of
        // every other sound.
        delete made;
        finished();
        return;
    }
    // Set before the movie starts, so that an end reported from start finds it and halt can free
    // it.
    movie = made;
    movie->start();
}

void MovieAction::movieDone() {
    if (constructing) {
        openFailed = true;
        return;
    }
    halt();
    finished();
}

void MovieAction::halt() {
    Action::halt();
    RSmackerMovie* m = movie;
    // Cleared first, so that a second halt, also one made during the delete, returns early.
    movie = nullptr;
    if (m == nullptr)
        return;
    // With the link gone and null in its place, deleting the movie cannot report an end to this
    // action.
    delete m->finishLink;
    m->finishLink = nullptr;
    // A paused movie still holds the screen: playing again, its end gives it back.
    m->playing = 1;
    delete m;
}

void MovieAction::pause() {
    if (movie)
        movie->playing = 0;
}

void MovieAction::resume() {
    if (movie)
        movie->playing = 1;
}
