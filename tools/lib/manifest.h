// Pieces shared by the manifest readers and their command-line front ends.
#pragma once

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

// Walks a manifest line by line, numbering the lines for the errors.
class ManifestLines {
public:
    explicit ManifestLines(const std::string& text) : lines_(text) {}
    bool next(std::string& line) {
        if (!std::getline(lines_, line))
            return false;
        ++number_;
        return true;
    }
    // Sets error to why at the current line; answers false, for the parser to return.
    bool fail(std::string& error, const std::string& why) const {
        error = "line " + std::to_string(number_) + ": " + why;
        return false;
    }

private:
    std::istringstream lines_;
    int number_ = 0;
};

// The bytes of a "file" source: the next word is the path, under baseDir unless it starts with
// '/'. On failure, error says what went wrong.
bool readManifestFile(std::istream& words, const std::string& baseDir,
                      std::vector<std::uint8_t>& out, std::string& error);
// The bytes of a "text" source: the rest of the line, less the space before it.
void readManifestText(std::istream& words, std::vector<std::uint8_t>& out);

// True, after writing the usage to stdout, when any argument asks for help ("--help", "-h").
bool answerHelp(int argc, char** argv, const char* usage);

// The bytes of a "hex" source: the rest of the line as words of hexadecimal digits, each a
// byte. On a word that is not one, error names it.
bool readManifestHex(std::istream& words, std::vector<std::uint8_t>& out, std::string& error);

// The command line `tool MANIFEST OUTPUT`: reads the manifest into text and its folder into
// baseDir. Answers 0, or the exit status after a message on stderr; -1 after "--help" (the
// usage went to stdout and the tool ends with 0).
int loadManifestArgs(int argc, char** argv, const char* tool, const char* outputName,
                     std::string& text, std::string& baseDir);

// The main of `tool OUTPUT`: writes make()'s bytes to OUTPUT. Answers the exit status: 0 (also
// after "--help", the usage on stdout), 2 after the usage on stderr, 1 when it cannot write.
int writeOutputCommand(int argc, char** argv, const char* tool, const char* usage,
                       std::vector<std::uint8_t> (*make)());

} // namespace fixtures
