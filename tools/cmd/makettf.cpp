// Writes the sample TrueType face of the fixtures (filled boxes), optionally under another
// family name.
//   makettf <output> [family]
#include <cstdio>
#include <fstream>

#include "manifest.h"
#include "ttffix.h"

namespace {
const char kUsage[] = "usage: makettf OUTPUT [FAMILY]\n"
                      "  FAMILY  the family name written in the font (default: the fixture's)\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fixtures::TtfFont font = fixtures::sampleTtf();
    if (argc > 2) {
        font.family = argv[2];
    }
    const fixtures::Bytes bytes = fixtures::writeTtf(font);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "makettf: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
