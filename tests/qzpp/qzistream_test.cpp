// Streams of every kind over the same bytes: chunks, whole reads, seeks, buffers and clones.
#include "drawingapp.h"
#include "qzistream.h"
#include "rsclib.h"
#include "temptree.h"
#include "win/files.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One source that needs several default chunks with a remainder, one of exactly one default chunk
// of 4096, and an empty one.
const std::vector<std::size_t> kSizes = {10000, 4096, 0};

// Every chunk delivered until the end, appended to all.
std::vector<std::int32_t> drain(QZIStream& s, Bytes* all = nullptr) {
    std::vector<std::int32_t> chunks;
    // The bound makes a stream that never reports its end show up as a wrong result instead of a
    // hang. The longest sequence expected here is four chunks.
    for (int guard = 0; guard < 100; ++guard) {
        std::int32_t n = s.fill();
        if (n == 0)
            break;
        chunks.push_back(n);
        if (all)
            all->insert(all->end(), s.data, s.data + n);
    }
    return chunks;
}

// Puts the same bytes behind all four kinds of stream: in memory, in files, in registered
// resources and in a library. One set of expectations can then be checked against every kind.
class Streams : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::RscLibrary lib;
        // Shift 0 makes the unit a single byte, so the library adds no padding and its streams
        // have exactly the size of the source.
        lib.shift = 0;
        fixtures::RscType type;
        type.name = "TEST";
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            bytes.push_back(patternBytes(kSizes[i], static_cast<unsigned>(i)));
            tree.write("data" + std::to_string(i) + ".bin", bytes.back());
            // Resource ids start at 1, because a stream over id 0 is empty. Source i is therefore
            // resource i + 1, here and in make().
            type.resources.push_back({static_cast<std::uint16_t>(i + 1), {}, bytes.back()});
        }
        lib.types.push_back(type);
        Bytes image;
        ASSERT_TRUE(fixtures::buildRscLibrary(lib, image));
        tree.write("lib.rsc", image);
        for (std::size_t i = 0; i < kSizes.size(); ++i)
            table.push_back({"TEST", win::MAKEINTRESOURCEA(static_cast<win::WORD>(i + 1)),
                             bytes[i].data(), static_cast<win::DWORD>(bytes[i].size())});
        // The registered entries point into the vectors in bytes, so those must stay unchanged
        // until TearDown removes the registration.
        tableId = win::registerResources(table.data(), table.size());
    }
    void TearDown() override { win::unregisterResources(tableId); }

    // A stream of the kind over source i.
    std::unique_ptr<QZIStream> make(int kind, std::size_t i, std::int32_t bufSize,
                                    void* buffer = nullptr, std::int32_t capacity = -1) {
        auto id = static_cast<std::int32_t>(i + 1);
        // The case numbers follow the order of kKindNames, and the library is the default. A new
        // kind needs a case here, a name there and a higher kKinds.
        switch (kind) {
        case 0:
            return std::make_unique<QZIStreamMem>(bytes[i].data(),
                                                  static_cast<std::int32_t>(bytes[i].size()),
                                                  bufSize, buffer, capacity);
        case 1:
            return std::make_unique<QZIStreamFile>(("data" + std::to_string(i) + ".bin").c_str(),
                                                   bufSize, buffer, capacity);
        case 2:
            return std::make_unique<QZIStreamRes>(id, "TEST", nullptr, bufSize, buffer, capacity);
        default:
            return std::make_unique<QZIStreamDLL16>(id, "TEST", "lib.rsc", bufSize, buffer,
                                                    capacity);
        }
    }

    FileTree tree;
    std::vector<Bytes> bytes;
    std::vector<win::ResourceEntry> table;
    int tableId = 0;
};

constexpr int kKinds = 4;
const char* const kKindNames[kKinds] = {"memory", "file", "resource", "library"};

TEST_F(Streams, ChunksAndWholeReadsDeliverEveryByte) {
    struct Case {
        std::size_t source;
        std::int32_t bufSize;
        std::vector<std::int32_t> chunks;
    };
    // A size of 0 means default chunks of 4096, so 10000 bytes come as 4096 + 4096 + 1808. A
    // source that fills its last chunk exactly ends without an extra empty one, and an empty
    // source delivers no chunk at all.
    const std::vector<Case> cases = {
        {0, 0, {4096, 4096, 1808}},
        {0, 4096, {4096, 4096, 1808}},
        {0, 3000, {3000, 3000, 3000, 1000}},
        {0, kQZIStreamCache, {10000}},
        {1, 0, {4096}},
        {1, 4096, {4096}},
        {1, kQZIStreamCache, {4096}},
        {2, 0, {}},
        {2, kQZIStreamCache, {}},
    };
    for (int kind = 0; kind < kKinds; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kKindNames[kind]) + " size " +
                         std::to_string(kSizes[c.source]) + " bufSize " +
                         std::to_string(c.bufSize));
            auto s = make(kind, c.source, c.bufSize);
            // The size is known before anything has been read.
            EXPECT_EQ(s->size, static_cast<std::int32_t>(kSizes[c.source]));
            Bytes all;
            EXPECT_EQ(drain(*s, &all), c.chunks);
            EXPECT_EQ(all, bytes[c.source]);
            EXPECT_EQ(s->fill(), 0);
            // Closed, it reads again from the start.
            s->close();
            Bytes again;
            drain(*s, &again);
            EXPECT_EQ(again, bytes[c.source]);
        }
    }
}

TEST_F(Streams, SeekClampsAndWholeStreamsReadInPlace) {
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        auto s = make(kind, 0, kQZIStreamCache);
        ASSERT_EQ(s->fill(), 10000);
        // Remembered to show later that the fill after a seek points into the same buffer.
        const std::uint8_t* start = s->data;
        EXPECT_EQ(s->fill(), 0);
        s->seek(100);
        // After a seek there is no current chunk, so data is null until the next fill.
        EXPECT_EQ(s->data, nullptr);
        EXPECT_EQ(s->fill(), 10000 - 100);
        EXPECT_EQ(s->data, start + 100); // the same buffer, not read again
        s->seek(-5);
        // Positions are clamped to 0 and to the size. The end itself is a valid position, from
        // which fill returns 0.
        EXPECT_EQ(s->position, 0);
        s->seek(20000);
        EXPECT_EQ(s->position, 10000);
        EXPECT_EQ(s->fill(), 0);
        // A committed whole stream refuses another buffer.
        s->setDstBuffer(0, nullptr);
        EXPECT_TRUE(s->cached);
        // For a whole stream bufSize becomes the stream's size once it is read, and the refused
        // call leaves it so.
        EXPECT_EQ(s->bufSize, 10000);
    }
}

TEST_F(Streams, BuffersCanChangeBetweenChunks) {
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        auto s = make(kind, 0, 1000);
        Bytes all;
        ASSERT_EQ(s->fill(), 1000);
        all.insert(all.end(), s->data, s->data + 1000);
        s->setDstBuffer(0, nullptr); // default chunks from here on
        EXPECT_EQ(s->data, nullptr);
        // The change of buffer keeps the position at 1000. The remaining 9000 bytes come in
        // default chunks: 4096 + 4096 + 808.
        std::vector<std::int32_t> rest = drain(*s, &all);
        EXPECT_EQ(rest, (std::vector<std::int32_t>{4096, 4096, 808}));
        EXPECT_EQ(all, bytes[0]);
        // A caller buffer of the chunk size is used as it is.
        std::vector<std::uint8_t> mine(2500);
        s->seek(9000);
        // The chunk size may exceed what is left: from 9000 only 1000 bytes remain, and just those
        // are written to the caller's buffer.
        s->setDstBuffer(2500, mine.data());
        ASSERT_EQ(s->fill(), 1000);
        EXPECT_EQ(s->data, mine.data());
        EXPECT_EQ(0, std::memcmp(mine.data(), bytes[0].data() + 9000, 1000));
        // Turning a chunked stream in progress into a whole one is refused.
        s->setDstBuffer(kQZIStreamCache, nullptr);
        EXPECT_FALSE(s->cached);
    }
}

TEST_F(Streams, CallerBuffersOfWholeStreamsMustHoldTheStream) {
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        Bytes big(10000), small(9999);
        // One byte too few is enough for the whole stream to deliver nothing. It is not cut to fit
        // the buffer.
        EXPECT_EQ(make(kind, 0, kQZIStreamCache, small.data(), 9999)->fill(), 0);
        // Without a capacity argument the default of -1 applies. Even a buffer that is large
        // enough is then refused, since the stream cannot check it.
        EXPECT_EQ(make(kind, 0, kQZIStreamCache, big.data())->fill(), 0); // capacity unknown
        auto s = make(kind, 0, kQZIStreamCache, big.data(), 10000);
        ASSERT_EQ(s->fill(), 10000);
        EXPECT_EQ(s->data, big.data());
        EXPECT_EQ(big, bytes[0]);
        // A chunked stream with a caller buffer smaller than a chunk delivers nothing.
        EXPECT_EQ(make(kind, 0, 4096, small.data(), 100)->fill(), 0);
    }
}

TEST_F(Streams, ClonesHoldTheSameChunkInTheirOwnBuffer) {
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        auto s = make(kind, 0, 0);
        s->shareCount = 3;
        s->fill();
        // The second chunk is current now, so the clone has to carry over an offset of 4096 and
        // not just a fresh start.
        ASSERT_EQ(s->fill(), 4096);
        std::unique_ptr<QZIStream> copy(s->clone());
        EXPECT_STREQ(copy->getClassName(), s->getClassName());
        EXPECT_EQ(copy->size, s->size);
        EXPECT_EQ(copy->shareCount, 3);
        EXPECT_EQ(copy->chunkOffset, 4096);
        ASSERT_NE(copy->data, nullptr);
        // A separate buffer lets either stream move on without changing the bytes the other one is
        // showing.
        EXPECT_NE(copy->data, s->data);
        EXPECT_EQ(0, std::memcmp(copy->data, s->data, 4096));
        // The clone continues where the original stood: 10000 - 2 * 4096 = 1808.
        EXPECT_EQ(copy->fill(), 1808);
        // A clone of a stream not yet read starts at the beginning.
        auto fresh = make(kind, 0, kQZIStreamCache);
        std::unique_ptr<QZIStream> c2(fresh->clone());
        EXPECT_FALSE(c2->committed);
        EXPECT_EQ(c2->fill(), 10000);
    }
}

TEST_F(Streams, ArgumentsOutOfRangeGiveEmptyStreams) {
    // Bad arguments do not throw or leave a stream unusable. Each constructor gives a stream of
    // size 0 whose fill reports the end at once. The last entry shows that a shortened type name
    // does not match.
    std::vector<std::unique_ptr<QZIStream>> streams;
    streams.push_back(std::make_unique<QZIStreamFile>("", 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamFile>("missing.bin", 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamFile>("data0.bin", -2, nullptr));
    streams.push_back(std::make_unique<QZIStreamRes>(0, "TEST", nullptr, 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamRes>(1, "", nullptr, 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamRes>(99, "TEST", nullptr, 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamDLL16>(-1, "TEST", "lib.rsc", 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamDLL16>(1, "TEST", "", 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamDLL16>(1, "TEST", "nolib.rsc", 0, nullptr));
    streams.push_back(std::make_unique<QZIStreamDLL16>(1, "TES", "lib.rsc", 0, nullptr));
    for (auto& s : streams) {
        EXPECT_EQ(s->size, 0) << s->getClassName();
        EXPECT_EQ(s->fill(), 0) << s->getClassName();
    }
}

TEST_F(Streams, FileInfoAndFilesThatChangeUnderAStream) {
    QZIStreamFile::Info info = QZIStreamFile::getInfo("DATA0.BIN"); // found in another case
    EXPECT_EQ(info.found, 1);
    EXPECT_EQ(info.size, 10000);
    EXPECT_EQ(info.reserved, 0);
    // The structure still holds the previous answer, so a failed lookup must clear the size as
    // well as the found flag.
    QZIStreamFile::getInfo(&info, "nothing.bin");
    EXPECT_EQ(info.found, 0);
    EXPECT_EQ(info.size, 0);

    // A whole read takes at most the size found, and what was read becomes the size.
    QZIStreamFile whole("data0.bin", kQZIStreamCache, nullptr);
    tree.write("data0.bin", patternBytes(3000));
    EXPECT_EQ(whole.fill(), 3000);
    EXPECT_EQ(whole.size, 3000);

    // A chunked read of a file cut short ends at the cut.
    tree.write("cut.bin", patternBytes(10000));
    QZIStreamFile chunked("cut.bin", 4096, nullptr);
    EXPECT_EQ(chunked.fill(), 4096);
    tree.write("cut.bin", patternBytes(5000));
    // The first chunk ended at 4096, and 5000 - 4096 leaves 904. Further fills keep returning 0.
    EXPECT_EQ(chunked.fill(), 904);
    EXPECT_EQ(chunked.fill(), 0);
    EXPECT_EQ(chunked.fill(), 0);
}

TEST_F(Streams, InformationCacheLendsItsHandle) {
    QZIStreamFile::setInfoCacheEnabled(true);
    QZIStreamFile::Info info = QZIStreamFile::getInfo("data0.bin");
    EXPECT_EQ(info.size, 10000);
    {
        QZIStreamFile chunked("data0.bin", 0, nullptr); // takes the cached handle over
        Bytes all;
        drain(chunked, &all);
        EXPECT_EQ(all, bytes[0]);
    }
    // The chunked stream above used up the cached handle, so the file has to be opened again here,
    // this time under a name in another case.
    QZIStreamFile whole("DATA0.bin", kQZIStreamCache, nullptr);
    EXPECT_EQ(whole.fill(), 10000);
    QZIStreamFile other("data1.bin", kQZIStreamCache, nullptr); // another name empties it
    EXPECT_EQ(other.fill(), 4096);
    // The cache is a class-wide setting, so it is switched off before another test can meet it.
    QZIStreamFile::setInfoCacheEnabled(false);
}

TEST(StreamClassNames, IdentifyTheKind) {
    FileTree tree;
    static const std::uint8_t one = 1;
    QZIStreamMem mem(&one, 1);
    // The names do not lead to real data. The class name comes from the type of stream and does
    // not depend on whether the source was found.
    QZIStreamFile file("x", 0, nullptr);
    QZIStreamRes res(1, "X", nullptr, 0, nullptr);
    QZIStreamDLL16 lib(1, "X", "x", 0, nullptr);
    EXPECT_STREQ(mem.getClassName(), "QZIStreamMem");
    EXPECT_STREQ(file.getClassName(), "QZIStreamFile");
    EXPECT_STREQ(res.getClassName(), "QZIStreamRes");
    // Compares the two pointers, not the text: the stream must return the class's own constant.
    EXPECT_EQ(lib.getClassName(), QZIStreamDLL16::kClassName);
    EXPECT_STREQ(lib.getClassName(), "QZIStreamDLL16");
}

} // namespace
