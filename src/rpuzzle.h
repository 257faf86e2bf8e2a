// The invisible controller of one drag-and-drop puzzle: its answers and containers, the
// container an answer would fall into, placement on release or the way home, the events
// "containersFull", "answersUsed", "puzzleSolved" and "puzzleWrong", and a data set of
// variants of the puzzle's content, one of which "play" deals out at random.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qzhook.h"
#include "qzlist.h"
#include "qzscrptb.h"

class QZAnimation;
class QZFont;
class QZLink;
class RAnswer;
class RContainer;
class RText;

struct DSAnswer {
    std::string attribute;
    std::string value; // an answer's text or graphic id
};

struct DSContainer {
    std::string attribute;
};

struct DSText {
    std::int16_t id = 0; // kept, not used
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = -1; // -1 with height -1: a point text
    std::int32_t height = -1;
    std::int32_t z = 0;
    std::string text;
    std::int32_t centred = 1;
};

struct DSGraphic {
    std::int32_t x = 0; // 11111: the resource's own coordinate
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t graphicID = 0;
};

// One variant of the puzzle's content. Records keep the order in which they were given.
struct DSEntry {
    std::vector<DSAnswer> answers;
    std::vector<DSContainer> containers;
    std::vector<DSText> texts;
    std::vector<DSGraphic> graphics;

    void addAnswer(const char* attribute, const char* value);
    void addContainer(const char* attribute);
    void addGraphic(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t graphicID);
    void addPointText(std::int16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                      const char* text, std::int32_t centred);
    void addBoxText(std::int16_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t z, const char* text);
};

class DataSet {
public:
    // Entries are counted from 0 here (from 1 in scripts); at most this many exist.
    static constexpr std::int32_t kMaxEntries = 1000;

    // Entry n, making it and every entry before it; null for n outside 0..kMaxEntries-1.
    DSEntry* getEntry(std::int32_t n);
    // An entry at random, or null when there is none.
    DSEntry* pickRandomEntry();
    std::int32_t entryCount() const { return std::int32_t(entries.size()); }

private:
    std::vector<DSEntry> entries;
};

class RPuzzle : public QZScriptableObject {
public:
    RPuzzle();
    ~RPuzzle() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    static QZScriptableObject* create();
    // Class-wide: told of every puzzle's destruction, with the puzzle as argument.
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }

    // rand() mod n with the program's generator, moved on by one when it hits avoid; 0 for
    // n <= 1.
    static std::int32_t randomIndex(std::int32_t n, std::int32_t avoid);
    // 2n swaps of two different random places; nothing for n < 2.
    static void scramble(std::int32_t* indices, std::int32_t n);

    void addAnswerObject(RAnswer* answer);
    void addContainerObject(RContainer* container);
    void removeAnswerObject(RAnswer* answer);
    void removeContainerObject(RContainer* container);
    // Puts the answer into the container without asking it; a different container that held
    // the answer gives it up first.
    void placeAnswer(RAnswer* answer, RContainer* container);
    // Only when the answer sits in that container: "answerRemoved", then
    // "removedFromContainer".
    void takeAnswerOut(RAnswer* answer, RContainer* container);
    void play();
    void reset();
    void anchorAnswers();
    void unanchorAnswers();
    void shiftAnswers(std::int32_t dx, std::int32_t dy);
    void shiftContainers(std::int32_t dx, std::int32_t dy);
    // Takes one use of the font for the texts that play makes; gives the one held back.
    void setPuzzleTextFont(QZFont* font, std::int16_t colour);

    // The container that the answer would fall into now: the first with the strictly highest
    // score above 0, or null.
    RContainer* bestContainer(RAnswer* answer);
    bool areAnswersUsed() const;
    bool areContainersFull() const;
    bool isSolved() const;

    void answerPickedUp(RAnswer* answer);
    void answerDragged(RAnswer* answer);
    void answerDropped(RAnswer* answer);

    DataSet& getDataSet() { return dataSet; }
    const QZList<RAnswer>& getAnswers() const { return answers; }
    const QZList<RContainer>& getContainers() const { return containers; }
    const QZList<QZAnimation>& getGraphics() const { return graphics; }
    const QZList<RText>& getTexts() const { return texts; }
    RContainer* getCurrentContainer() const { return currentContainer; }
    QZFont* getFont() const { return font; }

    std::int32_t lockCorrectAnswers = 0;
    std::int32_t rejectIncorrectAnswers = 0;
    std::int32_t scrambleAnswers = 1;
    std::int16_t puzzleTextColorIndex = 0;

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void answerDied(void* answer);
    void containerDied(void* container);
    void ownedDied(void* trinket);
    void onPickedUp(void* answer);
    void onDropped(void* answer);
    void onDragged(void* answer);
    void releaseAnswer(RAnswer* answer);
    void clearPlay();
    // Sets a property of an answer or container while a script's call may be running: the
    // script call's depth and its pending alert come through unchanged.
    static std::int32_t setNested(QZScriptableObject* object, const char* name, const char* value);

    // The variable named by the next argument as an answer or a container; null when it
    // holds nothing or something else.
    static RAnswer* answerArg();
    static RContainer* containerArg();
    // An entry number of a script (from 1), or null when it is out of range.
    DSEntry* entryArg();

    void scriptAddAnswer();
    void scriptAddAnswerToContainer();
    void scriptAddContainer();
    void scriptRemoveAnswer();
    void scriptRemoveAnswerFromContainer();
    void scriptRemoveContainer();
    void scriptSetAnswer();
    void scriptSetContainer();
    void scriptSetPuzzleGraphic();
    void scriptSetPuzzleText();
    void scriptSetPuzzleTextFont();
    void scriptShiftAnswers();
    void scriptShiftContainers();

    DataSet dataSet;
    QZFont* font = nullptr;        // one use held
    QZList<QZAnimation> graphics;  // owned
    QZList<RAnswer> answers;       // not owned
    QZList<RContainer> containers; // not owned
    QZList<RText> texts;           // owned
    RContainer* currentContainer = nullptr;
};
