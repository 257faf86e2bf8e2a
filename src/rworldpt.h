// The world port: the script object through which scripts and game code reach World Memory.
// It shows the global properties, the levelling thresholds, the number of players, the
// methods that declare properties and manage players, and the current player.
#pragma once

#include "qzhook.h"
#include "qzlink.h"
#include "qzscrptb.h"

#include <vector>

class Player;
class Property;

class RWorldPort : public QZScriptableObject {
public:
    RWorldPort();
    // Calls the delete hook with this port, then lets go of its player.
    ~RWorldPort() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;

    // The player whose properties this port shows, or null.
    Player* boundPlayer() const { return bound; }

    // Class-wide: told (callWith, the port) of every port being destroyed.
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }

    // Script interface.
    void getPlayersCount(void* result);
    void getThresholdA(void* result);
    void setThresholdA(void* text);
    void getThresholdB(void* result);
    void setThresholdB(void* text);
    void getThresholdX(void* result);
    void setThresholdX(void* text);
    void getThresholdY(void* result);
    void setThresholdY(void* text);
    void activateDataFileMethod();
    void addGlobalIntProperty();
    void addGlobalStringProperty();
    void addIntProperty();
    void addStringProperty();
    void activatePlayer();
    void removePlayer();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void bind(Player* player);
    void unbind();
    // Takes off the player and the global properties before World Memory frees them.
    void releaseWorld();
    static void worldGoes(Player* player);

    Player* bound = nullptr;
    // The global properties shown since the interface was registered.
    std::vector<Property*> shownGlobals;
};

// The factory of the script class "RWorldPort" (no creation arguments).
QZScriptableObject* makeWorldPort();
