// Wave output on the virtual device, the simple sound call and Sleep.
// ctest-label: threads
#include "win/waveout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win/headless.h"
#include "win/host_audio.h"
#include "win/kernel.h"
#include "win/mmsystem.h"

using namespace win;

namespace {

// Exercises the waveOut calls, the PCM wave parser, sndPlaySoundA and Sleep against the virtual
// audio device. The fixture tests share one hand-moved millisecond clock: a test opens a stream,
// queues prepared buffers, moves the clock, lets the device catch up, then reads the header flags
// and the captured samples. Timing tests open at 1000 samples a second, 8-bit mono, so
// milliseconds, samples and bytes are the same number. The two Sleep tests at the end stand
// outside the fixture and set up the shared host state themselves.
DWORD gNow = 0;
// Given to the device as its time source, so time stands still until a test changes gNow.
DWORD testClock() {
    return gNow;
}

class WaveOut : public ::testing::Test {
protected:
    // The device is shared between tests, so its failure settings and captures have to be put back
    // here. The simple sound test, for one, ends with setFailOpen(true) still on.
    void SetUp() override {
        audio = &headless::virtualAudio();
        gNow = 1000;
        audio->setClock(testClock);
        audio->setFailOpen(false);
        audio->setFailRate(0);
        audio->clear();
    }
    // A null clock puts the device back on its own time, which the Sleep tests need.
    void TearDown() override { audio->setClock(nullptr); }
    // The clock moves first, then pump() plays what has fallen due by the new time. At rate 1000,
    // advance(40) plays 40 samples.
    void advance(DWORD ms) {
        gNow += ms;
        audio->pump();
    }
    // With one channel of 8 bits a frame is one byte, so the bytes per second equal the rate.
    static WAVEFORMATEX format(DWORD rate) {
        return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate, 1, 8, 0};
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. Callers check
    // the handle for null themselves.
    HWAVEOUT openAt(DWORD rate) {
        HWAVEOUT h = nullptr;
        const WAVEFORMATEX f = format(rate);
        EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        return h;
    }
    headless::VirtualAudio* audio = nullptr;
};

// Sample storage together with the header that points into it. The header holds a raw pointer to
// the vector's data, so don't copy a Buffer or resize its bytes, and keep it alive while it is
// queued.
struct Buffer {
    std::vector<char> bytes;
    WAVEHDR hdr{};
    Buffer(std::size_t n, char fill) : bytes(n, fill) {
        hdr.lpData = bytes.data();
        hdr.dwBufferLength = static_cast<DWORD>(n);
    }
};

TEST_F(WaveOut, OpenRefusesWhatTheDeviceDoesNotOffer) {
    // The rate 0x80000000 is 2^31, which turns negative when read as a signed 32-bit number. Each
    // row differs from an accepted format or call in what its label names.
    struct Case {
        const char* what;
        WAVEFORMATEX f;
        UINT device;
        DWORD flags;
        MMRESULT want;
    } cases[] = {
        {"rate 0", format(0), WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"negative rate", format(0x80000000u), WAVE_MAPPER, CALLBACK_NULL, WAVERR_BADFORMAT},
        {"two channels",
         {WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0},
         WAVE_MAPPER,
         0,
         WAVERR_BADFORMAT},
        {"16 bits", {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"other tag", {3, 1, 22050, 22050, 1, 8, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"unknown device", format(22050), 7, CALLBACK_NULL, MMSYSERR_BADDEVICEID},
        {"a callback", format(22050), WAVE_MAPPER, 0x00030000, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value, so the check below proves that a refused open writes null to
        // the handle.
        HWAVEOUT h = reinterpret_cast<HWAVEOUT>(1);
        EXPECT_EQ(waveOutOpen(&h, c.device, &c.f, 0, 0, c.flags), c.want) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
    }
    EXPECT_EQ(audio->openStreams(), 0);

    // The format is valid this time, so the failure comes from the device and is reported as a
    // missing driver, not as a bad format.
    audio->setFailOpen(true);
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f = format(22050);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    audio->setFailOpen(false);
    // Only the chosen rate fails: 11025 is refused while 22050 opens right after it.
    audio->setFailRate(11025);
    const WAVEFORMATEX g = format(11025);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &g, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    h = openAt(22050);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, BuffersPlayInWriteOrderAndAreMarkedAsTheyPlay) {
    HWAVEOUT h = openAt(1000); // one sample per millisecond
    ASSERT_NE(h, nullptr);
    Buffer a(100, 'a'), b(50, 'b');
    // The header's flags are still zero here, so the write is refused for lack of preparation.
    EXPECT_EQ(waveOutWrite(h, &a.hdr, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // A header can be in the queue only once. While it is queued, unpreparing it and closing the
    // stream are refused as well.
    EXPECT_EQ(waveOutWrite(h, &b.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);

    // 99 of the 100 samples have played, and a buffer isn't marked done until its last one has.
    // The next millisecond finishes it.
    advance(99);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    advance(1);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(b.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    // The second buffer needs 50 of these 60 ms. The other 10 are counted as underrun and add
    // nothing to the captured samples, which stay at 150.
    advance(60);
    EXPECT_EQ(b.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    const auto& c = audio->captures().back();
    EXPECT_EQ(std::string(c.samples.begin(), c.samples.end()),
              std::string(100, 'a') + std::string(50, 'b'));
    EXPECT_EQ(c.underrun, 10u);
    EXPECT_EQ(c.rate, 1000);

    // A done buffer may be written again.
    ASSERT_EQ(waveOutWrite(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    advance(100);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing clears only the prepared bit; the done bit stays.
    EXPECT_EQ(a.hdr.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // The capture outlives its stream, so it can still be read after the close, now marked as not
    // open.
    EXPECT_FALSE(audio->captures().back().open);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, PauseHoldsThePositionAndResetEndsEveryBufferButKeepsThePause) {
    HWAVEOUT h = openAt(1000);
    ASSERT_NE(h, nullptr);
    Buffer a(100, 'a'), b(100, 'b');
    waveOutPrepareHeader(h, &a.hdr, sizeof(WAVEHDR));
    waveOutPrepareHeader(h, &b.hdr, sizeof(WAVEHDR));
    waveOutWrite(h, &a.hdr, sizeof(WAVEHDR));
    waveOutWrite(h, &b.hdr, sizeof(WAVEHDR));
    advance(40);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    // Time passes but the paused stream takes no samples, so the count stays at the 40 played
    // before the pause.
    advance(500);
    EXPECT_EQ(audio->captures().back().samples.size(), 40u);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    // The 60 samples left of the first buffer play out exactly, so the pause that follows falls
    // before the first sample of the second.
    advance(60);
    EXPECT_TRUE(a.hdr.dwFlags & WHDR_DONE);

    waveOutPause(h);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // The reset marks the waiting buffer as done although none of it was played.
    EXPECT_EQ(b.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    // Still paused after the reset: a new buffer waits for the restart.
    waveOutWrite(h, &a.hdr, sizeof(WAVEHDR));
    advance(200);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    waveOutRestart(h);
    advance(100);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    // Two full plays of the first buffer make 200. The second buffer's 100 samples were dropped by
    // the reset and don't appear.
    EXPECT_EQ(audio->captures().back().samples.size(), 200u);
    waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR));
    waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Builds a PCM wave image in memory: 44 bytes of header followed by the samples, with an optional
// chunk in front of the format chunk.
std::vector<BYTE> riff(DWORD rate, WORD channels, WORD bits, const std::vector<BYTE>& pcm,
                       bool extraChunk = false) {
    std::vector<BYTE> v;
    auto put = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<BYTE>(s[i]));
    };
    auto u32 = [&](DWORD x) {
        // Lowest byte first, as the format requires: 11025 is 0x2B11 and is written as 11 2B 00
        // 00.
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<BYTE>(x >> (8 * i)));
    };
    auto u16 = [&](WORD x) {
        v.push_back(static_cast<BYTE>(x));
        v.push_back(static_cast<BYTE>(x >> 8));
    };
    put("RIFF");
    // A placeholder, overwritten at the end when the full length is known.
    u32(0);
    put("WAVE");
    if (extraChunk) {
        put("LIST");
        // The size leaves out the padding byte, so a reader has to step over 4 bytes, not 3, to
        // reach the format chunk.
        u32(3);
        v.insert(v.end(), {1, 2, 3, 0}); // odd chunk, padded
    }
    put("fmt ");
    u32(16);
    u16(WAVE_FORMAT_PCM);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(static_cast<WORD>(channels * bits / 8));
    u16(bits);
    put("data");
    u32(static_cast<DWORD>(pcm.size()));
    v.insert(v.end(), pcm.begin(), pcm.end());
    // The RIFF size doesn't count its own 8-byte chunk header. Four sample bytes give an image of
    // 48 bytes and a size of 40.
    const DWORD total = static_cast<DWORD>(v.size() - 8);
    std::memcpy(v.data() + 4, &total, 4);
    return v;
}

TEST(PcmWave, ParsesWhatTheSimpleSoundCallPlays) {
    const std::vector<BYTE> pcm = {1, 2, 3, 4};
    struct Case {
        const char* what;
        std::vector<BYTE> image;
        bool ok;
        DWORD bytes;
    } cases[] = {
        {"8-bit mono", riff(11025, 1, 8, pcm), true, 4},
        {"chunk before fmt", riff(11025, 1, 8, pcm, true), true, 4},
        {"16-bit stereo", riff(11025, 2, 16, pcm), true, 4},
        {"24 bits", riff(11025, 1, 24, pcm), false, 0},
        {"no rate", riff(0, 1, 8, pcm), false, 0},
        {"not riff", std::vector<BYTE>(40, 'x'), false, 0},
    };
    for (const Case& c : cases) {
        WavePcm w;
        EXPECT_EQ(parsePcmWave(c.image.data(), c.image.size(), w), c.ok) << c.what;
        // A refused image must leave the byte count at zero.
        EXPECT_EQ(w.bytes, c.bytes) << c.what;
    }
    // Truncated data is clamped to what is there; a cut header is refused.
    auto whole = riff(22050, 1, 8, std::vector<BYTE>(100, 7));
    WavePcm w;
    // The image is 44 + 100 = 144 bytes. Cutting 30 leaves 114, of which 70 are samples, though
    // the data chunk still claims 100.
    ASSERT_TRUE(parsePcmWave(whole.data(), whole.size() - 30, w));
    EXPECT_EQ(w.bytes, 70u);
    // The header takes 44 bytes, so every length from 0 to 43 cuts into it.
    for (std::size_t cut = 0; cut < 44; ++cut)
        EXPECT_FALSE(parsePcmWave(whole.data(), cut, w)) << cut;
}

TEST_F(WaveOut, SimpleSoundCallPlaysFromMemoryOrFileAndStops) {
    const auto mono = riff(1000, 1, 8, {10, 20, 30, 40});
    // Nothing moves gNow during the call, yet all four samples are out and the stream is closed
    // when it returns.
    EXPECT_TRUE(sndPlaySoundA(reinterpret_cast<LPCSTR>(mono.data()), SND_MEMORY | SND_SYNC));
    EXPECT_EQ(audio->allPlayed(), (std::vector<BYTE>{10, 20, 30, 40}));
    EXPECT_EQ(audio->openStreams(), 0);

    // 16-bit stereo is mixed down to one unsigned 8-bit channel.
    audio->clear();
    // The first frame is 0x7F00 on both sides: the average keeps 127 as its high byte, and adding
    // 128 gives 255. The second averages -32768 and 0 to -16384, which is -64 in the high byte and
    // so 64.
    const auto stereo = riff(1000, 2, 16, {0x00, 0x7F, 0x00, 0x7F, 0x00, 0x80, 0x00, 0x00});
    EXPECT_TRUE(sndPlaySoundA(reinterpret_cast<LPCSTR>(stereo.data()), SND_MEMORY));
    EXPECT_EQ(audio->allPlayed(), (std::vector<BYTE>{255, 64}));

    // Asynchronous: plays as time passes; a null sound stops it.
    audio->clear();
    const auto longer = riff(1000, 1, 8, std::vector<BYTE>(100, 9));
    EXPECT_TRUE(sndPlaySoundA(reinterpret_cast<LPCSTR>(longer.data()), SND_MEMORY | SND_ASYNC));
    advance(30);
    // With SND_NOSTOP the call fails instead of cutting off the sound in progress, whose stream
    // stays open.
    EXPECT_FALSE(sndPlaySoundA(reinterpret_cast<LPCSTR>(longer.data()),
                               SND_MEMORY | SND_ASYNC | SND_NOSTOP));
    EXPECT_EQ(audio->openStreams(), 1);
    EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
    EXPECT_EQ(audio->openStreams(), 0);
    // Only the 30 ms before the stop were played, out of 100.
    EXPECT_EQ(audio->allPlayed().size(), 30u);

    // From a file, and a file that is not there.
    const std::string path = ::testing::TempDir() + "snd_call.wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mono.data(), 1, mono.size(), f);
    std::fclose(f);
    audio->clear();
    EXPECT_TRUE(sndPlaySoundA(path.c_str(), SND_SYNC));
    EXPECT_EQ(audio->allPlayed(), (std::vector<BYTE>{10, 20, 30, 40}));
    EXPECT_FALSE(sndPlaySoundA((path + ".missing").c_str(), SND_SYNC));
    // A Windows path, spelt in another case, finds the same file.
    std::string windowsPath = ::testing::TempDir() + "SND_CALL.WAV";
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    audio->clear();
    EXPECT_TRUE(sndPlaySoundA(windowsPath.c_str(), SND_SYNC));
    EXPECT_EQ(audio->allPlayed(), (std::vector<BYTE>{10, 20, 30, 40}));
    std::remove(path.c_str());
    const std::vector<BYTE> junk(64, 'x');
    EXPECT_FALSE(sndPlaySoundA(reinterpret_cast<LPCSTR>(junk.data()), SND_MEMORY));
    // The image is the one that played above, so only the failed open can make this call return
    // false.
    audio->setFailOpen(true);
    EXPECT_FALSE(sndPlaySoundA(reinterpret_cast<LPCSTR>(mono.data()), SND_MEMORY));
}

// Writes a capture to disk and reads it back through the parser, which ties the writer and the
// parser to the same format.
TEST_F(WaveOut, CaptureIsWrittenAsAWaveFile) {
    headless::VirtualAudio::Capture c{8000, {1, 2, 3, 250}, 4, 0, false};
    const std::string path = ::testing::TempDir() + "capture.wav";
    ASSERT_TRUE(headless::VirtualAudio::writeWav(c, path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<BYTE> bytes(256);
    // Shrinks the buffer to the bytes actually read, so the parser sees the true file length.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    WavePcm w;
    ASSERT_TRUE(parsePcmWave(bytes.data(), bytes.size(), w));
    EXPECT_EQ(w.rate, 8000u);
    EXPECT_EQ(std::vector<BYTE>(w.samples, w.samples + w.bytes), c.samples);
}

// The position plays what is due first (no pump here), counts only samples from buffers
// and starts again at a reset.
TEST_F(WaveOut, PositionPlaysWhatIsDueAndCountsBufferSamples) {
    HWAVEOUT h = openAt(1000);
    ASSERT_NE(h, nullptr);
    Buffer a(100, 'a');
    ASSERT_EQ(waveOutPrepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    MMTIME t{TIME_SAMPLES, {0}};
    // Moves the clock without advance(), so the position call itself has to bring the stream up to
    // date.
    gNow += 40;
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, TIME_SAMPLES);
    EXPECT_EQ(t.u.sample, 40u);
    gNow += 100; // 60 samples of the buffer, then silence
    // Milliseconds are asked for but the answer comes in bytes, with wType changed to say so. A
    // caller has to look at wType before reading the union.
    t.wType = TIME_MS;
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, TIME_BYTES);
    EXPECT_EQ(t.u.cb, 100u);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.u.cb, 0u);
    EXPECT_EQ(waveOutGetPosition(h, nullptr, sizeof t), MMSYSERR_INVALPARAM);
    // A size one byte short of the structure is refused, just like a null pointer.
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_INVALHANDLE);
}

// On the headless host with the virtual device on its own clock, Sleep lets the host's
// clock pass instead of waiting, and what falls due plays.
TEST(SleepOnTheVirtualDevice, AdvancesTheHeadlessClockAndPlays) {
    useHeadlessHost();
    headless::VirtualAudio& audio = headless::virtualAudio();
    audio.setClock(nullptr);
    audio.clear();
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 1000, 1000, 1, 8, 0};
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer a(30, 'a');
    ASSERT_EQ(waveOutPrepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    const DWORD before = timeGetTime();
    // Plays 20 of the 30 samples without a pump. The second Sleep covers the last 10 and marks the
    // buffer done.
    Sleep(20);
    EXPECT_EQ(timeGetTime() - before, 20u);
    EXPECT_EQ(audio.captures().back().played, 20u);
    Sleep(20);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Sleep before any audio host is in use waits really and makes none: the one chosen
// afterwards still follows the display host.
TEST(SleepBeforeAnyAudioHost, WaitsAndLeavesTheChoiceToTheDisplayHost) {
    // Recognised by its name alone; it never opens a stream.
    struct Marker : AudioHost {
        const char* name() const override { return "marker"; }
        std::unique_ptr<AudioStream> open(int, AudioSource&) override { return nullptr; }
    };
    useHeadlessHost();
    // Leaves no audio host in use, which is the state this test is about.
    setAudioHost(nullptr);
    const auto start = std::chrono::steady_clock::now();
    Sleep(3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
    // Registered only after the Sleep. Had Sleep already made a host, audioHost() would return
    // that one and not the marker.
    registerAudioHostFactory(
        "headless", []() -> std::unique_ptr<AudioHost> { return std::make_unique<Marker>(); });
    EXPECT_STREQ(audioHost().name(), "marker");
    // Puts the virtual device back as the headless choice. The reset below then drops the marker,
    // so that the next use chooses again.
    registerAudioHostFactory("headless", []() -> std::unique_ptr<AudioHost> {
        return std::make_unique<headless::VirtualAudio>();
    });
    setAudioHost(nullptr);
}

} // namespace
