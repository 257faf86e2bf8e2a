// rsclib MANIFEST OUTPUT: writes a 16-bit resource library described by a manifest
// (format in tools/lib/rsclib.h).
#include "rsclib.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MANIFEST OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rsclib: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string manifest = argv[1];
    std::size_t slash = manifest.find_last_of('/');
    std::string base = slash == std::string::npos ? "." : manifest.substr(0, slash);
    fixtures::RscLibrary lib;
    std::string error;
    if (!fixtures::parseRscManifest(text.str(), base, lib, error)) {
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
