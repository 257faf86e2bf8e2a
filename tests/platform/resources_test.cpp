// The program's own resources and resource modules.
#include "temptree.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win;

namespace {

BOOL collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* out = reinterpret_cast<std::vector<std::string>*>(param);
    out->push_back(IS_INTRESOURCE(name)
                       ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                       : std::string(name));
    return TRUE;
}

BOOL collectType(HMODULE, LPSTR type, LONG_PTR param) {
    return collectName(nullptr, nullptr, type, param);
}

TEST(Resources, ProgramTableFindLockAndEnumerate) {
    static const char wave[] = "RIFF....";
    static const char text[] = "hello";
    static const ResourceEntry table[] = {
        {"WAVE", MAKEINTRESOURCE(1000), wave, 8},
        {"wave", MAKEINTRESOURCE(7), wave, 4},
        {"WAVE", "Named", text, 5},
        {RT_CURSOR, MAKEINTRESOURCE(5), text, 3},
    };
    int id = registerResources(table, std::size(table));

    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCE(1000), "Wave");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 8u);
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), wave);
    EXPECT_NE(FindResourceA(nullptr, "NAMED", "WAVE"), nullptr);
    EXPECT_NE(FindResourceA(nullptr, "#7", "WAVE"), nullptr);
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCE(5), RT_CURSOR), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(5), "CURSOR"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(6), "WAVE"), nullptr);

    std::vector<std::string> names;
    EXPECT_TRUE(
        EnumResourceNamesA(nullptr, "WAVE", collectName, reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(names, (std::vector<std::string>{"NAMED", "#7", "#1000"}));
    std::vector<std::string> types;
    EXPECT_TRUE(EnumResourceTypesA(nullptr, collectType, reinterpret_cast<LONG_PTR>(&types)));
    EXPECT_EQ(types, (std::vector<std::string>{"WAVE", "#1"}));

    unregisterResources(id);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(1000), "WAVE"), nullptr);
    EXPECT_FALSE(EnumResourceNamesA(nullptr, "WAVE", collectName, 0));
}

TEST(Resources, OnlyTheProgramsOwnModuleHasResources) {
    static const char bytes[] = "x";
    static const ResourceEntry table[] = {{"TEXT", MAKEINTRESOURCE(1), bytes, 1}};
    int id = registerResources(table, 1);
    EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1), "TEXT"), nullptr);
    static char other;
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&other), MAKEINTRESOURCE(1), "TEXT"),
              nullptr);
    unregisterResources(id);
}

TEST(Resources, LibrariesAreNeverLoadedAsCode) {
    EXPECT_EQ(LoadLibraryA("C:\\no\\such.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    TempTree tree;
    tree.write("plain.dll", "MZ but nothing more");
    EXPECT_EQ(LoadLibraryA(tree.win("plain.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

} // namespace
