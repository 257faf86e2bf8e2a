// World Memory: the global properties, the player templates, the players and the data file
// BRIVAL.DAT. Free functions over module-wide tables; the GUI thread only.
#pragma once

#include "datafile.h"
#include "player.h"
#include "qzlist.h"
#include "worldprop.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The data file's path in Windows form (the shell passes base directory + "BRIVAL.DAT").
void setDataFilePath(const char* path);
const char* getWorldDataFilePath();

// Creates the six warning switches, reads the global section of the data file and sets the
// levelling thresholds.
void startWorldMemory();
// Writes the data file and frees the players and every property.
void stopWorldMemory();

// Loads the players of the data file once the file is active.
void readDataFile();
// Makes the whole data file's bytes here and hands them to the background writer, which
// writes them safely: a temporary file beside the file, every write checked, flushed to the
// disk, renamed over the old file (which stays as it was on any failure). A data file that
// cannot be read or is damaged is never replaced: the write goes to the side file beside it.
// False when there is nothing to write to. A failure is logged, and the first of a run shown
// in an alert, on this thread once the writer reports it.
bool writeDataFileInBackground();
// writeDataFileInBackground, then waitForDataFileSaves: true when the file was replaced.
bool writeDataFile();
// Waits until every save handed to the writer is done and reports the failures: true when
// none failed.
bool waitForDataFileSaves();
// True while a save is handed to the writer and not yet reported.
bool isDataFileSaving();
// "activateDataFile": reads the players once.
void activateDataFile();
std::int32_t isDataFileActive();
// The file written in place of a data file that cannot be read or is damaged.
std::string dataFileSidePath();
// The first damage of the data file read last (empty when it was whole): "line N: what".
std::string dataFileDamage();

// The player of that name becomes current, created when missing. "#n" with n all digits and
// in range is the player at position n.
void activateNamedPlayer(const char* name);
// Deletes the first player of that name; failing that, for a name of digits only, the player
// at that position.
void removeNamedPlayer(const char* name);

void getGlobalString(const char* name, char* buffer);
void setGlobalString(const char* name, const char* text);

QZList<Property>& worldGlobalProperties();
QZList<Property>& worldPlayerTemplates();
QZList<Player>& worldPlayers();
Player* worldCurrentPlayer();

// Told of every player just before it is deleted, and with null before World Memory frees
// everything at its stop (ports let go of what they show).
using PlayerGoneHook = void (*)(Player* player);
void setPlayerGoneHook(PlayerGoneHook hook);

// The player block of the data file, little-endian, field by field.
void writePlayerBlock(Player& player, unsigned char* block);
void readPlayerBlock(Player& player, const unsigned char* block);
