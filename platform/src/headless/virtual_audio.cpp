// The virtual audio device: streams played as its clock advances, kept for tests.
#include <algorithm>
#include <cstdio>

#include "win/headless.h"
#include "win/host_audio.h"
#include "win/mmsystem.h"

namespace win::headless {

namespace {
// Streams here have no device behind them: each works out from the host clock how many samples are
// due and pulls them from its source when pump runs. The bytes and the counts of played and
// missing samples go into a Capture, which stays in captures_ after its stream closes, until clear
// drops it. A stream enters live_ when constructed and leaves it when destroyed, so the host must
// outlive its streams. wait and service drive the pumping, and setClock changes the time that it
// follows.
constexpr std::size_t kKeepLimit = std::size_t{8} << 20;
}

// Refers to its Capture by index, since a pointer into captures_ could dangle when another stream
// opens and the vector grows.
struct VirtualAudio::Stream final : AudioStream {
    Stream(VirtualAudio& h, AudioSource& s, int r) : host(h), src(s), rate_(r) {
        start = host.now();
        index = host.captures_.size();
        host.captures_.push_back(Capture{r, {}, 0, 0, true});
        host.live_.push_back(this);
        ++host.openCount_;
    }
    ~Stream() override {
        host.captures_[index].open = false;
        host.live_.erase(std::find(host.live_.begin(), host.live_.end(), this));
        --host.openCount_;
    }
    int rate() const override { return rate_; }

    // Plays n samples; answers how many came from the source's buffers.
    std::size_t play(std::uint64_t n) {
        BYTE scratch[512];
        std::size_t real = 0;
        while (n > 0) {
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, 512));
            const std::size_t got = src.pull(scratch, k);
            Capture& c = host.captures_[index];
            // A long run keeps counting but stops keeping (about six minutes at 22050 Hz).
            if (host.keep_ && c.samples.size() + got <= kKeepLimit)
                c.samples.insert(c.samples.end(), scratch, scratch + got);
            c.played += got;
            c.underrun += k - got;
            real += got;
            // The full request counts as pulled even when the source ran short, so samples missed
            // in an underrun are not made up later.
            pulled += k;
            n -= k;
        }
        return real;
    }
    void pump() {
        // Always computed from start, so the cut-off fraction is not lost: 250 ms at 22050 Hz
        // gives 5512, and 500 ms gives 11025.
        const std::uint64_t due = static_cast<std::uint64_t>(host.now() - start) * rate_ / 1000;
        if (due > pulled)
            play(due - pulled);
    }
    void drain() override {
        // Synchronous playing on the virtual device takes no time.
        while (!src.idle())
            if (play(512) == 0)
                break;
    }

    VirtualAudio& host;
    AudioSource& src;
    int rate_;
    std::size_t index = 0;
    DWORD start = 0;
    std::uint64_t pulled = 0;
};

DWORD VirtualAudio::now() const {
    return clock_ ? clock_() : timeGetTime();
}

void VirtualAudio::wait(DWORD ms) {
    // With a clock set, ms has no effect, and the pump plays only what that clock makes due.
    if (auto* h = dynamic_cast<HeadlessHost*>(&host()); h && !clock_)
        h->advance(ms);
    pump();
}

std::unique_ptr<AudioStream> VirtualAudio::open(int rate, AudioSource& src) {
    if (rate <= 0 || failAll_ || (failRate_ != 0 && rate == failRate_))
        return nullptr;
    return std::make_unique<Stream>(*this, src, rate);
}

void VirtualAudio::pump() {
    for (std::size_t i = 0; i < live_.size(); ++i)
        live_[i]->pump();
}

DWORD VirtualAudio::service() {
    pump();
    for (Stream* st : live_)
        if (!st->src.idle())
            return 10;
    return 0xFFFFFFFFu;
}

void VirtualAudio::setClock(Clock c) {
    // What the old clock made due is played first; then each stream starts afresh, since readings
    // of two clocks cannot be subtracted.
    pump();
    clock_ = c;
    for (Stream* s : live_) {
        s->start = now();
        s->pulled = 0;
    }
}

std::vector<BYTE> VirtualAudio::allPlayed() const {
    std::vector<BYTE> all;
    for (const Capture& c : captures_)
        all.insert(all.end(), c.samples.begin(), c.samples.end());
    return all;
}

void VirtualAudio::clear() {
    captures_.clear();
    // Open streams still write through their index, so each gets a new empty Capture.
    for (Stream* s : live_) {
        s->index = captures_.size();
        captures_.push_back(Capture{s->rate_, {}, 0, 0, true});
    }
}

bool VirtualAudio::writeWav(const Capture& c, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [](BYTE* p, DWORD v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<BYTE>(v >> (8 * i));
    };
    // The header describes 8-bit mono, so bytes per second equal the rate; 1000 samples give a
    // RIFF size of 1036.
    const DWORD n = static_cast<DWORD>(c.samples.size());
    BYTE head[44] = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0, 1, 0,   1,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   1,   0,   8, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    u32(head + 4, 36 + n);
    u32(head + 24, static_cast<DWORD>(c.rate));
    u32(head + 28, static_cast<DWORD>(c.rate));
    u32(head + 40, n);
    const bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head &&
                    std::fwrite(c.samples.data(), 1, n, f) == n;
    // The file is closed even after a failed write, and a failed close counts too, since buffered
    // bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}

VirtualAudio& virtualAudio() {
    if (auto* v = dynamic_cast<VirtualAudio*>(&audioHost()))
        return *v;
    setAudioHost(std::make_unique<VirtualAudio>());
    return static_cast<VirtualAudio&>(audioHost());
}

} // namespace win::headless
