// Resource files and resources of the program's own module.
#include "drawingapp.h"
#include "qzistream.h"
#include "qzres.h"
#include "rsclib.h"
#include "temptree.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests how resource files are opened, how resources are found by number and type, how locks are
// counted, and what happens to resources and streams when their file is deleted first. The first
// group registers a small table as the program's own resources before each test and withdraws it
// afterwards; a null file or file name then leads to that table. The second group builds a library
// image in memory, writes it to a temporary tree and opens it by name. Status 0 means success in
// both groups, and the other values tell the failures apart.
class ProgramResources : public ::testing::Test {
protected:
    // The returned id is what TearDown needs to withdraw the table. The entries point to static
    // arrays, so their bytes outlast each test.
    void SetUp() override { id = win::registerResources(table, std::size(table)); }
    void TearDown() override { win::unregisterResources(id); }
    static constexpr char kWave[] = "RIFF-wave-bytes";
    static constexpr char kCursor[] = "cursor";
    // The full sizes include the closing zero: 16 bytes for the wave. The entries mix numbered and
    // named types and ids, because lookups by number and listings of ids must pass over the named
    // resources.
    const win::ResourceEntry table[4] = {
        {"WAVE", win::MAKEINTRESOURCEA(1000), kWave, sizeof kWave},
        {win::MAKEINTRESOURCEA(12), win::MAKEINTRESOURCEA(5), kCursor, sizeof kCursor},
        {"NAMED", "ONLYNAMES", kWave, 4},
        {"WAVE", "SPEECH", kWave, 3},
    };
    int id = 0;
};

TEST_F(ProgramResources, FilesOfTheProgramsOwnModule) {
    struct Case {
        const char* name;
        std::int32_t status;
    };
    FileTree tree;
    tree.write("notamodule.dll", "plain bytes");
    // A null or empty name stands for the program's own module and succeeds. A missing file gives
    // 7, and a file that is not a module gives 5.
    const std::vector<Case> cases = {
        {nullptr, 0}, {"", 0}, {"missing.dll", 7}, {"notamodule.dll", 5}};
    for (const Case& c : cases) {
        QZResFile file(c.name);
        EXPECT_EQ(file.status, c.status) << (c.name ? c.name : "null");
        EXPECT_EQ(file.module, nullptr);
        EXPECT_EQ(file.name, nullptr); // kept only for an opened named module
        // The module pointer is null in all four cases, so the file's status decides: after a
        // failed opening the search does not fall back to the program's own table, though that
        // holds this resource.
        QZRes res(1000, "WAVE", &file);
        EXPECT_EQ(res.status, c.status == 0 ? 0 : 1);
        EXPECT_EQ(res.size, c.status == 0 ? sizeof kWave : 0u);
    }
}

TEST_F(ProgramResources, FindsByNumberAndType) {
    struct Case {
        std::int32_t id;
        const char* type;
        std::uint32_t size; // 0: not found
    };
    const std::vector<Case> cases = {
        {1000, "WAVE", sizeof kWave},
        {0x10000 + 1000, "WAVE", sizeof kWave}, // the low 16 bits
        {5, "CURSOR", sizeof kCursor},          // standard name: numbered type 12
        {5, "cursor", 0},                       // the table is case-sensitive
        {1001, "WAVE", 0},
        {1000, "ASEQ", 0},
    };
    for (const Case& c : cases) {
        QZRes res(c.id, c.type, nullptr);
        EXPECT_EQ(res.size, c.size) << c.type << " " << c.id;
        EXPECT_EQ(res.status, c.size ? 0 : 1);
        // Asks for the same facts without creating a resource, and must agree with the object
        // above. Note that found is 1 where status is 0.
        QZRes::Info info = QZRes::getInfo(c.id, c.type, nullptr);
        EXPECT_EQ(info.found, c.size ? 1 : 0);
        EXPECT_EQ(info.size, static_cast<std::int32_t>(c.size));
    }
    EXPECT_TRUE(QZRes::lockOnLoad);
}

TEST_F(ProgramResources, LockAndUnlockCount) {
    QZRes res(1000, "WAVE", nullptr);
    void* data = nullptr;
    EXPECT_EQ(res.lock(&data), 0);
    // The lock gives the address of the registered bytes themselves, not of a copy.
    EXPECT_EQ(data, kWave);
    EXPECT_EQ(res.lock(&data), 0);
    EXPECT_EQ(res.lockCount, 2);
    EXPECT_TRUE(res.isLocked());
    EXPECT_EQ(res.unlock(), 0);
    EXPECT_EQ(res.unlock(), 0);
    EXPECT_FALSE(res.isLocked());
    EXPECT_EQ(res.unlock(), 4); // a surplus unlock fails and leaves the count at 0
    EXPECT_EQ(res.lockCount, 0);

    QZRes missing(1, "WAVE", nullptr);
    // Starts as a non-null pointer, so the null found afterwards must have been written by the
    // failing lock.
    data = &res;
    EXPECT_EQ(missing.lock(&data), 3);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(missing.unlock(), 4);
    EXPECT_EQ(missing.lockCount, 0);
    EXPECT_FALSE(missing.isLocked());
    // The failed lock has replaced the status 1 of a resource not found. The failed unlock after
    // it returns 4 but leaves the status at 3.
    EXPECT_EQ(missing.status, 3);
}

TEST_F(ProgramResources, ResourcesOutliveTheirFileAsNotFound) {
    // Created with new so that it can be deleted while the resource is still alive.
    auto* file = new QZResFile(nullptr);
    QZRes res(1000, "WAVE", file);
    ASSERT_EQ(res.status, 0);
    EXPECT_EQ(file->resources.size(), 1u);
    delete file;
    // Deleting the file clears the resource's pointer to it, so the resource's own later
    // destruction can't reach a file that is gone.
    EXPECT_EQ(res.file, nullptr);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.size, 0u);
    void* data = nullptr;
    EXPECT_EQ(res.lock(&data), 3);
}

TEST_F(ProgramResources, TypeTableAndEnumerations) {
    EXPECT_EQ(QZResFile::typeNumberOf("BITMAP"), win::MAKEINTRESOURCEA(2));
    EXPECT_EQ(QZResFile::typeNumberOf("CURSOR"), win::MAKEINTRESOURCEA(12));
    EXPECT_EQ(QZResFile::typeNumberOf("RCDATA"), win::MAKEINTRESOURCEA(10));
    const char* wave = "WAVE";
    // Compares pointers, not text: a name missing from the table comes back as the very pointer
    // passed in. Numbers without a standard name do the same in the other direction.
    EXPECT_EQ(QZResFile::typeNumberOf(wave), wave);
    const char* lower = "cursor";
    EXPECT_EQ(QZResFile::typeNumberOf(lower), lower);
    EXPECT_STREQ(QZResFile::typeNameOf(win::MAKEINTRESOURCEA(14)), "ICON");
    EXPECT_EQ(QZResFile::typeNameOf(win::MAKEINTRESOURCEA(3)), win::MAKEINTRESOURCEA(3));

    std::int16_t* ids = nullptr;
    std::int32_t count = 0;
    QZIStreamRes::getResourceIds(nullptr, "WAVE", &ids, &count);
    ASSERT_EQ(count, 1); // the named "SPEECH" is skipped
    EXPECT_EQ(ids[0], 1000);
    QZIStream::getResourceIds(static_cast<QZResFile*>(nullptr), "NAMED", &ids, &count);
    // The one resource of this type has a name and no number, so the list is empty and its pointer
    // null.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ids, nullptr);

    char** names = nullptr;
    QZIStreamRes::getResourceTypes(nullptr, &names, &count);
    std::vector<std::string> types(names, names + count);
    // The list ends with a null pointer in addition to the count.
    EXPECT_EQ(names[count], nullptr);
    // Each type appears once, though WAVE has two entries, and the order is not that of the table.
    // Number 12 is given by its standard name.
    EXPECT_EQ(types, (std::vector<std::string>{"NAMED", "WAVE", "CURSOR"}));
}

TEST(LibraryModules, ResourceLibrariesLoadAsData) {
    // The lookups must give the same results whether or not the library carries a name table.
    for (bool nameTable : {false, true}) {
        SCOPED_TRACE(nameTable ? "with name table" : "plain");
        FileTree tree;
        fixtures::RscLibrary lib;
        lib.nameTable = nameTable;
        // Type number 0 goes with a type name, and id 0 with a resource name; the type added next
        // has number 2, which is BITMAP.
        lib.types.push_back(
            {0, "WAVE", {{1000, {}, patternBytes(20, 1)}, {0, "Voice", patternBytes(5, 2)}}});
        lib.types.push_back({2, "", {{5, {}, patternBytes(3, 3)}}});
        std::vector<std::uint8_t> image;
        ASSERT_TRUE(fixtures::buildRscLibrary(lib, image));
        tree.write("Sounds.rsc", image);
        QZResFile file("sounds.RSC");
        ASSERT_EQ(file.status, 0);
        ASSERT_NE(file.module, nullptr);
        // The file is opened in a different case from the one on disk, and the requested spelling
        // is kept.
        EXPECT_STREQ(file.name, "sounds.RSC");
        {
            QZRes wave(1000, "WAVE", &file);
            ASSERT_EQ(wave.status, 0);
            EXPECT_EQ(wave.size, 32u); // padded to 16-byte units
            void* data = nullptr;
            ASSERT_EQ(wave.lock(&data), 0);
            // Compares the 20 bytes that were written; the remaining 12 of the 32 are padding.
            EXPECT_EQ(0, std::memcmp(data, patternBytes(20, 1).data(), 20));
            wave.unlock();
            EXPECT_EQ(QZRes(5, "BITMAP", &file).status, 0);
            // Number and type must match together: 5 exists under BITMAP but not under WAVE.
            EXPECT_EQ(QZRes(5, "WAVE", &file).status, 1);
            QZIStreamRes stream(1000, "WAVE", &file, 8, nullptr);
            EXPECT_EQ(stream.fill(), 8);
            EXPECT_EQ(stream.data[1], patternBytes(20, 1)[1]);
        }
        // Named resources are found by name, case-blind, not by number.
        EXPECT_NE(win::FindResourceA(file.module, "VOICE", "wave"), nullptr);
        // The whole type name has to match, not just its beginning.
        EXPECT_EQ(win::FindResourceA(file.module, "Voice", "WAVEX"), nullptr);
        std::int16_t* ids = nullptr;
        std::int32_t count = 0;
        QZResFile::getResourceIds(&file, "WAVE", &ids, &count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(ids[0], 1000);
        char** names = nullptr;
        QZResFile::getResourceTypes(&file, &names, &count);
        ASSERT_EQ(count, 2);
        EXPECT_STREQ(names[0], "WAVE");
        EXPECT_STREQ(names[1], "BITMAP");
    }
}

TEST(LibraryModules, StreamsOutliveTheirFile) {
    FileTree tree;
    fixtures::RscLibrary lib;
    lib.types.push_back({0, "WAVE", {{1000, {}, patternBytes(40, 1)}}});
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image));
    tree.write("sounds.rsc", image);
    auto* file = new QZResFile("sounds.rsc");
    ASSERT_EQ(file->status, 0);
    // Three streams for three situations: one reads in chunks of 16, one loads the whole resource
    // at once, and one is not read until the file is gone.
    QZIStreamRes chunked(1000, "WAVE", file, 16, nullptr);
    QZIStreamRes whole(1000, "WAVE", file, kQZIStreamCache, nullptr);
    QZIStreamRes unread(1000, "WAVE", file, 16, nullptr);
    ASSERT_EQ(chunked.fill(), 16);
    // The 40 bytes are padded to 48. Both fills must come before the file is deleted, since that
    // is what lets these streams keep their bytes.
    ASSERT_EQ(whole.fill(), 48);
    delete file;
    // Streams that were reading go on with the bytes they had; the others find nothing.
    ASSERT_EQ(chunked.fill(), 16);
    // The second chunk starts at byte 16, so reading goes on where it stopped.
    EXPECT_EQ(0, std::memcmp(chunked.data, patternBytes(40, 1).data() + 16, 16));
    EXPECT_EQ(0, std::memcmp(whole.data, patternBytes(40, 1).data(), 40));
    EXPECT_EQ(unread.fill(), 0);
    std::unique_ptr<QZIStream> copy(chunked.clone());
    // The clone is made after the deletion and finds nothing, even though the stream it was made
    // from can still read.
    EXPECT_EQ(copy->size, 0);
    EXPECT_EQ(copy->fill(), 0);
}

} // namespace
