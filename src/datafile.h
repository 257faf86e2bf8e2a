// The text of the players' data file BRIVAL.DAT: the reading that finds its players and
// tells whether the file is exactly what the writer writes, and the writing of its lines.
//
// A whole file: name and value lines up to the line GLOBAL_END; then per player a block of
// 2980 bytes, its name and value lines (the first pair is "playerName" with a non-empty name
// no other player has) and the line PLAYER_END; then nothing but line ends. Every line ends
// with one line feed and holds at most 1022 characters, no NUL and no carriage return.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Size of a player's binary block in the data file.
inline constexpr std::size_t kPlayerBlockSize = 2980;
// The longest name or value line the writer writes.
inline constexpr std::size_t kDataLineMax = 1022;

using DataPairs = std::vector<std::pair<std::string, std::string>>;

struct DataFileScan {
    struct Player {
        std::size_t block = 0; // offset of its 2980 bytes in the file
        DataPairs lines;       // its name and value lines, as read
        std::string name;      // the value of its last "playerName" line
    };

    // The global section's name and value pairs.
    DataPairs globals;
    // The players whose blocks are whole, the first of each name, in file order.
    std::vector<Player> players;
    bool whole = false;
    // Where a file that is not whole first departs from what the writer writes: the line's
    // number (from 1, counting every line feed before it, those of the blocks included), its
    // offset and what is wrong there.
    std::size_t badLine = 0;
    std::size_t badOffset = 0;
    std::string problem;
};

// Reads the file's bytes. The players of a file that is not whole are found line by line:
// the global section ends at the first line GLOBAL_END; a player is read as its block and
// the pairs up to a name line PLAYER_END. A block cut short, lines that end with the file,
// lines that run into binary data (into another player's block), an empty name or a name
// already found make no player; after lines that ran into binary data, and where no line is
// GLOBAL_END, the next player is the next block followed by a "playerName" line.
DataFileScan scanDataFile(std::string_view bytes);

// Appends a name or value as a line: line ends replaced by blanks, cut to kDataLineMax
// characters, then a line feed.
void appendDataLine(std::string& out, std::string_view text);
// What a text reads back as once appendDataLine has written it.
std::string asDataLine(std::string_view text);
