// Wave output: the device's queue of buffers, its pause, reset and position.
#include "win/waveout.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "win/host_audio.h"
#include "win/user.h"

namespace win {
namespace {

// Plays 8-bit mono PCM through the host audio layer behind the waveOut calls. A program prepares a
// header, writes it to the device's linked queue and sees from its flags when it has been played.
// The stream draws bytes through pull, which retires each buffer it finishes, while the API calls
// change the same queue, so both sides hold the device's lock. Handles are the devices' own
// addresses, checked against a list of open ones before use.
void setFlags(WAVEHDR& h, DWORD v) {
    std::atomic_ref<DWORD>(h.dwFlags).store(v, std::memory_order_release);
}

// Hands a played or flushed buffer back to the program.
void retire(WAVEHDR& h) {
    // The link is cleared before the flags are stored, because the program may reuse the header as
    // soon as it sees WHDR_DONE. Callers must therefore read lpNext before retiring.
    h.lpNext = nullptr;
    setFlags(h, (waveHeaderFlags(h) & ~WHDR_INQUEUE) | WHDR_DONE);
    wakeYield(); // the main loop refills it
}

// One open output device: the queue of written buffers, played from the front.
class WaveDevice final : public AudioSource {
public:
    std::mutex lock;
    WAVEHDR* first = nullptr;
    WAVEHDR* last = nullptr;
    DWORD offset = 0;   // bytes of `first` already played
    DWORD position = 0; // bytes played from buffers since opening or the last reset
    bool paused = false;
    // Declared last, so it is destroyed before the lock and queue that pull uses.
    std::unique_ptr<AudioStream> stream;

    // Fills n bytes from as many buffers as needed and returns how many came from the queue. For n
    // = 100 with 40 bytes left in the first buffer and 200 in the next, it copies 40, retires the
    // first, copies 60 and leaves offset at 60. A buffer of length zero is retired without
    // copying.
    std::size_t pull(BYTE* out, std::size_t n) override {
        std::lock_guard g(lock);
        std::size_t done = 0;
        while (!paused && first && done < n) {
            const std::size_t left = first->dwBufferLength - offset;
            const std::size_t take = left < n - done ? left : n - done;
            std::memcpy(out + done, first->lpData + offset, take);
            done += take;
            offset += static_cast<DWORD>(take);
            position += static_cast<DWORD>(take);
            if (offset >= first->dwBufferLength) {
                WAVEHDR* h = first;
                first = h->lpNext;
                if (!first)
                    last = nullptr;
                offset = 0;
                retire(*h);
            }
        }
        // 128 is the midpoint of unsigned 8-bit samples, hence silence. The padding counts neither
        // in the result nor in position.
        if (done < n)
            std::memset(out + done, 128, n - done);
        return done;
    }

    // Paused, nothing is left to play until the restart.
    bool idle() override {
        std::lock_guard g(lock);
        return first == nullptr || paused;
    }

    // Marks every queued buffer done and empties the queue (lock held).
    void flush() {
        for (WAVEHDR* h = first; h;) {
            WAVEHDR* next = h->lpNext;
            retire(*h);
            h = next;
        }
        first = last = nullptr;
        offset = 0;
        position = 0;
    }
};

// Open devices, so that a stale handle is refused instead of followed.
std::mutex gLiveLock;
std::vector<WaveDevice*> gLive;

// Compares addresses without following the handle, so a closed or null one yields null.
WaveDevice* deviceOf(HWAVEOUT h) {
    std::lock_guard g(gLiveLock);
    for (WaveDevice* d : gLive)
        if (reinterpret_cast<HWAVEOUT>(d) == h)
            return d;
    return nullptr;
}

} // namespace

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR, DWORD flags) {
    if (!out || !format)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    // Callbacks are refused; completion shows only in the header's flags.
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL || callback)
        return MMSYSERR_INVALFLAG;
    // Rates above 2147483647 turn negative here and fail the rate <= 0 test.
    const auto rate = static_cast<std::int32_t>(format->nSamplesPerSec);
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels != 1 ||
        format->wBitsPerSample != 8 || rate <= 0)
        return WAVERR_BADFORMAT;
    auto dev = std::make_unique<WaveDevice>();
    dev->stream = audioHost().open(rate, *dev);
    if (!dev->stream)
        return MMSYSERR_NODRIVER;
    std::lock_guard g(gLiveLock);
    gLive.push_back(dev.get());
    *out = reinterpret_cast<HWAVEOUT>(dev.release());
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT h) {
    WaveDevice* d = deviceOf(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    // Runs before the lock is taken, since pull locks the same non-recursive mutex.
    audioHost().pump();
    {
        std::lock_guard g(d->lock);
        // A paused device with queued buffers also refuses to close; waveOutReset empties the
        // queue first.
        if (d->first)
            return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard g(gLiveLock);
        gLive.erase(std::find(gLive.begin(), gLive.end(), d));
    }
    d->stream.reset(); // stops pulling before the device goes
    delete d;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    if (!deviceOf(h))
        return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR) || !hdr->lpData)
        return MMSYSERR_INVALPARAM;
    if (waveHeaderFlags(*hdr) & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    setFlags(*hdr, waveHeaderFlags(*hdr) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    if (!deviceOf(h))
        return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (waveHeaderFlags(*hdr) & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    setFlags(*hdr, waveHeaderFlags(*hdr) & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR hdr, UINT size) {
    WaveDevice* d = deviceOf(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    const DWORD f = waveHeaderFlags(*hdr);
    if (!(f & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (f & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    audioHost().pump();
    {
        std::lock_guard g(d->lock);
        hdr->lpNext = nullptr;
        // With the usual Windows values, a played header goes from 3 (done, prepared) to 18
        // (prepared, queued), and retire brings it back to 3.
        setFlags(*hdr, (f & ~WHDR_DONE) | WHDR_INQUEUE);
        if (d->last)
            d->last->lpNext = hdr;
        else
            d->first = hdr;
        d->last = hdr;
    }
    d->stream->wake();
    return MMSYSERR_NOERROR;
}

namespace {
MMRESULT setPaused(HWAVEOUT h, bool paused) {
    WaveDevice* d = deviceOf(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    audioHost().pump();
    {
        std::lock_guard g(d->lock);
        // Pausing leaves the queue and offset alone, so a restart continues in mid-buffer.
        d->paused = paused;
    }
    if (!paused)
        d->stream->wake();
    return MMSYSERR_NOERROR;
}
} // namespace

MMRESULT waveOutPause(HWAVEOUT h) {
    return setPaused(h, true);
}

MMRESULT waveOutRestart(HWAVEOUT h) {
    return setPaused(h, false);
}

MMRESULT waveOutReset(HWAVEOUT h) {
    WaveDevice* d = deviceOf(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    audioHost().pump();
    std::lock_guard g(d->lock);
    d->flush();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT h, LPMMTIME time, UINT size) {
    WaveDevice* d = deviceOf(h);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    audioHost().pump();
    std::lock_guard g(d->lock);
    // One sample is one byte in the only accepted format, so the same number serves both units;
    // any other requested type is changed to bytes.
    if (time->wType != TIME_SAMPLES)
        time->wType = TIME_BYTES;
    time->u.cb = d->position;
    return MMSYSERR_NOERROR;
}

} // namespace win
