// The program's resource manifest and the table source generated from it.
#include "restable.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Parses manifest text into resources and checks their types, names and bytes for the source kinds
// text, hex, fill, file and text1252. The first test then follows the result further: it registers
// the parsed entries by hand, finds one through the resource calls, and looks for expected lines
// in the generated table source. The last one feeds lines that must be refused.
TEST(ResourceManifest, ReadsTypesNamesAndSources) {
    // A # has two uses: alone or before a space it starts a comment line, while directly before
    // digits, as in #5, it makes a numeric type or name.
    const std::string text = "# the program's resources\n"
                             "#\n"
                             "TEXT #128 text Startup text\n"
                             "#5 #129 hex 01 02 ff\n"
                             "ICON APP fill 3 7\n";
    std::vector<fixtures::ProgramResource> res;
    std::string error;
    ASSERT_TRUE(fixtures::parseResourceManifest(text, ".", res, error)) << error;
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0].type, "TEXT");
    EXPECT_EQ(res[0].name, "#128");
    EXPECT_EQ(std::string(res[0].data.begin(), res[0].data.end()), "Startup text");
    EXPECT_EQ(res[1].type, "#5");
    EXPECT_EQ(res[1].data, (std::vector<std::uint8_t>{1, 2, 0xFF}));
    // fill takes the count first, then the value: 3 bytes of 7.
    EXPECT_EQ(res[2].data, (std::vector<std::uint8_t>{7, 7, 7}));

    // What the generated table registers, registered here directly, is found.
    std::vector<win::ResourceEntry> table;
    // The entries point into the strings and data of res, so r must be a reference; a copy would
    // die with each pass and leave them dangling. "#129" is turned into the number 129, while
    // other names stay text.
    for (const auto& r : res)
        table.push_back(
            {r.type[0] == '#'
                 ? win::MAKEINTRESOURCEA(static_cast<win::WORD>(std::stoi(r.type.substr(1))))
                 : r.type.c_str(),
             r.name[0] == '#'
                 ? win::MAKEINTRESOURCEA(static_cast<win::WORD>(std::stoi(r.name.substr(1))))
                 : r.name.c_str(),
             r.data.data(), static_cast<win::DWORD>(r.data.size())});
    int id = win::registerResources(table.data(), table.size());
    win::HRSRC found =
        win::FindResourceA(nullptr, win::MAKEINTRESOURCEA(129), win::MAKEINTRESOURCEA(5));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(win::SizeofResource(nullptr, found), 3u);
    // Takes the table out again before res and table go out of scope, and keeps its entries from
    // other tests of this program.
    win::unregisterResources(id);

    // The generated source is checked as text only, not compiled. 12 is the length of "Startup
    // text", and 3 the number of resources.
    std::string source = fixtures::resourceTableSource(res);
    EXPECT_NE(source.find("{\"TEXT\", win::MAKEINTRESOURCEA(128), kData0, 12},"),
              std::string::npos);
    EXPECT_NE(source.find("win::registerResources(kTable, 3)"), std::string::npos);
}

TEST(ResourceManifest, FileSourcesAreRelativeToTheManifest) {
    std::string dir = std::filesystem::temp_directory_path().string();
    {
        // The inner block closes the stream, so the bytes are in the file before the parser opens
        // it.
        std::ofstream out(dir + "/restable-test.bin", std::ios::binary);
        out << "ICON";
    }
    std::vector<fixtures::ProgramResource> res;
    std::string error;
    // The file is named without a folder and is found through dir, the folder passed as the
    // manifest's own.
    ASSERT_TRUE(fixtures::parseResourceManifest("#14 #1 file restable-test.bin\n", dir, res, error))
        << error;
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(std::string(res[0].data.begin(), res[0].data.end()), "ICON");
    std::filesystem::remove(dir + "/restable-test.bin");
}

TEST(ResourceManifest, Windows1252TextIsConvertedFromUtf8) {
    struct Case {
        const char* line;
        std::vector<std::uint8_t> bytes;
    };
    // Characters of two or three UTF-8 bytes shrink to one: C2 AA becomes AA, and E2 82 AC, the
    // euro sign, becomes 80. The expected data is therefore shorter than the line's text.
    const Case cases[] = {
        {"TEXT #1 text1252 4\xC2\xAA S\xC3\xA9rie\n", {'4', 0xAA, ' ', 'S', 0xE9, 'r', 'i', 'e'}},
        {"TEXT #1 text1252 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D\n", {0x80, ' ', 0x93, 'x', 0x94}},
        {"TEXT #1 text1252 n\xC3\xA3o\n", {'n', 0xE3, 'o'}},
    };
    for (const Case& c : cases) {
        std::vector<fixtures::ProgramResource> res;
        std::string error;
        ASSERT_TRUE(fixtures::parseResourceManifest(c.line, ".", res, error)) << error;
        ASSERT_EQ(res.size(), 1u);
        EXPECT_EQ(res[0].data, c.bytes) << c.line;
    }
}

TEST(ResourceManifest, RejectsBadLines) {
    // Numeric names must fit 16 bits and not be 0; cast to a WORD, 70000 would turn into 4464 and
    // name another resource. The last two lines hold a character the code page lacks and a UTF-8
    // sequence cut short.
    for (const char* text : {"TEXT #0 text x\n", "TEXT 1\n", "TEXT #1 hex 1g\n", "TEXT #1 paint\n",
                             "TEXT #70000 text x\n", "TEXT #1 file /no/such\n",
                             "TEXT #1 text1252 \xE4\xB8\xAD\n", "TEXT #1 text1252 \xC3\n"}) {
        std::vector<fixtures::ProgramResource> res;
        std::string error;
        EXPECT_FALSE(fixtures::parseResourceManifest(text, ".", res, error)) << text;
    }
}

} // namespace
