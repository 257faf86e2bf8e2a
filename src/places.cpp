/*
 * Translates between the ids and names of locations, and looks up a backpack item's name and
 * animation, all from constant tables. Locations are found by walking a table until its closing
 * entry with id 0, so their ids may have gaps, while an item's number is used directly as an index
 * after a range check. An unknown key gives a fixed fallback value and not an error.
 */
#include "places.h"

#include <cstring>

namespace {

struct Location {
    std::int32_t id;
    char name[kLocationNameSize];
};

// Closed by id 0; ids 11, 14, 17, 20 and 45 are not used.
constexpr Location kLocations[] = {
    {1, "CWS1"},    {2, "CWS2"},    {3, "CWS3"},    {4, "CWS4"},     {5, "OWS1"},
    {6, "OWS2"},    {7, "OWS3"},    {8, "OWS4"},    {9, "PWS1"},     {10, "PWS2"},
    {12, "CBA1"},   {13, "CBA2"},   {15, "CHUB"},   {16, "OHUB"},    {18, "CMA"},
    {19, "OMA"},    {21, "CLOC01"}, {22, "CLOC02"}, {23, "CLOC03"},  {24, "CLOC04"},
    {25, "CLOC05"}, {26, "CLOC06"}, {27, "CLOC07"}, {28, "CLOC08a"}, {29, "CLOC08b"},
    {30, "CLOC09"}, {31, "CLOC11"}, {32, "CLOC13"}, {33, "CLOC14"},  {34, "OLOC02"},
    {35, "OLOC03"}, {36, "OLOC04"}, {37, "OLOC05"}, {38, "OLOC06"},  {39, "OLOC07"},
    {40, "OLOC08"}, {41, "OLOC09"}, {42, "PBA"},    {43, "PLOC2"},   {44, "PLOC3"},
    {46, "SIGNIN"}, {0, ""},
};

struct Item {
    char name[24];
    std::int16_t animation;
};

// The item number is the index into this table, so moving or inserting an entry renumbers the ones
// after it. The gem numbers computed in the player code count on four entries per colour starting
// at 13, such as 22 for Red Gem 2.
constexpr Item kItems[] = {
    {"No Item", -1},         {"Glyph 1", 1013},       {"Glyph 2", 1002},
    {"Glyph 3", 1003},       {"Glyph 4", 1004},       {"Glyph 5", 1005},
    {"Glyph 6", 1006},       {"Glyph 7", 1007},       {"Glyph 8", 1008},
    {"Glyph 9", 1009},       {"Glyph 10", 1010},      {"Glyph 11", 1011},
    {"Glyph 12", 1012},      {"Blue Gem 1", 11000},   {"Blue Gem 2", 11004},
    {"Blue Gem 3", 11008},   {"Blue Gem 4", 11012},   {"Green Gem 1", 11001},
    {"Green Gem 2", 11005},  {"Green Gem 3", 11009},  {"Green Gem 4", 11013},
    {"Red Gem 1", 11002},    {"Red Gem 2", 11006},    {"Red Gem 3", 11010},
    {"Red Gem 4", 11014},    {"Yellow Gem 1", 11003}, {"Yellow Gem 2", 11007},
    {"Yellow Gem 3", 11011}, {"Yellow Gem 4", 11015},
};
// Taken from the table itself, so the range checks below follow when an item is added at the end.
constexpr std::int32_t kItemCount = sizeof kItems / sizeof kItems[0];

} // namespace

std::int32_t locationNameToId(const char* name) {
    if (!name)
        return 0;
    for (const Location* l = kLocations; l->id != 0; ++l)
        if (std::strcmp(l->name, name) == 0)
            return l->id;
    return 0;
}

const char* locationName(std::int32_t id) {
    for (const Location* l = kLocations; l->id != 0; ++l)
        if (l->id == id)
            return l->name;
    return "";
}

char* locationIdToName(std::int32_t id, char* buffer) {
    std::strcpy(buffer, locationName(id));
    return buffer;
}

std::int16_t backpackItemResourceId(std::int32_t item) {
    return item >= 0 && item < kItemCount ? kItems[item].animation : -1;
}

const char* backpackItemName(std::int32_t item) {
    return item >= 0 && item < kItemCount ? kItems[item].name : "Unknown Object";
}
