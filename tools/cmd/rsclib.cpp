// rsclib MANIFEST OUTPUT: writes a 16-bit resource library described by a manifest
// (format in tools/lib/rsclib.h).
#include "rsclib.h"
#include "manifest.h"

#include <cstdio>
#include <string>

// Parses the manifest into a library description, builds the image in memory and writes it, in
// that order; a failing step prints its message and ends with status 1. The output is written only
// once the image is complete. A negative status from loading the arguments becomes exit status 0.
int main(int argc, char** argv) {
    std::string text, base;
    if (int status = fixtures::loadManifestArgs(argc, argv, "rsclib", "OUTPUT", text, base))
        return status < 0 ? 0 : status;
    fixtures::RscLibrary lib;
    std::string error;
    if (!fixtures::parseRscManifest(text, base, lib, error)) {
        std::fprintf(stderr, "rsclib: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    fixtures::Bytes image;
    if (!fixtures::buildRscLibrary(lib, image, &error)) {
        std::fprintf(stderr, "rsclib: %s\n", error.c_str());
        return 1;
    }
    if (!fixtures::writeFileBytes(argv[2], image)) {
        std::fprintf(stderr, "rsclib: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
