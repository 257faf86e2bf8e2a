// The map board: a map picture divided into a grid of cells, some of them traps, with a start
// and a finish cell. Queued moves (a direction and a number of cells each) walk a marker from
// the start, one cell per step on a timer, leaving a trail picture in each cell it enters; the
// walk ends off the board, on a trap or when the moves are used up, and the map fires
// "finished". Progress goes to the log as posted messages.
#pragma once

#include <cstdint>
#include <memory>

#include "qzhook.h"
#include "qzlist.h"
#include "qzmulti.h"

class QZAnimation;
class QZCursor;
class QZLink;
class QZTask;

struct MoveVector {
    std::int32_t direction; // 0-7
    std::int32_t length;    // cells
};

class RMap : public QZMultiTrinket {
public:
    // The trinket's own step stays in reach beside the walk's step(report) below.
    using QZMultiTrinket::step;
    using SoundURLEx = std::int32_t (*)(std::int16_t id, const QZLink* link, std::int32_t loop);
    using StopSoundURL = void (*)(std::int32_t handle);

    // Largest number of cells on a side; a larger board has no terrain (all off the board).
    static constexpr std::int32_t kMaxCells = 1024;
    static constexpr std::int32_t kTrailSize = 100;

    RMap(std::int32_t z, QZTrinketWindow* window);
    ~RMap() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    // Refused (false, with a warning in the log) for a direction outside 0-7 or a length
    // below 1: such a move would never end by count.
    bool addMove(std::int32_t direction, std::int32_t length);
    void clearMoves();
    void move();
    void interruptMove();
    void pause();
    void resume();
    // Ends a running walk silently; the queued moves stay.
    void stopWalk();
    // One timer turn of a running walk.
    void tick();

    // Stores a clone (null clears it); told with the map after "finished".
    void setFinishedLink(const QZLink* link);
    QZLink* getFinishedLink() const { return finishedLink.get(); }

    // Terrain: '0' free, other bytes traps; nothing outside the board.
    bool hasTerrain() const { return terrain != nullptr; }
    char cellAt(std::int32_t x, std::int32_t y) const;
    void setCellsH(std::int32_t n);
    void setCellsV(std::int32_t n);
    // Row is 1-based; false (nothing changed) outside 1..cellsV or for a text longer than cellsH.
    bool setTerrainRow(std::int32_t row, const char* digits);

    bool isWalking() const { return walking != 0; }
    bool isPaused() const;
    std::int32_t getPositionX() const { return posX; }
    std::int32_t getPositionY() const { return posY; }
    std::int32_t getTrailBank() const { return trailBank; }
    std::int32_t getNextTrailIndex() const { return nextTrailIndex; }
    const QZList<MoveVector>& getMoves() const { return moves; }

    static void setSoundURLEx(SoundURLEx f) { soundURLEx.set(f); }
    static SoundURLEx getSoundURLEx() { return soundURLEx.get(); }
    static void setStopSoundURL(StopSoundURL f) { stopSoundURL.set(f); }
    static StopSoundURL getStopSoundURL() { return stopSoundURL.get(); }
    static void setCursor(QZCursor* c) { cursor = c; }
    static QZCursor* getCursor() { return cursor; }
    static QZScriptableObject* create();

private:
    // Advances one cell: true while the walk goes on. With report set, an end fires "finished";
    // then the map may be gone when this returns false.
    bool step(bool report);
    void fireFinished();
    void post(const char* text);
    void postNextMove(const MoveVector& m);
    void playSound(std::int16_t id);

    // Pictures.
    QZAnimation* makePicture(std::int16_t id);
    void replacePicture(std::int32_t index, std::int16_t id);
    void placeInCell(QZTrinket* picture, std::int32_t col, std::int32_t row);
    void placeStartAndFinish();
    void leaveTrail(std::int16_t id);
    void dimAndDropTrails();

    void resizeTerrain();

    // Script interface.
    void scriptAddMove();
    void scriptClearMoves() { clearMoves(); }
    void scriptInterruptMove() { interruptMove(); }
    void scriptMove() { move(); }
    void scriptPause() { pause(); }
    void scriptResume() { resume(); }
    void scriptSetTerrain();
    void setCellSizeH(void* v);
    void setCellSizeV(void* v);
    void getDirectionGraphicID(void* b);
    void setDirectionGraphicID(void* v);
    void setFinishGraphicID(void* v);
    void setFinishX(void* v);
    void setFinishY(void* v);
    void setMapGraphicID(void* v);
    void setStartGraphicID(void* v);
    void setStartX(void* v);
    void setStartY(void* v);
    void getTrapSoundID(void* b);
    void setTrapSoundID(void* v);

    std::int32_t walking = 0;
    std::unique_ptr<char[]> terrain;
    std::int32_t cellsH = 0;
    std::int32_t cellSizeH = 0;
    std::int32_t cellSizeV = 0;
    std::int32_t cellsV = 0;
    std::int32_t stepsLeft = 0;
    std::int32_t trailBank = 200;
    std::int32_t nextTrailIndex = 200;
    std::int32_t moveDelay = 60;
    std::int32_t nextStepTime = 0;
    std::int32_t pauseStart = 0;
    std::shared_ptr<QZLink> finishedLink;
    QZList<MoveVector> moves;
    std::unique_ptr<QZListLocator<MoveVector>> moveCursor;
    std::int32_t posX = 0, posY = 0;
    std::int32_t finishX = 0, finishY = 0;
    std::int32_t startX = 0, startY = 0;
    std::unique_ptr<QZTask> walkTask;
    std::int16_t directionGraphicID[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int16_t finishGraphicID = -1;
    std::int16_t mapGraphicID = -1;
    std::int16_t offMapSoundID = -1;
    std::int16_t startGraphicID = -1;
    std::int16_t trapSoundID[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    static inline QZClassHook<SoundURLEx> soundURLEx;
    static inline QZClassHook<StopSoundURL> stopSoundURL;
    static inline QZCursor* cursor = nullptr;
};
