// The triangle peg solitaire: fifteen holes at positions the script gives, one peg animation
// per filled hole, and pegs that move only by jumping over a neighbour into an empty hole,
// which takes the peg jumped over. When a jump leaves no legal move the game fires "solved"
// (few enough pegs left) or "noMoreMoves".
#pragma once

#include <cstdint>

#include "heldtrk.h"
#include "qzanim.h"
#include "qzhook.h"
#include "qzrect.h"
#include "qzscrptb.h"

class QZLink;

// One legal jump, holes numbered 1 to 15 row by row from the apex.
struct RPegJump {
    std::int32_t from;
    std::int32_t to;
    std::int32_t over;
};

class RPegGame : public QZScriptableObject {
public:
    static constexpr std::int32_t kHoles = 15;

    explicit RPegGame(std::int32_t restingLayer);
    ~RPegGame() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    void fill();
    void reset();
    // Hole n (1 to 15); the empty text takes a random hole.
    void removePeg(const char* hole);
    void pickUpPeg(void* peg);
    void dropPeg(void* peg);
    bool hasLegalMove() const;

    std::int32_t getPegsLeft() const { return pegsLeft; }
    std::int32_t getRemovedHole() const { return removedHole; }
    // The peg of hole index 0 to 14, or null.
    QZAnimation* pegAt(std::int32_t index) const;
    const QZPoint& holeAt(std::int32_t index) const { return holes[index]; }

    // The 36 jumps in the order they are searched, closed by a row of -1.
    static const RPegJump* jumpTable();
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void makePeg(std::int32_t hole);
    std::int32_t holeOf(QZAnimation* peg) const;
    static std::int32_t holeArg();

    void getPegX(void* b);
    void setPegX(void* v);
    void getPegY(void* b);
    void setPegY(void* v);
    void scriptFill() { fill(); }
    void scriptRemovePeg();
    void scriptReset() { reset(); }

    std::int32_t pegsLeft = 0;
    std::int32_t removedHole = 0;
    std::int32_t pegHeight = 0;
    std::int32_t pegWidth = 0;
    std::int32_t pegZ;
    std::int32_t pegsLeftForSolved = 15;
    std::int32_t pegMovingZ;
    HeldTrinket<QZAnimation> pegs[kHoles];
    QZPoint holes[kHoles];
    std::int16_t pegID = -1;
};
