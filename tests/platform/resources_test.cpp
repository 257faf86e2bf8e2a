// The program's own resources and resource modules.
#include "rsclib.h"
#include "temptree.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

using namespace win;

namespace {

// Takes one name from an enumeration and appends it to the vector whose address travels in param.
// A name can be a small integer in pointer form rather than text, so IS_INTRESOURCE must be tested
// before the string is built. Id 7 becomes "#7", and text is copied as it stands.
BOOL collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* out = reinterpret_cast<std::vector<std::string>*>(param);
    out->push_back(IS_INTRESOURCE(name)
                       ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                       : std::string(name));
    return TRUE;
}

// Drops the module and passes the type on as a name, so numeric types get the same form:
// RT_CURSOR, which is 1, is collected as "#1".
BOOL collectType(HMODULE, LPSTR type, LONG_PTR param) {
    return collectName(nullptr, nullptr, type, param);
}

TEST(Resources, ProgramTableFindLockAndEnumerate) {
    static const char wave[] = "RIFF....";
    static const char text[] = "hello";
    // One type is spelt in two cases, and the ids are out of order, so the listings below show
    // both merging and sorting.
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
    // The locked pointer is the address of the registered array itself, not of a copy, so the
    // bytes must outlive the registration.
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), wave);
    EXPECT_NE(FindResourceA(nullptr, "NAMED", "WAVE"), nullptr);
    // A string of "#" and digits stands for the integer id, so this finds the entry made with
    // MAKEINTRESOURCE(7).
    EXPECT_NE(FindResourceA(nullptr, "#7", "WAVE"), nullptr);
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCE(5), RT_CURSOR), nullptr);
    // RT_CURSOR is an integer type. The text "CURSOR" is another type, which the table lacks.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(5), "CURSOR"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(6), "WAVE"), nullptr);

    std::vector<std::string> names;
    EXPECT_TRUE(
        EnumResourceNamesA(nullptr, "WAVE", collectName, reinterpret_cast<LONG_PTR>(&names)));
    // Both spellings of the type count as one. Names come first, in upper case, then ids by value:
    // 7 before 1000, though 1000 was registered first.
    EXPECT_EQ(names, (std::vector<std::string>{"NAMED", "#7", "#1000"}));
    std::vector<std::string> types;
    EXPECT_TRUE(EnumResourceTypesA(nullptr, collectType, reinterpret_cast<LONG_PTR>(&types)));
    EXPECT_EQ(types, (std::vector<std::string>{"WAVE", "#1"}));

    unregisterResources(id);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(1000), "WAVE"), nullptr);
    // With its entries gone the type has no names, so the enumeration fails without running the
    // callback. That is why a null param does no harm here.
    EXPECT_FALSE(EnumResourceNamesA(nullptr, "WAVE", collectName, 0));
}

TEST(Resources, OnlyTheProgramsOwnModuleHasResources) {
    static const char bytes[] = "x";
    static const ResourceEntry table[] = {{"TEXT", MAKEINTRESOURCE(1), bytes, 1}};
    int id = registerResources(table, 1);
    EXPECT_NE(FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1), "TEXT"), nullptr);
    // The address of this variable serves as a non-null handle that belongs to no module.
    static char other;
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&other), MAKEINTRESOURCE(1), "TEXT"),
              nullptr);
    unregisterResources(id);
}

TEST(Resources, LibraryListingsAreInNameOrderThenNumbersAscending) {
    fixtures::RscLibrary lib;
    // Builds one entry with three bytes of data. Numbered entries leave the name empty, and named
    // ones pass id 0.
    auto res = [](std::uint16_t id, std::string name) {
        fixtures::RscResource r;
        r.id = id;
        r.name = std::move(name);
        r.data = {1, 2, 3};
        return r;
    };
    // File order differs from the listing order on purpose.
    lib.types.push_back({0, "zeta", {res(1, "")}});
    lib.types.push_back({10, "", {res(1, "")}});
    lib.types.push_back(
        {0,
         "Alpha",
         {res(30, ""), res(0, "beta"), res(5, ""), res(0, "ALPHA2"), res(0, "alpha1")}});
    lib.types.push_back({2, "", {res(1, "")}});
    // The same library is built in both layouts, and each must give the same listing.
    for (const bool nameTable : {false, true}) {
        SCOPED_TRACE(nameTable ? "name table" : "plain");
        lib.nameTable = nameTable;
        fixtures::Bytes image;
        ASSERT_TRUE(fixtures::buildRscLibrary(lib, image));
        TempTree tree;
        ASSERT_TRUE(fixtures::writeFileBytes(tree.host("order.dll"), image));
        HMODULE m = LoadLibraryA(tree.win("order.dll").c_str());
        ASSERT_NE(m, nullptr);
        std::vector<std::string> types;
        EXPECT_TRUE(EnumResourceTypesA(m, collectType, reinterpret_cast<LONG_PTR>(&types)));
        // Ids are compared as numbers, so 2 precedes 10, which a text comparison would reverse.
        EXPECT_EQ(types, (std::vector<std::string>{"Alpha", "zeta", "#2", "#10"}));
        std::vector<std::string> names;
        EXPECT_TRUE(
            EnumResourceNamesA(m, "ALPHA", collectName, reinterpret_cast<LONG_PTR>(&names)));
        // The order ignores case: by plain bytes "ALPHA2" would precede "alpha1". Unlike the
        // program's own table, a library keeps the spelling of its file.
        EXPECT_EQ(names, (std::vector<std::string>{"alpha1", "ALPHA2", "beta", "#5", "#30"}));
        FreeLibrary(m);
    }
}

TEST(Resources, LibrariesAreNeverLoadedAsCode) {
    EXPECT_EQ(LoadLibraryA("C:\\no\\such.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    TempTree tree;
    // This file exists but is no valid image, so the error differs from that of a missing file.
    tree.write("plain.dll", "MZ but nothing more");
    EXPECT_EQ(LoadLibraryA(tree.win("plain.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// Whether the host's loader holds the shared object now.
bool loaded(const std::string& host) {
    // RTLD_NOLOAD finds the object only if it is already resident, but success still adds a
    // reference. Without the dlclose, this check would itself keep the module loaded.
    void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(Resources, CodeLoadsOnlyFromTheProgramsFolder) {
    const std::string beside = BRIVAL_TEST_CODE_MODULE;
    // The load count of 1 and the final unload below hold only if nothing has the module loaded at
    // the start.
    ASSERT_FALSE(loaded(beside));
    HMODULE m = LoadLibraryA(windowsPath(beside).c_str());
    ASSERT_NE(m, nullptr);
    using Loads = int (*)();
    const auto loads = reinterpret_cast<Loads>(GetProcAddress(m, "codeModuleLoads"));
    ASSERT_NE(loads, nullptr);
    EXPECT_EQ(loads(), 1);
    EXPECT_EQ(GetProcAddress(m, "noSuchFunction"), nullptr);
    EXPECT_EQ(FindResourceA(m, MAKEINTRESOURCE(1), RT_RCDATA), nullptr);
    // Loaded again, spelt in another case: the same module, its code run once.
    const std::string folder = beside.substr(0, beside.rfind('/'));
    HMODULE again = LoadLibraryA(windowsPath(folder + "/codemodule.DLL").c_str());
    EXPECT_EQ(again, m);
    EXPECT_EQ(loads(), 1);
    // Both handles are equal, but each load needs its own free. The first leaves the code
    // resident, the second unloads it, and a third fails. The loads pointer must not be called
    // after the second.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(loaded(beside)) << "one load is left";
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_FALSE(loaded(beside));
    EXPECT_FALSE(FreeLibrary(m));

    // The same file anywhere else is never run, also when the path passes through the
    // program's folder.
    TempTree tree;
    std::filesystem::copy_file(beside, tree.host("CodeModule.dll"));
    // Adds one "/.." for each slash in the folder, which climbs to the root: "/a/b" becomes
    // "/a/b/../..". The copy's full path is then appended, so the result starts with the program's
    // folder but ends outside it.
    std::string up = folder;
    for (char c : folder)
        if (c == '/')
            up += "/..";
    for (const std::string& path :
         {tree.win("CodeModule.dll"), windowsPath(up + tree.host("CodeModule.dll"))}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
        EXPECT_FALSE(loaded(tree.host("CodeModule.dll")));
    }
}

} // namespace
