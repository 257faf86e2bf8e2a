// Classification of script words: each line becomes a variable (plain, literal, compound,
// substring), which is then written and read in every way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rvar.h"

// Splits the input at newlines and puts each word through one shared variable heap, so a later
// word meets the variables that earlier ones left there. The heap is cleared and set up before the
// first word.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    YHeap& heap = YHeap::instance();
    heap.clear();
    heap.setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    // The <= lets an empty last word through: "a\n" gives "a" at 0 and "" at 2, then start is 3
    // and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::int32_t index = heap.findOrAdd(word);
        YVariable* v = heap.at(index);
        if (v == nullptr || v->kind < YVariable::kPlain || v->kind > YVariable::kSubstring)
            std::abort();
        v->getString();
        v->getInt();
        v->getDouble();
        v->target().set(word);
        v->getString();
        heap.newElement(index);
        heap.dropElements(index);
        YVariable copy(word, nullptr);
        copy.copyValue(*v);
        start = end + 1;
    }
    heap.clear();
    return 0;
}
