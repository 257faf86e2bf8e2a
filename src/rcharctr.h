// The character: a group of animations with a settle pose that rests in front while nothing
// else happens, fidget groups whose short idle animations play at random delays from a task of
// the main loop, and on request one played animation or one speech at a time. The speeches
// come from the class-wide speech table (filled from "audio.map") or from scanning a speech
// animation's sound commands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qzhook.h"
#include "qzmulti.h"

class QZAnimation;
class QZCursor;
class QZLink;
class QZTask;
class RCharacter;
struct FidgetGroup;

struct FidgetRecord {
    std::int32_t hidesSettle;
    FidgetGroup* group;
    std::int32_t childIndex;
};

struct FidgetGroup {
    std::int32_t noRepeat;
    std::int32_t minSeconds;
    std::int32_t maxSeconds;
    std::int32_t nextTick;
    std::int32_t id;
    std::vector<FidgetRecord*> available;           // not owning
    std::vector<std::unique_ptr<FidgetRecord>> all; // every fidget, in the order added

    // Draws the next delay from now.
    void schedule();
    // Ends, removes and deletes every fidget of the group.
    void removeFidgets(RCharacter& character);
};

class RCharacter : public QZMultiTrinket {
public:
    struct SpeechRecord {
        std::int16_t soundID;
        std::int16_t animID;
        std::int32_t sequence;
    };

    RCharacter(std::int16_t settlePoseID, std::int32_t x, std::int32_t y, std::int32_t layer,
               QZTrinketWindow* window);
    ~RCharacter() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    // Sets the character's own flag and gives it to the one child in front.
    void setVisible(std::int32_t flag) override;

    void addFidgetGroup(std::int32_t id, std::int32_t minSeconds, std::int32_t maxSeconds,
                        std::int32_t noRepeat);
    void addFidget(std::int32_t groupID, std::int16_t animID, std::int32_t hidesSettle);
    void removeFidgetGroup(std::int32_t id);
    void removeFidget(FidgetRecord* fidget);
    void addSpeechAnim(std::int16_t animID);
    // A refused or failed play calls the link (if any) at once; otherwise a clone of it is
    // called when the animation or speech has ended by itself.
    void playAnim(std::int16_t animID, const QZLink* completion, std::int32_t repeatCount,
                  std::int32_t showSettleWhenDone);
    void playSpeech(std::int16_t soundID, const QZLink* completion, std::int32_t showSettleWhenDone,
                    std::int32_t stream);
    void stop();
    void pause();
    void resume();
    void setAnimateSettled(std::int32_t flag);
    void setSettlePose(std::int16_t animID);
    QZAnimation* loadAO(std::int16_t animID, std::int32_t x, std::int32_t y);
    void endFidget();
    void animFinished();
    void tick();

    // State, for tests and callers.
    QZAnimation* settlePose() const;
    QZAnimation* childAnimation(std::int32_t index) const;
    std::int32_t getAnimIndex() const { return animIndex; }
    std::int32_t getSpeechIndex() const { return speechIndex; }
    const FidgetRecord* getCurrentFidget() const { return currentFidget; }
    const std::vector<std::unique_ptr<FidgetGroup>>& getGroups() const { return groups; }
    const std::vector<SpeechRecord>& getSpeechRecords() const { return speechRecords; }
    std::int32_t isPaused() const { return paused; }
    std::int32_t getAnimateSettled() const { return animateSettled; }
    std::int16_t getSettlePoseID() const { return settlePoseID; }
    QZTask* getTask() const { return task.get(); }
    bool isBusy();

    // ---- class-wide
    using CursorURL = QZCursor* (*)(std::int16_t id);
    static void addSpeechRecord(std::int16_t animID, std::int16_t soundID, std::int32_t sequence);
    static void clearSpeechRecords();
    static const std::vector<SpeechRecord>& speechTable();
    static void setCacheSpeechAnims(std::int32_t flag) { cacheSpeechAnims = flag; }
    static std::int32_t getCacheSpeechAnims() { return cacheSpeechAnims; }
    static void setCursorURL(CursorURL url) { cursorURL.set(url); }
    static CursorURL getCursorURL() { return cursorURL.get(); }
    static void setDefaultPressCursor(QZCursor* c) { defaultPress = c; }
    static QZCursor* getDefaultPressCursor() { return defaultPress; }
    static void setDefaultHoverCursor(QZCursor* c) { defaultHover = c; }
    static QZCursor* getDefaultHoverCursor() { return defaultHover; }
    // Called with a pointer to the 16-bit sound id before a speech is loaded whole or
    // streamed; a clone is kept (null clears it).
    static void setSpeechLoadWholeLink(const QZLink* link);
    static QZLink* getSpeechLoadWholeLink();
    static void setSpeechStreamLink(const QZLink* link);
    static QZLink* getSpeechStreamLink();
    static QZScriptableObject* create();

private:
    FidgetGroup* findGroup(std::int32_t id) const;
    QZAnimation* playing() const; // the played animation, else the speech animation
    // The played or speech animation, else the running fidget's, else the settle pose when it
    // animates.
    QZAnimation* showing() const;
    void fidgetDone(void* record);
    void setCompletion(const QZLink* link);
    void scriptAddFidget();
    void scriptAddFidgetGroup();
    void scriptAddSpeechAnim();
    void scriptPause() { pause(); }
    void scriptPlayAnim();
    void scriptPlaySpeech();
    void scriptRemoveFidgetGroup();
    void scriptResume() { resume(); }
    void scriptSetCursor();
    void scriptStop() { stop(); }

    std::int32_t animateSettled = 0;
    std::int32_t paused = 0;
    std::int32_t showSettleWhenDone = 1;
    FidgetRecord* currentFidget = nullptr;
    std::int32_t animIndex = -1;
    std::int32_t speechIndex = -1;
    std::int32_t nextFidgetIndex = 3;
    std::unique_ptr<QZLink> completion;
    std::vector<std::unique_ptr<FidgetGroup>> groups;
    std::vector<SpeechRecord> speechRecords;
    std::unique_ptr<QZTask> task;
    std::int16_t settlePoseID = 0;

    static inline std::int32_t cacheSpeechAnims = 1;
    static inline QZClassHook<CursorURL> cursorURL;
    static inline QZCursor* defaultPress = QZTrinket::defaultPressCursor;
    static inline QZCursor* defaultHover = QZTrinket::defaultHoverCursor;
};
