// Writes an "NFNT" resource from a description file (see nfntfix.h), or the sample font.
//   makefont <description|-sample> <output> [little]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "manifest.h"
#include "nfntfix.h"

namespace {
const char kUsage[] =
    "usage: makefont DESCRIPTION|-sample OUTPUT [little]\n"
    "  DESCRIPTION  a font description file; -sample writes the built-in sample font\n"
    "  little       little-endian words instead of big-endian\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        fixtures::NfntFont font;
        if (std::strcmp(argv[1], "-sample") == 0) {
            font = fixtures::sampleNfnt();
        } else {
            std::ifstream in(argv[1], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "makefont: cannot read %s\n", argv[1]);
                return 1;
            }
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            font = fixtures::parseNfnt(text);
        }
        if (argc > 3 && std::strcmp(argv[3], "little") == 0) {
            font.littleEndian = true;
        }
        const fixtures::Bytes bytes = fixtures::writeNfnt(font);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "makefont: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makefont: %s\n", e.what());
        return 1;
    }
    return 0;
}
