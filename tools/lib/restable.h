// The program's own resources: a text manifest turned at build time into a
// C++ source that registers the table with the platform layer.
//
// Manifest (one resource a line; a line whose first word is '#' or starts with '#' and
// a non-digit is a comment):
//   TYPE NAME SOURCE
// TYPE and NAME are a text ("TEXT", "WAVE") or '#' and a number ("#12", "#129");
// SOURCE is as in the library manifest: "file PATH" (relative to the manifest),
// "text REST OF LINE", "text1252 REST OF LINE" (the line's UTF-8 stored as Windows-1252),
// "hex XX XX ..." or "fill COUNT BYTE".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct ProgramResource {
    std::string type; // a name, or "#N"
    std::string name; // a name, or "#N"
    std::vector<std::uint8_t> data;
};

bool parseResourceManifest(const std::string& text, const std::string& baseDir,
                           std::vector<ProgramResource>& out, std::string& error);
// A C++ source whose static initialiser registers the resources with win::registerResources.
std::string resourceTableSource(const std::vector<ProgramResource>& resources);

} // namespace fixtures
