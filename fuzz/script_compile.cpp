// The statement compiler over arbitrary text: it compiles or refuses with a report, and
// never overruns, recurses without bound or hangs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzzapp.h"
#include "qzistream.h"
#include "rthread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzHeadlessApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000)
        return 0;
    // Text only: the compiled form has its own target.
    if (size > 0 && (data[0] == 1 || data[0] == 2))
        return 0;
    QZIStreamMem stream(data, static_cast<std::int32_t>(size));
    YThread thread(&stream);
    if (thread.loaded && (thread.code.empty() || thread.code.back().op != kOpEnd))
        std::abort();
    return 0;
}
