// The resource-library writer: manifests, layout and the format's limits.
#include "rsclib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using fixtures::Bytes;

// Joins two bytes with the low one first, so the bytes 0x4D 0x5A read as 0x5A4D. The caller must
// make sure that at + 1 is still inside b.
std::uint16_t u16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(RscManifest, ReadsEveryStatementAndSource) {
    std::string dir = std::filesystem::temp_directory_path().string();
    std::string dataFile = dir + "/rsclib-test-data.bin";
    {
        // The inner block closes the stream, so the four bytes are on disk before the parser opens
        // the file.
        std::ofstream out(dataFile, std::ios::binary);
        out << "DATA";
    }
    // The file statement gives a bare file name; it is found only because dir is passed to the
    // parser as the folder to look in.
    std::string text = "# a comment\n"
                       "module SOUNDS\n"
                       "shift 2\n"
                       "nametable\n"
                       "type WAVE\n"
                       "  resource 1000 file rsclib-test-data.bin\n"
                       "  resource SPEECH text hello world\n"
                       "type #2\n"
                       "  resource 5 hex 01 ff 7A\n"
                       "  resource 6 fill 3 0x41\n"
                       "  resource 7 pattern 4\n";
    fixtures::RscLibrary lib;
    std::string error;
    ASSERT_TRUE(fixtures::parseRscManifest(text, dir, lib, error)) << error;
    EXPECT_EQ(lib.moduleName, "SOUNDS");
    EXPECT_EQ(lib.shift, 2);
    EXPECT_TRUE(lib.nameTable);
    ASSERT_EQ(lib.types.size(), 2u);
    EXPECT_EQ(lib.types[0].name, "WAVE");
    EXPECT_EQ(lib.types[0].resources[0].data, (Bytes{'D', 'A', 'T', 'A'}));
    EXPECT_EQ(lib.types[0].resources[1].name, "SPEECH");
    EXPECT_EQ(
        std::string(lib.types[0].resources[1].data.begin(), lib.types[0].resources[1].data.end()),
        "hello world");
    // A type written as "#2" is kept by its number, while "WAVE" above is kept by its name.
    EXPECT_EQ(lib.types[1].number, 2);
    EXPECT_EQ(lib.types[1].resources[0].data, (Bytes{0x01, 0xFF, 0x7A}));
    EXPECT_EQ(lib.types[1].resources[1].data, (Bytes{'A', 'A', 'A'}));
    // A pattern of n bytes holds rising multiples of 7, so 4 gives 7, 14, 21, 28.
    EXPECT_EQ(lib.types[1].resources[2].data, (Bytes{7, 14, 21, 28}));
    std::filesystem::remove(dataFile);
}

TEST(RscManifest, RejectsBadStatements) {
    const char* bad[] = {
        "resource 1 text x\n",            // before any type
        "type WAVE\nresource 0 text x\n", // id out of range
        "type WAVE\nresource 40000 text x\n",
        "type #0\n",
        "type WAVE\nresource 1 file /no/such/file\n",
        "type WAVE\nresource 1 hex zz\n",
        "shift 16\n",
        "frobnicate\n",
        "type WAVE\nresource 1 paint 3\n",
    };
    // Each text gets a fresh library and error string, so no entry can pass on what an earlier one
    // left behind. The message has to say which line was refused.
    for (const char* text : bad) {
        fixtures::RscLibrary lib;
        std::string error;
        EXPECT_FALSE(fixtures::parseRscManifest(text, ".", lib, error)) << text;
        EXPECT_NE(error.find("line "), std::string::npos) << text;
    }
}

TEST(RscWriter, HeadersTableAndAlignedData) {
    fixtures::RscLibrary lib;
    lib.shift = 4;
    lib.moduleName = "LIB";
    // One type holds both kinds of resource: the first goes by the number 1000, the second has
    // number 0 and goes by its name. Their 20 and 3 bytes each leave a unit partly filled.
    lib.types.push_back({0, "ASEQ", {{1000, {}, Bytes(20, 0xAA)}, {0, "NAMED", Bytes(3, 0xBB)}}});
    Bytes image;
    fixtures::RscLayout layout;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image, nullptr, &layout));
    // The image starts with a DOS header, whose first bytes are "MZ". A value of 64 or more at
    // offset 24 is the customary sign that offset 60 leads to a newer header, here the one marked
    // "NE".
    EXPECT_EQ(u16(image, 0), 0x5A4D);
    EXPECT_GE(u16(image, 24), 64);
    std::size_t nh = image[60] | (image[61] << 8);
    EXPECT_EQ(u16(image, nh), 0x454E);
    // Offsets 36 and 38 of the NE header locate the resource table and the resident-name table,
    // both counted from that header. The names follow the resources directly, so the difference of
    // the two is the table's length.
    std::size_t table = nh + u16(image, nh + 36);
    EXPECT_EQ(table, layout.table);
    EXPECT_EQ(u16(image, nh + 38) - u16(image, nh + 36), layout.tableLength);
    EXPECT_EQ(u16(image, table), 4);
    std::size_t rec = layout.firstType;
    std::uint16_t nameAt = u16(image, rec);
    // With the high bit clear, the type word is an offset from the start of the table to a string
    // that begins with its length: a 4, then "ASEQ".
    EXPECT_EQ(nameAt & 0x8000, 0);
    EXPECT_EQ(image[table + nameAt], 4);
    EXPECT_EQ(std::string(image.begin() + table + nameAt + 1, image.begin() + table + nameAt + 5),
              "ASEQ");
    EXPECT_EQ(u16(image, rec + 2), 2);
    // Resources start on 16-byte units and are padded to whole units.
    for (std::size_t i = 0; i < 2; ++i) {
        // A type record takes 8 bytes and each resource entry after it 12, so the two entries are
        // at rec + 8 and rec + 20.
        std::size_t r = rec + 8 + 12 * i;
        EXPECT_EQ(std::size_t{u16(image, r)} << 4, layout.dataOffsets[i]);
        EXPECT_EQ(layout.dataOffsets[i] % 16, 0u);
    }
    EXPECT_EQ(u16(image, rec + 8 + 2), 2); // 20 bytes: two units
    // A set high bit marks a number instead of a name offset, which leaves 15 bits for the id.
    EXPECT_EQ(u16(image, rec + 8 + 6), 0x8000 | 1000);
    EXPECT_EQ(u16(image, rec + 20 + 6) & 0x8000, 0); // the named one points at its name
    EXPECT_EQ(image.size() % 16, 0u);
    // The resident-name table carries the module name.
    std::size_t names = nh + u16(image, nh + 38);
    EXPECT_EQ(image[names], 3);
    EXPECT_EQ(std::string(image.begin() + names + 1, image.begin() + names + 4), "LIB");
}

TEST(RscWriter, ChecksTheUnitLimits) {
    struct Case {
        const char* what;
        fixtures::RscLibrary lib;
    };
    auto one = [](int shift, std::size_t bytes, std::size_t count = 1) {
        fixtures::RscLibrary lib;
        lib.shift = shift;
        fixtures::RscType t{0, "WAVE", {}};
        // The modulo keeps the ids between 1 and 32767 even for 70000 entries, so an id out of
        // range is not what makes that case fail.
        for (std::size_t i = 0; i < count; ++i)
            t.resources.push_back({static_cast<std::uint16_t>(i % 0x7FFF + 1), {}, Bytes(bytes)});
        lib.types.push_back(t);
        return lib;
    };
    fixtures::RscLibrary badType;
    badType.types.push_back({0, "", {}});
    fixtures::RscLibrary badShift = one(16, 1);
    // Offsets, lengths and counts are 16-bit fields, so they end at 65535. With shift 0 a unit is
    // one byte: the third block of 40000 bytes would start beyond 80000, and a length of 70000
    // does not fit either. The 70000 empty resources overflow the count alone.
    const Case cases[] = {
        {"offset past shift 0 units", one(0, 40000, 3)},
        {"length past shift 0 units", one(0, 70000)},
        {"too many resources", one(4, 0, 70000)},
        {"type number 0", badType},
        {"shift 16", badShift},
    };
    for (const Case& c : cases) {
        Bytes image;
        std::string error;
        EXPECT_FALSE(fixtures::buildRscLibrary(c.lib, image, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    Bytes image;
    // The length refused at shift 0 is accepted here, since 70000 / 16 is 4375 units.
    EXPECT_TRUE(fixtures::buildRscLibrary(one(4, 70000), image)); // fits in 16-byte units
}

TEST(RscMutations, EachBreaksTheImage) {
    fixtures::RscLibrary lib;
    lib.types.push_back({0, "ASEQ", {{1, {}, Bytes(10, 1)}}});
    Bytes image;
    fixtures::RscLayout layout;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image, nullptr, &layout));
    for (fixtures::RscMutation m : fixtures::allRscMutations()) {
        // Every mutation starts from the intact image, so the damage does not add up. It must
        // change bytes in place: with the size unchanged, the layout's offsets still apply to the
        // result.
        Bytes bad = fixtures::mutateRscLibrary(image, layout, m);
        EXPECT_EQ(bad.size(), image.size()) << fixtures::rscMutationName(m);
        EXPECT_NE(bad, image) << fixtures::rscMutationName(m);
    }
}

} // namespace
