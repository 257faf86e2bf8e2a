// The 16-bit library reader over libraries written by the fixture writer.
#include "drawingapp.h"
#include "qzcachef.h"
#include "qzdll16.h"
#include "qzistream.h"
#include "rsclib.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

fixtures::RscLibrary sampleLibrary(bool nameTable) {
    fixtures::RscLibrary lib;
    lib.nameTable = nameTable;
    lib.shift = 4;
    fixtures::RscType aseq;
    aseq.name = "ASEQ";
    aseq.resources.push_back({1000, {}, patternBytes(100, 1)});
    // The named resource sits between two numbered ones, so a listing of ids has to step over it
    // and go on.
    aseq.resources.push_back({0, "HELLO", patternBytes(40, 2)});
    aseq.resources.push_back({1001, {}, patternBytes(4096, 3)});
    fixtures::RscType bitmap;
    bitmap.number = 2;
    bitmap.resources.push_back({5, {}, patternBytes(33, 4)});
    // Starts with the whole of the first type's name, so a comparison by prefix would confuse the
    // two.
    fixtures::RscType longer;
    longer.name = "ASEQX";
    longer.resources.push_back({7, {}, patternBytes(16, 5)});
    fixtures::RscType odd;
    odd.number = 300; // a number the type-name table lacks
    odd.resources.push_back({9, {}, patternBytes(1, 6)});
    lib.types = {aseq, bitmap, longer, odd};
    return lib;
}

// The count starts at -1 so that a call which leaves it untouched does not pass for an empty
// listing. An empty listing must give a null array, and a null pointer plus 0 is still a valid
// empty range for the vector.
std::vector<std::int16_t> idsOf(const char* lib, const char* type) {
    std::int16_t* ids = nullptr;
    std::int32_t n = -1;
    QZIStreamDLL16::getResourceIds(lib, type, &ids, &n);
    if (n == 0) {
        EXPECT_EQ(ids, nullptr);
    }
    return std::vector<std::int16_t>(ids, ids + n);
}

// The array of names carries one extra null entry after the last name, at index n. With no types
// there is no array at all, not one that holds just the terminator.
std::vector<std::string> typesOf(const char* lib) {
    char** names = nullptr;
    std::int32_t n = -1;
    QZIStreamDLL16::getResourceTypes(lib, &names, &n);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < n; ++i)
        out.emplace_back(names[i]);
    if (n > 0) {
        EXPECT_EQ(names[n], nullptr);
    } else {
        EXPECT_EQ(names, nullptr);
    }
    return out;
}

// Runs each test twice, over the sample library with and without a name table, since the reader
// has to give the same answers for both.
class Library : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::buildRscLibrary(sampleLibrary(GetParam()), image, nullptr, &layout));
        // Written in a different case from the name most tests ask for, so those tests also depend
        // on file names being matched without regard to case.
        tree.write("Sample.RSC", image);
    }
    // The setting is class-wide and some tests turn it on. It is reset here, before the tree
    // member is destroyed and before another test can inherit it.
    void TearDown() override { QZIStreamDLL16::setKeepCurrent(false); }
    FileTree tree;
    Bytes image;
    fixtures::RscLayout layout;
};

TEST_P(Library, LooksUpTypesAndIdsExactly) {
    struct Case {
        std::int16_t id;
        const char* type;
        std::int32_t size; // 0: not found
    };
    // Sizes are the stored ones, in whole units: 33 bytes take three units of 16, hence 48. The
    // type with number 2 answers to its predefined name BITMAP but not to the spelling "#2".
    const std::vector<Case> cases =
        {
            {1000, "ASEQ", 112}, // 100 bytes padded to 16-byte units
            {1001, "ASEQ", 4096}, {5, "BITMAP", 48}, {7, "ASEQX", 16},
            {7, "ASEQ", 0}, // the longer name does not match the shorter one
            {1000, "ASEQX", 0},   {1000, "aseq", 0}, // case-sensitive
            {1000, "ASE", 0},     {5, "ASEQ", 0},    {1002, "ASEQ", 0},
            {5, "#2", 0},         {9, "ASEQ", 0},
        };
    for (const Case& c : cases) {
        QZIStreamDLL16::Info info = QZIStreamDLL16::getInfo(c.id, c.type, "sample.rsc");
        EXPECT_EQ(info.found, c.size > 0 ? 1 : 0) << c.type << " " << c.id;
        EXPECT_EQ(info.size, c.size) << c.type << " " << c.id;
    }
    // The offset is where the writer put the bytes.
    EXPECT_EQ(QZIStreamDLL16::getInfo(1000, "ASEQ", "sample.rsc").offset,
              static_cast<std::int32_t>(layout.dataOffsets[0]));
}

TEST(LibraryNames, NamedResourcesAreNotFoundByNumber) {
    // Without a name table the named record's id field is the offset of its name.
    FileTree tree;
    Bytes image;
    fixtures::RscLayout layout;
    ASSERT_TRUE(fixtures::buildRscLibrary(sampleLibrary(false), image, nullptr, &layout));
    tree.write("sample.rsc", image);
    // Steps over the 8-byte type header and the first 12-byte resource record to the second
    // record, the named one, then 6 bytes into it to its id field. The field is 16 bits, low byte
    // first.
    std::size_t field = layout.firstType + 8 + 12 + 6;
    auto nameOffset = static_cast<std::uint16_t>(image[field] | (image[field + 1] << 8));
    // A clear top bit marks the field as a name offset, a set one as a number. Setting the bit
    // further down turns the same low 15 bits into a numeric id, so the same lookup then succeeds.
    ASSERT_LT(nameOffset, 0x8000);
    EXPECT_EQ(
        QZIStreamDLL16::getInfo(static_cast<std::int16_t>(nameOffset), "ASEQ", "sample.rsc").found,
        0);
    // The same record numbered is found.
    image[field + 1] |= 0x80;
    tree.write("sample.rsc", image);
    EXPECT_EQ(
        QZIStreamDLL16::getInfo(static_cast<std::int16_t>(nameOffset), "ASEQ", "sample.rsc").found,
        1);
}

TEST_P(Library, ListsNumberedIdsAndKnownTypes) {
    // The named resource does not appear among the ids, and the type with number 300 is missing
    // from the type list below because it has no name to report. Types come in library order, not
    // sorted.
    EXPECT_EQ(idsOf("sample.rsc", "ASEQ"), (std::vector<std::int16_t>{1000, 1001}));
    EXPECT_EQ(idsOf("sample.rsc", "BITMAP"), (std::vector<std::int16_t>{5}));
    EXPECT_TRUE(idsOf("sample.rsc", "WAVE").empty());
    EXPECT_TRUE(idsOf("missing.rsc", "ASEQ").empty());
    EXPECT_EQ(typesOf("sample.rsc"), (std::vector<std::string>{"ASEQ", "BITMAP", "ASEQX"}));
    EXPECT_TRUE(typesOf("missing.rsc").empty());
}

TEST_P(Library, StreamsCarryTheAlignmentPadding) {
    // Default chunks, chunks of 10 that end in a short one of 2 bytes (112 = 11 * 10 + 2), and one
    // whole read must all add up to the same bytes.
    for (std::int32_t bufSize : {0, 10, kQZIStreamCache}) {
        QZIStreamDLL16 s(1000, "ASEQ", "sample.rsc", bufSize, nullptr);
        ASSERT_EQ(s.size, 112);
        Bytes all;
        while (std::int32_t n = s.fill())
            all.insert(all.end(), s.data, s.data + n);
        Bytes expect = patternBytes(100, 1);
        // The reader cannot tell padding from data, because the library records only the length in
        // units. The 12 zero bytes after the resource therefore belong to the stream.
        expect.resize(112, 0);
        EXPECT_EQ(all, expect) << bufSize;
    }
}

TEST_P(Library, KeepingTheCurrentFileOpen) {
    QZIStreamDLL16::setKeepCurrent(true);
    tree.write("other.rsc", image);
    // The second round begins with the other library as the current file, so it also covers coming
    // back to the first one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(QZIStreamDLL16::getInfo(5, "BITMAP", "sample.rsc").size, 48);
        // A chunked stream takes the current handle over; the reader opens the file again.
        QZIStreamDLL16 chunked(1001, "ASEQ", "sample.rsc", 1000, nullptr);
        EXPECT_EQ(chunked.fill(), 1000);
        EXPECT_EQ(QZIStreamDLL16::getInfo(1000, "ASEQ", "sample.rsc").size, 112);
        EXPECT_EQ(idsOf("sample.rsc", "ASEQ").size(), 2u);
        QZIStreamDLL16 whole(1000, "ASEQ", "SAMPLE.rsc", kQZIStreamCache, nullptr);
        EXPECT_EQ(whole.fill(), 112);
        EXPECT_EQ(chunked.fill(), 1000);
        // The second chunk continues at byte 1000 although other lookups and a whole stream used
        // the same library in between. The chunked stream's position must not depend on theirs.
        EXPECT_EQ(0, std::memcmp(chunked.data, patternBytes(4096, 3).data() + 1000, 1000));
        // Another library becomes the current file, and the first opens again after it.
        EXPECT_EQ(typesOf("other.rsc").size(), 3u);
        EXPECT_EQ(chunked.fill(), 1000);
        EXPECT_TRUE(QZIStreamDLL16::getKeepCurrent());
    }
}

TEST_P(Library, InformationCacheServesWithoutTheFile) {
    QZIStreamDLL16::cacheInfo("sample.rsc");
    // The cache is asked under another case than the one it was filled with, so its key ignores
    // case as well.
    EXPECT_TRUE(QZIStreamDLL16::isInfoCached("SAMPLE.RSC"));
    EXPECT_EQ(QZIStreamDLL16::getInfo(1001, "ASEQ", "sample.rsc").size, 4096);
    QZIStreamDLL16 s(1001, "ASEQ", "sample.rsc", kQZIStreamCache, nullptr);
    EXPECT_EQ(s.fill(), 4096);
    QZIStreamDLL16::uncacheInfo("sample.rsc");
    EXPECT_FALSE(QZIStreamDLL16::isInfoCached("sample.rsc"));
}

TEST_P(Library, MemoryCachedLibrariesGiveWholeStreamsInPlace) {
    QZCachedFile* cached = QZCachedFile::cache("sample.rsc");
    ASSERT_NE(cached, nullptr);
    {
        // The requested chunk size of 100 has no effect here: the stream points straight into the
        // cached file's memory and hands out the resource in one piece, without a copy.
        QZIStreamDLL16 s(1001, "ASEQ", "sample.rsc", 100, nullptr);
        EXPECT_TRUE(s.cached);
        EXPECT_TRUE(s.committed);
        EXPECT_EQ(s.data, cached->memory + layout.dataOffsets[2]);
        EXPECT_EQ(s.fill(), 0); // the constructor's fill delivered it all
        // Seeking moves only the position within the resource, so the next fill gives the rest:
        // 4096 - 96 = 4000.
        s.seek(96);
        EXPECT_EQ(s.fill(), 4000);
        // Closing rewinds the stream but does not detach it from the cached memory. It stays
        // committed and counted as a user of the file until its destructor runs, which is why this
        // part has a block of its own.
        s.close();
        EXPECT_TRUE(s.committed);
        EXPECT_EQ(s.fill(), 4096);
        EXPECT_EQ(cached->streamCount, 1);
        EXPECT_EQ(idsOf("sample.rsc", "ASEQ"), (std::vector<std::int16_t>{1000, 1001}));
    }
    EXPECT_EQ(cached->streamCount, 0);
    // Kept current while it goes, the library is read from the file again afterwards.
    QZIStreamDLL16::setKeepCurrent(true);
    // This lookup makes the library current while it is still cached in memory. After the uncache
    // below, the reader must not go on using that memory and has to open the file.
    EXPECT_EQ(QZIStreamDLL16::getInfo(1000, "ASEQ", "sample.rsc").size, 112);
    QZCachedFile::uncache("sample.rsc");
    EXPECT_FALSE(QZCachedFile::isCached("sample.rsc"));
    EXPECT_EQ(QZIStreamDLL16::getInfo(1001, "ASEQ", "sample.rsc").size, 4096);
    QZIStreamDLL16 s(1000, "ASEQ", "sample.rsc", kQZIStreamCache, nullptr);
    EXPECT_EQ(s.fill(), 112);
}

TEST_P(Library, LibrariesCutShortUnderAStream) {
    // Both kinds of stream end where the file now ends; a whole one takes what it read as size.
    const std::size_t at = layout.dataOffsets[2]; // resource 1001, 4096 bytes
    // Keeps the first 1000 bytes of the resource. Both streams are created before the cut, so they
    // start out with the full size of 4096.
    const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(at + 1000));
    QZIStreamDLL16 whole(1001, "ASEQ", "sample.rsc", kQZIStreamCache, nullptr);
    QZIStreamDLL16 chunked(1001, "ASEQ", "sample.rsc", 600, nullptr);
    ASSERT_EQ(chunked.fill(), 600);
    tree.write("Sample.RSC", cut);
    EXPECT_EQ(whole.fill(), 1000);
    EXPECT_EQ(whole.size, 1000);
    EXPECT_EQ(0, std::memcmp(whole.data, patternBytes(4096, 3).data(), 1000));
    EXPECT_EQ(whole.fill(), 0);
    // The chunked stream has delivered 600 of the 1000 bytes that remain, so 400 are left.
    EXPECT_EQ(chunked.fill(), 400);
    EXPECT_EQ(chunked.fill(), 0);
}

INSTANTIATE_TEST_SUITE_P(NameTable, Library, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithNameTable" : "Plain"; });

TEST(LibraryAlignment, ShiftFourOffsetsAndLengths) {
    // A record of offset 0x0123 and length 0x0040 in units of 16 bytes.
    fixtures::RscLibrary lib;
    lib.shift = 4;
    fixtures::RscType t;
    t.name = "WAVE";
    t.resources.push_back({1, {}, patternBytes(1024)});
    lib.types.push_back(t);
    Bytes image;
    fixtures::RscLayout layout;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image, nullptr, &layout));
    // The first resource record follows the 8-byte type header, and its first two bytes are the
    // offset in units. 0x0123 * 16 gives 0x1230. The length stays as written: 1024 bytes are 0x40
    // units.
    std::size_t rec = layout.firstType + 8;
    image[rec] = 0x23;
    image[rec + 1] = 0x01;
    // The resource ends exactly at the end of the file, which is still inside. The byte removed
    // further down moves it just outside.
    image.resize(0x1230 + 1024, 0xEE);
    FileTree tree;
    tree.write("a.rsc", image);
    QZIStreamDLL16::Info info = QZIStreamDLL16::getInfo(1, "WAVE", "a.rsc");
    EXPECT_EQ(info.offset, 0x1230);
    EXPECT_EQ(info.size, 1024);
    image.resize(0x1230 + 1023); // one byte short: outside the file
    tree.write("a.rsc", image);
    EXPECT_EQ(QZIStreamDLL16::getInfo(1, "WAVE", "a.rsc").found, 0);
}

TEST(LibraryMutations, MalformedLibrariesAreNotLibraries) {
    for (bool nameTable : {false, true}) {
        fixtures::RscLibrary lib = sampleLibrary(nameTable);
        Bytes image;
        fixtures::RscLayout layout;
        ASSERT_TRUE(fixtures::buildRscLibrary(lib, image, nullptr, &layout));
        for (fixtures::RscMutation m : fixtures::allRscMutations()) {
            SCOPED_TRACE(std::string(fixtures::rscMutationName(m)) +
                         (nameTable ? " with name table" : ""));
            Bytes bad = fixtures::mutateRscLibrary(image, layout, m);
            FileTree tree;
            tree.write("bad.rsc", bad);
            // Shift 31 puts every resource past the end; the name table too, when there is one.
            bool stillALibrary = m == fixtures::RscMutation::ResourcePastEnd ||
                                 (m == fixtures::RscMutation::Shift31 && !nameTable);
            // The first resource is never found, and nothing reads outside the file.
            EXPECT_EQ(QZIStreamDLL16::getInfo(1000, "ASEQ", "bad.rsc").found, 0);
            QZIStreamDLL16 s(1000, "ASEQ", "bad.rsc", kQZIStreamCache, nullptr);
            EXPECT_EQ(s.fill(), 0);
            // Opening reports 0 for files that parse and files that do not. Whether the opened
            // file is a library has to be asked separately, while it is open.
            EXPECT_EQ(QZIStreamDLL16::openDLL("bad.rsc"), 0);
            EXPECT_EQ(QZIStreamDLL16IsValidDLL(), stillALibrary ? 1 : 0);
            QZIStreamDLL16::closeDLL();
            if (!stillALibrary) {
                EXPECT_TRUE(typesOf("bad.rsc").empty());
                EXPECT_TRUE(idsOf("bad.rsc", "BITMAP").empty());
            } else if (m == fixtures::RscMutation::ResourcePastEnd) {
                // A single resource out of range does not spoil the library: its neighbours can
                // still be read.
                EXPECT_EQ(QZIStreamDLL16::getInfo(1001, "ASEQ", "bad.rsc").size, 4096);
            }
            // The same image parsed from memory agrees.
            QZDLL16MemorySource source(bad.data(), static_cast<std::int64_t>(bad.size()));
            QZDLL16Table table;
            EXPECT_EQ(QZDLL16Table::parse(source, table), stillALibrary);
        }
    }
}

// A library whose length is larger than its bytes: reads past them fail.
class HugeSource : public QZDLL16Source {
public:
    explicit HugeSource(const Bytes& bytes) : bytes_(bytes) {}
    // 3 GiB does not fit in 32 bits, so the shift is done on a 64-bit value. Only the length is
    // inflated; reads go to the real bytes, which suffice for parsing the tables.
    std::int64_t length() const override { return std::int64_t{3} << 30; }
    bool read(std::int64_t offset, std::int64_t count, std::vector<std::uint8_t>& out) override {
        QZDLL16MemorySource inner(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
        return inner.read(offset, count, out);
    }

private:
    // Held by reference, so the bytes must outlive the source.
    const Bytes& bytes_;
};

TEST(LibraryAlignment, OffsetsPastTwoGigabytesAreNotFound) {
    fixtures::RscLibrary lib;
    fixtures::RscType t;
    t.name = "WAVE";
    t.resources.push_back({1, {}, patternBytes(16)});
    t.resources.push_back({2, {}, patternBytes(16)});
    lib.types.push_back(t);
    Bytes image;
    fixtures::RscLayout layout;
    ASSERT_TRUE(fixtures::buildRscLibrary(lib, image, nullptr, &layout));
    // The resource table begins with the shift count, and a shift of 30 makes one unit 1 GiB.
    image[layout.table] = 30; // units of 1 GiB
    struct Field {
        std::size_t at;
        std::uint8_t offset;
    };
    // Resource 1 at 1 GiB lies inside; resource 2 at 2 GiB does not fit a 32-bit offset.
    for (Field f : {Field{layout.firstType + 8, 1}, Field{layout.firstType + 8 + 12, 2}}) {
        // Offset and length are two 16-bit fields, low byte first. With a length of one unit, the
        // second resource ends at exactly 3 GiB and so lies within the stated length. What rules
        // it out is its offset, 2147483648, one more than a signed 32-bit value can hold.
        image[f.at] = f.offset;
        image[f.at + 1] = 0;
        image[f.at + 2] = 1;
        image[f.at + 3] = 0;
    }
    HugeSource source(image);
    QZDLL16Table table;
    ASSERT_TRUE(QZDLL16Table::parse(source, table));
    const QZDLL16Table::Type* wave = table.findType("WAVE");
    ASSERT_NE(wave, nullptr);
    const QZDLL16Table::Resource* first = table.findResource(*wave, 1);
    const QZDLL16Table::Resource* second = table.findResource(*wave, 2);
    // A resource that cannot be reached stays in the table and is still found. Only its inFile
    // flag tells the difference.
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->inFile);
    EXPECT_EQ(first->byteOffset, std::int64_t{1} << 30);
    EXPECT_FALSE(second->inFile);
}

TEST(LibraryMutations, TruncatedFilesAreNotLibraries) {
    Bytes image;
    ASSERT_TRUE(fixtures::buildRscLibrary(sampleLibrary(false), image));
    // Runs from an empty file through one byte short of a 64-byte DOS header to cuts further in.
    // Only the length given to the source shrinks while the full image stays in memory, so the
    // parser has to respect that length.
    for (std::size_t keep : {std::size_t{0}, std::size_t{2}, std::size_t{63}, std::size_t{100},
                             std::size_t{130}, std::size_t{200}}) {
        QZDLL16MemorySource source(image.data(), static_cast<std::int64_t>(keep));
        QZDLL16Table table;
        EXPECT_FALSE(QZDLL16Table::parse(source, table)) << keep;
    }
}

} // namespace
