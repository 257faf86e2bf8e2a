// Pieces shared by the manifest readers: lines, file, text and hex sources, the command line.
#include "manifest.h"
#include "rsclib.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fixtures {

// The path is a single word, so it cannot contain spaces. The file's bytes replace what out held,
// whereas readManifestHex appends.
bool readManifestFile(std::istream& words, const std::string& baseDir,
                      std::vector<std::uint8_t>& out, std::string& error) {
    std::string path;
    if (!(words >> path)) {
        error = "file needs a path";
        return false;
    }
    // A relative path is taken from baseDir: "art/a.bin" with "data" becomes "data/art/a.bin".
    // Absolute paths stay as they are.
    if (!path.empty() && path[0] != '/' && !baseDir.empty())
        path = baseDir + "/" + path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

void readManifestText(std::istream& words, std::vector<std::uint8_t>& out) {
    std::string rest;
    std::getline(words, rest);
    // Removes just the one space that separates the keyword from the text, so further leading
    // spaces belong to the data.
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    out.assign(rest.begin(), rest.end());
}

bool answerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

// Each word is one byte, and no words at all is a success that adds nothing. After a bad word, out
// keeps the bytes read before it.
bool readManifestHex(std::istream& words, std::vector<std::uint8_t>& out, std::string& error) {
    std::string h;
    while (words >> h) {
        unsigned value = 0;
        bool ok = true;
        for (char c : h) {
            // The range test inside the loop stops long words before value can overflow. "1FF"
            // passes it, as 511 is reached only with its last digit, and is caught by the test
            // after the loop. Leading zeros are allowed: "00A" gives 10.
            if (!std::isxdigit(static_cast<unsigned char>(c)) || value > 0xFF) {
                ok = false;
                break;
            }
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : std::tolower(c) - 'a' + 10);
        }
        if (!ok || value > 0xFF) {
            error = "bad hex byte " + h;
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// Returns 0 when the caller can go on, -1 after printing help, 1 for an unreadable manifest and 2
// for a wrong argument count. text and baseDir are set only with 0.
int loadManifestArgs(int argc, char** argv, const char* tool, const char* outputName,
                     std::string& text, std::string& baseDir) {
    const std::string usage = std::string("usage: ") + tool + " MANIFEST " + outputName + "\n";
    // Help comes before the count, so a lone --help is not reported as wrong usage.
    if (answerHelp(argc, argv, usage.c_str())) {
        return -1;
    }
    if (argc != 3) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[1]);
        return 1;
    }
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
    std::string manifest = argv[1];
    std::size_t slash = manifest.find_last_of('/');
    // "sets/a.txt" gives "sets"; a bare file name gives ".", the current directory.
    baseDir = slash == std::string::npos ? "." : manifest.substr(0, slash);
    return 0;
}

// Returns an exit status, 0 for help as well. make runs only once the arguments are right, so help
// and usage errors cost no work.
int writeOutputCommand(int argc, char** argv, const char* tool, const char* usage,
                       std::vector<std::uint8_t> (*make)()) {
    if (answerHelp(argc, argv, usage)) {
        return 0;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!writeFileBytes(argv[1], make())) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[1]);
        return 1;
    }
    return 0;
}

} // namespace fixtures
