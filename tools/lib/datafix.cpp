/*
 * Assembles players' data files in memory, mixing text lines with binary blocks. The two fresh
 * functions give starting values, which a caller can alter through put or by editing the line
 * lists, and dataFileBytes then joins everything in file order. A block goes in raw, with no
 * length or separator, so a reader must know its size to find the first name line after it.
 */
#include "datafix.h"

namespace fixtures {

// Bytes that would fall past the end of the block are dropped: in a block of 2980 bytes, offset
// 2978 stores just the low two. Negative values are kept as two's complement.
void DataFilePlayer::put(std::size_t offset, std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4 && offset + i < block.size(); ++i)
        block[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

DataFilePlayer freshDataPlayer(const std::string& name) {
    DataFilePlayer p;
    // Levelled activities (372 and 416, 572 and 616): levelling on, level 1.
    for (std::size_t at : {372u, 416u, 572u, 616u}) {
        p.put(at, 1);
        p.put(at + 20, 1);
    }
    for (std::size_t w = 0; w < 10; ++w) {
        // Record w starts at 660 + 232 * w, so the last one is at 2748 and its level at 2856.
        p.put(kDataWorkStations + 232 * w, 1);
        p.put(kDataWorkStations + 232 * w + kDataStationLevel, 1);
    }
    p.put(kDataCurrentLocation, 12);
    // The order here is the order in the file, since the lines are kept in a vector and written as
    // they stand.
    p.lines = {{"playerName", name},
               {"playerLevel", "0"},
               {"playerScore", "0"},
               {"CMASolved", "0"},
               {"OMASolved", "0"},
               {"PWS1Solved", "0"},
               {"PWS2Solved", "0"},
               {"seenCairoMap", "0"},
               {"seenOasisMap", "0"},
               {"seenChooseActivity", "0"},
               {"seenProgressLevels", "0"},
               {"seenQuibbitInGame", "0"},
               {"seenQuibbitInPractice", "0"},
               {"isBackgroundMusicOff", "0"}};
    return p;
}

DataLines freshDataGlobals() {
    DataLines g;
    for (const char* name : {"informResolutionWarning", "informColorsWarning", "informWinGWarning",
                             "informDirectDrawSwitchFailedWarning",
                             "informDirectDrawVersionWarning", "informDirectDrawNotFoundWarning"})
        g.emplace_back(name, "1");
    return g;
}

std::string dataFileBytes(const DataLines& globals, const std::vector<DataFilePlayer>& players,
                          const std::string& lineEnd) {
    std::string out;
    // An empty value still takes a line of its own, which keeps names and values in step.
    for (const auto& [name, value] : globals)
        out += name + lineEnd + value + lineEnd;
    out += "GLOBAL_END" + lineEnd;
    for (const DataFilePlayer& p : players) {
        out.append(p.block.begin(), p.block.end());
        for (const auto& [name, value] : p.lines)
            out += name + lineEnd + value + lineEnd;
        out += "PLAYER_END" + lineEnd;
    }
    return out;
}

} // namespace fixtures
