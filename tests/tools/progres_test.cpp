// Resources compiled into the program from a manifest at build time.
#include "win/resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Looks up resources that the test itself never registers, by numeric and by text type and name,
// and compares their size and bytes with what is expected.
TEST(CompiledResources, AreThereBeforeMain) {
    struct Case {
        win::LPCSTR type;
        win::LPCSTR name;
        const char* bytes;
        win::DWORD size;
    };
    const Case cases[] = {
        {"TEXT", win::MAKEINTRESOURCEA(128), "Startup text", 12},
        {win::MAKEINTRESOURCEA(5), win::MAKEINTRESOURCEA(129), "\x01\x02\xff", 3},
        {"wave", "CHIME", "RIFF", 4},
    };
    for (const Case& c : cases) {
        // FindResourceA takes the name before the type, the reverse of the struct's order.
        win::HRSRC found = win::FindResourceA(nullptr, c.name, c.type);
        ASSERT_NE(found, nullptr);
        // The size must agree before memcmp reads that many bytes.
        ASSERT_EQ(win::SizeofResource(nullptr, found), c.size);
        EXPECT_EQ(
            0, std::memcmp(win::LockResource(win::LoadResource(nullptr, found)), c.bytes, c.size));
    }
}

} // namespace
