// Script values: classification of names, reading and writing, expressions.
#include "qzscrptb.h"
#include "rvar.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Heap : ::testing::Test {
    YHeap& heap = YHeap::instance();
    void SetUp() override {
        heap.clear();
        heap.setUp();
    }
    void TearDown() override { heap.clear(); }
    YVariable& var(const char* name) { return *heap.at(heap.findOrAdd(name)); }
    // The text an operand reads as.
    std::string read(const char* operand) {
        const std::int32_t index =
            heap.compileOperand(operand, static_cast<std::int32_t>(std::strlen(operand)));
        return index < 0 ? std::string("<error>") : heap.at(index)->getString();
    }
};

TEST_F(Heap, FixedVariablesAfterSetUp) {
    EXPECT_EQ(heap.at(0)->name, "SYSTEM");
    EXPECT_EQ(heap.at(0)->getString(), "WIN");
    EXPECT_EQ(heap.at(1)->ownership, YVariable::kAlias);
    EXPECT_EQ(heap.at(2)->name, "RESULT");
    EXPECT_EQ(read("7/2"), "3.5");
}

} // namespace
