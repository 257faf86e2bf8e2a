// The two index files of the content: "resource.map" (which library holds which resources)
// and "audio.map" (which sound an animation sequence speaks). Both are read from memory,
// with no limit on the number or the length of lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ResourceMapEntry {
    std::string type; // four characters, as written
    std::int16_t id;
};

struct ResourceMapBlock {
    std::string library; // lower case
    std::vector<ResourceMapEntry> entries;
    bool ended = false; // closed by its ENDFILE line (false: the file ended inside it)
};

struct ResourceMap {
    std::string name;          // the first line, line end included
    std::int64_t declared = 0; // the second line: the most entries of a block, as stated
    std::vector<ResourceMapBlock> blocks;
};

// Line 1 the map's name, line 2 a count, then blocks: a line whose first word is the library's
// file name, entry lines "TYPE id" (leading white space, four characters, white space, a
// decimal id kept to 16 bits) and a line holding "ENDFILE". Lines that are neither an entry nor
// an end inside a block are skipped, and blank lines between blocks. False for an empty text.
bool parseResourceMap(const char* text, std::size_t length, ResourceMap& out);

struct SpeechRecord {
    std::int16_t animation;
    std::int32_t sequence;
    std::int16_t sound;
};

// Lines "AO: %d<tab>Sequence: %d<tab>Sound: %d" after leading white space (any white space
// between the parts); a line of another form is skipped.
void parseAudioMap(const char* text, std::size_t length, std::vector<SpeechRecord>& out);
