// Writes an animation resource from a manifest: makeaseq MANIFEST OUTPUT (format in
// tools/lib/aseqfix.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "aseqfix.h"
#include "manifest.h"
#include "wavefix.h"

using namespace fixtures;

namespace {

// Turns a manifest into an animation resource in three steps: the text is loaded, parsed into an
// AseqAnimation, then serialized and written. Each step runs only if the one before it succeeded,
// so a manifest that fails to parse never reaches the write.
const char kHelp[] =
    "usage: makeaseq MANIFEST OUTPUT\n"
    "Writes an ASEQ animation resource described by MANIFEST.\n"
    "Manifest statements, one a line ('#' starts a comment):\n"
    "  fps N | bigendian | registration X Y Z | transparent T | opaque\n"
    "  frame W H (then H lines of W indices) | fill W H C\n"
    "  sequence, then: show FRAME [DX DY [DELAY]] | end | loop | pause | sound ID |\n"
    "                  special N | command N [DELAY]\n";

} // namespace

int main(int argc, char** argv) {
    // Tested before the arguments are loaded, so help goes to stdout with exit code 0.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    std::string text, baseDir;
    // Zero means go on; any other value becomes the exit code unchanged.
    if (const int status = loadManifestArgs(argc, argv, "makeaseq", "OUTPUT", text, baseDir))
        return status;
    AseqAnimation a;
    std::string error;
    if (!parseAseqManifest(text, a, error)) {
        std::fprintf(stderr, "makeaseq: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeBytes(argv[2], buildAseq(a))) {
        std::fprintf(stderr, "makeaseq: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
