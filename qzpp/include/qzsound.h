// Sounds: the abstract sound with its notices, and the wave sound mixed in
// software into one queue of output buffers on the wave-output device.
#pragma once

#include <cstdint>

#include "qzguard.h"
#include "qzlink.h"
#include "qzlist.h"
#include "win/waveout.h"

class QZIStream;
class QZTask;

inline constexpr std::int32_t kQZSoundPlayForever = -1;

class QZSound : public QZGuarded {
public:
    QZSound();
    QZSound(const QZSound&) = delete;
    QZSound& operator=(const QZSound&) = delete;
    virtual ~QZSound();

    virtual const char* getClassID() = 0;
    // Starts the sound; with async 0 waits for it to end. Answers success.
    virtual std::int32_t play(std::int32_t async = 1) = 0;
    // Answers whether the sound still exists afterwards (its finished notice may delete it).
    virtual std::int32_t stop() = 0;
    virtual std::int32_t load() = 0;
    virtual std::int32_t unload() = 0;
    virtual void setVolume(std::int32_t volume) = 0;
    virtual std::int32_t getVolume() = 0;
    virtual std::int32_t getDuration() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void started();
    virtual void finished();
    virtual void paused();
    virtual void resumed();
    virtual void waitForCompletion() = 0;

    void setStartedLink(const QZLink* link) { replace(startedLink, link); }
    void setFinishedLink(const QZLink* link) { replace(finishedLink, link); }
    void setPausedLink(const QZLink* link) { replace(pausedLink, link); }
    void setResumedLink(const QZLink* link) { replace(resumedLink, link); }
    QZLink* getStartedLink() const { return startedLink; }
    QZLink* getFinishedLink() const { return finishedLink; }
    QZLink* getPausedLink() const { return pausedLink; }
    QZLink* getResumedLink() const { return resumedLink; }

    // kQZSoundPlayForever or a count above 0; anything else is ignored.
    void setPlayCount(std::int32_t count);
    std::int32_t getPlayCount() const { return playCount; }
    std::int32_t getRoundsPlayed() const { return roundsPlayed; }
    bool isLoaded() const { return loaded; }
    bool getIsStarted() const { return isStarted; }
    bool getIsPaused() const { return isPaused; }

    // The whole output, paused while the program is inactive. The resume
    // tells every pause listener how many milliseconds the output was held.
    static void pauseDevice();
    static void resumeDevice();
    static bool isDevicePaused() { return devicePaused; }
    static void pauseAllSounds();
    static void resumeAllSounds();
    static void stopAllSounds();

    // Links called with the milliseconds (as their argument) that output was held up.
    static QZList<QZLink> pauseListeners;
    // Calls every pause listener with ms; a listener may leave the list meanwhile.
    static void notifyPauseListeners(std::int32_t ms);

protected:
    // Gives the finished notice; answers whether the sound survived it.
    bool notifyFinished();
    // Empties the class lists without deleting anything (closing time).
    static void clearClassLists();

    QZLink* startedLink = nullptr;
    QZLink* finishedLink = nullptr;
    QZLink* pausedLink = nullptr;
    QZLink* resumedLink = nullptr;
    std::int32_t volume = 100;
    bool loaded = false;
    bool isStarted = false;
    std::int32_t playCount = 1;
    std::int32_t roundsPlayed = 0;
    bool isPaused = false;

    static bool devicePaused;
    static std::uint32_t devicePausedAt;

private:
    static void replace(QZLink*& slot, const QZLink* link);
};

class QZWaveSound;

// One output buffer: the sounds that start, end or resume in it, and its header.
struct QZWaveSoundQueueInfo {
    QZList<QZWaveSound> starting;
    QZList<QZWaveSound> ending;
    QZList<QZWaveSound> resuming;
    win::WAVEHDR header{};
    ~QZWaveSoundQueueInfo() {
        starting.flush(false);
        ending.flush(false);
        resuming.flush(false);
    }
};

class QZWaveSound : public QZSound {
public:
    // The stream stays the caller's. With preload the first chunks are read
    // now; without it the stream is closed until the sound plays.
    QZWaveSound(QZIStream* stream, std::int32_t preload);
    ~QZWaveSound() override;

    const char* getClassID() override { return "QZWaveSound"; }
    std::int32_t play(std::int32_t async = 1) override;
    std::int32_t stop() override;
    std::int32_t load() override;
    std::int32_t unload() override;
    void setVolume(std::int32_t volume) override;
    std::int32_t getVolume() override { return volume; }
    std::int32_t getDuration() override;
    void pause() override;
    void resume() override;
    void waitForCompletion() override;

    // Plays only length samples from start (-1: to the end).
    void setPlayPosition(std::int32_t start, std::int32_t length);

    std::int32_t getSize() const { return size; }
    std::int32_t getRate() const { return rate; }
    std::int32_t getDataOffset() const { return dataOffset; }
    std::int32_t getStartPosition() const { return startPosition; }
    std::int32_t getEndPosition() const { return endPosition; }
    std::int32_t getPlayedSamples() const { return playedSamples; }
    std::int32_t getLatency() const { return latency; }

    // Settings; a call that breaks its rule is ignored.
    static void setBufferSize(std::int32_t n);
    static void setNumBuffers(std::int32_t n);
    static void setLatencyDelta(std::int32_t n);
    static void setMinNumBuffersInQueue(std::int32_t n);
    static std::int32_t getBufferSize() { return bufferSize; }
    static std::int32_t getNumBuffers() { return numBuffers; }
    static std::int32_t getLatencyDelta() { return latencyDelta; }
    static std::int32_t getMinNumBuffersInQueue() { return minNumBuffersInQueue; }

    // Whether a wave device works; keepOpen keeps it open between sounds.
    static bool probeDevice(std::int32_t keepOpen);
    static void closeDevice();
    static bool isDeviceOpen() { return device != nullptr; }
    static std::int32_t getDeviceRate() { return deviceRate; }
    static void pauseDeviceOutput();
    static void restartDeviceOutput();

    static void pauseAllSounds();
    static void resumeAllSounds();
    static void stopAllSounds();
    // The refill task's routine, once per main-loop turn.
    static void serviceQueue();
    static void mixNextBuffer();

    // Queue inspection for tests and tools.
    static std::int32_t getHead() { return head; }
    static std::int32_t getTail() { return tail; }
    static const QZWaveSoundQueueInfo* getQueueInfo() { return queueInfo; }
    static const std::uint8_t* getOutputBuffer(std::int32_t i) {
        return outputBuffers ? outputBuffers + i * bufferSize : nullptr;
    }
    static std::int32_t countPlaying() { return playing.getCount(); }
    static std::int32_t countFinishing() { return finishing.getCount(); }
    static std::int32_t countPaused() { return pausedSounds.getCount(); }
    static bool isMixerUp() { return outputBuffers != nullptr; }

    // The closing function of the module.
    static void closeModule();

    struct Record {
        std::int32_t buffer;
        const std::uint8_t* source;
        std::int32_t count;
        std::int32_t playedSamples;
        std::int32_t position;
        std::int32_t roundsPlayed;
        std::int32_t preloadIndex;
        std::int32_t ringRead;
    };

private:
    enum class Mix { Copy, Sum, Add };

    static void setUpMixer();
    static void takeDownMixer();
    static bool openDevice(std::int32_t rate);
    static void resetQueue();
    static void unprepareAll();
    static bool bufferDone(std::int32_t b);
    static void reclaim(std::int32_t h);
    static void readAhead();
    static void leaveBufferLists(QZWaveSound* s);
    static void dropRecord(QZWaveSound* s);

    bool chunked() const;
    void mixChunk(std::int32_t b, Mix mode, std::int32_t* countOut);
    const std::uint8_t* nextChunk();
    void readRingChunk();
    void restartRound();
    void startSound(bool resuming);
    bool finishSound();
    void takeOutContribution();
    void freePlayState();
    void rewindToFirstRecord();
    std::int32_t newRecord();

    std::int32_t playedSamples = 0;
    std::int32_t size = 0;
    std::int32_t position = 0;
    std::int32_t startPosition = 0;
    std::int32_t endPosition = -1;
    std::int32_t dataOffset = 0;
    QZIStream* stream = nullptr;
    std::uint8_t* volumeTable = nullptr;
    std::int32_t rate = 0;

    std::uint8_t* preloaded = nullptr;
    std::int32_t preloadIndex = 0;
    std::uint8_t* ring = nullptr;
    std::int32_t ringRead = 0;
    std::int32_t ringWrite = 0;
    std::int32_t ringAvailable = 0;
    std::int32_t bytesLoaded = 0;
    Record* records = nullptr;
    std::int32_t firstRecord = -1;
    std::int32_t lastRecord = -1;
    std::int32_t recordCount = 0;
    std::int32_t latency = 0;

    static std::int32_t bufferSize;
    static std::int32_t numBuffers;
    static std::int32_t latencyDelta;
    static std::int32_t minNumBuffersInQueue;
    static std::int32_t ringSize;

    static win::HWAVEOUT device;
    static std::int32_t deviceRate;
    static bool keepDeviceOpen;

    static std::uint8_t* outputBuffers;
    static std::int16_t* mixBuffer;
    static std::uint8_t* silence;
    static QZWaveSoundQueueInfo* queueInfo;
    static std::int32_t head;
    static std::int32_t tail;
    static QZList<QZWaveSound> playing;
    static QZList<QZWaveSound> finishing;
    static QZList<QZWaveSound> pausedSounds;
    static QZTask* refillTask;
    static std::uint32_t lastWriteTime;
    static std::int32_t stallHold;
    static bool queueReset;
    static QZWaveSound* readAheadCursor;
    static std::int32_t soundCount;
    static std::int32_t stallPending; // milliseconds of a stall not yet told, or -1
    static void tellStall();
};
