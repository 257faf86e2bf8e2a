// Processor and memory information, the Windows directory and profile strings.
#include "win/sysinfo.h"

#include "scopedenv.h"
#include "temptree.h"
#include "win/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

// The figures depend on the machine, so apart from the fixed processor type only lower bounds and
// the relation between free and total memory are checked.
TEST(SysInfo, ProcessorIsAPentiumAndMemoryIsReported) {
    win::SYSTEM_INFO info;
    win::GetSystemInfo(&info);
    EXPECT_EQ(info.dwProcessorType, win::PROCESSOR_INTEL_PENTIUM);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    win::MEMORYSTATUS status;
    win::GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwAvailVirtual, 0u);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
}

TEST(SysInfo, WindowsDirectoryIsTheGamesDataFolder) {
    TempTree tree;
    // Set before the call, which takes its folder from this variable. Nothing has made data/deeper
    // yet, so the exists check below shows that the call creates the folder with its parents.
    const ScopedEnv data("XDG_DATA_HOME", tree.host("data/deeper").c_str());
    char buffer[512];
    const win::UINT n = win::GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), tree.win("data/deeper/brivalos"));
    EXPECT_EQ(n, std::strlen(buffer));
    EXPECT_TRUE(tree.exists("data/deeper/brivalos"));
    char tiny[4];
    // Two return rules: on success the length without the closing null, and with too small a
    // buffer the size needed, null included, hence n + 1.
    EXPECT_EQ(win::GetWindowsDirectoryA(tiny, sizeof tiny), n + 1);
}

TEST(ProfileStrings, WindowsRules) {
    // Each line is a rule. Names match without regard to case or blanks, and the first match wins,
    // so a is 1 and not 3. A repeated section is still searched, which is how b is found. Only
    // paired quotes are removed, with the blanks inside kept. The first equals sign splits, so f
    // is "=x". A line without one is no key, and keys before any section belong to none.
    const std::string text = "top=level\n"
                             "[Sec]\n"
                             "a=1\n"
                             "[other]\n"
                             "a=2\n"
                             "[ SEC ]\n"
                             "a=3\n"
                             " B = ' both quotes ' \r\n"
                             "c=\"only one\n"
                             "; d=commented\n"
                             "e\n"
                             "f==x\n"
                             "[unterminated\n"
                             "g=7\n";
    struct Case {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"sec", "A", true, "1"},          {"Sec", "b", true, " both quotes "},
        {"sec", "c", true, "\"only one"}, {"sec", "d", false, ""},
        {"sec", "e", false, ""},          {"sec", "f", true, "=x"},
        {"other", "a", true, "2"},        {"sec", "top", false, ""},
        {"unterminated", "g", true, "7"}, {"nothing", "a", false, ""},
    };
    for (const Case& c : cases) {
        const char* v = nullptr;
        std::size_t n = 0;
        EXPECT_EQ(win::profileLookup(text.data(), text.size(), c.section, c.key, &v, &n), c.found)
            << c.section << "/" << c.key;
        if (c.found) {
            // The value points into the text and is not null-terminated, so it is only usable with
            // its length.
            EXPECT_EQ(std::string(v, n), c.value) << c.key;
        }
    }
}

TEST(ProfileStrings, ReadsTheFileAndCutsToTheBuffer) {
    TempTree tree;
    tree.write("game.ini", "[S]\nkey=abcdefghij\n");
    // Room for four characters and the null: the ten-character value is cut to "abcd", and the
    // return is the number copied, not the full length.
    char buffer[5];
    EXPECT_EQ(win::GetPrivateProfileStringA("s", "KEY", "dflt", buffer, sizeof buffer,
                                            tree.win("game.ini").c_str()),
              4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(win::GetPrivateProfileStringA("s", "none", "dflt", buffer, sizeof buffer,
                                            tree.win("game.ini").c_str()),
              4u);
    EXPECT_STREQ(buffer, "dflt");
    // A missing file acts like a missing key: the default is copied over the text left by the call
    // before.
    EXPECT_EQ(win::GetPrivateProfileStringA("s", "key", "", buffer, sizeof buffer,
                                            tree.win("missing.ini").c_str()),
              0u);
    EXPECT_STREQ(buffer, "");
}

} // namespace
