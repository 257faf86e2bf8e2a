// The configuration file and the paths of the game.
#include "gamecfg.h"

#include "gamelog.h"
#include "gametree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class GameConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values are kept once they have been read, so those of an earlier test must be forgotten
        // first.
        resetGameConfig();
        tree.mkdir("xdg");
        // An unset variable is saved as an empty string, and TearDown then unsets it instead of
        // setting it to nothing.
        saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", tree.host("xdg").c_str(), 1);
        startLogging();
    }
    void TearDown() override {
        resetGameConfig();
        if (saved.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
    std::string log() const { return tree.read("brivalog.txt"); }

    GameTree tree;
    std::string saved;
};

TEST_F(GameConfigTest, ValuesFollowTheProfileRules) {
    tree.write("BRIVAL.INI", "; settings\n"
                             "[Other]\n"
                             "CDDrive=E:\\\n"
                             "[  brivalo quests - cd ]\r\n"
                             "  usedirectdraw =  1  \r\n"
                             "UseDirectDraw=0\n"
                             "Quoted = \"  spaced  \"\n"
                             ";CDDrive=F:\\\n"
                             "Long=" +
                                 std::string(150, 'x') + "\n");
    char value[kIniValueSize];
    // The section is found in spite of its case and padding, and of two lines with the same key
    // the first wins.
    EXPECT_STREQ(getIniString("UseDirectDraw", value), "1");
    // Quotes are removed, but the blanks inside them stay.
    EXPECT_STREQ(getIniString("QUOTED", value), "  spaced  ");
    EXPECT_STREQ(getIniString("Missing", value), "");
    // A value of 150 characters is cut to 99.
    EXPECT_EQ(std::string(getIniString("Long", value)), std::string(99, 'x'));
    // One CDDrive line is in another section and the other is commented out, so neither counts and
    // the default is used.
    EXPECT_STREQ(getCDDrive(), "D:\\");
    EXPECT_NE(log().find("Using for .INI file: " + tree.win("BRIVAL.INI") + "\n"),
              std::string::npos);
    EXPECT_NE(log().find("CD Drive not found\nUsing CD Drive: D:\\\n"), std::string::npos);
}

TEST_F(GameConfigTest, CdDriveIsReadOnce) {
    tree.write("BRIVAL.INI", "[Brivalo Quests - CD]\nCDDrive=Z:\\cd\\\n");
    EXPECT_STREQ(getCDDrive(), "Z:\\cd\\");
    tree.write("BRIVAL.INI", "[Brivalo Quests - CD]\nCDDrive=Y:\\\n");
    // The file now says Y:, but the drive found by the first call is kept.
    EXPECT_STREQ(getCDDrive(), "Z:\\cd\\");
    const std::string l = log();
    // The first and the last match are at the same place, so the line was not logged twice.
    EXPECT_EQ(l.find("Using CD Drive"), l.rfind("Using CD Drive"));
    EXPECT_EQ(l.find("CD Drive not found"), std::string::npos);
}

TEST_F(GameConfigTest, BaseDirectoryIsHereOnlyWithAWritableIni) {
    struct Case {
        const char* name;
        bool ini;
        bool writable;
        bool here;
    };
    // Root may write to a read-only file: for it that file counts as writable.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {{"writable", true, true, true},
                          {"missing", false, false, false},
                          {"read-only", true, false, root}};
    for (const Case& c : cases) {
        // Without this the base directory found for one case would be returned for the next.
        resetGameConfig();
        // The file is made afresh in each case, so the permissions of the last one don't carry
        // over.
        tree.remove("brival.ini");
        if (c.ini) {
            tree.write("brival.ini", "");
            ::chmod(tree.host("brival.ini").c_str(), c.writable ? 0644 : 0444);
        }
        const std::string base = getBaseDirectory();
        // Otherwise the user's data folder for the game, made when missing.
        EXPECT_EQ(base, c.here ? tree.win("") : tree.win("xdg/brivalos") + "\\") << c.name;
        if (!c.here) {
            EXPECT_TRUE(tree.exists("xdg/brivalos")) << c.name;
        }
        // The drive is the first character of the base directory, and the data file's name is
        // appended directly because the base ends in a backslash.
        EXPECT_EQ(std::string(getBaseDrive()), base.substr(0, 1)) << c.name;
        EXPECT_EQ(std::string(getDataFilePath()), base + "BRIVAL.DAT") << c.name;
    }
    EXPECT_NE(log().find("Data file is: "), std::string::npos);
}

} // namespace
