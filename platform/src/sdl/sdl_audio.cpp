// The SDL2 audio host: streams pulled from SDL's audio thread.
#include "win/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

namespace win::sdl {
namespace {

// One SDL device per stream, unsigned 8-bit mono at the stream's rate.
class SdlStream final : public AudioStream {
public:
    SdlStream(SDL_AudioDeviceID id, int rate) : id_(id), rate_(rate) {}
    ~SdlStream() override { SDL_CloseAudioDevice(id_); }
    int rate() const override { return rate_; }
    void drain() override;
    AudioSource* src = nullptr;

private:
    SDL_AudioDeviceID id_;
    int rate_;
};

void SDLCALL feed(void* user, Uint8* out, int len) {
    static_cast<AudioSource*>(user)->pull(out, static_cast<std::size_t>(len));
}

void SdlStream::drain() {
    while (!src->idle())
        SDL_Delay(2);
    // Let the device play out what SDL already took.
    SDL_Delay(static_cast<Uint32>(2 * 512 * 1000 / rate_ + 10));
}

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
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_U8;
        want.channels = 1;
        want.samples = 512;
        want.callback = feed;
        want.userdata = &src;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            std::fprintf(stderr, "audio: cannot open the device at %d Hz: %s\n", rate,
                         SDL_GetError());
            return nullptr;
        }
        auto s = std::make_unique<SdlStream>(id, rate);
        s->src = &src;
        SDL_PauseAudioDevice(id, 0);
        return s;
    }

private:
    bool initialised_ = false;
    bool silent_ = false;
};

} // namespace

std::unique_ptr<AudioHost> makeAudioHost() {
    return std::make_unique<SdlAudioHost>();
}

void registerAudioHost() {
    registerAudioHostFactory("sdl", makeAudioHost);
}

} // namespace win::sdl
