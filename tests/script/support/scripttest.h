// Shared set-up of the script-thread tests: a temporary current folder, a headless host
// with its virtual clock and the application object, the mock classes, helpers to write
// scripts, make threads, run scheduler passes and read debug.txt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rthread.h"
#include "scripttools.h"
#include "win/headless.h"

namespace scripttest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& name);
// The lines of debug.txt (none when it does not exist).
std::vector<std::string> debugLines();

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the script as main.mps (or the name) and makes a thread on it, started when it
    // loaded.
    YThread* thread(const std::string& text, const std::string& name = "main.mps");
    // Advances the clock by ms, runs one scheduler pass and the mocks' timers.
    void pass(std::uint32_t ms = 10);
    void passes(int n, std::uint32_t ms = 10);
    // Texts of the alerts shown since the last call.
    std::vector<std::string> alerts();
    std::string var(const char* name);

    TempFolder folder;
    std::unique_ptr<scripttools::HeadlessApp> app;
    win::HeadlessHost* host = nullptr;
    std::vector<std::unique_ptr<YThread>> threads;
    std::size_t alertsSeen = 0;
};

} // namespace scripttest
