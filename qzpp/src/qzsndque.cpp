// The wave sounds' output: the device and the queue of buffers written to it, refilled by a task.
#include <algorithm>
#include <cstring>

#include "qzsndutil.h"
#include "qzsound.h"
#include "win/mmsystem.h"

using namespace win;
using namespace qzsound;

// ---------------------------------------------------------------------------
// The device

bool QZWaveSound::bufferDone(std::int32_t b) {
    // A header whose flags were cleared counts as not done, so this tells played buffers from
    // waiting ones just for those between head and tail.
    return (waveHeaderFlags(queueInfo[b].header) & WHDR_DONE) != 0;
}

void QZWaveSound::unprepareAll() {
    if (!queueInfo)
        return;
    for (std::int32_t i = 0; i < numBuffers; ++i) {
        WAVEHDR& h = queueInfo[i].header;
        // A header can be unprepared only once the device has given it back, so callers reset the
        // device first.
        if (device && (waveHeaderFlags(h) & WHDR_PREPARED))
            waveOutUnprepareHeader(device, &h, sizeof(WAVEHDR));
    }
}

bool QZWaveSound::openDevice(std::int32_t r) {
    // Sounds of the same rate share the open device; another rate closes it and drops what is
    // queued.
    if (device && deviceRate == r)
        return true;
    deviceRate = r;
    if (device) {
        waveOutReset(device);
        unprepareAll();
        waveOutClose(device);
        device = nullptr;
    }
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = static_cast<DWORD>(r);
    // One channel of 8 bits is one byte per sample, so bytes per second equal the rate.
    f.nAvgBytesPerSec = static_cast<DWORD>(r);
    f.nBlockAlign = 1;
    f.wBitsPerSample = 8;
    f.cbSize = 0;
    HWAVEOUT h = nullptr;
    if (r <= 0 || waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    device = h;
    // A newly opened device would run at once, so a pause in force is carried over to it.
    if (QZSound::isDevicePaused())
        waveOutPause(device);
    return true;
}

void QZWaveSound::closeDevice() {
    if (!device)
        return;
    waveOutReset(device);
    unprepareAll();
    if (queueInfo) {
        for (std::int32_t i = 0; i < numBuffers; ++i)
            queueInfo[i].header.dwFlags = 0;
        head = tail = -1;
        // Tells a reclaim that is in the middle of calling a listener that its buffer is no longer
        // valid.
        queueReset = true;
    }
    waveOutClose(device);
    device = nullptr;
}

bool QZWaveSound::probeDevice(std::int32_t keepOpen) {
    keepDeviceOpen = keepOpen != 0;
    if (device)
        return true;
    // Both rates must open for a true result. With keepOpen the device stays open at 22050; a
    // device already open is taken as proof and not tested.
    bool ok = openDevice(11025);
    closeDevice();
    if (ok) {
        ok = openDevice(22050);
        if (!keepOpen)
            closeDevice();
    }
    return ok;
}

void QZWaveSound::pauseDeviceOutput() {
    if (device)
        waveOutPause(device);
}

void QZWaveSound::restartDeviceOutput() {
    if (device)
        waveOutRestart(device);
}

void QZWaveSound::resetQueue() {
    if (device)
        waveOutReset(device);
    unprepareAll();
    if (queueInfo)
        for (std::int32_t i = 0; i < numBuffers; ++i) {
            // Waiting notices are dropped without being told, and cleared flags mark each buffer
            // as free.
            queueInfo[i].header.dwFlags = 0;
            queueInfo[i].starting.flush(false);
            queueInfo[i].ending.flush(false);
            queueInfo[i].resuming.flush(false);
        }
    queueReset = true;
    head = tail = -1;
}

// Handles the buffer at head, which may still be playing: starts and resumes are told as soon as
// it gets there, the rest waits until it is done. Listeners may reset the queue, so after each
// call queueReset is checked and q fetched anew.
void QZWaveSound::reclaim(std::int32_t h) {
    queueReset = false;
    QZWaveSoundQueueInfo* q = &queueInfo[h];
    while (!q->starting.isEmpty()) {
        QZWaveSound* s = q->starting.getHead()->data;
        // Taken off the list before the call, so the loop moves on whatever the listener does.
        q->starting.remove(s);
        s->isStarted = true;
        s->started();
        if (queueReset)
            return;
        q = &queueInfo[h];
    }
    while (!q->resuming.isEmpty()) {
        QZWaveSound* s = q->resuming.getHead()->data;
        q->resuming.remove(s);
        s->resumed();
        if (queueReset)
            return;
        q = &queueInfo[h];
    }
    if (!bufferDone(h))
        return;
    head = (head + 1) % numBuffers;
    if (device)
        waveOutUnprepareHeader(device, &q->header, sizeof(WAVEHDR));
    // Zero flags are what serviceQueue looks for when it wants a buffer to mix into.
    q->header.dwFlags = 0;
    for (const QZListElement<QZWaveSound>* e = playing.getHead(); e; e = e->next) {
        QZWaveSound* s = e->data;
        // While latency is above zero the finished buffer counts as one from before the sound.
        // With latency 2 two buffers only lower it, and the third drops a record and adds
        // bufferSize to playedSamples.
        if (s->latency > 0) {
            --s->latency;
        } else {
            dropRecord(s);
            s->playedSamples =
                std::min(s->playedSamples + bufferSize, s->endPosition - s->startPosition + 1);
        }
    }
    for (const QZListElement<QZWaveSound>* e = finishing.getHead(); e; e = e->next) {
        QZWaveSound* s = e->data;
        if (s->latency > 0) {
            --s->latency;
        } else if (s->recordCount > 1) {
            dropRecord(s);
            s->playedSamples =
                std::min(s->playedSamples + bufferSize, s->endPosition - s->startPosition + 1);
        }
    }
    while (!q->ending.isEmpty()) {
        QZWaveSound* s = q->ending.getHead()->data;
        q->ending.remove(s);
        s->finishSound();
        if (queueReset)
            return;
        q = &queueInfo[h];
    }
}

void QZWaveSound::serviceQueue() {
    if (!outputBuffers)
        return;
    // Asking the position lets a device without a thread of its own play up to now.
    if (device) {
        MMTIME position{TIME_SAMPLES, {0}};
        waveOutGetPosition(device, &position, sizeof position);
    }
    while (head != -1) {
        const std::int32_t h = head;
        const std::int32_t t = tail;
        reclaim(h);
        if (!outputBuffers)
            return;
        // Stops after the last queued buffer, at one still playing, or when a listener has emptied
        // the queue.
        if (h == t || head == h || head == -1)
            break;
    }
    bool mixed = false;
    for (std::int32_t n = 0; n < numBuffers && !playing.isEmpty(); ++n) {
        if (head == -1) {
            // An empty queue starts at buffer 0; mixNextBuffer sets tail to 0 as well, so the two
            // agree.
            head = 0;
            mixNextBuffer();
        } else {
            const std::int32_t next = (tail + 1) % numBuffers;
            // Flags other than zero mean the ring is full: the next buffer has not been reclaimed
            // yet.
            if (waveHeaderFlags(queueInfo[next].header) != 0)
                break;
            mixNextBuffer();
        }
        if (!outputBuffers)
            return;
        mixed = true;
        if (head == -1 || tail == -1)
            break;
        std::int32_t pending = 0;
        // Goes from head to tail across the end of the ring: with 8 buffers, head 6 and tail 1 it
        // visits 6, 7, 0 and 1.
        for (std::int32_t i = head;; i = (i + 1) % numBuffers) {
            if (!bufferDone(i))
                ++pending;
            if (i == tail)
                break;
        }
        if (pending >= minNumBuffersInQueue)
            break;
    }
    // Reading ahead waits for a pass in which nothing was mixed, and then reads one chunk at most.
    if (!mixed && !playing.isEmpty())
        readAhead();
    tellStall();
}

void QZWaveSound::readAhead() {
    // Start after the sound served last, go round once.
    const QZListElement<QZWaveSound>* start = playing.getHead();
    // The cursor is only compared, never followed, so a sound that has left the list just means
    // starting at the head.
    for (const QZListElement<QZWaveSound>* e = playing.getHead(); e; e = e->next)
        if (e->data == readAheadCursor) {
            start = e->next ? e->next : playing.getHead();
            break;
        }
    auto needs = [](const QZWaveSound* s, bool empty) {
        if (!s->chunked() || !s->ring || s->preloaded == nullptr)
            return false;
        // Once the whole round is loaded there is nothing more to read, however empty the ring is.
        if (s->bytesLoaded >= s->endPosition - s->startPosition + 1)
            return false;
        return empty ? s->ringAvailable == 0 : s->ringAvailable < numBuffers;
    };
    // Sounds with an empty ring come first, since nextChunk would have to read for them during the
    // mix; the second pass tops up the others.
    for (bool empty : {true, false}) {
        const QZListElement<QZWaveSound>* e = start;
        for (std::int32_t n = 0; n < playing.getCount(); ++n) {
            if (needs(e->data, empty)) {
                e->data->readRingChunk();
                readAheadCursor = e->data;
                return;
            }
            e = e->next ? e->next : playing.getHead();
        }
    }
}

// Without this, reclaim would later call started, resumed or finishSound on s. A repeating sound
// can be listed at several buffers, so all of them are searched.
void QZWaveSound::leaveBufferLists(QZWaveSound* s) {
    if (!queueInfo)
        return;
    for (std::int32_t i = 0; i < numBuffers; ++i) {
        while (queueInfo[i].starting.remove(s)) {
        }
        while (queueInfo[i].ending.remove(s)) {
        }
        while (queueInfo[i].resuming.remove(s)) {
        }
    }
}
