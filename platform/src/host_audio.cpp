// The audio host in use, the registry of backends and the silent stand-in stream.
#include "win/host_audio.h"

#include "win/host.h"
#include "win/kernel.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace win {
namespace {

struct Registry {
    std::mutex lock;
    std::unique_ptr<AudioHost> current;
    std::vector<std::pair<std::string, AudioHostFactory>> factories;
};

Registry& registry() {
    static Registry r;
    return r;
}

DWORD realMilliseconds() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Plays silently in real time: pulls what is due every few milliseconds while the source has
// samples, and sleeps while it is idle until a wake-up.
class SilentStream final : public AudioStream {
public:
    SilentStream(int rate, AudioSource& src) : rate_(rate), src_(src) {
        thread_ = std::thread([this] { run(); });
    }
    ~SilentStream() override {
        {
            std::lock_guard g(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    int rate() const override { return rate_; }
    void drain() override {
        while (!src_.idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void wake() override {
        {
            std::lock_guard g(lock_);
            woken_ = true;
        }
        changed_.notify_all();
    }

private:
    // The source's own lock is never taken while the stream's is held.
    void run() {
        pthread_setname_np(pthread_self(), "audio");
        BYTE scratch[512];
        for (;;) {
            if (src_.idle()) {
                // Nothing to play: no turn until the source has samples again.
                std::unique_lock g(lock_);
                changed_.wait(g, [this] { return stop_ || woken_; });
                woken_ = false;
                if (stop_)
                    return;
                continue;
            }
            // Playing starts now, whatever time passed while the stream rested.
            const DWORD start = realMilliseconds();
            std::uint64_t pulled = 0;
            do {
                const std::uint64_t due =
                    static_cast<std::uint64_t>(realMilliseconds() - start) * rate_ / 1000;
                while (pulled < due) {
                    const std::uint64_t n = std::min<std::uint64_t>(due - pulled, sizeof scratch);
                    src_.pull(scratch, static_cast<std::size_t>(n));
                    pulled += n;
                }
                std::unique_lock g(lock_);
                if (changed_.wait_for(g, std::chrono::milliseconds(5), [this] { return stop_; }))
                    return;
            } while (!src_.idle());
        }
    }
    int rate_;
    AudioSource& src_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool woken_ = false;
    std::thread thread_;
};

} // namespace

AudioHost& audioHost() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    if (!r.current) {
        // Sound follows the display host.
        const std::string name = host().name();
        for (auto& [n, f] : r.factories)
            if (n == name)
                r.current = f();
        if (!r.current)
            r.current = std::make_unique<headless::VirtualAudio>();
    }
    return *r.current;
}

namespace {
void sleepReally(DWORD ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}
} // namespace

void AudioHost::wait(DWORD ms) {
    sleepReally(ms);
}

DWORD serviceAudioHost() {
    AudioHost* h = nullptr;
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        h = r.current.get();
    }
    return h ? h->service() : 0xFFFFFFFFu;
}

void Sleep(DWORD ms) {
    // Waiting makes no audio host: one chosen later still follows the display host.
    AudioHost* h = nullptr;
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        h = r.current.get();
    }
    if (h)
        h->wait(ms);
    else
        sleepReally(ms);
}

std::unique_ptr<AudioHost> setAudioHost(std::unique_ptr<AudioHost> h) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    std::swap(r.current, h);
    return h;
}

void registerAudioHostFactory(const char* name, AudioHostFactory factory) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    for (auto& [n, f] : r.factories)
        if (n == name) {
            f = factory;
            return;
        }
    r.factories.emplace_back(name, factory);
}

std::unique_ptr<AudioStream> openSilentStream(int rate, AudioSource& src) {
    if (rate <= 0)
        return nullptr;
    return std::make_unique<SilentStream>(rate, src);
}

} // namespace win
