// Writes a UTF-8 text file in the Windows-1252 code page, the one the game's scripts and texts
// are read in; a character the code page does not hold stops it with the line it stands on.
//   tocp1252 INPUT OUTPUT
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "facefont.h"
#include "manifest.h"

namespace {
const char kUsage[] = "usage: tocp1252 INPUT OUTPUT\n"
                      "  writes the UTF-8 text INPUT in Windows-1252 to OUTPUT\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tocp1252: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string out;
    std::size_t bad = 0;
    if (!fixtures::utf8ToCp1252(text, out, bad)) {
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(bad), '\n') + 1;
        std::fprintf(stderr, "tocp1252: %s:%ld: a character Windows-1252 does not hold\n", argv[1],
                     static_cast<long>(line));
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary);
    file.write(out.data(), std::streamsize(out.size()));
    if (!file) {
        std::fprintf(stderr, "tocp1252: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
