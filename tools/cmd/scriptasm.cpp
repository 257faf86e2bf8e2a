// scriptasm SCRIPT [--save COMPILED]: compiles a script and prints its code; with --save
// also writes the compiled form. Exit status 1 when it does not compile.
#include <cstdio>
#include <cstring>
#include <string>

#include "rthread.h"
#include "scripttools.h"

namespace {

// Compiles a script by constructing a thread on it, then prints the disassembly of that thread
// and, if asked, saves its compiled form. The headless app and the mocks are set up before the
// thread, because its construction already does the loading.
const char kUsage[] =
    "usage: scriptasm SCRIPT [--save COMPILED]\n"
    "  prints the script's compiled code, one instruction a line: its index, opcode and\n"
    "  operands ([name] for each, -> N for a jump's target); the shapes are described in\n"
    "  trinkets/include/rthread.h\n"
    "  --save COMPILED  also writes the compiled script\n";

} // namespace

int main(int argc, char** argv) {
    const char* script = nullptr;
    const char* save = nullptr;
    // Help gets a pass of its own, so it wins wherever it stands, even after other arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            save = argv[++i];
        else
            script = argv[i];
    }
    if (!script) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    scripttools::HeadlessApp app;
    scripttools::registerMocks();
    YThread thread(script, nullptr);
    if (!thread.loaded) {
        std::fprintf(stderr, "%s\n", YThread::lastReport().message.c_str());
        return 1;
    }
    std::fputs(scripttools::disassemble(thread).c_str(), stdout);
    // The listing is already printed by now, so a failed save changes the exit status but does not
    // lose it.
    if (save && !thread.saveCompiled(save)) {
        std::fprintf(stderr, "cannot write %s\n", save);
        return 1;
    }
    return 0;
}
