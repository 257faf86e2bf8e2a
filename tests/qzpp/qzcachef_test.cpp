// Cached files: foreground and background copies to memory and to disk, driven by hand.
// ctest-label: threads
#include "drawingapp.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzlink.h"
#include "temptree.h"
#include "win/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

int gCompletions = 0;
void countCompletion(void*) {
    ++gCompletions;
}

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        gCompletions = 0;
        source = patternBytes(20000, 9);
        tree.write("src.bin", source);
        tree.write("small.bin", patternBytes(700, 1));
        tree.mkdir("copies");
        QZCachedFile::setBaseDirectory(tree.win("copies").c_str());
    }
    void TearDown() override {
        QZCachedFile::resumeBkgd();
        QZCachedFile::closeModule(); // nothing may be left running
        QZCachedFile::startModule();
        QZCachedFile::setBaseDirectory(nullptr);
    }
    // Runs the background task until the file is no longer in work; answers the turns.
    int runToEnd(const char* name) {
        int turns = 0;
        for (; turns < 10000; ++turns) {
            QZCachedFile* f = QZCachedFile::find(name);
            if (!f || f->done || f->failed)
                break;
            f->waitIdle();
            QZCachedFile::backgroundTask();
        }
        return turns;
    }
    Bytes memoryOf(QZCachedFile* f) { return Bytes(f->memory, f->memory + f->size); }

    FileTree tree;
    Bytes source;
    QZLinkToFct completion{&countCompletion};
};

TEST_F(Cache, ForegroundMemoryCopiesCountUses) {
    QZCachedFile* f = QZCachedFile::cache("SRC.BIN");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->done);
    EXPECT_TRUE(f->isMemory());
    EXPECT_EQ(memoryOf(f), source);
    EXPECT_EQ(QZCachedFile::cache("src.bin"), f);
    EXPECT_EQ(f->useCount, 2);
    EXPECT_TRUE(QZCachedFile::isCached("Src.Bin"));
    EXPECT_FALSE(QZCachedFile::isCached(""));
    QZCachedFile::uncache("src.bin");
    EXPECT_TRUE(QZCachedFile::isCached("src.bin"));
    QZCachedFile::uncache("src.bin");
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
    QZCachedFile::uncache("src.bin"); // not cached: nothing
    EXPECT_EQ(QZCachedFile::cache("missing.bin"), nullptr);
    EXPECT_EQ(QZCachedFile::cache("\\\\server\\share\\src.bin"), nullptr); // no drive letter
    EXPECT_FALSE(QZCachedFile::isCached("missing.bin"));
}

TEST_F(Cache, ForegroundDiskCopiesLiveInTheBaseDirectory) {
    QZCachedFile* f = QZCachedFile::cache("src.bin", "copy.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isMemory());
    EXPECT_EQ(tree.read("copies/copy.bin"), source);
    EXPECT_EQ(std::string(f->destPath), tree.win("copies") + "\\copy.bin");
    QZCachedFile::uncache("src.bin");
    EXPECT_FALSE(tree.exists("copies/copy.bin")); // its copy goes with it

    // Destinations that are not plain names are refused; nothing is written or removed.
    tree.write("copies/keep.bin", "keep");
    for (const char* bad : {"..", ".", "", "sub\\x.bin", "sub/x.bin", "C:x.bin", "..\\src.bin"})
        EXPECT_EQ(QZCachedFile::cache("src.bin", bad), nullptr) << bad;
    // A failed cache does not delete a file it did not create.
    EXPECT_EQ(QZCachedFile::cache("missing.bin", "keep.bin"), nullptr);
    EXPECT_EQ(tree.read("copies/keep.bin"), (Bytes{'k', 'e', 'e', 'p'}));
    // The source is never its own destination.
    QZCachedFile::setBaseDirectory(tree.win("").c_str());
    EXPECT_EQ(QZCachedFile::cache("src.bin", "SRC.bin"), nullptr);
    EXPECT_EQ(tree.read("src.bin"), source);
}

TEST_F(Cache, ADestinationHoldsOneCacheOnly) {
    QZCachedFile* first = QZCachedFile::cache("src.bin", "shared.bin");
    ASSERT_NE(first, nullptr);
    // Another source to the same copy (in any letter case) is refused, in the foreground and
    // in the background, and leaves the first copy whole.
    EXPECT_EQ(QZCachedFile::cache("small.bin", "SHARED.bin"), nullptr);
    QZCachedFile::cacheInBkgd("small.bin", "shared.bin", nullptr, 0);
    runToEnd("small.bin");
    EXPECT_FALSE(QZCachedFile::isCached("small.bin"));
    EXPECT_EQ(tree.read("copies/shared.bin"), source);
    QZIStreamFile s("src.bin", kQZIStreamCache, nullptr);
    ASSERT_EQ(s.fill(), 20000);
    EXPECT_EQ(Bytes(s.data, s.data + 20000), source);
}

TEST_F(Cache, ClosingKeepsCachesThatStreamsStillReadUntilTheyClose) {
    ASSERT_NE(QZCachedFile::cache("src.bin"), nullptr);
    ASSERT_NE(QZCachedFile::cache("small.bin", "small.copy"), nullptr);
    auto inMemory = std::make_unique<QZIStreamFile>("src.bin", kQZIStreamCache, nullptr);
    auto onDisk = std::make_unique<QZIStreamFile>("small.bin", 0, nullptr);
    QZCachedFile::closeModule();
    // The bytes stay readable; each cache goes with the last stream that reads it.
    EXPECT_EQ(Bytes(inMemory->data, inMemory->data + inMemory->size), source);
    EXPECT_EQ(onDisk->fill(), 700);
    inMemory.reset();
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
    EXPECT_TRUE(tree.exists("copies/small.copy"));
    onDisk.reset();
    EXPECT_FALSE(QZCachedFile::isCached("small.bin"));
    EXPECT_FALSE(tree.exists("copies/small.copy"));
}

TEST_F(Cache, BackgroundMemoryCopyReadsChunksThenSectors) {
    win::setDiskSectorSize(512);
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", &completion, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(QZCachedFile::cacheInBkgd("SRC.bin", nullptr, 0), f);
    EXPECT_EQ(f->useCount, 0);
    std::vector<std::int32_t> remainingAfterReads;
    for (int turn = 0; turn < 1000 && !f->done; ++turn) {
        f->waitIdle();
        if (f->state == 4)
            remainingAfterReads.push_back(f->remaining);
        QZCachedFile::backgroundTask();
    }
    ASSERT_TRUE(f->done);
    EXPECT_EQ(remainingAfterReads,
              (std::vector<std::int32_t>{11808, 3616, 3104, 2592, 2080, 1568, 1056, 544, 32, 0}));
    EXPECT_EQ(memoryOf(f), source);
    EXPECT_EQ(gCompletions, 1);
    EXPECT_EQ(f->thread, nullptr);
    QZCachedFile::backgroundTask(); // nothing left to do
    EXPECT_EQ(gCompletions, 1);
}

TEST_F(Cache, BackgroundDiskCopyWritesWhatWasRead) {
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", "bg.bin", &completion, 0, true);
    ASSERT_NE(f, nullptr);
    f->waitIdle();
    EXPECT_EQ(f->state, 2); // opened before the call returned
    EXPECT_EQ(f->size, 20000);
    runToEnd("src.bin");
    ASSERT_TRUE(f->done);
    EXPECT_EQ(tree.read("copies/bg.bin"), source);
    EXPECT_EQ(gCompletions, 1);
    QZCachedFile::uncache("src.bin");
    EXPECT_FALSE(tree.exists("copies/bg.bin"));
}

TEST_F(Cache, QueueWorksInPriorityOrderAndRespectsHoldsAndSuspension) {
    QZCachedFile* low = QZCachedFile::cacheInBkgd("src.bin", nullptr, 5);
    QZCachedFile* high = QZCachedFile::cacheInBkgd("small.bin", nullptr, 1);
    for (int i = 0; i < 200 && !high->done; ++i) {
        high->waitIdle();
        QZCachedFile::backgroundTask();
    }
    EXPECT_TRUE(high->done);
    low->waitIdle();
    EXPECT_EQ(low->state, 1); // not started while the other one worked
    QZCachedFile::suspendBkgd();
    for (int i = 0; i < 20; ++i)
        QZCachedFile::backgroundTask();
    low->waitIdle();
    EXPECT_EQ(low->state, 1);
    QZCachedFile::resumeBkgd();
    QZCachedFile::holdAll();
    for (int i = 0; i < 20; ++i)
        QZCachedFile::backgroundTask();
    low->waitIdle();
    EXPECT_EQ(low->state, 1);
    QZCachedFile::releaseAll();
    runToEnd("src.bin");
    EXPECT_TRUE(low->done);
}

TEST_F(Cache, AStreamFinishesABackgroundCopyAndTakesAUse) {
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", &completion, 0);
    QZCachedFile::suspendBkgd(); // the task makes no progress; finishing still works
    f->waitIdle();
    QZCachedFile::backgroundTask();
    {
        QZIStreamFile s("src.bin", 4096, nullptr);
        ASSERT_TRUE(f->done);
        EXPECT_EQ(f->useCount, 1);
        EXPECT_EQ(f->streamCount, 1);
        EXPECT_EQ(f->chunkSize, 8192); // the former size is back
        EXPECT_TRUE(s.cached);         // in memory: whole, whatever was asked
        EXPECT_EQ(s.data, f->memory);
        EXPECT_EQ(s.fill(), 0);
        s.close();
        EXPECT_TRUE(s.committed);
        EXPECT_EQ(s.fill(), 20000);
        EXPECT_EQ(gCompletions, 1);
        // Released while the stream reads: it stays until the stream goes.
        QZCachedFile::uncache("src.bin");
        EXPECT_TRUE(QZCachedFile::isCached("src.bin"));
        EXPECT_EQ(0, std::memcmp(s.data, source.data(), source.size()));
    }
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
}

TEST_F(Cache, FinishingADiskCopyWithAChunkReadButNotWritten) {
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", "half.bin", &completion, 0);
    for (int turn = 0; turn < 100; ++turn) {
        f->waitIdle();
        if (f->state == 4 && f->remaining < 20000)
            break; // the second chunk is read, the first one written
        QZCachedFile::backgroundTask();
    }
    ASSERT_EQ(f->state, 4);
    ASSERT_TRUE(QZCachedFile::finishNow(f));
    EXPECT_EQ(f->chunkSize, 8192);
    EXPECT_EQ(gCompletions, 1);
    EXPECT_EQ(tree.read("copies/half.bin"), source);
    EXPECT_TRUE(QZCachedFile::finishNow(f)); // done already: nothing more
    EXPECT_EQ(gCompletions, 1);
}

TEST_F(Cache, StreamsReadDiskCopies) {
    ASSERT_NE(QZCachedFile::cache("src.bin", "disk.bin"), nullptr);
    tree.write("src.bin", "changed"); // the copy is what is read
    QZIStreamFile s("src.bin", 0, nullptr);
    EXPECT_EQ(s.size, 20000);
    Bytes all;
    while (std::int32_t n = s.fill())
        all.insert(all.end(), s.data, s.data + n);
    EXPECT_EQ(all, source);
}

TEST_F(Cache, FailuresDeleteTheCacheWithoutHanging) {
    // A source that vanishes fails at the open step; the task deletes it.
    QZCachedFile::cacheInBkgd("missing.bin", nullptr, 0);
    runToEnd("missing.bin");
    EXPECT_FALSE(QZCachedFile::isCached("missing.bin"));

    // A file cut short after the open step: a short read before the end is a failure.
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", "cut.bin", nullptr, 0, true);
    f->waitIdle();
    ASSERT_EQ(f->size, 20000);
    tree.write("src.bin", patternBytes(9000));
    runToEnd("src.bin");
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
    EXPECT_FALSE(tree.exists("copies/cut.bin")); // the unfinished copy is removed

    // finishNow of a failing copy deletes it and answers false.
    tree.write("src.bin", source);
    f = QZCachedFile::cacheInBkgd("src.bin", nullptr, 0, true);
    f->waitIdle();
    tree.write("src.bin", patternBytes(100));
    EXPECT_FALSE(QZCachedFile::finishNow(f));
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
}

TEST_F(Cache, ChunkSizesRoundToSectorsTimesAPowerOfTwo) {
    EXPECT_EQ(QZCachedFile::getBufferSize("src.bin"), 0);
    QZCachedFile::setBufferSize("src.bin", 1000); // not cached: nothing
    QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", "sized.bin", nullptr, 0);
    EXPECT_EQ(QZCachedFile::getBufferSize("src.bin"), 8192);
    QZCachedFile::setBufferSize("src.bin", 10000); // lets the worker open first
    EXPECT_EQ(f->chunkSize, 16384);
    runToEnd("src.bin");
    EXPECT_EQ(tree.read("copies/sized.bin"), source);
    QZCachedFile::setBufferSize("src.bin", 3000); // done: only stored
    EXPECT_EQ(f->chunkSize, 3000);
}

TEST_F(Cache, ClosingStopsWorkersAndDeletesCopies) {
    QZCachedFile* a = QZCachedFile::cacheInBkgd("src.bin", "a.bin", nullptr, 0, true);
    QZCachedFile::cacheInBkgd("small.bin", nullptr, 0, true);
    ASSERT_NE(QZCachedFile::cache(tree.win("src.bin").c_str(), "b.bin"), nullptr);
    a->waitIdle();
    QZCachedFile::backgroundTask();
    QZCachedFile::closeModule();
    EXPECT_FALSE(QZCachedFile::isCached("src.bin"));
    EXPECT_FALSE(QZCachedFile::isCached("small.bin"));
    EXPECT_FALSE(tree.exists("copies/a.bin"));
    EXPECT_FALSE(tree.exists("copies/b.bin"));
}

} // namespace

// A completion link that deletes its own cache, reached through finishNow and through the
// background task: the link outlives its own call (the sanitizer build reports any touch of
// it or of the cache) and the cache is gone.
TEST_F(Cache, ACompletionLinkMayDeleteItsOwnCache) {
    for (bool background : {false, true}) {
        gCompletions = 0;
        QZLinkToFct deleteIt([](void*) {
            delete QZCachedFile::find("src.bin");
            ++gCompletions;
        });
        QZCachedFile* f = QZCachedFile::cacheInBkgd("src.bin", &deleteIt, 0);
        ASSERT_NE(f, nullptr);
        if (background)
            for (int turn = 0; turn < 1000 && QZCachedFile::isCached("src.bin"); ++turn) {
                f->waitIdle();
                QZCachedFile::backgroundTask();
            }
        else
            EXPECT_TRUE(QZCachedFile::finishNow(f));
        EXPECT_EQ(gCompletions, 1) << background;
        EXPECT_FALSE(QZCachedFile::isCached("src.bin")) << background;
    }
}
