// The mixer driven by any sequence of operations on four wave sounds (play,
// stop, pause, resume, volume, rounds, part of a sound, deletion, the global
// pauses, the device), on the virtual device and clock. One sound's finished
// notice starts another; one sound's started notice deletes a third.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzzapp.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsound.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"

namespace {

// Must stay 4: the operation loop picks a sound with arg & 3, and the notices name slots 0 to 3
// directly.
constexpr int kSounds = 4;

std::vector<fixtures::Bytes> gImages;
std::unique_ptr<QZIStreamMem> gStreams[kSounds];
// A null slot means the sound was deleted by deleteThird; it stays null until operation 10 or the
// next input makes it again.
QZWaveSound* gSounds[kSounds];

struct Reactions {
    void startNext() {
        if (gSounds[1])
            gSounds[1]->play();
    }
    // Clearing the slot keeps later operations and the final clean-up from touching the deleted
    // sound.
    void deleteThird() {
        delete gSounds[2];
        gSounds[2] = nullptr;
    }
} gReactions;

QZLinkToObj<Reactions> gStartNext(&gReactions, &Reactions::startNext);
QZLinkToObj<Reactions> gDeleteThird(&gReactions, &Reactions::deleteThird);

// The old sound goes first because it was given a raw pointer to the stream that the next line
// replaces. Deleting a null slot does nothing, so this also serves the first input and a sound
// already deleted.
void makeSound(int i) {
    delete gSounds[i];
    gStreams[i] = std::make_unique<QZIStreamMem>(gImages[i].data(),
                                                 static_cast<std::int32_t>(gImages[i].size()),
                                                 i % 2 ? kQZIStreamCache : kQZIStreamDefaultChunk);
    gSounds[i] = new QZWaveSound(gStreams[i].get(), i == 3 ? 0 : 1);
    if (i == 0)
        gSounds[i]->setFinishedLink(&gStartNext);
    if (i == 3)
        gSounds[i]->setStartedLink(&gDeleteThird);
}

void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzzApp(FuzzAudio::Quiet);
    const std::size_t lengths[kSounds] = {3000, 12 * 1024, 40 * 1024 + 5, 1500};
    for (int i = 0; i < kSounds; ++i) {
        fixtures::Bytes s(lengths[i]);
        // The product is cut to its low byte, giving each sound its own ramp: for sound 0, k = 100
        // gives 300, stored as 44.
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] = static_cast<std::uint8_t>(k * static_cast<std::size_t>(i + 3));
        gImages.push_back(i == 2 ? fixtures::makeSndResource(2, s, 0x2B110000)
                                 : fixtures::makeRiffWave(s, i == 3 ? 11025 : 22050));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    // At two bytes an operation, this caps an input at 2048 operations.
    if (size > 4096)
        return 0;
    QZWaveSound::probeDevice(1);
    for (int i = 0; i < kSounds; ++i)
        makeSound(i);
    auto* host = dynamic_cast<win::HeadlessHost*>(&win::host());
    for (std::size_t p = 0; p + 1 < size; p += 2) {
        const int arg = data[p + 1];
        const int which = arg & 3;
        // Read afresh for each operation, since a started notice during an earlier one may have
        // emptied slot 2.
        QZWaveSound* s = gSounds[which];
        switch (data[p] % 16) {
        case 0:
        case 1:
            if (s)
                s->play();
            break;
        case 2:
            if (s)
                s->stop();
            break;
        case 3:
            if (s)
                s->pause();
            break;
        case 4:
            if (s)
                s->resume();
            break;
        case 5:
            // The volume runs from -20 to 235, so negative values are tried too.
            if (s)
                s->setVolume(arg - 20);
            break;
        case 6:
        case 7:
            // Without a headless host the clock is not advanced, but the queue is still serviced.
            if (host)
                host->advance(static_cast<win::DWORD>(arg));
            QZWaveSound::serviceQueue();
            break;
        case 8: // long enough for the queue to run dry
            if (host)
                host->advance(static_cast<win::DWORD>(arg) * 20);
            QZWaveSound::serviceQueue();
            break;
        case 9:
            // Bit 2 asks for endless play; otherwise the high four bits less one give -1 to 14. An
            // arg of 0x30 gives 2, and 0 gives -1.
            if (s)
                s->setPlayCount(arg & 4 ? kQZSoundPlayForever : (arg >> 4) - 1);
            break;
        case 10:
            makeSound(which);
            break;
        case 11:
            QZSound::pauseAllSounds();
            break;
        case 12:
            QZSound::resumeAllSounds();
            break;
        case 13:
            if (arg & 1)
                QZSound::pauseDevice();
            else
                QZSound::resumeDevice();
            break;
        case 14:
            // The end can lie before the start: arg 10 gives start 300 and end 250. An odd arg
            // passes -1 as the end, and an arg below 3 gives a negative start.
            if (s)
                s->setPlayPosition(arg * 40 - 100, arg & 1 ? -1 : arg * 30 - 50);
            break;
        case 15:
            if (arg & 1)
                QZWaveSound::closeDevice();
            QZWaveSound::probeDevice(arg & 2 ? 1 : 0);
            break;
        }
    }
    // Operation 13 may have left the device paused, so it is resumed before everything is stopped
    // and counted.
    QZSound::resumeDevice();
    // The links are taken off before stopping, so that no notice can start sound 1 again or delete
    // sound 2 while the sounds are being shut down.
    for (QZWaveSound* s : gSounds)
        if (s) {
            s->setFinishedLink(nullptr);
            s->setStartedLink(nullptr);
        }
    QZSound::stopAllSounds();
    if (QZWaveSound::countPlaying() + QZWaveSound::countFinishing() + QZWaveSound::countPaused())
        std::abort();
    if (QZWaveSound::getHead() != -1)
        std::abort();
    // Taken by reference so that the slot itself becomes null; makeSound deletes whatever the slot
    // holds when the next input begins.
    for (QZWaveSound*& s : gSounds) {
        delete s;
        s = nullptr;
    }
    // With the last sound deleted the mixer must be down, whatever operations came before.
    if (QZWaveSound::isMixerUp())
        std::abort();
    win::headless::virtualAudio().clear();
    return 0;
}
