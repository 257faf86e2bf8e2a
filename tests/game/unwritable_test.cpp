// The real program on the headless backend, started in a read-only copy of the sample game
// as a user whose home cannot be written (another user when the tests run as root, where
// permission bits stop no write): its saves fail and are told once, the log goes to the
// state folder or to standard error, and the data file saved before stays as it was.
#include "datafix.h"
#include "gametree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef BRIVAL_PROGRAM
#error "the program's path is given by the build"
#endif

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The save failure's alert, as the program's Windows-1252 text begins.
const std::string kSaveAlert =
    "[Alert]\nN\xe3o foi poss\xedvel salvar o progresso dos jogadores na "
    "pasta ";

class UnwritableFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Everyone may walk the tree; only what the test opens up may be written.
        fs::permissions(tree.host(""), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
        game = tree.host("game");
        fs::copy(BRIVAL_SAMPLE_CONTENT, game, fs::copy_options::recursive);
        fs::remove(fs::path(game) / "brivalog.txt");
        // A player saved before.
        saved = fixtures::dataFileBytes(fixtures::freshDataGlobals(),
                                        {fixtures::freshDataPlayer("ANA")});
        tree.write("game/BRIVAL.DAT", saved);
        fs::permissions(fs::path(game) / "BRIVAL.DAT",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(game, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        // A home that cannot be written.
        tree.mkdir("home");
        fs::permissions(tree.host("home"), fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        // The tree goes with the fixture.
        fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(tree.host("home"), fs::perms::owner_all, fs::perm_options::add);
    }

    // Runs the program in the copy until its first failed save is told, then ends it as
    // Ctrl+C does. False (with a reason) when no other user can be had.
    bool runGame(const char* stateHome, std::string& why) {
        const std::string errors = tree.host("stderr.txt");
        const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            why = "no file for the program's standard error";
            return false;
        }
        const pid_t child = fork();
        if (child == 0) {
            ::dup2(out, 2);
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                _exit(90);
            if (::chdir(game.c_str()) != 0)
                _exit(91);
            ::setenv("BRIVAL_BACKEND", "headless", 1);
            ::setenv("BRIVAL_SINGLE_INSTANCE", "0", 1);
            ::setenv("HOME", tree.host("home").c_str(), 1);
            ::unsetenv("XDG_DATA_HOME");
            if (stateHome)
                ::setenv("XDG_STATE_HOME", stateHome, 1);
            else
                ::unsetenv("XDG_STATE_HOME");
            ::execl(BRIVAL_PROGRAM, "brivalos", static_cast<char*>(nullptr));
            _exit(92);
        }
        ::close(out);
        if (child < 0) {
            why = "fork failed";
            return false;
        }
        bool told = false;
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 400 && !told && !ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            told = readAll(errors).find(kSaveAlert) != std::string::npos;
            ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        if (!ended) {
            ::kill(child, SIGINT);
            for (int i = 0; i < 400 && !ended; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                ended = ::waitpid(child, &status, WNOHANG) == child;
            }
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 90) {
            why = "cannot run as user 65534";
            return false;
        }
        exitedWell = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        stderrText = readAll(errors);
        return true;
    }

    GameTree tree;
    std::string game;
    std::string saved;
    std::string stderrText;
    bool exitedWell = false;
};

TEST_F(UnwritableFolder, TheLogGoesToTheStateFolder) {
    tree.mkdir("state");
    fs::permissions(tree.host("state"), fs::perms::all);
    std::string why;
    if (!runGame(tree.host("state").c_str(), why))
        GTEST_SKIP() << why;
    EXPECT_TRUE(exitedWell) << stderrText;
    // One alert, at the first failed save, naming the folder and the log.
    EXPECT_EQ(countOf(stderrText, kSaveAlert), 1u) << stderrText;
    const std::string log = tree.host("state/brivalos/brivalog.txt");
    EXPECT_NE(stderrText.find(kSaveAlert + game + ". "), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("Detalhes em " + log + "."), std::string::npos) << stderrText;
    // Every failure is logged: the transition's and the shutdown's.
    const std::string text = readAll(log);
    EXPECT_GE(countOf(text, "ERROR: World Memory - could not write "), 2u) << text;
    EXPECT_NE(text.find("(Permission denied); the file is unchanged"), std::string::npos);
    EXPECT_NE(text.find("Closing Log"), std::string::npos);
    // Nothing saved before is lost.
    EXPECT_EQ(readAll(fs::path(game) / "BRIVAL.DAT"), saved);
    EXPECT_FALSE(fs::exists(fs::path(game) / "BRIVAL.DAT.tmp"));
}

TEST_F(UnwritableFolder, WithNowhereToWriteTheLogGoesToStandardError) {
    std::string why;
    if (!runGame(nullptr, why))
        GTEST_SKIP() << why;
    EXPECT_TRUE(exitedWell) << stderrText;
    EXPECT_EQ(countOf(stderrText, kSaveAlert), 1u) << stderrText;
    EXPECT_EQ(stderrText.find("Detalhes em "), std::string::npos);
    EXPECT_NE(stderrText.find("Starting Logging"), std::string::npos);
    EXPECT_GE(countOf(stderrText, "ERROR: World Memory - could not write "), 2u) << stderrText;
    EXPECT_NE(stderrText.find("Closing Log"), std::string::npos);
    EXPECT_FALSE(fs::exists(tree.host("home/.local")));
    EXPECT_EQ(readAll(fs::path(game) / "BRIVAL.DAT"), saved);
}

} // namespace
