// The run-time library's calls that standard C++ does not have.
#include "win/crt.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(Crt, CaseBlindComparisons) {
    struct Case {
        const char* a;
        const char* b;
        int whole;  // sign of _stricmp
        int first3; // sign of _strnicmp over 3 characters
    };
    const Case cases[] = {
        {"BRIVAL.DAT", "brival.dat", 0, 0},
        {"abc", "abd", -1, -1},
        {"B", "a", 1, 1}, // letters compare as their lower case
        {"abcX", "ABCy", -1, 0},
        {"ab", "abc", -1, -1},
        {"_", "A", -1, -1},       // as lower case: '_' comes before every letter
        {"\xc9", "\xe9", -1, -1}, // bytes above 127 are not letters here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(sign(_stricmp(c.a, c.b)), c.whole);
        EXPECT_EQ(sign(_stricmp(c.b, c.a)), -c.whole);
        EXPECT_EQ(sign(_strnicmp(c.a, c.b, 3)), c.first3);
    }
}

} // namespace
