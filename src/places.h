// The game's places and backpack items: ids, names and animations.
#pragma once

#include <cstdint>

// Location names are at most 11 characters; a buffer of 12 holds any of them.
inline constexpr int kLocationNameSize = 12;

// The id of a location name (case-sensitive, whole name); 0 when unknown.
std::int32_t locationNameToId(const char* name);
// Copies the name of a location id into the buffer (at least 12 characters); the empty text
// for an unknown id. Answers the buffer.
char* locationIdToName(std::int32_t id, char* buffer);
// The name of an id, or the empty text: a static text.
const char* locationName(std::int32_t id);

// The animation resource of backpack item 0..28 (-1 for item 0); -1 for any other number.
std::int16_t backpackItemResourceId(std::int32_t item);
// The name of backpack item 0..28; "Unknown Object" for any other number.
const char* backpackItemName(std::int32_t item);
