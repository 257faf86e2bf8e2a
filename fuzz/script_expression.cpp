// The expression compiler and evaluator over arbitrary text: every operand of a statement
// goes through them, and "$" compiles values at run time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rvar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    YHeap& heap = YHeap::instance();
    heap.clear();
    heap.setUp();
    // The first line gives a variable's value ("$v" reads it), the rest is the expression.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    const std::string value = newline == std::string::npos ? "" : text.substr(0, newline);
    const std::string expression = newline == std::string::npos ? text : text.substr(newline + 1);
    heap.at(heap.findOrAdd("v"))->set(value);
    scriptError = 0;
    const std::int32_t index =
        heap.compileOperand(expression.data(), static_cast<std::int32_t>(expression.size()));
    if (index < 0) {
        if (scriptError == 0)
            std::abort();
        return 0;
    }
    YVariable* v = heap.at(index);
    if (v == nullptr)
        std::abort();
    std::string out;
    const std::int32_t error = v->evaluate(out);
    if (error < 0 || error > 7)
        std::abort();
    // Reading it as text, as a number and as an object must hold too.
    v->getString();
    v->getInt();
    v->getDouble();
    v->getTrinket();
    heap.clear();
    return 0;
}
