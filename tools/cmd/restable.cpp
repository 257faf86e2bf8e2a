// restable MANIFEST OUTPUT.cpp: turns the program's resource manifest into a C++ source
// that registers the resources (format in tools/lib/restable.h).
#include "restable.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MANIFEST OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "restable: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string manifest = argv[1];
    std::size_t slash = manifest.find_last_of('/');
    std::string base = slash == std::string::npos ? "." : manifest.substr(0, slash);
    std::vector<fixtures::ProgramResource> resources;
    std::string error;
    if (!fixtures::parseResourceManifest(text.str(), base, resources, error)) {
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
