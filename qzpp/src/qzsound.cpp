// The abstract sound and its notices, and the wave sound: settings, loading and playing.
#include "qzsound.h"

#include <algorithm>
#include <cstring>

#include "qzapp.h"
#include "qzappguard.h"
#include "qzistream.h"
#include "qzsndhdr.h"
#include "qzsndutil.h"
#include "qzsobexc.h"
#include "win/kernel.h"
#include "win/mmsystem.h"

using namespace win;
using namespace qzsound;

namespace {

// The closing function: the device is closed after the game's main function.
QZAppInitTerm gInitTerm{nullptr, &QZWaveSound::closeModule, 1};
// This initialiser runs before WinMain walks the start-up list. Order 1 places closeModule ahead
// of records with a higher order, such as DirectDraw's 9, so the sound device closes before that
// library is freed.
const bool gRegistered = (QZAppAddInitTerm(&gInitTerm), true);

} // namespace

// ---------------------------------------------------------------------------
// QZSound

QZList<QZLink> QZSound::pauseListeners;
bool QZSound::devicePaused = false;
// Meaningful only while devicePaused is true; resumeDevice() subtracts it from the current time.
std::uint32_t QZSound::devicePausedAt = 0;

QZSound::QZSound() {
    QZ_REQUIRE_APP("QZSound::QZSound - global instances of QZSound are not allowed!",
                   "QZSound::QZSound - must have an QZApp instance before creating an QZSound!");
}

QZSound::~QZSound() {
    delete startedLink;
    delete finishedLink;
    delete pausedLink;
    delete resumedLink;
}

void QZSound::replace(QZLink*& slot, const QZLink* link) {
    QZLinkReplace(slot, link);
}

void QZSound::started() {
    if (startedLink)
        startedLink->call();
}
void QZSound::finished() {
    if (finishedLink)
        finishedLink->call();
}
void QZSound::paused() {
    if (pausedLink)
        pausedLink->call();
}
void QZSound::resumed() {
    if (resumedLink)
        resumedLink->call();
}

// Zero and negative counts other than kQZSoundPlayForever are ignored, and the earlier count
// stays.
void QZSound::setPlayCount(std::int32_t count) {
    if (count == kQZSoundPlayForever || count > 0)
        playCount = count;
}

// The finished link may delete this sound. The guard lives on the stack and so outlives it; on
// false the caller must return without touching a member.
bool QZSound::notifyFinished() {
    QZGuard guard(*this);
    finished();
    return guard.alive(); // false: deleted by its own notice
}

void QZSound::notifyPauseListeners(std::int32_t ms) {
    if (ms < 0)
        ms = 0;
    // A listener may remove itself or others: call only those still listed.
    QZList<QZLink> copy(pauseListeners);
    // The pause length travels as an integer inside the pointer argument, so a listener must cast
    // it back and not dereference it.
    for (const QZListElement<QZLink>* e = copy.getHead(); e; e = e->next)
        if (pauseListeners.contains(e->data))
            e->data->callWith(reinterpret_cast<void*>(static_cast<std::intptr_t>(ms)));
    // The copy holds the same link pointers as pauseListeners, so it is emptied without deleting
    // them before its destructor runs.
    copy.flush(false);
}

// A second call while paused returns early, so devicePausedAt keeps the time of the first pause
// and the listeners later get the whole length.
void QZSound::pauseDevice() {
    if (devicePaused)
        return;
    devicePaused = true;
    devicePausedAt = nowMs();
    QZWaveSound::pauseDeviceOutput();
}

void QZSound::resumeDevice() {
    if (!devicePaused)
        return;
    // Cleared before the listeners run, so a sound started by one of them sees the device as
    // running. The unsigned subtraction survives the timer's wrap: paused at 0xFFFFFF00 and
    // resumed at 0x100 gives 512 ms.
    devicePaused = false;
    notifyPauseListeners(static_cast<std::int32_t>(nowMs() - devicePausedAt));
    QZWaveSound::restartDeviceOutput();
}

void QZSound::pauseAllSounds() {
    QZWaveSound::pauseAllSounds();
}
void QZSound::resumeAllSounds() {
    QZWaveSound::resumeAllSounds();
}
void QZSound::stopAllSounds() {
    QZWaveSound::stopAllSounds();
}

void QZSound::clearClassLists() {
    pauseListeners.flush(false);
    devicePaused = false;
}

// ---------------------------------------------------------------------------
// QZWaveSound: settings and class data

std::int32_t QZWaveSound::bufferSize = 1024;
// Samples are one byte each, so a buffer of 1024 bytes lasts 128 ms at 8000 samples a second, and
// 16 of them about two seconds.
std::int32_t QZWaveSound::numBuffers = 16;
// Distance in buffers between the one now playing and the first one a new sound is mixed into.
// Stays between 1 and numBuffers - 1.
std::int32_t QZWaveSound::latencyDelta = 4;
std::int32_t QZWaveSound::minNumBuffersInQueue = 6;
std::int32_t QZWaveSound::ringSize = 32;

HWAVEOUT QZWaveSound::device = nullptr;
std::int32_t QZWaveSound::deviceRate = 0;
bool QZWaveSound::keepDeviceOpen = false;

std::uint8_t* QZWaveSound::outputBuffers = nullptr;
std::int16_t* QZWaveSound::mixBuffer = nullptr;
std::uint8_t* QZWaveSound::silence = nullptr;
QZWaveSoundQueueInfo* QZWaveSound::queueInfo = nullptr;
// Both ends are buffer indexes that wrap at numBuffers; -1 means the queue has not been filled
// since it was set up.
std::int32_t QZWaveSound::head = -1;
std::int32_t QZWaveSound::tail = -1;
QZList<QZWaveSound> QZWaveSound::playing;
QZList<QZWaveSound> QZWaveSound::finishing;
QZList<QZWaveSound> QZWaveSound::pausedSounds;
QZTask* QZWaveSound::refillTask = nullptr;
std::uint32_t QZWaveSound::lastWriteTime = 0;
std::int32_t QZWaveSound::stallHold = 0;
bool QZWaveSound::queueReset = false;
QZWaveSound* QZWaveSound::readAheadCursor = nullptr;
std::int32_t QZWaveSound::soundCount = 0;
// Length in ms of a stall not yet told to the listeners; -1 means none, since 0 is a valid length.
std::int32_t QZWaveSound::stallPending = -1;

// The value is cleared before the listeners are called: one that calls play() or resume() comes
// back here and must not report the same stall twice.
void QZWaveSound::tellStall() {
    if (stallPending < 0)
        return;
    const std::int32_t ms = stallPending;
    stallPending = -1;
    QZSound::notifyPauseListeners(ms);
}

// Fixed once a sound exists, because preloaded slots, rings and output buffers are all addressed
// in steps of this size.
void QZWaveSound::setBufferSize(std::int32_t n) {
    if (soundCount == 0 && n > 0)
        bufferSize = n;
}

// Keeps the dependent settings in range. From the defaults, n = 4 gives ringSize 8, lowers
// latencyDelta from 4 to 3 and minNumBuffersInQueue from 6 to 4. One buffer is refused, as
// latencyDelta must be at least 1 and below n.
void QZWaveSound::setNumBuffers(std::int32_t n) {
    if (soundCount != 0 || n <= 1)
        return;
    numBuffers = n;
    ringSize = 2 * n;
    if (latencyDelta >= n)
        latencyDelta = n - 1;
    if (minNumBuffersInQueue > n)
        minNumBuffersInQueue = n;
}

// Refused while a sound is playing, finishing or paused, and for a value that would reach round
// the whole queue.
void QZWaveSound::setLatencyDelta(std::int32_t n) {
    if (!playing.isEmpty() || !finishing.isEmpty() || !pausedSounds.isEmpty())
        return;
    if (n < 1 || n >= numBuffers)
        return;
    latencyDelta = n;
    ringSize = 2 * numBuffers;
}

void QZWaveSound::setMinNumBuffersInQueue(std::int32_t n) {
    if (n >= 2 && n <= numBuffers)
        minNumBuffersInQueue = n;
}

// ---------------------------------------------------------------------------
// Construction and loading

QZWaveSound::QZWaveSound(QZIStream* s, std::int32_t preload) : stream(s) {
    // The first sound sets up the shared mixer and the destructor of the last one takes it down,
    // so soundCount must change exactly once in each.
    if (soundCount++ == 0)
        setUpMixer();
    if (stream) {
        stream->seek(0);
        QZWaveSoundHeader h;
        // An uncached stream needs somewhere to put its bytes, so the header is read into a stack
        // buffer; a cached one is parsed in place.
        if (!stream->isCached()) {
            std::uint8_t scratch[kQZWaveHeaderBytes];
            stream->setDstBuffer(kQZWaveHeaderBytes, scratch, kQZWaveHeaderBytes);
            const std::int32_t n = std::max(0, stream->fill());
            // The stream may hand out its own memory instead of filling the given buffer, so the
            // bytes are moved only when the pointers differ.
            if (n > 0 && stream->getData() != scratch)
                std::memmove(scratch, stream->getData(), static_cast<std::size_t>(n));
            // Chunks past the first bytes are read from the stream a few bytes at a time.
            struct More final : QZWaveMoreBytes {
                QZIStream* s;
                bool read(std::int64_t at, std::uint8_t* out, std::int32_t count) override {
                    // The offset is 64-bit, so the sum cannot overflow for a large chunk size in
                    // the header, and the cast below stays in range once this test passes.
                    if (at < 0 || at + count > s->getSize())
                        return false;
                    s->setDstBuffer(count, out, count);
                    s->seek(static_cast<std::int32_t>(at));
                    const std::int32_t got = s->fill();
                    if (got == count && s->getData() != out)
                        std::memmove(out, s->getData(), static_cast<std::size_t>(count));
                    return got == count;
                }
            } more;
            more.s = stream;
            h = QZParseWaveSoundHeader(scratch, n, stream->getSize(), &more);
            // The scratch buffers go away: the stream must not keep them.
            stream->close();
            stream->setDstBuffer(bufferSize, nullptr);
        } else {
            const std::int32_t n = std::max(0, stream->fill());
            h = QZParseWaveSoundHeader(stream->getData(), std::min(n, stream->getSize()),
                                       stream->getSize());
        }
        // A bad header only posts a warning. Construction goes on with the values the parser
        // returned, and play() refuses a size of zero or less.
        if (h.fmtMissing)
            QZSobExceptionPostWarning("QZWaveSound::QZWaveSound - invalid WAVE format!", this);
        if (h.unsupported)
            QZSobExceptionPostWarning(
                "QZWaveSound::QZWaveSound - only 8-bit mono PCM sounds are played!", this);
        size = h.size;
        rate = h.rate;
        dataOffset = h.dataOffset;
    }
    // Inclusive index of the last sample: 1000 samples give 999, and a size of 0 gives -1, an
    // empty range.
    endPosition = size - 1;
    if (preload) {
        load();
    } else {
        // unload() does its work only when loaded is set, so it is set here to get the stream
        // closed.
        loaded = true;
        unload();
    }
}

QZWaveSound::~QZWaveSound() {
    isStarted = false; // no finished notice
    // The sound leaves every list before the queue is touched, so the remaining lists tell whether
    // others still sound: then only its share is taken out, otherwise the whole queue is reset.
    leaveBufferLists(this);
    playing.remove(this);
    finishing.remove(this);
    pausedSounds.remove(this);
    if (!playing.isEmpty() || !finishing.isEmpty())
        takeOutContribution();
    else if (outputBuffers && head != -1)
        resetQueue();
    freePlayState();
    delete[] preloaded;
    preloaded = nullptr;
    // The cursor is shared by the class and must not point to a deleted sound.
    if (readAheadCursor == this)
        readAheadCursor = nullptr;
    if (--soundCount == 0)
        takeDownMixer();
}

// Tells where samples come from: true means the preloaded slots and then the ring, false the
// stream's own cached data.
bool QZWaveSound::chunked() const {
    return stream && !stream->isCached();
}

// Stops the sound first, which may run its finished notice. A result of 0 means that notice
// deleted the sound, so callers must return at once.
std::int32_t QZWaveSound::load() {
    if (!stop())
        return 0;
    const std::int32_t roundBytes = endPosition - startPosition + 1;
    if (!stream)
        return 1;
    if (!loaded) {
        loaded = true;
        bytesLoaded = 0;
        stream->seek(dataOffset + startPosition);
        if (chunked()) {
            if (!preloaded)
                preloaded = new std::uint8_t[static_cast<std::size_t>(numBuffers) * bufferSize];
            for (std::int32_t i = 0; i < numBuffers; ++i) {
                std::uint8_t* slot = preloaded + static_cast<std::size_t>(i) * bufferSize;
                stream->setDstBuffer(bufferSize, slot, bufferSize);
                const std::int32_t n = std::max(0, stream->fill());
                // Pads a short slot with 128, the zero level of unsigned 8-bit sound. With 2500
                // bytes left and 1024-byte slots the third gets 452 bytes and 572 of padding;
                // bytesLoaded counts only the real ones.
                if (n < bufferSize)
                    std::memset(slot + n, 128, static_cast<std::size_t>(bufferSize - n));
                bytesLoaded += n;
            }
        } else {
            stream->fill();
        }
    } else {
        // The preloaded slots still hold the start of the round, so the stream is placed just past
        // them: 16384 bytes in with 16 buffers of 1024. A round of 10000 bytes counts as 10000
        // loaded.
        stream->seek(dataOffset + startPosition + numBuffers * bufferSize);
        bytesLoaded = std::min(numBuffers * bufferSize, std::max(0, roundBytes));
    }
    preloadIndex = 0;
    return 1;
}

std::int32_t QZWaveSound::unload() {
    if (!stop())
        return 0;
    if (loaded) {
        loaded = false;
        delete[] preloaded;
        preloaded = nullptr;
        if (stream)
            stream->close();
    }
    return 1;
}

std::int32_t QZWaveSound::getDuration() {
    // The product is formed in 64 bits: 3000000 samples times 1000 would overflow 32 bits. At
    // 22050 a second the result is 136054 ms.
    if (rate <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(size) * 1000 / rate);
}

// Clips the range to the sound: size 1000, start 900 and length 200 give samples 900 to 999. A
// negative length means up to the end; a length of 0 leaves an empty range that play() refuses.
void QZWaveSound::setPlayPosition(std::int32_t start, std::int32_t length) {
    if (start > size - 1)
        start = size - 1;
    if (start < 0)
        start = 0;
    if (length < 0)
        length = size;
    const std::int64_t end =
        std::min<std::int64_t>(static_cast<std::int64_t>(start) + length - 1, size - 1);
    // Compared before the fields are overwritten. A new range needs a reload because the preloaded
    // slots begin at startPosition; load() is skipped when unload() reports that the sound was
    // deleted.
    const bool changed =
        start != startPosition || end - start + 1 != endPosition - startPosition + 1;
    startPosition = start;
    endPosition = static_cast<std::int32_t>(end);
    if (changed && loaded && unload())
        load();
}

// Pointers are nulled as well as freed, because setVolume() and pause() test them to learn whether
// there is play state.
void QZWaveSound::freePlayState() {
    delete[] volumeTable;
    delete[] ring;
    delete[] records;
    volumeTable = nullptr;
    ring = nullptr;
    records = nullptr;
    firstRecord = lastRecord = -1;
    recordCount = 0;
}

bool QZWaveSound::finishSound() {
    // A sound can have left the playing list while a queued buffer still lists it as ending; its
    // play state is kept until neither holds.
    bool inEnding = false;
    if (queueInfo)
        for (std::int32_t i = 0; i < numBuffers && !inEnding; ++i)
            inEnding = queueInfo[i].ending.contains(this);
    if (!playing.contains(this) && !inEnding) {
        finishing.remove(this);
        freePlayState();
    }
    // With nothing left to hear the queue is reset. The device stays open if a paused sound may
    // come back or keepDeviceOpen is set.
    if (playing.isEmpty() && finishing.isEmpty()) {
        resetQueue();
        if (pausedSounds.isEmpty() && !keepDeviceOpen)
            closeDevice();
    }
    playedSamples = 0;
    if (isStarted) {
        // Cleared before the notice, so a handler that stops this sound again gets no second
        // notice. Nothing may touch the sound after the call, as it may be gone.
        isStarted = false;
        return notifyFinished();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Playing

std::int32_t QZWaveSound::play(std::int32_t async) {
    if (size <= 0 || endPosition < startPosition)
        return 0; // nothing to hear: never queued
    if (!probeDevice(keepDeviceOpen))
        return 0;
    // Loading also ends an earlier play of this sound, with its notice, so the play state is built
    // only afterwards.
    if (!load())
        return 0;
    // With no other sound active the device is opened at this sound's rate, or at the previous
    // rate if that fails. Otherwise the device keeps the rate the others already use.
    if (playing.isEmpty() && finishing.isEmpty() && pausedSounds.isEmpty()) {
        const std::int32_t previous = deviceRate;
        if (!openDevice(rate) && !(previous > 0 && openDevice(previous)))
            return 0;
    } else if (!device && !openDevice(deviceRate > 0 ? deviceRate : rate)) {
        return 0;
    }
    roundsPlayed = 0;
    freePlayState();
    if (chunked())
        ring = new std::uint8_t[static_cast<std::size_t>(ringSize) * bufferSize];
    records = new Record[static_cast<std::size_t>(numBuffers)];
    firstRecord = lastRecord = -1;
    recordCount = 0;
    playedSamples = 0;
    position = startPosition;
    ringRead = ringWrite = ringAvailable = 0;
    volumeTable = new std::uint8_t[256];
    buildVolumeTable(volumeTable, volume);
    // A sound paused before play() gets its full play state but is not mixed; resume() starts it.
    if (isPaused)
        pausedSounds.add(this);
    else
        startSound(false);
    if (!async)
        waitForCompletion();
    tellStall();
    return 1;
}

void QZWaveSound::startSound(bool resuming) {
    // Added before mixing, because the mixing loops below test this list to see whether the sound
    // has already reached its end.
    playing.add(this);
    bool placed = false;
    std::int32_t firstBuffer = -1;
    // Every buffer reclaimed while a sound plays on leaves head just after tail with
    // a free head buffer: the ring is then as empty as with head -1.
    const bool queued = head != -1 && waveHeaderFlags(queueInfo[head].header) != 0;
    if (queued) {
        // Unwraps the tail so the scan can count upwards. With 16 buffers, head 14 and tail 2 it
        // becomes 18, and k % numBuffers visits 14, 15, 0, 1, 2.
        const std::int32_t tailU = tail < head ? tail + numBuffers : tail;
        std::int32_t i = -1;
        for (std::int32_t k = head; k <= tailU; ++k)
            if (!bufferDone(k % numBuffers)) {
                i = k;
                break;
            }
        // Mixes into buffers already queued, latencyDelta past the first unfinished one. In that
        // example with i = 14 and a delta of 4 this is buffer 2; with i = 15 it would pass the
        // tail, so the sound starts in buffer 3.
        if (i != -1 && i + latencyDelta <= tailU) {
            firstBuffer = (i + latencyDelta) % numBuffers;
            for (std::int32_t k = i + latencyDelta; k <= tailU; ++k) {
                const std::int32_t b = k % numBuffers;
                // The resume notice is tied to the first buffer that holds the sound; if none was
                // queued, resumed() is called at the end.
                if (resuming && !placed) {
                    queueInfo[b].resuming.add(this);
                    placed = true;
                }
                mixChunk(b, Mix::Add, nullptr);
                if (!playing.contains(this))
                    break;
            }
        } else {
            firstBuffer = (tail + 1) % numBuffers;
        }
    }
    // With nothing left to play, output is held so that several buffers can be queued before the
    // first is heard.
    const bool pausedForRefill = !queued || bufferDone(tail);
    if (pausedForRefill && device)
        waveOutPause(device);
    if (playing.getCount() == 1 && playing.contains(this)) {
        if (head == -1)
            head = 0;
        if (firstBuffer == -1)
            firstBuffer = (tail + 1) % numBuffers;
        while (playing.contains(this)) {
            // The queue is full when the buffer after the tail is the head. A tail of -1 is
            // exempt: with head 0 it would look full while empty.
            if (tail != -1 && (tail + 1) % numBuffers == head)
                break;
            // The preloaded slots are used up and the ring has nothing read yet, so there is no
            // data to mix.
            if (chunked() && preloadIndex >= numBuffers && ringAvailable == 0)
                break;
            const std::int32_t before = tail;
            mixNextBuffer();
            // An unmoved tail means no buffer was queued; stopping here keeps the loop from
            // running forever.
            if (tail == before)
                break;
        }
    }
    if (!queued || firstBuffer == -1) {
        latency = 0;
    } else {
        // Distance from head to the first buffer, wrapped: head 14 and buffer 2 give -12, then 4.
        latency = firstBuffer - head;
        if (latency <= 0)
            latency += numBuffers;
    }
    // A device paused by the game stays silent here; resumeDevice() restarts it.
    if (pausedForRefill && device && !QZSound::isDevicePaused())
        waveOutRestart(device);
    if (resuming && !placed)
        resumed();
}

// Returns 0 when the finished notice deleted the sound. It leaves the lists first, so
// takeOutContribution() runs only if others still sound.
std::int32_t QZWaveSound::stop() {
    leaveBufferLists(this);
    playing.remove(this);
    finishing.remove(this);
    pausedSounds.remove(this);
    if (!playing.isEmpty() || !finishing.isEmpty())
        takeOutContribution();
    return finishSound() ? 1 : 0;
}

// Needs at least one record. The first one describes the oldest chunk not yet known to be heard,
// so playing resumes there and not where mixing had got to.
void QZWaveSound::rewindToFirstRecord() {
    const Record& r = records[firstRecord];
    position = r.position;
    roundsPlayed = r.roundsPlayed;
    playedSamples = r.playedSamples;
    // Read again, from the stream, every chunk not yet heard.
    const std::int32_t k = (position - startPosition) / bufferSize;
    // With 16 buffers of 1024, chunk 20 lies past the preloaded slots: preloadIndex becomes 16 and
    // the stream seeks to chunk 20. Chunk 3 is still preloaded, so the stream seeks to chunk 16.
    if (chunked()) {
        preloadIndex = std::min(k, numBuffers);
        ringRead = ringWrite = ringAvailable = 0;
        const std::int32_t from = std::max(k, numBuffers);
        stream->seek(dataOffset + startPosition + from * bufferSize);
        bytesLoaded = std::min(from * bufferSize, endPosition - startPosition + 1);
    } else {
        ringRead = k;
    }
}

void QZWaveSound::pause() {
    if (isPaused)
        return;
    isPaused = true;
    // An idle sound only keeps the flag, which play() looks at.
    if (!playing.contains(this) && !finishing.contains(this))
        return;
    leaveBufferLists(this);
    playing.remove(this);
    finishing.remove(this);
    pausedSounds.add(this);
    // Must come before the records are emptied below, since the place to resume from is read from
    // them.
    if (records && recordCount > 0)
        rewindToFirstRecord();
    if (playing.isEmpty() && finishing.isEmpty())
        resetQueue();
    else
        takeOutContribution();
    firstRecord = lastRecord = -1;
    recordCount = 0;
    paused();
}

void QZWaveSound::resume() {
    if (!isPaused)
        return;
    isPaused = false;
    if (pausedSounds.contains(this)) {
        pausedSounds.remove(this);
        // If the device cannot be opened the sound goes back to its paused state, so a later
        // resume() can try again.
        if (!device && !openDevice(deviceRate > 0 ? deviceRate : rate)) {
            pausedSounds.add(this);
            isPaused = true;
            return;
        }
        startSound(true);
        tellStall();
    }
}

void QZWaveSound::setVolume(std::int32_t v) {
    v = std::clamp(v, 0, 100);
    const std::int32_t old = volume;
    volume = v;
    if (!volumeTable)
        return;
    std::uint8_t before[256];
    // The old table is needed to correct sound already mixed. From volume 100 to 50, sample 228
    // goes from 228 to 178, so an output byte of 200 becomes 150 and the other sounds' shares
    // stay.
    std::memcpy(before, volumeTable, sizeof before);
    buildVolumeTable(volumeTable, v);
    if (v == old || head == -1 || !records || !outputBuffers)
        return;
    std::int16_t diff[256];
    for (int i = 0; i < 256; ++i)
        diff[i] = static_cast<std::int16_t>(volumeTable[i] - before[i]);
    // The records form a ring of numBuffers entries, read from the oldest; buffers already played
    // are skipped.
    for (std::int32_t k = 0, i = firstRecord; k < recordCount; ++k, i = (i + 1) % numBuffers) {
        const Record& r = records[i];
        if (bufferDone(r.buffer) || !r.source)
            continue;
        std::uint8_t* out = outputBuffers + static_cast<std::size_t>(r.buffer) * bufferSize;
        for (std::int32_t j = 0; j < r.count; ++j)
            out[j] = clampSample(out[j] + diff[r.source[j]]);
    }
}

void QZWaveSound::waitForCompletion() {
    if (playing.getCount() + finishing.getCount() >= 2)
        return;
    // Waits until nothing plays, whichever sound that is; bounded by that sound's rounds and
    // the queue's length at the rate the device plays (not always the sound's own), plus a
    // margin.
    QZWaveSound* active = !playing.isEmpty()     ? playing.getHead()->data
                          : !finishing.isEmpty() ? finishing.getHead()->data
                                                 : nullptr;
    if (!active)
        return;
    // A count that is not positive is waited for as one round.
    const std::int64_t rounds = active->playCount > 0 ? active->playCount : 1;
    const std::int64_t samples =
        rounds * std::max(0, active->endPosition - active->startPosition + 1) +
        static_cast<std::int64_t>(numBuffers) * bufferSize;
    // Takes the longer estimate. For 22050 samples at 22050 a second on a device at 11025, with
    // 16384 queued samples, that is 3486 ms against 1000, so the wait ends after 3986 ms.
    const std::int64_t bound = std::max<std::int64_t>(active->getDuration() * rounds,
                                                      samples * 1000 / std::max(deviceRate, 1)) +
                               500;
    const std::uint32_t start = nowMs();
    while ((!playing.isEmpty() || !finishing.isEmpty()) && device && !QZSound::isDevicePaused() &&
           static_cast<std::int64_t>(nowMs() - start) <= bound) {
        // The main loop's tasks do not run during this wait, so the queue is serviced here.
        serviceQueue();
        Sleep(1);
    }
}

void QZWaveSound::pauseAllSounds() {
    // The count is taken once because the notices may start or stop sounds, and a sound already
    // marked paused would stay at the head. The head is read anew each time.
    for (std::int32_t n = playing.getCount(); n > 0 && !playing.isEmpty(); --n)
        playing.getHead()->data->pause();
    for (std::int32_t n = finishing.getCount(); n > 0 && !finishing.isEmpty(); --n)
        finishing.getHead()->data->pause();
}

void QZWaveSound::resumeAllSounds() {
    // A sound whose resume fails returns to this list; the fixed count prevents an endless loop.
    for (std::int32_t n = pausedSounds.getCount(); n > 0 && !pausedSounds.isEmpty(); --n)
        pausedSounds.getHead()->data->resume();
}

void QZWaveSound::stopAllSounds() {
    for (QZList<QZWaveSound>* list : {&playing, &finishing, &pausedSounds})
        for (std::int32_t n = list->getCount(); n > 0 && !list->isEmpty(); --n)
            list->getHead()->data->stop();
}

// Runs from the start-up list after the game's main function; the lists are emptied without
// deleting the sounds.
void QZWaveSound::closeModule() {
    closeDevice();
    playing.flush(false);
    finishing.flush(false);
    pausedSounds.flush(false);
    QZSound::clearClassLists();
}
