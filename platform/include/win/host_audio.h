// The audio half of the host: streams of unsigned 8-bit mono samples that a
// backend plays by pulling them from a source (the wave-output queue, or the
// simple sound call).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace win {

// What a stream plays. pull is called from the backend's audio thread (or,
// headless, from pump) and must fill all n bytes; bytes it has no samples for
// are silence (128) and do not count as played.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Answers how many of the n bytes came from real samples.
    virtual std::size_t pull(BYTE* out, std::size_t n) = 0;
    // True when nothing is left to play.
    virtual bool idle() = 0;
};

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int rate() const = 0;
    // Returns when the source is idle (headless: plays what is left at once).
    virtual void drain() = 0;
    // The source has samples again: a stream that rests while its source is idle plays them
    // from now on. Called on the program's thread.
    virtual void wake() {}
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    virtual const char* name() const = 0;
    // Opens a stream at the rate that pulls from src until it is destroyed;
    // null when the device refuses.
    virtual std::unique_ptr<AudioStream> open(int rate, AudioSource& src) = 0;
    // Plays what is due by the host's clock (only the virtual device needs it).
    virtual void pump() {}
    // Lets ms pass (Sleep): by default really, playing meanwhile on the backend's thread.
    virtual void wait(DWORD ms);
    // Called by the main loop before it waits, on the program's thread: a backend may put an
    // output that has nothing to play to rest. Answers the milliseconds after which the loop
    // must turn again for the output's sake (0xFFFFFFFF: never; a backend with a thread of its
    // own wakes the loop when it has played a buffer).
    virtual DWORD service() { return 0xFFFFFFFFu; }
};

// The audio host in use. Until one is installed, the first use makes the one
// registered under the display host's name, else the virtual device.
AudioHost& audioHost();
// Installs an audio host (null restores the choice above); answers the previous one.
std::unique_ptr<AudioHost> setAudioHost(std::unique_ptr<AudioHost> h);
using AudioHostFactory = std::unique_ptr<AudioHost> (*)();
void registerAudioHostFactory(const char* name, AudioHostFactory factory);

// service() of the audio host in use, when there is one (none is made for it).
DWORD serviceAudioHost();

// A stream that plays silently in real time on a thread of its own: the stand-in for a
// machine without any audio device. The thread sleeps while the source is idle.
std::unique_ptr<AudioStream> openSilentStream(int rate, AudioSource& src);

namespace headless {

// The virtual device: it plays as its clock advances and keeps what it played.
class VirtualAudio : public AudioHost {
public:
    struct Capture {
        int rate = 0;
        std::vector<BYTE> samples; // the samples played from buffers, in order (the first 8 MiB)
        std::size_t played = 0;    // their count, also when they are not kept
        std::size_t underrun = 0;  // samples of silence played for want of buffers
        bool open = false;
    };
    using Clock = DWORD (*)();

    const char* name() const override { return "headless"; }
    std::unique_ptr<AudioStream> open(int rate, AudioSource& src) override;
    void pump() override;
    // Plays what is due; while a stream has samples, the loop turns again in a few ms.
    DWORD service() override;
    // Waiting advances the headless host's virtual clock when it is the clock in use.
    void wait(DWORD ms) override;

    // The clock (milliseconds) that paces playing; null gives timeGetTime.
    void setClock(Clock c);
    // Opening fails always, or only at the given rate (0: no such rate).
    void setFailOpen(bool fail) { failAll_ = fail; }
    void setFailRate(int rate) { failRate_ = rate; }
    // Off: samples are counted but not kept (long runs).
    void setKeepSamples(bool keep) { keep_ = keep; }

    // Captures of every stream opened since the last clear, oldest first.
    const std::vector<Capture>& captures() const { return captures_; }
    // Everything played by the streams opened since the last clear.
    std::vector<BYTE> allPlayed() const;
    void clear();
    int openStreams() const { return openCount_; }
    // Writes a capture as a RIFF WAVE file.
    static bool writeWav(const Capture& c, const std::string& path);

    struct Stream;

private:
    friend struct Stream;
    DWORD now() const;
    Clock clock_ = nullptr;
    bool failAll_ = false;
    int failRate_ = 0;
    bool keep_ = true;
    int openCount_ = 0;
    std::vector<Capture> captures_;
    std::vector<Stream*> live_;
};

// The virtual device, installed as the audio host if it is not already.
VirtualAudio& virtualAudio();

} // namespace headless
} // namespace win
