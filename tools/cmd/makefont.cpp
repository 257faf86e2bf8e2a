// Writes an "NFNT" resource from a description file (see nfntfix.h), from an installed face
// (see facefont.h), or the sample font.
//   makefont <description|-sample> <output> [little]
//   makefont -face <pattern> <pixels> <output> [little]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "facefont.h"
#include "manifest.h"
#include "nfntfix.h"

namespace {
// Fills one NfntFont from an installed face, the built-in sample or a description file, then
// serializes it the same way whatever its source. The byte order is settled last, just before
// writing. Exceptions from loading or serializing are reported at the end with exit code 1.
const char kUsage[] =
    "usage: makefont DESCRIPTION|-sample OUTPUT [little]\n"
    "       makefont -face PATTERN PIXELS OUTPUT [little]\n"
    "  DESCRIPTION  a font description file; -sample writes the built-in sample font\n"
    "  PATTERN      an installed face as fontconfig names it (\"DejaVu Sans:bold\"), drawn at\n"
    "               PIXELS to the em, one bit a pixel, for the Windows-1252 code page\n"
    "  little       little-endian words instead of big-endian\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    const bool fromFace = argc > 1 && std::strcmp(argv[1], "-face") == 0;
    // The face form has two more arguments before the output. Requiring argc to exceed this index
    // also guarantees that the pattern and pixel size exist when they are read below.
    const int outputAt = fromFace ? 4 : 2;
    if (argc <= outputAt) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        fixtures::NfntFont font;
        if (fromFace) {
            std::string error;
            if (!fixtures::faceFont(argv[2], std::atoi(argv[3]), font, error)) {
                std::fprintf(stderr, "makefont: %s\n", error.c_str());
                return 1;
            }
        } else if (std::strcmp(argv[1], "-sample") == 0) {
            font = fixtures::sampleNfnt();
        } else {
            std::ifstream in(argv[1], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "makefont: cannot read %s\n", argv[1]);
                return 1;
            }
            // The parentheses around the first iterator keep this from being parsed as a function
            // declaration; the empty braces make the end-of-stream iterator.
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            font = fixtures::parseNfnt(text);
        }
        // Applies to all three sources and only ever turns the flag on, so without the word the
        // font keeps the order it was loaded with.
        if (argc > outputAt + 1 && std::strcmp(argv[outputAt + 1], "little") == 0) {
            font.littleEndian = true;
        }
        // Serialized before the output is opened, so an exception here leaves an existing file
        // untouched.
        const fixtures::Bytes bytes = fixtures::writeNfnt(font);
        std::ofstream out(argv[outputAt], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "makefont: cannot write %s\n", argv[outputAt]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makefont: %s\n", e.what());
        return 1;
    }
    return 0;
}
