// Players' data files built byte by byte: the global name and value lines, "GLOBAL_END",
// then per player a block of 745 little-endian 32-bit values, its name and value lines and
// "PLAYER_END".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

inline constexpr std::size_t kDataBlockValues = 745;
inline constexpr std::size_t kDataBlockBytes = kDataBlockValues * 4;

// Byte offsets of a few fields of the block.
inline constexpr std::size_t kDataBackpack = 240;        // 12 slots
inline constexpr std::size_t kDataCurrentLocation = 368; // location id
inline constexpr std::size_t kDataWorkStations = 660;    // 10 records of 232 bytes
inline constexpr std::size_t kDataStationLevel = 108;    // currentLevel inside a record
inline constexpr std::size_t kDataStationHistoryCount = 128;

using DataLines = std::vector<std::pair<std::string, std::string>>;

struct DataFilePlayer {
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kDataBlockBytes, 0);
    DataLines lines;

    // Stores a value at a byte offset of the block.
    void put(std::size_t offset, std::int32_t value);
};

// A new player with the values of a fresh one: level 1 and levelling on everywhere.
DataFilePlayer freshDataPlayer(const std::string& name);

// The whole file; lineEnd is written after every text line ("\n", or "\r\n" for a file an
// editor has touched).
std::string dataFileBytes(const DataLines& globals, const std::vector<DataFilePlayer>& players,
                          const std::string& lineEnd = "\n");

// The six warning switches of a fresh installation, each "1".
DataLines freshDataGlobals();

} // namespace fixtures
