// The character actions: a step of an action container that makes a character play one of its
// animations or speak, and finishes when the character reports the end (or refuses).
#pragma once

#include "action.h"

#include <cstdint>

class RCharacter;

class CharacterAnimAction : public Action {
public:
    CharacterAnimAction(RCharacter* character, std::int16_t animID, std::int32_t repeatCount,
                        std::int32_t showSettleWhenDone, std::int32_t interruptible);
    ~CharacterAnimAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    RCharacter* getCharacter() const { return character; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void characterDeleted() { character = nullptr; }

    std::int32_t showSettleWhenDone;
    std::int32_t repeatCount;
    RCharacter* character; // not owned; null once destroyed
    std::int16_t animID;
};

class CharacterSpeechAction : public Action {
public:
    CharacterSpeechAction(RCharacter* character, std::int16_t soundID, std::int32_t interruptible);
    ~CharacterSpeechAction() override;

    void halt() override;
    void pause() override;
    void resume() override;
    void start() override;

    RCharacter* getCharacter() const { return character; }

    static Action* create(std::int32_t containerInterruptible);

private:
    void characterDeleted() { character = nullptr; }

    RCharacter* character; // not owned; null once destroyed
    std::int16_t soundID;
};
