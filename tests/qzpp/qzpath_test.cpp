// The search directories and the resolver.
#include "qzpath.h"
#include "temptree.h"
#include "win/files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string resolve(const char* name) {
    std::unique_ptr<char[]> path(QZPathResolveFilename(name));
    return path ? std::string(path.get()) : std::string("<null>");
}

class SearchPaths : public ::testing::Test {
protected:
    void SetUp() override {
        QZPathClear();
        QZPathSetSearchLastDir(0);
        tree.write("scripts/Startup.mps", "x");
        tree.write("RSC/a.rsc", "a");
        tree.write("RSC/both.txt", "rsc");
        tree.write("cd/RSC/both.txt", "cd");
        tree.write("cd/RSC/cd.rsc", "cd");
        tree.mkdir("RSC/sub.rsc");
    }
    void TearDown() override {
        QZPathClear();
        QZPathSetSearchLastDir(0);
    }
    FileTree tree;
};

TEST_F(SearchPaths, NamesWithAPathOrAnEmptyListStayAsTheyAre) {
    EXPECT_EQ(resolve("a.rsc"), "a.rsc");
    QZPathAddDirectory("RSC", 1);
    for (const char* name : {"C:a.rsc", "RSC\\a.rsc", "..\\x", "D:\\RSC\\cd.rsc"})
        EXPECT_EQ(resolve(name), name);
    EXPECT_EQ(resolve(""), "<null>");
    EXPECT_EQ(resolve(nullptr), "<null>");
}

TEST_F(SearchPaths, TheLastDirectoryIsTheFallback) {
    QZPathAddDirectory("RSC", 1); // gets its backslash
    EXPECT_EQ(resolve("nothing.rsc"), "RSC\\nothing.rsc");
    EXPECT_EQ(resolve("a.rsc"), "RSC\\a.rsc");
    QZPathAddDirectory("", 1); // ignored
    QZPathAddDirectory(nullptr, 1);
    QZPathAddDirectory("scripts\\", 1);
    EXPECT_EQ(resolve("a.rsc"), "RSC\\a.rsc");
    EXPECT_EQ(resolve("startup.mps"), "scripts\\startup.mps"); // fallback, not searched
}

TEST_F(SearchPaths, SearchingEveryDirectory) {
    QZPathSetSearchLastDir(1);
    QZPathAddDirectory("scripts\\", 1);
    QZPathAddDirectory("RSC\\", 1);
    QZPathAddDirectory("cd\\RSC\\", 0); // not listed: looked up on the disk
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"startup.mps", "scripts\\startup.mps"}, // the requested spelling is kept
        {"A.RSC", "RSC\\A.RSC"},
        {"both.txt", "RSC\\both.txt"}, // the first directory added wins
        {"cd.rsc", "cd\\RSC\\cd.rsc"},
        {"CD.RSC", "cd\\RSC\\CD.RSC"}, // the layer finds it in any case on the disk
        {"sub.rsc", "<null>"},         // folders are not listed
        {"nothing.rsc", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(c.name), c.path) << c.name;
    // A listing is taken once: a later file is not seen there, but on the disk it is.
    tree.write("RSC/late.rsc", "late");
    tree.write("cd/RSC/late2.rsc", "late");
    EXPECT_EQ(resolve("late.rsc"), "<null>");
    EXPECT_EQ(resolve("late2.rsc"), "cd\\RSC\\late2.rsc");
}

TEST_F(SearchPaths, ADirectoryThatCannotBeListedHoldsNothing) {
    QZPathSetSearchLastDir(1);
    QZPathAddDirectory("nowhere", 1);
    QZPathAddDirectory("RSC", 1);
    EXPECT_EQ(resolve("a.rsc"), "RSC\\a.rsc");
    QZPathDirectory dir("nowhere", 1);
    EXPECT_EQ(dir.path, "nowhere\\");
    EXPECT_EQ(dir.cached, 1);
    EXPECT_EQ(dir.count, 0);
    QZPathDirectory listed("RSC", 1);
    EXPECT_EQ(listed.count, 2);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"a.rsc", "both.txt"}));
}

TEST(SearchPathsOfTheGame, FolderNextToTheProgramAndTheCd) {
    // The game's order: searchLastDir 1, then scripts, RSC, their parent-folder twins and the CD.
    FileTree tree;
    tree.write("game/Scripts/Startup.mps", "x");
    tree.write("cd/RSC/movie.rsc", "x");
    tree.mkdir("game/bin");
    ASSERT_EQ(::chdir(tree.host("game/bin").c_str()), 0);
    win::setDriveFolder('D', tree.host("cd").c_str());
    QZPathClear();
    QZPathSetSearchLastDir(1);
    for (const char* dir :
         {"scripts\\", "RSC\\", "..\\scripts\\", "..\\RSC\\", "D:\\scripts\\", "D:\\RSC\\"})
        QZPathAddDirectory(dir, 1);
    EXPECT_EQ(resolve("Startup.mps"), "..\\scripts\\Startup.mps");
    EXPECT_EQ(resolve("movie.rsc"), "D:\\RSC\\movie.rsc");
    EXPECT_EQ(resolve("nowhere.rsc"), "<null>");
    QZPathClear();
    QZPathSetSearchLastDir(0);
    win::setDriveFolder('D', nullptr);
}

} // namespace
