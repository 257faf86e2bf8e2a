// The wave sounds' software mixer: its buffers, each sound's chunks, one output buffer's mix.
#include <algorithm>
#include <cstring>

#include "qzapp.h"
#include "qzistream.h"
#include "qzsndutil.h"
#include "qzsound.h"
#include "qztask.h"
#include "win/mmsystem.h"

using namespace win;
using namespace qzsound;

namespace {

// Mixes 8-bit sounds into a ring of output buffers and hands each buffer to the wave device. A
// task calls serviceQueue, which has mixNextBuffer pick the next buffer and ask the playing sounds
// for a chunk each through mixChunk. Every sound records what it put into which buffer, so that
// takeOutContribution can subtract it again before it is heard. The buffers, the queue positions
// head and tail and the sound lists are shared by all sounds, so setUpMixer must come before any
// mixing and takeDownMixer ends it.
void serviceThunk(void*) {
    QZWaveSound::serviceQueue();
}

} // namespace

void QZWaveSound::setUpMixer() {
    head = tail = -1;
    stallHold = 0;
    readAheadCursor = nullptr;
    QZLinkToFct link(serviceThunk, nullptr);
    refillTask = new QZTask(0, &link);
    QZApp* app = QZApp::getApp();
    if (app) {
        // Removing first keeps the task from being listed twice if it is already there.
        app->removeTask(refillTask);
        app->addTask(refillTask);
    }
    const std::size_t bytes = static_cast<std::size_t>(numBuffers) * bufferSize;
    outputBuffers = new std::uint8_t[bytes];
    // In unsigned 8-bit sound 128 is the middle level, that is silence; zeros would be a full
    // swing to one side.
    std::memset(outputBuffers, 128, bytes);
    mixBuffer = new std::int16_t[static_cast<std::size_t>(bufferSize)];
    silence = new std::uint8_t[static_cast<std::size_t>(bufferSize)];
    std::memset(silence, 128, static_cast<std::size_t>(bufferSize));
    queueInfo = new QZWaveSoundQueueInfo[static_cast<std::size_t>(numBuffers)];
}

void QZWaveSound::takeDownMixer() {
    // The device may still be reading from outputBuffers, so it must give the headers back before
    // the memory goes.
    if (device)
        resetQueue();
    delete refillTask; // leaves the task list
    refillTask = nullptr;
    delete[] queueInfo;
    delete[] outputBuffers;
    delete[] mixBuffer;
    delete[] silence;
    queueInfo = nullptr;
    // The null pointer also tells serviceQueue, when a listener it called has taken the mixer
    // down, to stop at once.
    outputBuffers = nullptr;
    mixBuffer = nullptr;
    silence = nullptr;
    head = tail = -1;
    queueReset = true;
}

// ---------------------------------------------------------------------------
// Chunks of a sound

std::int32_t QZWaveSound::newRecord() {
    // The records form a ring, oldest at firstRecord, one for each queued buffer this sound is in.
    // With 8 buffers the record after index 7 is index 0.
    if (recordCount == 0) {
        firstRecord = lastRecord = 0;
        recordCount = 1;
    } else {
        lastRecord = (lastRecord + 1) % numBuffers;
        if (recordCount == numBuffers)
            firstRecord = (firstRecord + 1) % numBuffers; // cannot happen: one per buffer
        else
            ++recordCount;
    }
    return lastRecord;
}

void QZWaveSound::dropRecord(QZWaveSound* s) {
    if (s->recordCount <= 1) {
        s->firstRecord = s->lastRecord = -1;
        s->recordCount = 0;
    } else {
        s->firstRecord = (s->firstRecord + 1) % numBuffers;
        --s->recordCount;
    }
}

void QZWaveSound::readRingChunk() {
    std::uint8_t* slot = ring + static_cast<std::size_t>(ringWrite) * bufferSize;
    stream->setDstBuffer(bufferSize, slot, bufferSize);
    const std::int32_t n = std::max(0, stream->fill());
    // A short or failed read is filled up with silence and still counts as a chunk, so the sound
    // keeps its timing. bytesLoaded grows just by what was really read.
    if (n < bufferSize)
        std::memset(slot + n, 128, static_cast<std::size_t>(bufferSize - n));
    ringWrite = (ringWrite + 1) % ringSize;
    bytesLoaded += n;
    ++ringAvailable;
}

// The pointer returned is kept in the chunk's record, so its bytes must stay unchanged until the
// buffer has been heard.
const std::uint8_t* QZWaveSound::nextChunk() {
    if (!stream)
        return silence;
    if (chunked()) {
        if (preloadIndex < numBuffers)
            return preloaded + static_cast<std::size_t>(preloadIndex++) * bufferSize;
        // Reads on the spot when readAhead has not kept up.
        if (ringAvailable == 0)
            readRingChunk();
        const std::uint8_t* p = ring + static_cast<std::size_t>(ringRead) * bufferSize;
        ringRead = (ringRead + 1) % ringSize;
        --ringAvailable;
        return p;
    }
    // For a sound that is not chunked, ringRead counts chunks from the start position: with
    // buffers of 2048 bytes and ringRead 2 the chunk begins 4096 bytes in.
    stream->seek(dataOffset + startPosition + ringRead * bufferSize);
    ++ringRead;
    return stream->fill() > 0 && stream->getData() ? stream->getData() : silence;
}

void QZWaveSound::restartRound() {
    // The first numBuffers chunks of a round come from preloaded, so the stream goes on right
    // after them.
    if (stream)
        stream->seek(dataOffset + startPosition + numBuffers * bufferSize);
    // endPosition is inclusive, hence the 1. With 8 buffers of 1000 bytes and a range of 0 to 4999
    // this gives 5000: the whole round counts as loaded and readAhead leaves the sound alone.
    bytesLoaded = std::min(numBuffers * bufferSize, endPosition - startPosition + 1);
    // The ring is emptied but its slots keep their order, so that chunks still
    // referenced by unheard buffers are overwritten last.
    if (chunked())
        ringRead = ringWrite;
    else
        ringRead = 0;
    ringAvailable = 0;
    preloadIndex = 0;
    position = startPosition;
}

void QZWaveSound::mixChunk(std::int32_t b, Mix mode, std::int32_t* countOut) {
    Record& r = records[newRecord()];
    r.buffer = b;
    // The record takes the state from before this chunk, so it must be filled before position and
    // the read indexes move.
    r.playedSamples = playedSamples;
    r.position = position;
    r.roundsPlayed = roundsPlayed;
    r.preloadIndex = preloadIndex;
    r.ringRead = ringRead;
    // The last chunk may be short: at position 9000 with endPosition 9999 and buffers of 4096 it
    // is 1000 bytes.
    const std::int32_t count = std::min(bufferSize, endPosition - position + 1);
    r.count = count;
    // True again after restartRound, so started() is called for each round, once reclaim reaches
    // this buffer.
    if (position == startPosition)
        queueInfo[b].starting.add(this);
    position += count;
    const std::uint8_t* src = nextChunk();
    r.source = src;

    std::uint8_t* out = outputBuffers + static_cast<std::size_t>(b) * bufferSize;
    const std::uint8_t* vt = volumeTable;
    switch (mode) {
    case Mix::Copy:
        // Volume 0 has no shortcut here, because the buffer still holds old sound that must be
        // overwritten.
        if (volume == 100)
            std::memcpy(out, src, static_cast<std::size_t>(count));
        else
            for (std::int32_t i = 0; i < count; ++i)
                out[i] = vt[src[i]];
        break;
    case Mix::Sum:
        // Sums stay in 16 bits around zero, and clampSample is applied once at the end. Samples
        // 200, 200 and 40 add 72, 72 and -88, which makes 56 and an output of 184, though the
        // first two alone would pass 255.
        if (volume == 100)
            for (std::int32_t i = 0; i < count; ++i)
                mixBuffer[i] = static_cast<std::int16_t>(mixBuffer[i] + src[i] - 128);
        else if (volume != 0)
            for (std::int32_t i = 0; i < count; ++i)
                mixBuffer[i] = static_cast<std::int16_t>(mixBuffer[i] + vt[src[i]] - 128);
        break;
    case Mix::Add:
        if (volume == 100)
            for (std::int32_t i = 0; i < count; ++i)
                out[i] = clampSample(out[i] + src[i] - 128);
        else if (volume != 0)
            for (std::int32_t i = 0; i < count; ++i)
                out[i] = clampSample(out[i] + vt[src[i]] - 128);
        break;
    }
    if (countOut)
        *countOut = count;

    if (position > endPosition) {
        queueInfo[b].ending.add(this);
        ++roundsPlayed;
        if (playCount == kQZSoundPlayForever || roundsPlayed < playCount) {
            restartRound();
        } else {
            // No more chunks are mixed, but the sound is still in queued buffers, so it waits in
            // finishing until reclaim gets to its last one. With playCount 2 this happens when
            // roundsPlayed becomes 2.
            playing.remove(this);
            finishing.add(this);
        }
    }
}

// ---------------------------------------------------------------------------
// The queue

void QZWaveSound::mixNextBuffer() {
    if (!outputBuffers || playing.isEmpty())
        return;
    const std::int32_t previous = tail;
    // Never into a buffer the device still holds.
    if (tail != -1 &&
        (waveHeaderFlags(queueInfo[(tail + 1) % numBuffers].header) & WHDR_INQUEUE) != 0)
        return;
    if (tail == -1) {
        tail = 0;
        stallHold = 0;
    } else {
        tail = (tail + 1) % numBuffers;
    }
    const std::int32_t b = tail;
    std::uint8_t* out = outputBuffers + static_cast<std::size_t>(b) * bufferSize;
    std::int32_t written = 0;
    // A lone sound is copied straight to the output, without the summing buffer.
    if (playing.getCount() == 1) {
        playing.getHead()->data->mixChunk(b, Mix::Copy, &written);
    } else {
        std::fill(mixBuffer, mixBuffer + bufferSize, static_cast<std::int16_t>(0));
        for (const QZListElement<QZWaveSound>* e = playing.getHead(); e;) {
            const QZListElement<QZWaveSound>* next = e->next; // e may leave the list
            std::int32_t n = 0;
            e->data->mixChunk(b, Mix::Sum, &n);
            written = std::max(written, n);
            e = next;
        }
        for (std::int32_t i = 0; i < written; ++i)
            out[i] = clampSample(mixBuffer[i] + 128);
    }
    if (written <= 0)
        return;

    // The stall check: the buffer before this one has already played out.
    const std::uint32_t now = nowMs();
    // A previous buffer that was already reclaimed has its flags cleared and no longer looks done;
    // head has then moved past it to b, which the last test catches.
    if (stallHold == 0 && previous != -1 && (bufferDone(previous) || head == b)) {
        // The next buffers are exempt while the queue fills up again, so one stall is not counted
        // several times.
        stallHold = minNumBuffersInQueue - 1;
        // The gap is the time since the last write less the length of one buffer. At 11025 bytes a
        // second 2205 bytes last 200 ms, so 350 ms since the last write give a stall of 150 ms.
        const std::int64_t ms =
            static_cast<std::int64_t>(now - lastWriteTime) -
            static_cast<std::int64_t>(bufferSize) * 1000 / std::max<std::int32_t>(deviceRate, 1);
        // Told once the mixing is over, where listeners may do anything.
        stallPending = static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, 0x7FFFFFFF));
    } else if (stallHold > 0) {
        --stallHold;
    }
    lastWriteTime = now;
    if (written < bufferSize)
        std::memset(out + written, 128, static_cast<std::size_t>(bufferSize - written));
    WAVEHDR& h = queueInfo[b].header;
    h.lpData = reinterpret_cast<LPSTR>(out);
    h.dwBufferLength = static_cast<DWORD>(bufferSize);
    h.dwBytesRecorded = 0;
    h.dwUser = static_cast<DWORD_PTR>(b);
    h.dwFlags = 0;
    h.dwLoops = 0;
    h.lpNext = nullptr;
    if (!device || waveOutPrepareHeader(device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveOutWrite(device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        // Without a device the buffer counts as played at once.
        if (device)
            waveOutUnprepareHeader(device, &h, sizeof(WAVEHDR));
        // Marked as done, the buffer is reclaimed like a played one, so sounds still advance and
        // end.
        h.dwFlags = WHDR_DONE;
    }
}

// Subtracts this sound from the buffers not yet played, using the same source bytes and the
// current volume table, so it must run before that table changes. An output of 172 with this sound
// at 200 loses 72 and leaves 100.
void QZWaveSound::takeOutContribution() {
    if (records && outputBuffers)
        for (std::int32_t k = 0, i = firstRecord; k < recordCount; ++k, i = (i + 1) % numBuffers) {
            const Record& r = records[i];
            if (bufferDone(r.buffer) || !r.source)
                continue;
            std::uint8_t* out = outputBuffers + static_cast<std::size_t>(r.buffer) * bufferSize;
            for (std::int32_t j = 0; j < r.count; ++j) {
                const int c = (volumeTable ? volumeTable[r.source[j]] : r.source[j]) - 128;
                out[j] = clampSample(out[j] - c);
            }
        }
    firstRecord = lastRecord = -1;
    recordCount = 0;
}
