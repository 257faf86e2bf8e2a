// Writes the sample TrueType face of the fixtures (filled boxes), optionally under another
// family name.
//   makettf <output> [family]
#include <cstdio>
#include <fstream>

#include "ttffix.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: makettf <output> [family]\n");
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
