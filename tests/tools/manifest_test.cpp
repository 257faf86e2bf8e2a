// The hex source both manifest readers share.
#include "manifest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ManifestHex, ReadsBytesAndNamesTheFirstBadWord) {
    struct Case {
        const char* words;
        std::vector<std::uint8_t> bytes; // what is read before the end or the bad word
        const char* bad;                 // the word named in the error, or null
    };
    const Case cases[] = {
        {"01 ff 7A", {0x01, 0xFF, 0x7A}, nullptr},
        {"", {}, nullptr},
        {"0 f 00ff", {0x00, 0x0F, 0xFF}, nullptr},
        {"01 1g 02", {0x01}, "1g"},
        {"100", {}, "100"},
        {"0x1f", {}, "0x1f"},
        {"-1", {}, "-1"},
        {"+f", {}, "+f"},
        {"ffffffffffffffffffff", {}, "ffffffffffffffffffff"},
    };
    for (const Case& c : cases) {
        std::istringstream words(c.words);
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_EQ(fixtures::readManifestHex(words, out, error), c.bad == nullptr) << c.words;
        EXPECT_EQ(out, c.bytes) << c.words;
        EXPECT_EQ(error, c.bad ? std::string("bad hex byte ") + c.bad : "") << c.words;
    }
}

} // namespace
