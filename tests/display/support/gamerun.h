// The real program with the sample game on the sdl backend, for the display tests: a test
// run again on an X server of its own, the game copied to a folder of the run, the program
// started there, its window found, its log read, its end awaited.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sdltest.h"

#ifndef BRIVAL_PROGRAM
#error "the program's path is given by the build"
#endif

namespace gamerun {

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::size_t countOf(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// Waits until the log holds the line n times.
inline bool waitFor(const std::string& path, const std::string& line, std::size_t n = 1,
                    int seconds = 20) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (countOf(readAll(path), line) >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The tests the filter names, run again on an X server of their own (sdltest::ranOnOwnX).
inline bool ranOnOwnX(const char* filter) {
    return sdltest::ranOnOwnX(filter);
}

// The sample game copied to a fresh folder of this run, without a log or data file.
inline std::filesystem::path copyGame(const char* name) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (name + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(BRIVAL_SAMPLE_CONTENT, folder, fs::copy_options::recursive);
    fs::remove(folder / "brivalog.txt");
    fs::remove(folder / "BRIVAL.DAT");
    return folder;
}

// The program started in the folder in a window at scale 1, without sound; its process. A
// single instance meets the other copies started in the folder (their socket is in its "run").
inline pid_t startGame(const std::filesystem::path& folder, bool singleInstance = false) {
    const std::filesystem::path run = folder / "run";
    if (singleInstance) {
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(3);
        setenv("BRIVAL_BACKEND", "sdl", 1);
        setenv("BRIVAL_SCALE", "1", 1);
        setenv("BRIVAL_SINGLE_INSTANCE", singleInstance ? "1" : "0", 1);
        if (singleInstance)
            setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(BRIVAL_PROGRAM, "brivalos", static_cast<char*>(nullptr));
        _exit(4);
    }
    return child;
}

// The X id of the program's visible window, as xdotool prints it; empty when there is none.
inline std::string windowOf(pid_t child) {
    const std::string find = "xdotool search --sync --onlyvisible --pid " + std::to_string(child) +
                             " 2>/dev/null | head -1";
    std::string window;
    FILE* p = popen(find.c_str(), "r");
    char id[64] = "";
    if (p && std::fgets(id, sizeof id, p))
        window = id;
    if (p)
        pclose(p);
    while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
        window.pop_back();
    return window;
}

// Waits up to ten seconds for the program to end (then kills it); true when it ended by itself
// with exit status 0.
inline bool endedWell(pid_t child) {
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace gamerun
