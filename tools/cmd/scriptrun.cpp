// scriptrun [--ms N] [--step N] [--budget N] SCRIPT: runs a script headless on the virtual
// clock with the mock classes and functions, in the current folder, and prints its
// debug.txt: the say lines, the trace and the alerts ("ALERT: ", line breaks as \n).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripttools.h"

namespace {

const char kUsage[] =
    "usage: scriptrun [--ms N] [--step N] [--budget N] SCRIPT\n"
    "  runs the script headless on a virtual clock with the mock classes and functions, in\n"
    "  the current folder, until nothing is left to run, and prints its debug.txt: the say\n"
    "  lines, the trace and the alerts (as ALERT: lines)\n"
    "  --ms N      virtual milliseconds before the run stops (60000)\n"
    "  --step N    virtual milliseconds a scheduler pass, at least 1 (10)\n"
    "  --budget N  instructions a turn (0: the engine's own)\n";

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    scripttools::RunOptions options;
    const char* script = nullptr;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](std::uint32_t& out) {
            if (i + 1 < argc)
                out = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        };
        if (std::strcmp(argv[i], "--ms") == 0) {
            number(options.maxMs);
        } else if (std::strcmp(argv[i], "--step") == 0) {
            number(options.stepMs);
        } else if (std::strcmp(argv[i], "--budget") == 0) {
            std::uint32_t b = 0;
            number(b);
            options.budget = static_cast<std::int32_t>(b);
        } else {
            script = argv[i];
        }
    }
    if (!script || options.stepMs == 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    scripttools::RunResult r = scripttools::runScript(script, options);
    for (const std::string& line : r.lines)
        std::printf("%s\n", line.c_str());
    return r.loaded ? 0 : 1;
}
