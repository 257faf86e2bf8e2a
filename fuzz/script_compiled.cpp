// The compiled-script reader over arbitrary bytes (both byte orders): every file is either
// refused or gives code whose every operand list and jump stays in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzzapp.h"
#include "qzistream.h"
#include "rthread.h"
#include "rvar.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzHeadlessApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes[0] = (bytes[0] & 1) ? 1 : 2;
    QZIStreamMem stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    YThread thread(&stream);
    if (!thread.loaded)
        return 0;
    const std::int32_t vars = YHeap::instance().getCount();
    for (std::int16_t o : thread.operands)
        if (o < -1 || o >= vars)
            std::abort();
    for (const YInstruction& in : thread.code)
        if ((in.op == kOpJump || in.op == kOpJumpIfFalse) &&
            (in.operand < 0 || in.operand >= static_cast<std::int32_t>(thread.code.size())))
            std::abort();
    // Reading every variable's value must be safe too.
    for (std::int32_t i = 0; i < vars; ++i)
        YHeap::instance().at(i)->getString();
    return 0;
}
