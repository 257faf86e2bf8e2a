// Every command-line tool answers --help with its usage on stdout and exit status 0, and writes
// no file; a missing argument still fails with the usage on stderr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs each listed tool through the shell in an empty temporary folder and checks its exit status,
// its text and that asking for help leaves no file there. run() captures only what reaches the
// command's stdout, so the redirections in each command line decide which stream is examined.
struct Outcome {
    int status = -1;
    std::string out;
};

// The status stays -1 when the pipe cannot be opened or the command does not exit normally, so it
// can match neither the 0 nor the 2 expected below.
Outcome run(const std::string& command) {
    Outcome r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    char buf[512];
    std::size_t n = 0;
    // Reads to the end of the output before pclose, so a tool with much to say is not cut off by a
    // closed pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        r.out.append(buf, n);
    }
    const int w = pclose(p);
    // pclose answers a wait status, not the exit code, so the code must be extracted.
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

TEST(Tools, HelpShowsTheUsageAndWritesNothing) {
    struct Case {
        const char* tool;
        const char* mentions; // a value the usage names
    };
    const Case cases[] = {{"makebitmap", "8, 16, 24 or 32"}, {"makecursor", "group ID"},
                          {"makefont", "-sample"},           {"makemenu", "OUTPUT"},
                          {"makesound", "riff|snd1|snd2"},   {"makettf", "FAMILY"},
                          {"restable", "MANIFEST"},          {"rsclib", "MANIFEST"},
                          {"makeart", "DESCRIPTION"},        {"tocp1252", "Windows-1252"},
                          {"scriptasm", "--save COMPILED"},  {"scriptrun", "--budget N"}};
    // The process ID keeps test programs running at the same time out of each other's folder,
    // which would upset the emptiness check.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brival-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string tool = std::string(BRIVAL_TOOLS_DIR) + "/" + c.tool;
        for (const char* ask : {"--help", "-h"}) {
            // The cd makes a file written under a relative name land in the folder checked below.
            const Outcome r = run("cd '" + dir.string() + "' && '" + tool + "' " + ask + " 2>&1");
            EXPECT_EQ(r.status, 0) << ask;
            // rfind with position 0 matches only at the start, so nothing may be printed before
            // the usage.
            EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a file was written";
        // The order of redirections matters: stderr is joined to the pipe first, then stdout alone
        // is dropped. Reversed, both would be lost.
        const Outcome bare = run("cd '" + dir.string() + "' && '" + tool + "' 2>&1 >/dev/null");
        EXPECT_EQ(bare.status, 2);
        EXPECT_EQ(bare.out.rfind("usage: ", 0), 0u) << bare.out;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
