// restable MANIFEST OUTPUT.cpp: turns the program's resource manifest into a C++ source
// that registers the resources (format in tools/lib/restable.h).
#include "restable.h"
#include "manifest.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    std::string text, base;
    if (int status = fixtures::loadManifestArgs(argc, argv, "restable", "OUTPUT.cpp", text, base))
        return status < 0 ? 0 : status;
    std::vector<fixtures::ProgramResource> resources;
    std::string error;
    if (!fixtures::parseResourceManifest(text, base, resources, error)) {
        std::fprintf(stderr, "restable: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << fixtures::resourceTableSource(resources);
    if (!out) {
        std::fprintf(stderr, "restable: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
