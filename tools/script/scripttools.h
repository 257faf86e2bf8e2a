// Script tools shared by the commands and the tests: the disassembler, the mock classes and
// global functions, and a headless runner on the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QZApp;
class YThread;

namespace scripttools {

// A headless host and, unless one exists, the application object that streams need;
// the application is destroyed with this.
class HeadlessApp {
public:
    HeadlessApp();
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

private:
    QZApp* made = nullptr;
};

// One line per instruction: index, name, operands (jump targets as "-> N").
std::string disassemble(const YThread& thread);

// Registers the class "Mock" (data "value"; methods "default", "run" [ms] (completion and
// "finished" after ms), "fire" event, "finish", "fireOnDelete"; events "mouseDown",
// "finished", "hit") and the global functions "Echo", "Add", "Fire", "Delete",
// "Click" and "Finish" (once per process).
void registerMocks();
// Mock objects whose "run" delay has passed fire their completion and "finished".
void tickMocks(std::uint32_t now);
// Mocks alive now.
std::int32_t liveMocks();

struct RunOptions {
    std::uint32_t maxMs = 60000; // virtual time before the run stops
    std::uint32_t stepMs = 10;   // virtual time per scheduler pass
    std::int32_t budget = 0;     // instructions per turn; 0 keeps the default
};

struct RunResult {
    bool loaded = false;
    std::uint32_t elapsedMs = 0;
    // debug.txt as written by the run: say lines, trace and "ALERT: " lines.
    std::vector<std::string> lines;
};

// Runs the script headless in the current folder to quiescence (no script runnable and
// nothing pending) or maxMs. Other scripts are looked up beside it.
RunResult runScript(const std::string& script, const RunOptions& options);

} // namespace scripttools
