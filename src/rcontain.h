// The drop target of the drag-and-drop puzzles: a group of graphics that holds the answers
// placed into it, judges whether it would take a dragged answer (with a score the puzzle
// compares between containers), says whether it is full and whether it is solved, and reports
// placements, removals and fly-overs through its events. Its kinds decide all of that.
#pragma once
#include <cstdint>

#include "qzhook.h"
#include "qzlist.h"
#include "qzmulti.h"

class QZLink;
class RAnswer;

class RContainer : public QZMultiTrinket {
public:
    // play(sound id, completion link or null, loop flag) -> handle, -1 when nothing plays.
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);

    explicit RContainer(std::int32_t z);
    // Each held answer is set free without events. A kind's destructor calls announceDeath
    // first, so that those told of the death still find the whole container.
    ~RContainer() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    // Moves the held answers along by what the group actually moved.
    void offset(std::int32_t& dx, std::int32_t& dy) override;

    // Appends the answer (once: an answer already held keeps its place) and fires
    // "answerPlaced". Kinds move the answer to its place first, then call this.
    virtual void answerPlaced(RAnswer* answer);
    virtual void answerFlyOff(RAnswer* answer);
    virtual void answerFlyOn(RAnswer* answer);
    // Locks (unlocks) every held answer, in list order.
    virtual void disable();
    virtual void enable();
    // Whether the answer may be dropped here now; the score is set whenever true is answered.
    virtual bool accepts(RAnswer* answer, std::int32_t& score) = 0;
    virtual bool isFull() = 0;
    virtual bool isSolved() = 0;
    // Takes the answer off the held list when it is there; fires "answerRemoved" either way.
    virtual void removeAnswer(RAnswer* answer);

    std::int32_t answerCount() const { return answers.getCount(); }
    bool isEnabled() const { return enabled != 0; }
    bool holds(RAnswer* answer) const { return answers.contains(answer); }
    const QZList<RAnswer>& getAnswers() const { return answers; }
    std::int32_t getLockCorrectAnswers() const { return lockCorrectAnswers; }
    void setLockCorrectAnswers(std::int32_t flag) { lockCorrectAnswers = flag; }
    std::int32_t getRejectIncorrectAnswers() const { return rejectIncorrectAnswers; }
    void setRejectIncorrectAnswers(std::int32_t flag) { rejectIncorrectAnswers = flag; }

    // Takes a destroyed answer off the held list without any event.
    void forgetAnswer(RAnswer* answer);

    static void setSoundURLEx(SoundURLEx hook) { soundURLEx.set(hook); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setStopSoundURL(StopSoundURL hook) { stopSoundURL.set(hook); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }

protected:
    // Tells those interested in this container's death, once; the first thing a kind's
    // destructor does.
    void announceDeath();
    // Plays the sound once through the hook (nothing for -1 or without a hook).
    static void playSound(std::int16_t id);
    // RContainer::answerPlaced for an answer the kind has put in place, then the answer is
    // locked when correct answers lock and the container is solved; nothing more when the
    // event's handler destroyed the container or the answer.
    void answerPlacedThenLock(RAnswer* answer);

    std::int32_t lockCorrectAnswers = 0;
    std::int32_t rejectIncorrectAnswers = 0;
    QZList<RAnswer> answers; // not owned
    std::int32_t enabled = 1;

private:
    void setEnabledText(void* v);
    void heldAnswerDied(void* answer);

    bool announced = false;

    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZClassHook<StopSoundURL> stopSoundURL;
};
