// Helpers for the World Memory tests: script arguments, property reads and writes with
// arguments, the log's text and a player block laid out from the file's offsets.
#pragma once

#include "player.h"

#include <initializer_list>
#include <string>
#include <vector>

// The script call's argument list for the next property access or method.
void setArgs(const std::vector<std::string>& args);

using Args = std::vector<std::string>;
std::string getProp(Player& player, const char* name, const Args& args = {});
void setProp(Player& player, const char* name, const char* value, const Args& args = {});

// The text of brivalog.txt in the current folder.
std::string logText();
// Empties the log.
void clearLog();
// Counts the occurrences of a text in the log.
int logCount(const std::string& text);

// The 2980-byte block of a player, every field placed at its offset in the file's layout.
std::string blockByOffsets(const Player& player);
