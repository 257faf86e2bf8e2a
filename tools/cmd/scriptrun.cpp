// scriptrun [--ms N] [--step N] [--budget N] SCRIPT: runs a script headless on the virtual
// clock with the mock classes and functions, in the current folder, and prints its
// debug.txt: the say lines, the trace and the alerts ("ALERT: ", line breaks as \n).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripttools.h"

int main(int argc, char** argv) {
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
        std::fprintf(stderr, "usage: scriptrun [--ms N] [--step N] [--budget N] SCRIPT\n");
        return 2;
    }
    scripttools::RunResult r = scripttools::runScript(script, options);
    for (const std::string& line : r.lines)
        std::printf("%s\n", line.c_str());
    return r.loaded ? 0 : 1;
}
