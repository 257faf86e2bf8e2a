// The SDL2 audio host: streams pulled from SDL's audio thread. A device that has played only
// silence for half a second is closed, so that its thread no longer turns, and opened again
// when samples come.
#include "win/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "win/user.h"

namespace win::sdl {
namespace {

class SdlAudioHost;

// One SDL device per stream, unsigned 8-bit mono at the stream's rate.
class SdlStream final : public AudioStream {
public:
    SdlStream(SdlAudioHost& host, AudioSource& src, int rate);
    ~SdlStream() override;
    bool opened() const { return id_ != 0 || fallback_; }
    int rate() const override { return rate_; }
    void drain() override;
    void wake() override;
    // On the program's thread: closes the device when it asked to rest and has nothing to play.
    void rest();

private:
    static void SDLCALL feed(void* user, Uint8* out, int len);
    bool openDevice();

    SdlAudioHost& host_;
    AudioSource& src_;
    int rate_;
    SDL_AudioDeviceID id_ = 0;
    // Bytes of silence in a row, on SDL's thread, and its word that the device may rest.
    std::size_t silent_ = 0;
    std::atomic<bool> restWanted_{false};
    // A device that could not be opened again plays silently instead.
    std::unique_ptr<AudioStream> fallback_;
};

class SdlAudioHost final : public AudioHost {
public:
    ~SdlAudioHost() override {
        if (initialised_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* name() const override { return "sdl"; }

    std::unique_ptr<AudioStream> open(int rate, AudioSource& src) override {
        if (rate <= 0)
            return nullptr;
        if (!initialised_ && !silent_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && SDL_GetNumAudioDevices(0) != 0) {
                initialised_ = true;
            } else {
                if (SDL_WasInit(SDL_INIT_AUDIO))
                    SDL_QuitSubSystem(SDL_INIT_AUDIO);
                std::fprintf(stderr, "audio: no audio device (%s); sound plays silently\n",
                             SDL_GetError());
                silent_ = true;
            }
        }
        if (silent_)
            return openSilentStream(rate, src);
        auto s = std::make_unique<SdlStream>(*this, src, rate);
        if (!s->opened())
            return nullptr;
        return s;
    }

    DWORD service() override {
        for (SdlStream* s : streams)
            s->rest();
        return 0xFFFFFFFFu;
    }

    std::vector<SdlStream*> streams;

private:
    bool initialised_ = false;
    bool silent_ = false;
};

SdlStream::SdlStream(SdlAudioHost& host, AudioSource& src, int rate)
    : host_(host), src_(src), rate_(rate) {
    if (openDevice())
        host_.streams.push_back(this);
    else
        std::fprintf(stderr, "audio: cannot open the device at %d Hz: %s\n", rate, SDL_GetError());
}

SdlStream::~SdlStream() {
    if (id_)
        SDL_CloseAudioDevice(id_);
    auto& all = host_.streams;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool SdlStream::openDevice() {
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    silent_ = 0;
    restWanted_ = false;
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id_ == 0)
        return false;
    SDL_PauseAudioDevice(id_, 0);
    return true;
}

void SDLCALL SdlStream::feed(void* user, Uint8* out, int len) {
    auto* s = static_cast<SdlStream*>(user);
    if (s->src_.pull(out, static_cast<std::size_t>(len)) != 0) {
        s->silent_ = 0;
        return;
    }
    s->silent_ += static_cast<std::size_t>(len);
    if (s->silent_ >= static_cast<std::size_t>(s->rate_ / 2) && !s->restWanted_.exchange(true))
        wakeYield(); // the main loop closes the device
}

void SdlStream::rest() {
    if (!id_ || !restWanted_)
        return;
    if (!src_.idle()) {
        restWanted_ = false;
        return;
    }
    SDL_CloseAudioDevice(id_);
    id_ = 0;
}

void SdlStream::wake() {
    if (id_ || fallback_) {
        if (fallback_)
            fallback_->wake();
        return;
    }
    if (!openDevice()) {
        std::fprintf(stderr, "audio: cannot open the device again: %s; sound plays silently\n",
                     SDL_GetError());
        fallback_ = openSilentStream(rate_, src_);
        fallback_->wake();
    }
}

void SdlStream::drain() {
    if (fallback_) {
        fallback_->drain();
        return;
    }
    while (!src_.idle())
        SDL_Delay(2);
    // Let the device play out what SDL already took.
    SDL_Delay(static_cast<Uint32>(2 * 512 * 1000 / rate_ + 10));
}

} // namespace

std::unique_ptr<AudioHost> makeAudioHost() {
    return std::make_unique<SdlAudioHost>();
}

void registerAudioHost() {
    registerAudioHostFactory("sdl", makeAudioHost);
}

} // namespace win::sdl
