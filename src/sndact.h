// Media inside a sequence of actions: a sound resource played once (loaded whole or
// streamed), and a movie file played over the game window. Each finishes when its sound or
// movie has ended.
#pragma once

#include "action.h"

#include <cstdint>
#include <string>

class QZIStream;
class QZWaveSound;
class RSmackerMovie;

class SoundAction : public Action {
public:
    // A sound number and a buffering value (0: streamed in chunks; −1: the whole resource).
    using StreamURL = QZIStream* (*)(std::int16_t id, std::int32_t bufferSize);

    SoundAction(std::int16_t soundID, std::int32_t streamed, std::int32_t interruptible);
    ~SoundAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    QZWaveSound* getSound() const { return sound; }

    static void setStreamURL(StreamURL hook) { streamURL = hook; }
    static StreamURL getStreamURL() { return streamURL; }
    static Action* create(std::int32_t containerInterruptible);

private:
    void soundDone();

    std::int32_t streamed;
    QZIStream* stream = nullptr;  // owned while playing
    QZWaveSound* sound = nullptr; // owned while playing
    std::int16_t soundID;

    static inline StreamURL streamURL = nullptr;
};

class MovieAction : public Action {
public:
    MovieAction(const char* fileName, std::int32_t extraBufferMemory, std::int32_t useMoviePalette,
                std::int32_t cache, std::int32_t interruptible);
    ~MovieAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    RSmackerMovie* getMovie() const { return movie; }
    const std::string& getFileName() const { return fileName; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void movieDone();

    std::int32_t cache;
    std::int32_t useMoviePalette;
    std::string fileName;
    std::int32_t extraBufferMemory;
    RSmackerMovie* movie = nullptr; // owned while playing
    // While the movie trinket is being made: its end reported from its constructor means the
    // file could not be opened.
    bool constructing = false;
    bool openFailed = false;
};
