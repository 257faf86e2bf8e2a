// Compiles arbitrary text and runs it for a few scheduler passes on the virtual clock with
// a small instruction budget: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "fuzzapp.h"
#include "qzistream.h"
#include "rthread.h"

namespace {
win::HeadlessHost* gHost = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gHost = &fuzzHeadlessApp();
    // say and the trace write their lines outside the working folder.
    YThread::setDebugFile("/tmp/fuzz_script_run_debug.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096 || (size > 0 && (data[0] == 1 || data[0] == 2)))
        return 0;
    YThread::resetModule();
    YThread::setInstructionBudget(2000);
    YThread::setSynchronousEvents(1);
    QZIStreamMem stream(data, static_cast<std::int32_t>(size));
    {
        YThread thread(&stream);
        thread.start();
        for (int pass = 0; pass < 40; ++pass) {
            gHost->advance(60);
            YThread::runAll();
        }
    }
    unlink("/tmp/fuzz_script_run_debug.txt");
    return 0;
}
