// The wave sounds and the mixer, on the virtual device and the virtual clock.
#include "audiotest.h"
#include "qzsound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qzistream.h"
#include "qzsobexc.h"
#include "wavefix.h"
#include "win/headless.h"
#include "win/host_audio.h"

#include "drawingapp.h"
#include "qzapp.h"
#include "qztask.h"

using fixtures::Bytes;

namespace {

// Plays generated sounds through the mixer and compares what the virtual device captured with the
// samples put in. No real time passes: a test advances the host's clock, then gives the mixer a
// turn with serviceQueue, which refills the queue and sends the notices that are due. Queue,
// device and lists of sounds are static state of QZWaveSound, so the fixture closes the device
// after each test. Many expectations rest on the default ring of 16 buffers and on a new sound
// entering 4 buffers after the one now playing.
constexpr int kRate = 22050;
// Has to match the mixer's default buffer size. At 22050 samples a second one buffer lasts about
// 46.4 ms, and the full ring of 16 about 743 ms.
constexpr int kBuf = 1024;

// Milliseconds that the device needs to play n buffers at the rate (rounded up).
win::DWORD msFor(int samples, int rate = kRate) {
    // For one buffer, (1024 * 1000 + 22049) / 22050 gives 47 ms. Rounding down to 46 would stop
    // the clock just before the buffer's end.
    return static_cast<win::DWORD>((static_cast<long>(samples) * 1000 + rate - 1) / rate);
}

// The term i * 7 repeats every 256 samples, so i / kBuf shifts each buffer by one: sample 0 is 0
// and sample 1024 is 1. A swapped or repeated buffer then shows up in a comparison. The first
// sample also differs from silence, which is 128.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 7 + i / kBuf) & 0xFF);
    return b;
}

// Writes one letter per notice, so a test can compare the order of notices as a string. The object
// must stay alive as long as a watched sound can still send one.
class Notes {
public:
    std::string log;
    void onStarted() { log += "S"; }
    void onFinished() { log += "F"; }
    void onPaused() { log += "P"; }
    void onResumed() { log += "R"; }
    void watch(QZSound& s) {
        // These links end with this function, so the sound has to keep copies of them.
        QZLinkToObj<Notes> a(this, &Notes::onStarted), b(this, &Notes::onFinished),
            c(this, &Notes::onPaused), d(this, &Notes::onResumed);
        s.setStartedLink(&a);
        s.setFinishedLink(&b);
        s.setPausedLink(&c);
        s.setResumedLink(&d);
    }
};

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        host = &win::useHeadlessHost();
        host->now = 1000;
        ASSERT_TRUE(audiotest::openDevice(audio));
    }
    void TearDown() override {
        // Sounds go before the streams they were built on. The device and the listener list are
        // static and would otherwise carry over into the next test.
        sounds.clear();
        streams.clear();
        QZWaveSound::closeDevice();
        QZSound::pauseListeners.flush(false);
    }

    // A sound over a stream of the image; chunked or whole.
    QZWaveSound* make(const Bytes& image, bool chunked = true, bool preload = true) {
        // The stream is given a bare pointer into the image, so the fixture keeps a copy on the
        // heap, where it stays put while the vector grows.
        images.push_back(std::make_unique<Bytes>(image));
        const Bytes& kept = *images.back();
        streams.push_back(
            std::make_unique<QZIStreamMem>(kept.data(), static_cast<std::int32_t>(kept.size()),
                                           chunked ? kQZIStreamDefaultChunk : kQZIStreamCache));
        sounds.push_back(std::make_unique<QZWaveSound>(streams.back().get(), preload ? 1 : 0));
        // The fixture keeps ownership; the pointer is good until sounds is cleared, unless the
        // sound was handed over with forget.
        return sounds.back().get();
    }
    QZWaveSound* wave(const Bytes& samples, int rate = kRate, bool chunked = true) {
        return make(fixtures::makeRiffWave(samples, static_cast<std::uint32_t>(rate)), chunked);
    }
    // Gives up ownership without deleting. Needed before a notice handler deletes the sound, since
    // clearing sounds would otherwise delete it a second time. The emptied entry stays in the
    // vector.
    void forget(QZWaveSound* s) {
        for (auto& p : sounds)
            if (p.get() == s)
                p.release();
    }

    // Lets the device play ms, then runs the mixer's turn.
    void run(win::DWORD ms) {
        // The whole time passes before the mixer gets its single turn. A large value therefore
        // acts as a main loop that was held up, while repeated small ones act as a responsive
        // loop.
        host->advance(ms);
        QZWaveSound::serviceQueue();
    }
    // Turns of a few milliseconds until nothing plays (bounded).
    void runOut(int maxMs = 60000) {
        // Finishing sounds are counted too, because a sound's last samples may be mixed but not
        // yet heard. Steps of 5 ms are far shorter than a buffer, so the queue doesn't run dry
        // here. Reaching the limit raises no failure; the caller's checks have to notice it.
        for (int t = 0; t < maxMs && (QZWaveSound::countPlaying() + QZWaveSound::countFinishing());
             t += 5)
            run(5);
    }
    std::vector<std::uint8_t> played() const { return audio->allPlayed(); }

    win::HeadlessHost* host = nullptr;
    win::headless::VirtualAudio* audio = nullptr;
    // Members are destroyed in reverse order, so images, declared before the streams and sounds
    // that depend on them, goes after both.
    std::vector<std::unique_ptr<Bytes>> images;
    std::vector<std::unique_ptr<QZIStreamMem>> streams;
    std::vector<std::unique_ptr<QZWaveSound>> sounds;
};

TEST_F(Sound, EveryFormatPlaysItsSamplesFromChunkedAndWholeStreams) {
    // 40 * 1024 + 77 is 41037 samples: 40 full buffers and 77 samples in a 41st.
    const Bytes samples = pattern(40 * kBuf + 77); // past the preloaded chunks and the ring
    struct Case {
        const char* what;
        Bytes image;
        Case(const char* w, Bytes b) : what(w), image(std::move(b)) {}
        Case(const char* w, const fixtures::RiffWaveOptions& o, const Bytes& samples)
            : what(w), image(fixtures::makeRiffWave(samples, kRate, o)) {}
    };
    auto riff = [&](const char* what, const fixtures::RiffWaveOptions& o) {
        return Case(what, o, samples);
    };
    const Case cases[] = {
        {"riff", fixtures::makeRiffWave(samples, kRate)},
        // Chunks before the samples: an odd one with its pad byte (as RIFF writers do), or
        // without (as older files), and a "fmt " past the first read.
        riff("riff, padded odd LIST before data",
             [] {
                 fixtures::RiffWaveOptions o;
                 // 27 bytes is an odd length, so one pad byte follows and the reader must step
                 // over 28 to find the next chunk.
                 o.beforeData = {{"LIST", Bytes(27, 'x')}};
                 o.padOddChunks = true;
                 return o;
             }()),
        riff("riff, padded odd LIST before fmt",
             [] {
                 fixtures::RiffWaveOptions o;
                 o.beforeFmt = {{"LIST", Bytes(27, 'x')}};
                 o.padOddChunks = true;
                 return o;
             }()),
        riff("riff, unpadded odd chunks",
             [] {
                 fixtures::RiffWaveOptions o;
                 // Without padding, the chunk after these 33 bytes starts at an odd offset. A
                 // reader that always skipped a pad byte would miss its header.
                 o.beforeFmt = {{"JUNK", Bytes(33, 0)}};
                 o.beforeData = {{"LIST", Bytes(5, 'x')}};
                 return o;
             }()),
        riff("riff, fmt past the first 1024 bytes",
             [] {
                 fixtures::RiffWaveOptions o;
                 o.beforeFmt = {{"JUNK", Bytes(1100, 0)}};
                 o.beforeData = {{"LIST", Bytes(6000, 'x')}};
                 return o;
             }()),
        {"snd 1", fixtures::makeSndResource(1, samples, 0x56220000)},
        {"snd 2 extended", fixtures::makeSndResource(2, samples, 0x56220000, true)},
    };
    for (const Case& c : cases)
        for (bool chunked : {true, false}) {
            // Drops what earlier cases played, so the capture starts with this sound's first
            // sample.
            audio->clear();
            QZWaveSound* s = make(c.image, chunked);
            // The 'snd ' images carry the rate as 16.16 fixed point: the upper half of 0x56220000
            // is 0x5622, or 22050.
            EXPECT_EQ(s->getRate(), kRate) << c.what;
            EXPECT_EQ(s->getSize(), static_cast<std::int32_t>(samples.size())) << c.what;
            ASSERT_EQ(s->play(), 1) << c.what;
            runOut();
            const auto out = played();
            ASSERT_GE(out.size(), samples.size()) << c.what;
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()))
                << c.what << (chunked ? " chunked" : " whole");
            // The last buffer is filled up with silence.
            EXPECT_EQ(out.size(), 41u * kBuf) << c.what;
            EXPECT_EQ(out.back(), 128) << c.what;
        }
}

TEST_F(Sound, ASoundOf1500SamplesFillsOneBufferAndPartOfTheNext) {
    const Bytes samples = pattern(1500);
    QZWaveSound* s = wave(samples);
    ASSERT_EQ(s->play(), 1);
    // play mixes right away, so the ring can be read before the clock has moved. 1500 samples are
    // 1024 in buffer 0 and 476 in buffer 1, whose other 548 are filled with 128. The tail is the
    // index of the last buffer queued, here 1.
    const std::uint8_t* b0 = QZWaveSound::getOutputBuffer(0);
    const std::uint8_t* b1 = QZWaveSound::getOutputBuffer(1);
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + kBuf, b0));
    EXPECT_TRUE(std::equal(samples.begin() + kBuf, samples.end(), b1));
    EXPECT_EQ(std::vector<std::uint8_t>(b1 + 476, b1 + kBuf), std::vector<std::uint8_t>(548, 128));
    EXPECT_EQ(QZWaveSound::getTail(), 1);
}

TEST_F(Sound, SumsAreClampedInQueuedAndFreshBuffers) {
    // Samples are unsigned around 128, so the sum is a + b - 128, held within 0 to 255. 200 and
    // 100 give 172; 255 and 255 give 382, cut to 255; 0 and 0 give -128, raised to 0.
    struct Case {
        std::uint8_t a, b, want;
    } cases[] = {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}, {200, 100, 172}, {250, 60, 182}};
    for (const Case& c : cases) {
        audio->clear();
        QZWaveSound* a = wave(Bytes(30 * kBuf, c.a));
        QZWaveSound* b = wave(Bytes(30 * kBuf, c.b));
        ASSERT_EQ(a->play(), 1);
        ASSERT_EQ(b->play(), 1); // into the queued buffers, 4 ahead
        runOut();
        const auto out = played();
        ASSERT_GT(out.size(), 21u * kBuf);
        // The second sound enters at buffer 4. Buffer 2 thus holds the first alone, buffer 5 was
        // already queued and had the second added, and buffer 20 lies past the first 16 and was
        // mixed with both at once.
        EXPECT_EQ(out[2 * kBuf], c.a) << int(c.a) << "+" << int(c.b);
        EXPECT_EQ(out[5 * kBuf + 3], c.want) << int(c.a) << "+" << int(c.b) << " queued";
        EXPECT_EQ(out[20 * kBuf + 3], c.want) << int(c.a) << "+" << int(c.b) << " fresh";
    }
}

TEST_F(Sound, ASoundStartedIntoARunningQueueIsHeardLatencyDeltaBuffersAhead) {
    QZWaveSound* a = wave(Bytes(60 * kBuf, 138));
    ASSERT_EQ(a->play(), 1);
    EXPECT_EQ(QZWaveSound::getHead(), 0);
    EXPECT_EQ(QZWaveSound::getTail(), 15);
    // Buffers 0-2 played, buffer 3 is playing.
    run(msFor(3 * kBuf + 10));
    EXPECT_EQ(QZWaveSound::getHead(), 3);
    QZWaveSound* b = wave(Bytes(8 * kBuf, 148));
    ASSERT_EQ(b->play(), 1);
    EXPECT_EQ(b->getLatency(), 4);
    runOut();
    const auto out = played();
    EXPECT_EQ(out[7 * kBuf - 1], 138);
    EXPECT_EQ(out[7 * kBuf], 158);
    EXPECT_EQ(out[15 * kBuf - 1], 158);
    EXPECT_EQ(out[15 * kBuf], 138);
}

TEST_F(Sound, EveryRoundGivesItsStartedAndFinishedNotices) {
    const Bytes samples = pattern(1500);
    Notes n;
    QZWaveSound* s = wave(samples);
    n.watch(*s);
    s->setPlayCount(0); // ignored
    s->setPlayCount(-2);
    EXPECT_EQ(s->getPlayCount(), 1);
    s->setPlayCount(3);
    ASSERT_EQ(s->play(), 1);
    runOut();
    EXPECT_EQ(n.log, "SFSFSF");
    Bytes round = samples;
    // Each round begins in a new buffer, so 1500 samples take up 2048 and the rest is silence.
    // Three rounds make 6144 samples.
    round.resize(2 * kBuf, 128);
    const auto out = played();
    ASSERT_EQ(out.size(), 3 * round.size());
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(std::equal(round.begin(), round.end(), out.begin() + r * round.size())) << r;

    // Forever: rounds go on until the sound is stopped.
    n.log.clear();
    s->setPlayCount(kQZSoundPlayForever);
    ASSERT_EQ(s->play(), 1);
    // A round lasts two buffers, about 93 ms, so the 4 seconds allowed here are ample for the 12
    // letters of six rounds.
    for (int i = 0; i < 200 && n.log.size() < 12; ++i)
        run(20);
    EXPECT_GE(s->getRoundsPlayed(), 6);
    EXPECT_EQ(QZWaveSound::countPlaying(), 1);
    EXPECT_EQ(s->stop(), 1);
    EXPECT_EQ(n.log.substr(0, 6), "SFSFSF");
    EXPECT_EQ(n.log.back(), 'F');
    EXPECT_EQ(QZWaveSound::getHead(), -1);
}

TEST_F(Sound, PausedBeforeItWasHeardASoundResumesFromItsStart) {
    // Alone: the pause resets the queue.
    const Bytes samples = pattern(3 * kBuf);
    Notes n;
    QZWaveSound* s = wave(samples);
    n.watch(*s);
    ASSERT_EQ(s->play(), 1);
    // No time has passed since play, so nothing was heard and no started notice was given. That is
    // why the log opens with P and S comes only after the resume.
    s->pause();
    // A head of -1 stands for an empty queue. With no other sound in it, nothing needs to be kept.
    EXPECT_EQ(QZWaveSound::getHead(), -1);
    EXPECT_EQ(QZWaveSound::countPaused(), 1);
    run(500);
    EXPECT_TRUE(played().empty());
    s->resume();
    runOut();
    EXPECT_EQ(n.log, "PRSF");
    auto out = played();
    ASSERT_GE(out.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));

    // Beside another sound: its part is taken out of the queued buffers.
    audio->clear();
    n.log.clear();
    // A sound of pure 128 keeps the queue running without changing a sample, so anything else in
    // the output comes from the sound under test.
    QZWaveSound* quiet = wave(Bytes(40 * kBuf, 128));
    ASSERT_EQ(quiet->play(), 1);
    ASSERT_EQ(s->play(), 1);
    s->pause();
    // Plays past buffers 4 to 6, where the sound was first mixed. Had the pause left its samples
    // there, they would be heard before buffer 6 ended and the search below would find them.
    run(msFor(6 * kBuf));
    s->resume();
    runOut();
    EXPECT_EQ(n.log, "PSRF"); // started and resumed in the same buffer
    out = played();
    // Nothing of the first, taken-out mix remains; the sound starts over where it resumed.
    const auto first =
        std::find_if(out.begin(), out.end(), [](std::uint8_t v) { return v != 128; });
    ASSERT_NE(first, out.end());
    EXPECT_GE(first - out.begin(), 6 * kBuf);
    EXPECT_EQ((first - out.begin()) % kBuf, 0);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), first));
}

TEST_F(Sound, PausedMidwayASoundGoesOnFromTheFirstBufferNotHeard) {
    const Bytes samples = pattern(40 * kBuf);
    for (bool chunked : {true, false}) {
        audio->clear();
        QZWaveSound* s = wave(samples, kRate, chunked);
        ASSERT_EQ(s->play(), 1);
        // 30 turns of 23 ms are 690 ms, or about 15214 samples, so the pause falls inside buffer
        // 14.
        for (int i = 0; i < 30; ++i)
            run(msFor(kBuf) / 2);
        s->pause();
        const std::size_t heard = played().size();
        run(300);
        s->resume();
        runOut();
        // What was heard, then everything again from the start of the buffer that was playing.
        const std::size_t cut = heard / kBuf * kBuf;
        Bytes want(samples.begin(), samples.begin() + static_cast<long>(heard));
        want.insert(want.end(), samples.begin() + static_cast<long>(cut), samples.end());
        EXPECT_NE(heard, cut) << "pause inside a buffer";
        EXPECT_EQ(played(), want) << (chunked ? "chunked" : "whole");
    }
}

TEST_F(Sound, StoppingTheOnlySoundResetsTheQueueAndKeepOpenKeepsTheDevice) {
    for (int keep : {1, 0}) {
        ASSERT_TRUE(QZWaveSound::probeDevice(keep));
        Notes n;
        QZWaveSound* s = wave(Bytes(20 * kBuf, 200));
        n.watch(*s);
        ASSERT_EQ(s->play(), 1);
        // One buffer and a little more, so the sound has been heard and its started notice is out
        // before the stop.
        run(msFor(kBuf) + 2);
        EXPECT_EQ(n.log, "S");
        EXPECT_EQ(s->stop(), 1);
        EXPECT_EQ(n.log, "SF");
        EXPECT_EQ(QZWaveSound::getHead(), -1);
        EXPECT_EQ(QZWaveSound::getTail(), -1);
        EXPECT_EQ(QZWaveSound::isDeviceOpen(), keep == 1) << keep;
        // A stop that is not the last one takes only its own part out.
        if (keep) {
            QZWaveSound* a = wave(Bytes(20 * kBuf, 138));
            ASSERT_EQ(a->play(), 1);
            ASSERT_EQ(s->play(), 1);
            // The second sound enters at buffer 4, so buffer 6 holds both: 138 + 200 - 128 = 210.
            // Stopping it has to take its part out of buffers already queued, which brings back
            // 138.
            EXPECT_EQ(QZWaveSound::getOutputBuffer(6)[0], 210);
            EXPECT_EQ(s->stop(), 1);
            EXPECT_EQ(QZWaveSound::getOutputBuffer(6)[0], 138);
            EXPECT_NE(QZWaveSound::getHead(), -1);
            a->stop();
        }
    }
}

TEST_F(Sound, TheDeviceRateIsThatOfTheSoundStartedAfterASilence) {
    QZWaveSound* a = wave(Bytes(20 * kBuf, 140), 22050);
    QZWaveSound* b = wave(Bytes(4 * kBuf, 150), 11025);
    ASSERT_EQ(a->play(), 1);
    // Started into a running queue, this sound does not change the device; it is played at 22050,
    // twice its own rate.
    ASSERT_EQ(b->play(), 1);
    EXPECT_EQ(QZWaveSound::getDeviceRate(), 22050);
    runOut();
    // One capture shows that the device was not reopened for the second sound.
    ASSERT_EQ(audio->captures().size(), 1u);
    EXPECT_EQ(audio->captures()[0].rate, 22050);
    // After the silence the next sound sets the rate.
    ASSERT_EQ(b->play(), 1);
    EXPECT_EQ(QZWaveSound::getDeviceRate(), 11025);
    runOut();
    // A rate the device refuses: the previous rate serves; with no device at all, no play.
    audio->setFailRate(8000);
    QZWaveSound* c = wave(Bytes(2 * kBuf, 150), 8000);
    ASSERT_EQ(c->play(), 1);
    EXPECT_EQ(QZWaveSound::getDeviceRate(), 11025);
    EXPECT_TRUE(QZWaveSound::isDeviceOpen());
    runOut();
    // With the device closed there is no earlier rate to fall back on, so the refused open makes
    // play answer 0 and queue nothing.
    QZWaveSound::closeDevice();
    audio->setFailOpen(true);
    EXPECT_EQ(c->play(), 0);
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
    EXPECT_FALSE(QZWaveSound::probeDevice(1));
}

TEST_F(Sound, VolumeChangesCorrectTheQueuedBuffers) {
    // The wanted level is 128 + (level - 128) * to / 100. For 228 at 50 that is 128 + 50 = 178.
    // For 27 it is 128 - 50 = 78, where rounding down would give 77. A change of +128 doesn't fit
    // in a signed byte.
    struct Case {
        std::uint8_t level;
        int from, to;
        std::uint8_t want;
    } cases[] = {
        {228, 100, 50, 178},                 // +100 halved
        {27, 100, 50, 78},                   // -101 halved, truncated toward zero
        {0, 100, 0, 128},                    // a change of +128
        {255, 100, 0, 128},  {0, 0, 100, 0}, // a change of -128
        {200, 50, 100, 200},
    };
    for (const Case& c : cases) {
        audio->clear();
        QZWaveSound* s = wave(Bytes(40 * kBuf, c.level));
        s->setVolume(c.from);
        ASSERT_EQ(s->play(), 1);
        // All 16 buffers are already mixed at the old volume. Going from 0 to 100 can't be worked
        // out from them, since they hold only silence; the sound's own samples are needed.
        s->setVolume(c.to);
        EXPECT_EQ(s->getVolume(), c.to);
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(QZWaveSound::getOutputBuffer(b)[kBuf / 2], c.want)
                << int(c.level) << " " << c.from << "->" << c.to << " buffer " << b;
        runOut();
        EXPECT_EQ(played().back(), c.want);
    }
    QZWaveSound* s = wave(Bytes(10, 1));
    s->setVolume(250);
    EXPECT_EQ(s->getVolume(), 100);
    s->setVolume(-3);
    EXPECT_EQ(s->getVolume(), 0);
}

struct Stall {
    std::vector<std::intptr_t> calls;
    // The milliseconds arrive as the pointer value itself; there is nothing to read behind it.
    void heard(void* ms) { calls.push_back(reinterpret_cast<std::intptr_t>(ms)); }
};

TEST_F(Sound, ADryQueueAndTheGlobalPauseReachThePauseListeners) {
    Stall st;
    QZLinkToObj<Stall> link(&st, &Stall::heard);
    QZSound::pauseListeners.add(&link);

    QZWaveSound* s = wave(Bytes(100 * kBuf, 140));
    ASSERT_EQ(s->play(), 1);
    for (int i = 0; i < 20; ++i)
        run(20);
    EXPECT_TRUE(st.calls.empty());
    // The main loop is held up for a second: everything queued plays out.
    host->advance(1000);
    audio->pump();
    const win::DWORD lastWrite = host->now - 1000;
    QZWaveSound::serviceQueue();
    ASSERT_EQ(st.calls.size(), 1u);
    // The stall is told as the time since the last turn less about one buffer: 1000 - 46 = 954 ms,
    // give or take 25.
    EXPECT_NEAR(st.calls[0], static_cast<std::intptr_t>(host->now - lastWrite) - 46, 25);
    for (int i = 0; i < 20; ++i)
        run(20);
    // One stall gives one call; the turns after it add none.
    EXPECT_EQ(st.calls.size(), 1u);
    s->stop();

    // Device pause: twice paused, once resumed, told the time since the first.
    st.calls.clear();
    QZSound::pauseDevice();
    host->advance(300);
    QZSound::pauseDevice();
    host->advance(200);
    QZSound::resumeDevice();
    QZSound::resumeDevice();
    // 300 + 200 ms, counted from the first pause. The second resume finds the device running and
    // tells nothing.
    EXPECT_EQ(st.calls, std::vector<std::intptr_t>{500});
    QZSound::pauseListeners.remove(&link);
}

TEST_F(Sound, TheDevicePauseHoldsThePlayingSounds) {
    QZWaveSound* s = wave(Bytes(30 * kBuf, 140));
    ASSERT_EQ(s->play(), 1);
    run(10);
    QZSound::pauseDevice();
    const std::size_t before = played().size();
    // Far longer than the ring lasts, so an unpaused device would have played all of it.
    run(2000);
    EXPECT_EQ(played().size(), before);
    // A sound started meanwhile does not restart the paused device.
    QZWaveSound* t = wave(Bytes(2 * kBuf, 150));
    ASSERT_EQ(t->play(), 1);
    run(500);
    EXPECT_EQ(played().size(), before);
    // Waiting returns at once while paused.
    t->waitForCompletion();
    QZSound::resumeDevice();
    runOut();
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
}

// Holds a reference to the test's own pointer, so a deletion also sets that variable to null. The
// test can see it happened, and can point the variable at a new sound and use the same link again.
class Reactor {
public:
    explicit Reactor(QZWaveSound*& target) : target(target) {}
    void deleteIt() {
        delete target;
        target = nullptr;
    }
    void startOther() { other->play(); }
    QZWaveSound*& target;
    QZWaveSound* other = nullptr;
};

TEST_F(Sound, NoticeHandlersMayDeleteOrStartSounds) {
    // Deleted by its own finished notice at the end of play.
    QZWaveSound* s = wave(pattern(3 * kBuf));
    forget(s);
    Reactor r(s);
    QZLinkToObj<Reactor> del(&r, &Reactor::deleteIt);
    s->setFinishedLink(&del);
    ASSERT_EQ(s->play(), 1);
    // The deletion happens inside the mixer's turn, so the mixer must not touch a sound after
    // sending its finished notice.
    runOut();
    EXPECT_EQ(s, nullptr);

    // Deleted by its finished notice during stop: stop answers 0.
    s = wave(pattern(3 * kBuf));
    forget(s);
    s->setFinishedLink(&del);
    ASSERT_EQ(s->play(), 1);
    run(msFor(kBuf) / 2);
    EXPECT_EQ(s->stop(), 0);
    EXPECT_EQ(s, nullptr);

    // Deleted by its started notice while another plays.
    QZWaveSound* keep = wave(Bytes(30 * kBuf, 140));
    ASSERT_EQ(keep->play(), 1);
    s = wave(pattern(3 * kBuf));
    forget(s);
    s->setStartedLink(&del);
    ASSERT_EQ(s->play(), 1);
    // The sound enters 4 buffers ahead, so its started notice comes only after some 186 ms. The
    // loop reads s anew each time because the handler sets it to null.
    for (int i = 0; i < 40 && s; ++i)
        run(20);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(QZWaveSound::countPlaying(), 1);

    // A finished notice that starts another sound.
    QZWaveSound* first = wave(pattern(2 * kBuf));
    QZWaveSound* second = wave(Bytes(2 * kBuf, 99));
    Notes n;
    n.watch(*second);
    QZWaveSound* none = nullptr;
    // Only startOther is used here; the null pointer is there because the constructor needs
    // something to refer to.
    Reactor starter(none);
    starter.other = second;
    QZLinkToObj<Reactor> start(&starter, &Reactor::startOther);
    first->setFinishedLink(&start);
    ASSERT_EQ(first->play(), 1);
    keep->stop();
    runOut();
    EXPECT_EQ(n.log, "SF");

    // A pause listener, told of a dry queue, deletes a sound.
    QZWaveSound* lead = wave(Bytes(40 * kBuf, 140));
    ASSERT_EQ(lead->play(), 1);
    run(20);
    host->advance(5000); // everything queued plays out unserviced
    s = wave(pattern(3 * kBuf));
    forget(s);
    QZLinkToObj<Reactor> delOnStall(&r, &Reactor::deleteIt);
    QZSound::pauseListeners.add(&delOnStall);
    EXPECT_EQ(s->play(), 1);
    run(1);
    // The link is a local, so it has to leave the static list before the test returns.
    QZSound::pauseListeners.remove(&delOnStall);
    EXPECT_EQ(s, nullptr);
    runOut();
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
}

TEST_F(Sound, ASoundStartedWhenTheQueueRanDryIsHeardWhole) {
    // A plays on; B's last samples are in the last buffer queued. The main loop is
    // held up until everything queued has played, and B's finished notice starts C
    // while the ring is empty.
    QZWaveSound* a = wave(Bytes(60 * kBuf, 128));
    // Entering at buffer 4 with 12 buffers, it ends in buffer 15, the last of the ring. Its
    // finished notice thus falls due just when nothing is left queued.
    QZWaveSound* b = wave(Bytes(12 * kBuf, 140));
    const Bytes samples = pattern(8 * kBuf);
    QZWaveSound* c = wave(samples);
    Notes n;
    n.watch(*c);
    QZWaveSound* none = nullptr;
    Reactor starter(none);
    starter.other = c;
    QZLinkToObj<Reactor> start(&starter, &Reactor::startOther);
    b->setFinishedLink(&start);
    ASSERT_EQ(a->play(), 1);
    ASSERT_EQ(b->play(), 1);
    EXPECT_EQ(QZWaveSound::getTail(), 15);
    host->advance(5000);
    QZWaveSound::serviceQueue();
    // With no buffer left to play, the new sound waits behind nothing, so its latency is 0 and not
    // the usual 4.
    EXPECT_EQ(c->getLatency(), 0);
    runOut();
    EXPECT_EQ(n.log, "SF");
    const auto out = played();
    // Looks for all 8192 samples in one unbroken run, so a lost first buffer or a gap would fail.
    EXPECT_NE(std::search(out.begin(), out.end(), samples.begin(), samples.end()), out.end());
}

TEST_F(Sound, AfterALongSilenceANewSoundIsHeardWithinOneBuffer) {
    // The device stays open through ten seconds of nothing; the first sample of a sound then
    // started plays less than one buffer after the request.
    QZWaveSound* a = wave(pattern(4 * kBuf));
    run(10000);
    // Refers to the capture open now. Playing must not reopen the device, or the counts below
    // would belong to an older capture.
    const auto& capture = audio->captures().back();
    ASSERT_EQ(capture.played, 0u);
    ASSERT_EQ(a->play(), 1);
    // The device counts the silence it had to make up itself. The growth of that count after play
    // is how long the sound was kept waiting.
    const std::size_t silenceBefore = capture.underrun;
    run(msFor(kBuf));
    ASSERT_GT(capture.played, 0u);
    EXPECT_LT(capture.underrun - silenceBefore, static_cast<std::size_t>(kBuf));
    EXPECT_EQ(capture.samples.front(), pattern(1).front());
}

TEST_F(Sound, HeadersDurationsAndSoundsWithoutSamples) {
    // 'snd ' rate 22254.545 reads as 22254; durations in 64 bits.
    QZWaveSound* s = make(fixtures::makeSndResource(2, Bytes(100, 1), 0x56EE8BA3));
    // The upper half of 0x56EE8BA3 is 0x56EE, or 22254; the fraction is dropped.
    EXPECT_EQ(s->getRate(), 22254);
    EXPECT_EQ(s->getDataOffset(), 36);
    EXPECT_EQ(wave(Bytes(22050, 1), 22050)->getDuration(), 1000);
    // 3000000 * 1000 is more than 32 bits can hold. Divided by 11025 it gives 272108.8, cut to
    // 272108.
    EXPECT_EQ(wave(Bytes(3000000, 1), 11025)->getDuration(), 272108);
    EXPECT_STREQ(s->getClassID(), "QZWaveSound");

    // No "fmt ", or samples other than 8-bit mono PCM: a warning, and a sound that plays
    // nothing (never noise at the wrong length).
    struct Seen {
        std::string text;
        void got() { text = gQZSobException ? gQZSobException->getText() : ""; }
    } seen;
    QZLinkToObj<Seen> h(&seen, &Seen::got);
    QZSobExceptionSetHandler(&h);
    struct Refused {
        const char* what;
        fixtures::RiffWaveOptions options;
        const char* warning;
    };
    auto opts = [](std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, bool noFmt) {
        fixtures::RiffWaveOptions o;
        o.formatTag = tag;
        o.channels = channels;
        o.bitsPerSample = bits;
        o.omitFmt = noFmt;
        return o;
    };
    const char* const invalid = "QZWaveSound::QZWaveSound - invalid WAVE format!";
    const char* const notPlayed =
        "QZWaveSound::QZWaveSound - only 8-bit mono PCM sounds are played!";
    // Each entry leaves the accepted format in its own way: no format chunk, 16 bits, two
    // channels, or format tag 3 with 32 bits.
    const Refused refused[] = {{"no fmt", opts(1, 1, 8, true), invalid},
                               {"16-bit", opts(1, 1, 16, false), notPlayed},
                               {"stereo", opts(1, 2, 8, false), notPlayed},
                               {"float", opts(3, 1, 32, false), notPlayed}};
    QZWaveSound* bad = nullptr;
    for (const Refused& r : refused)
        for (bool chunked : {true, false}) {
            SCOPED_TRACE(r.what);
            // Without this, the warning of the previous pass could satisfy the check even if this
            // constructor gave none.
            seen.text.clear();
            bad = make(fixtures::makeRiffWave(Bytes(500, 1), kRate, r.options), chunked);
            EXPECT_EQ(seen.text, r.warning);
            EXPECT_EQ(bad->getSize(), 0);
            // The end position is the index of the last sample, so with a size of 0 it falls to
            // -1.
            EXPECT_EQ(bad->getEndPosition(), -1);
            EXPECT_EQ(bad->getDuration(), 0);
            EXPECT_EQ(bad->play(), 0);
        }
    // This fixture does not reset the handler itself, and the one set here refers to a local of
    // this test.
    QZSobExceptionReset(); // the handler too
    // Nothing to play is never queued.
    EXPECT_EQ(bad->play(), 0);
    EXPECT_EQ(make(Bytes(300, 9))->play(), 0);
    EXPECT_EQ(QZWaveSound::getHead(), -1);
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
}

TEST_F(Sound, PartOfASoundAndSynchronousPlay) {
    const Bytes samples = pattern(5000);
    QZWaveSound* s = wave(samples);
    // The end is start + length - 1, held to the last sample, 4999. A negative start becomes 0, a
    // length of -1 means up to the end, and a start past the end becomes the last sample. 1200
    // with 2100 gives 3299, and that part stays set for the play below.
    struct Case {
        int start, length, wantStart, wantEnd;
    } cases[] = {{-5, 100, 0, 99},
                 {1000, -1, 1000, 4999},
                 {4000, 5000, 4000, 4999},
                 {9000, 10, 4999, 4999},
                 {1200, 2100, 1200, 3299}};
    for (const Case& c : cases) {
        s->setPlayPosition(c.start, c.length);
        EXPECT_EQ(s->getStartPosition(), c.wantStart) << c.start;
        EXPECT_EQ(s->getEndPosition(), c.wantEnd) << c.start;
    }
    audio->clear();
    ASSERT_EQ(s->play(0), 1); // waits: the virtual clock runs meanwhile
    EXPECT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countFinishing(), 0);
    const auto out = played();
    ASSERT_GE(out.size(), 2100u);
    EXPECT_TRUE(std::equal(samples.begin() + 1200, samples.begin() + 3300, out.begin()));
    // A sound that loops forever is waited for a bounded time only.
    s->setPlayCount(kQZSoundPlayForever);
    const win::DWORD t0 = host->now;
    ASSERT_EQ(s->play(0), 1);
    // The wait gives up while the sound is still looping, so it has to be stopped by hand.
    EXPECT_LT(host->now - t0, 5000u);
    s->stop();

    // A rate the device refuses plays at the previous one, twice as long: still waited for.
    audio->setFailRate(44100);
    // 132300 samples are 3 seconds at 44100 but 6 at the 22050 in use. A time limit reckoned from
    // the sound's own rate would end the wait halfway.
    QZWaveSound* fast = wave(Bytes(3 * 44100, 140), 44100);
    audio->clear();
    ASSERT_EQ(fast->play(0), 1);
    EXPECT_EQ(QZWaveSound::getDeviceRate(), kRate);
    EXPECT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countFinishing(), 0);
    EXPECT_GE(played().size(), 3u * 44100);
}

TEST_F(Sound, WaitingLastsUntilNothingPlays) {
    // The sound that waits need not be the one playing.
    QZWaveSound* playingOne = wave(Bytes(6 * kBuf, 140));
    QZWaveSound* idle = wave(Bytes(kBuf, 150));
    audio->clear();
    ASSERT_EQ(playingOne->play(), 1);
    idle->waitForCompletion();
    EXPECT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countFinishing(), 0);
    EXPECT_GE(played().size(), 6u * kBuf);
    // Nothing playing: returns at once.
    const win::DWORD t0 = host->now;
    idle->waitForCompletion();
    // The clock moves only when someone waits or advances it, so an unchanged time proves there
    // was no wait.
    EXPECT_EQ(host->now, t0);
    // Two sounds: no wait.
    QZWaveSound* other = wave(Bytes(6 * kBuf, 160));
    ASSERT_EQ(playingOne->play(), 1);
    ASSERT_EQ(other->play(), 1);
    run(1);
    ASSERT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countFinishing(), 2);
    const win::DWORD t1 = host->now;
    idle->waitForCompletion();
    EXPECT_EQ(host->now, t1);
    QZWaveSound::stopAllSounds();
}

TEST_F(Sound, PauseAllResumeAllAndStopAll) {
    QZWaveSound* a = wave(Bytes(20 * kBuf, 140));
    QZWaveSound* b = wave(Bytes(20 * kBuf, 150));
    QZWaveSound* c = wave(Bytes(20 * kBuf, 160));
    Notes n;
    n.watch(*c);
    a->play();
    b->play();
    c->pause(); // marked before it plays: parked by play
    c->play();
    EXPECT_EQ(QZWaveSound::countPaused(), 1);
    QZSound::pauseAllSounds();
    EXPECT_EQ(QZWaveSound::countPlaying(), 0);
    EXPECT_EQ(QZWaveSound::countPaused(), 3);
    EXPECT_EQ(QZWaveSound::getHead(), -1);
    // Paused sounds must outlast the device: it is closed and opened again here, and all three
    // still come back.
    QZWaveSound::closeDevice();
    ASSERT_TRUE(QZWaveSound::probeDevice(1));
    QZSound::resumeAllSounds();
    EXPECT_EQ(QZWaveSound::countPlaying(), 3);
    run(100);
    // There is no P, because a pause marked before play gives no notice. The S follows once the
    // first buffer is heard, well within the 100 ms.
    EXPECT_EQ(n.log, "RS"); // resumed first, alone: at once
    QZSound::stopAllSounds();
    EXPECT_EQ(n.log, "RSF");
    EXPECT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countPaused(), 0);
}

TEST_F(Sound, TheRefillTaskDrivesTheMixerWhileWaveSoundsExist) {
    QZList<QZTask>& tasks = QZApp::getApp()->getTaskList();
    const std::int32_t before = tasks.getCount();
    QZWaveSound* s = wave(pattern(5 * kBuf));
    EXPECT_EQ(tasks.getCount(), before + 1);
    Notes n;
    n.watch(*s);
    ASSERT_EQ(s->play(), 1);
    for (int i = 0; i < 100 && n.log != "SF"; ++i) {
        // serviceQueue is not called here; the mixer gets its turns only through the application's
        // task list.
        host->advance(20);
        for (const QZListElement<QZTask>* e = tasks.getHead(); e; e = e->next)
            e->data->run();
    }
    EXPECT_EQ(n.log, "SF");
    // Deleting the last wave sound takes the refill task off the list and brings the mixer down.
    sounds.clear();
    EXPECT_EQ(tasks.getCount(), before);
    EXPECT_FALSE(QZWaveSound::isMixerUp());
}

TEST_F(Sound, TheClosingFunctionClosesTheDeviceAndForgetsTheLists) {
    bool found = false;
    // The closing function is recognised by its address and must be listed with order 1.
    if (QZList<QZAppInitTerm>* list = QZAppGetInitTermList())
        for (const QZListElement<QZAppInitTerm>* e = list->getHead(); e; e = e->next)
            found = found || (e->data->term == &QZWaveSound::closeModule && e->data->order == 1);
    EXPECT_TRUE(found);
    QZWaveSound* s = wave(Bytes(30 * kBuf, 140));
    QZWaveSound* p = wave(Bytes(30 * kBuf, 140));
    ASSERT_EQ(s->play(), 1);
    ASSERT_EQ(p->play(), 1);
    p->pause();
    // Both sounds still exist at this point and are deleted in TearDown, so their destructors must
    // cope with lists that no longer know them.
    QZWaveSound::closeModule();
    EXPECT_FALSE(QZWaveSound::isDeviceOpen());
    EXPECT_EQ(QZWaveSound::countPlaying() + QZWaveSound::countPaused(), 0);
    EXPECT_EQ(audio->openStreams(), 0);
}

TEST_F(Sound, SettingsFollowTheirRulesAndTheMixerWorksAtOtherSizes) {
    struct Restore {
        // The settings are static and would reach later tests. The number of buffers is set back
        // before the other two, because a latency of 4 needs at least 5 buffers and a queue depth
        // of 6 at least 6.
        ~Restore() {
            QZWaveSound::setBufferSize(1024);
            QZWaveSound::setNumBuffers(16);
            QZWaveSound::setLatencyDelta(4);
            QZWaveSound::setMinNumBuffersInQueue(6);
        }
    } restore;
    // Each of these six is out of range and changes nothing. With 16 buffers the latency may be 1
    // to 15, and the queue depth may be neither 1 nor more than 16.
    QZWaveSound::setBufferSize(0);
    QZWaveSound::setNumBuffers(1);
    QZWaveSound::setLatencyDelta(0);
    QZWaveSound::setLatencyDelta(16);
    QZWaveSound::setMinNumBuffersInQueue(1);
    QZWaveSound::setMinNumBuffersInQueue(17);
    EXPECT_EQ(QZWaveSound::getBufferSize(), 1024);
    EXPECT_EQ(QZWaveSound::getNumBuffers(), 16);
    EXPECT_EQ(QZWaveSound::getLatencyDelta(), 4);
    EXPECT_EQ(QZWaveSound::getMinNumBuffersInQueue(), 6);
    // Fewer buffers pull the other settings down with them.
    QZWaveSound::setNumBuffers(4);
    // The latency must stay below the number of buffers, so 4 drops to 3; the queue depth may
    // equal it, so 6 drops to 4.
    EXPECT_EQ(QZWaveSound::getLatencyDelta(), 3);
    EXPECT_EQ(QZWaveSound::getMinNumBuffersInQueue(), 4);
    QZWaveSound::setBufferSize(300);
    QZWaveSound::setLatencyDelta(2);
    QZWaveSound::setMinNumBuffersInQueue(3);

    const Bytes samples = pattern(50 * 300 + 17);
    for (bool chunked : {true, false}) {
        audio->clear();
        QZWaveSound* a = wave(samples, kRate, chunked);
        QZWaveSound* b = wave(Bytes(9 * 300, 138), kRate, chunked);
        // Sizes are fixed while wave sounds exist; the queue's depth is not.
        QZWaveSound::setBufferSize(512);
        QZWaveSound::setNumBuffers(8);
        EXPECT_EQ(QZWaveSound::getBufferSize(), 300);
        EXPECT_EQ(QZWaveSound::getNumBuffers(), 4);
        ASSERT_EQ(a->play(), 1);
        QZWaveSound::setLatencyDelta(1); // refused while sounds play
        EXPECT_EQ(QZWaveSound::getLatencyDelta(), 2);
        // 15 ms are about 330 samples, just inside buffer 1. With a latency of 2 the second sound
        // enters at buffer 3.
        run(msFor(300) + 1);
        ASSERT_EQ(b->play(), 1);
        EXPECT_EQ(b->getLatency(), 2);
        runOut();
        const auto out = played();
        ASSERT_EQ(out.size(), 51u * 300);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Nine buffers from buffer 3 on cover samples 900 to 3599. There the level of 138 adds
            // 10 to the first sound, with sums above 255 cut off.
            const int extra = i >= 3 * 300 && i < 12 * 300 ? 10 : 0;
            ASSERT_EQ(out[i], std::min(255, samples[i] + extra))
                << i << (chunked ? " chunked" : "");
        }
        // The sizes can change only when no wave sound exists, so this also lets Restore put them
        // back after the last pass.
        sounds.clear();
        streams.clear();
    }
}

} // namespace
