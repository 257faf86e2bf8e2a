// Writes a players' data file: makedatafile fresh|one|three|crlf|cut|odd|marker out
//   fresh  the switches of a new installation and no player
//   one    one player; three: three players with different levels and objects
//   crlf   two players whose text lines end in CR LF
//   cut    two players, the file cut inside the second block
//   odd    two players, one value line of the global section missing
//   marker two players, one byte of the first PLAYER_END changed
#include <cstdio>
#include <cstring>
#include <string>

#include "datafix.h"

using namespace fixtures;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedatafile fresh|one|three|crlf|cut|odd|marker out\n");
        return 2;
    }
    const std::string kind = argv[1];
    std::vector<DataFilePlayer> players;
    const char* names[] = {"Ana", "Bia", "Caio"};
    int count = kind == "fresh" ? 0 : kind == "one" ? 1 : kind == "three" ? 3 : 2;
    if (kind != "fresh" && kind != "one" && kind != "three" && kind != "crlf" && kind != "cut" &&
        kind != "odd" && kind != "marker") {
        std::fprintf(stderr, "makedatafile: unknown kind %s\n", kind.c_str());
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        DataFilePlayer p = freshDataPlayer(names[i]);
        p.put(kDataBackpack, 13 + i);
        p.put(kDataWorkStations + 232 * i + kDataStationLevel, 2 + i);
        p.lines[1].second = std::to_string(i + 1);
        players.push_back(p);
    }
    std::string bytes = dataFileBytes(freshDataGlobals(), players, kind == "crlf" ? "\r\n" : "\n");
    if (kind == "cut")
        bytes.resize(bytes.size() - 400 - 2 * 14 * 8);
    if (kind == "odd")
        bytes.erase(bytes.find("informColorsWarning\n") + 20, 2);
    if (kind == "marker")
        bytes[bytes.find("PLAYER_END\n") + 3] = 'x';
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "makedatafile: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
