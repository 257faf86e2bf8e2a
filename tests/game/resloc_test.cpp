// The resource locator: maps and scans in their search order, the check of every library at
// start, the library operations, the typed loaders, and the two map parsers at their limits.
#include "rcharctr.h"
#include "resloc.h"

#include "gamecfg.h"
#include "gamelog.h"
#include "gametree.h"
#include "qzapp.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzpath.h"
#include "qzresmgr.h"
#include "rsclib.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/msgbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A library with the given WAVE and ASEQ ids, each resource four bytes of its id.
std::string library(std::initializer_list<int> wave, std::initializer_list<int> aseq) {
    fixtures::RscLibrary lib;
    // WAVE goes in before ASEQ, with the ids in the order given. The test that cuts a library
    // short relies on this: the last resource of library({51, 52}, {60}) is ASEQ 60.
    for (auto [name, ids] : {std::pair{"WAVE", wave}, std::pair{"ASEQ", aseq}}) {
        fixtures::RscType t;
        t.name = name;
        for (int id : ids) {
            fixtures::RscResource r;
            r.id = static_cast<std::uint16_t>(id);
            // Low byte first: id 300 would give the bytes 2C 01 00 00.
            r.data = {std::uint8_t(id), std::uint8_t(id >> 8), 0, 0};
            t.resources.push_back(r);
        }
        // A type without ids is left out, so library({4}, {}) holds a WAVE type and no empty ASEQ
        // one.
        if (!t.resources.empty())
            lib.types.push_back(t);
    }
    fixtures::Bytes bytes;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(fixtures::buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Each test fills a folder tree of its own, with one library folder inside the game folder and one
// beside it, then runs the locator from the game folder. The records, the manager's libraries, the
// search path and the cache are state of the whole process, so TearDown() has to clear them or one
// test's libraries would turn up in the next.
class LocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &win::useHeadlessHost();
        QZApp::setInitialized(true);
        tree.mkdir("game/RSC");
        tree.mkdir("game/scripts");
        tree.mkdir("RSC");
        // The folder has to exist before the process can move into it, and relative paths used
        // from here on are resolved against it.
        std::filesystem::current_path(tree.host("game"));
        resetGameConfig();
        QZCachedFile::startModule();
        startLogging();
    }
    void TearDown() override {
        // The locator lets go of its files first, while the stream library, the manager and the
        // cache module are still up.
        releaseResourceFiles();
        QZIStreamDLL16::closeDLL();
        QZResMgrReset();
        QZPathClear();
        QZCachedFile::closeModule();
        QZCachedFile::setBaseDirectory(nullptr);
        resetGameConfig();
    }
    // Reads the file anew on each call, so a test can keep one result and compare it with a later
    // one to show that nothing was logged in between.
    std::string log() const { return tree.read("game/brivalog.txt"); }
    // A plain substring search: a text that ends in a newline also pins the end of the log line,
    // while one without it matches any line that contains it.
    bool has(const std::string& line) const { return log().find(line) != std::string::npos; }
    static bool holds(int id, const char* type) { return QZResMgrGetIStreamInfo(id, type) != 0; }

    GameTree tree;
    win::HeadlessHost* host = nullptr;
};

TEST_F(LocatorTest, MapsAreReadOnceByNameAndLibrariesOnceByFile) {
    tree.write("game/RSC/one.rsc", library({1, 2, 3}, {10}));
    tree.write("game/RSC/two.rsc", library({4}, {}));
    // A map is a name line, a stated number of libraries, then blocks: a library line, entries of
    // type and id, and an ending line. This one bends the layout on purpose, with leading blanks,
    // words after the library name, tabs around an entry and dashes around ENDFILE. All are
    // accepted, and ONE.rsc is recorded in lower case.
    tree.write("game/RSC/resource.map", "Main map\n2\n"
                                        "  ONE.rsc  trailing words\n"
                                        "WAVE 1\n"
                                        "\tASEQ\t10\n"
                                        "ENDFILE\n"
                                        "two.rsc\n"
                                        "WAVE 4\n"
                                        "-- ENDFILE --\n");
    // Same first line: not read at all.
    tree.write("RSC/resource.map", "Main map\n1\nthree.rsc\nWAVE 9\nENDFILE\n");
    // Holds WAVE 2 and 3, yet the record count stays 2 and WAVE 2 is not found below. A folder
    // whose map was passed over as a repeat is therefore not scanned instead.
    tree.write("RSC/other.rsc", library({2, 3}, {}));
    ASSERT_TRUE(locateResources());
    EXPECT_EQ(resourceRecordCount(), 2);
    EXPECT_FALSE(resourceRecordState("three.rsc").known);
    // The block's own entries are all the manager takes from a library.
    EXPECT_TRUE(holds(1, "WAVE"));
    EXPECT_TRUE(holds(10, "ASEQ"));
    EXPECT_FALSE(holds(2, "WAVE"));
    EXPECT_TRUE(holds(4, "WAVE"));
    // Activated by the manager, not by the locator.
    EXPECT_FALSE(resourceRecordState("one.rsc").active);
    // The argument 1 also takes down permanent activations. WAVE 1 survives even that, since a
    // mapped library does not depend on being activated through the locator.
    deactivateAllDLLs(1);
    EXPECT_TRUE(holds(1, "WAVE"));
}

TEST_F(LocatorTest, SecondMapRepeatsALibraryAndRefusesPaths) {
    tree.write("game/RSC/one.rsc", library({1, 2}, {}));
    tree.write("RSC/two.rsc", library({5}, {}));
    tree.write("game/RSC/resource.map", "first\n1\none.rsc\nWAVE 1\nENDFILE\n");
    // The block for one.rsc is dropped whole because the first map already named that library, so
    // WAVE 2 stays unknown although the file contains it. The other two names carry a backslash
    // and a colon. They get a log line but no record, which leaves the count at 1.
    tree.write("RSC/resource.map", "second\n1\none.rsc\nWAVE 2\nENDFILE\n"
                                   "..\\two.rsc\nWAVE 5\nENDFILE\n"
                                   "c:two.rsc\nWAVE 5\nENDFILE\n");
    ASSERT_TRUE(locateResources());
    EXPECT_EQ(resourceRecordCount(), 1);
    EXPECT_TRUE(holds(1, "WAVE"));
    EXPECT_FALSE(holds(2, "WAVE"));
    EXPECT_FALSE(holds(5, "WAVE"));
    EXPECT_TRUE(has("ERROR: Library ..\\two.rsc refused: not a bare file name\n"));
    EXPECT_TRUE(has("ERROR: Library c:two.rsc refused: not a bare file name\n"));
}

TEST_F(LocatorTest, ScanFindsEveryNameHoldingRscAndActivatesIt) {
    tree.write("game/RSC/a.rsc", library({1}, {}));
    // The extension may stand anywhere in the name and in any case, and the record takes the
    // lower-case form b.rsc.bak. The text file and the folder below do not count, even though the
    // folder's name would match.
    tree.write("game/RSC/B.RSC.bak", library({2}, {}));
    tree.write("game/RSC/c.txt", "not a library");
    tree.mkdir("game/RSC/dir.rsc");
    ASSERT_TRUE(locateResources());
    EXPECT_EQ(resourceRecordCount(), 2);
    // Unlike a mapped library, a scanned one is activated by the locator at once; no map block
    // tells the manager which ids it holds.
    EXPECT_TRUE(resourceRecordState("a.rsc").active);
    EXPECT_TRUE(resourceRecordState("b.rsc.bak").active);
    EXPECT_TRUE(holds(1, "WAVE"));
    EXPECT_TRUE(holds(2, "WAVE"));
    EXPECT_TRUE(has("Activating DLL a.rsc temporarily\n"));
    EXPECT_TRUE(has("Activating DLL b.rsc.bak temporarily\n"));
}

TEST_F(LocatorTest, ActivationAndCachingFlags) {
    tree.write("game/RSC/a.rsc", library({1}, {}));
    tree.write("game/brival.ini", ""); // the base directory is the current folder
    ASSERT_TRUE(locateResources());
    // Names are matched without regard to case, and the log shows the recorded lower-case form.
    deactivateDLL("A.RSC");
    EXPECT_FALSE(holds(1, "WAVE"));
    EXPECT_TRUE(has("Deactivating DLL a.rsc\n"));
    // The 1 makes the activation permanent. Neither deactivateAllDLLs(0) nor deactivateDLL() with
    // the library's own name undoes it; only deactivateAllDLLs(1) further down does.
    activateDLL("a.rsc", 1);
    deactivateAllDLLs(0);
    EXPECT_TRUE(resourceRecordState("a.rsc").active);
    deactivateDLL("a.rsc");
    EXPECT_TRUE(resourceRecordState("a.rsc").active);
    deactivateAllDLLs(1);
    EXPECT_FALSE(resourceRecordState("a.rsc").active);
    // A name without a record: no check follows, the call just has to return.
    activateDLL("unknown.rsc", 0);

    cacheDLL("a.rsc", 0, 1, 1);
    EXPECT_TRUE(QZCachedFile::isCached("a.rsc"));
    EXPECT_TRUE(tree.exists("game/a.rsc")); // the hard-drive copy, in the base directory
    EXPECT_TRUE(has("Caching DLL a.rsc immediately permanently to the Hard Drive\n"));
    const std::string before = log();
    // The three flags are the reverse of those in the first call, yet nothing is logged and the
    // library stays permanently cached. A repeated call cannot weaken the caching already in
    // force.
    cacheDLL("a.rsc", 1, 0, 0); // already cached: nothing
    EXPECT_EQ(log(), before);
    EXPECT_TRUE(resourceRecordState("a.rsc").cachePermanent);
    // Caching follows the same rule as activation: a permanent entry outlasts both the call by
    // name and the sweep with 0, and goes with the sweep that passes 1.
    uncacheDLL("a.rsc");
    uncacheAllDLLs(0);
    EXPECT_TRUE(QZCachedFile::isCached("a.rsc"));
    uncacheAllDLLs(1);
    EXPECT_FALSE(QZCachedFile::isCached("a.rsc"));
    EXPECT_TRUE(has("Uncaching DLL a.rsc\n"));
}

TEST_F(LocatorTest, TypedLoadersReportBadAndMissingIds) {
    tree.write("game/RSC/a.rsc", library({7}, {}));
    QZApp::useGDI();
    QZApp app(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0); // streams need it
    ASSERT_TRUE(locateResources());
    host->boxes.clear();
    // Id 0 is rejected as bad, while font 3 is a valid id that no library holds. Both give null
    // and one alert each, but with different texts.
    EXPECT_EQ(loadTypedResource(0, "WAVE", -1), nullptr);
    EXPECT_EQ(loadFontResource(3), nullptr);
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(host->boxes[0].text, "Bad WAVE resource id: 0");
    EXPECT_EQ(host->boxes[0].caption, "Alert");
    EXPECT_EQ(host->boxes[1].text, "NFNT resource 3 not found.");
    // Both messages are searched for as one string, which also proves that they stand next to each
    // other in the log and in this order.
    EXPECT_TRUE(has("ERROR: Bad WAVE resource id: 0\nERROR: NFNT resource 3 not found.\n"));

    // The caller owns the returned stream and has to delete it.
    QZIStream* s = loadSoundStream(7, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isCached());
    delete s;
    EXPECT_TRUE(has("Loading WAVE resource 7 from file a.rsc(CD), current ms: "));
    // A marked speech sound streams in chunks until it is forgotten.
    for (bool marked : {false, true, false}) {
        if (marked)
            markSpeechSound(7);
        else
            forgetSpeechSound(7);
        QZIStream* w = loadAnimationSound(7);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getBufSize() != kQZIStreamCache, marked);
        delete w;
    }
    // The cursor loader asks the manager alone.
    host->boxes.clear();
    // A missing id gives null here without an alert, unlike the typed loaders above.
    EXPECT_EQ(loadCursorStream(99), nullptr);
    EXPECT_TRUE(host->boxes.empty());
}

// Libraries that cannot be read are checked once at start: a log line each and one alert for
// them all; the game goes on with the others, and a resource of a bad library is an error in
// the log that names its type, id and file, with no loading line and no further alert.
TEST_F(LocatorTest, LibrariesThatCannotBeReadAreToldOnceAtStart) {
    tree.write("game/RSC/good.rsc", library({1, 2}, {10}));
    tree.write("game/RSC/empty.rsc", "");
    std::string random(4096, '\0');
    // A fixed seed gives the same bytes on each run, so the file is rejected for the same reason
    // every time. The unsigned arithmetic wraps at 32 bits by definition, and each byte comes from
    // the top of the state because the low bits of such a generator repeat quickly.
    std::uint32_t seed = 12345;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    tree.write("game/RSC/random.rsc", random);
    const std::string whole = library({51, 52}, {60});
    // Two of the four bytes of ASEQ 60 are missing, while WAVE 51 and 52 stay whole. This gives
    // the "1 of its 3 resources" in the log line below.
    tree.write("game/RSC/cut.rsc", whole.substr(0, whole.size() - 2)); // into its last resource
    // The map states 3 libraries but has five blocks, and all five are read: the stated number is
    // no limit.
    tree.write("game/RSC/resource.map", "Main map\n3\n"
                                        "good.rsc\nWAVE 1\nWAVE 2\nASEQ 10\nENDFILE\n"
                                        "missing.rsc\nWAVE 20\nENDFILE\n"
                                        "empty.rsc\nWAVE 30\nENDFILE\n"
                                        "random.rsc\nWAVE 40\nENDFILE\n"
                                        "cut.rsc\nWAVE 51\nWAVE 52\nASEQ 60\nENDFILE\n");
    tree.write("RSC/scanned.rsc", random.substr(0, 100)); // no map there: a scan
    QZApp::useGDI();
    QZApp app(2, QZRect(0, 0, 640, 480), QZColor::fromRGB8(0, 0, 0), 8, 0);
    ASSERT_TRUE(locateResources());
    // Five libraries from the map and one from the scan. Missing and damaged ones keep their
    // records, which lets a later load error name the file.
    EXPECT_EQ(resourceRecordCount(), 6);
    for (const char* line : {"ERROR: Library missing.rsc not found\n",
                             "ERROR: Library empty.rsc is damaged: not a resource library\n",
                             "ERROR: Library random.rsc is damaged: not a resource library\n",
                             "ERROR: Library cut.rsc is damaged: 1 of its 3 resources are missing "
                             "or cut\n",
                             "ERROR: Library scanned.rsc is damaged: not a resource library\n"})
        EXPECT_TRUE(has(line)) << line << log();
    EXPECT_FALSE(has("Library good.rsc"));
    // Five bad libraries, but a single box that lists them in the order they were found, first
    // those of the map and then the scanned one.
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].caption, kGameCaption);
    EXPECT_EQ(host->boxes[0].type, 0x3000u | win::MB_ICONEXCLAMATION);
    // The box text is in Windows-1252, so it is converted before it is compared with the UTF-8
    // literal. Only the absent file is called not found; the other four are called damaged.
    EXPECT_EQ(windows1252ToUtf8(host->boxes[0].text),
              "Os Brivalos - 4ª Série não conseguiu ler alguns arquivos do programa:\n\n"
              "    missing.rsc: não encontrado\n"
              "    empty.rsc: danificado\n"
              "    random.rsc: danificado\n"
              "    cut.rsc: danificado\n"
              "    scanned.rsc: danificado\n\n"
              "O jogo vai continuar, mas algumas imagens e sons podem faltar. Para corrigir, "
              "instale Os Brivalos - 4ª Série novamente.");

    host->boxes.clear();
    QZIStream* good = loadSoundStream(1, -1);
    EXPECT_NE(good, nullptr);
    delete good;
    // Damage counts for each resource and not for the whole library: WAVE 51 loads from cut.rsc,
    // while ASEQ 60 from the same file fails below.
    QZIStream* whole51 = loadSoundStream(51, -1);
    EXPECT_NE(whole51, nullptr);
    delete whole51;
    EXPECT_EQ(loadSoundStream(20, -1), nullptr);
    EXPECT_EQ(loadSoundStream(40, -1), nullptr);
    EXPECT_EQ(loadAnimationResource(60), nullptr);
    EXPECT_EQ(loadCursorStream(20), nullptr);
    EXPECT_TRUE(host->boxes.empty());
    EXPECT_TRUE(has("Loading WAVE resource 1 from file good.rsc(CD)"));
    EXPECT_TRUE(has("Loading WAVE resource 51 from file cut.rsc(CD)"));
    for (const char* line : {"ERROR: WAVE resource 20 cannot be loaded from file missing.rsc\n",
                             "ERROR: WAVE resource 40 cannot be loaded from file random.rsc\n",
                             "ERROR: ASEQ resource 60 cannot be loaded from file cut.rsc\n"})
        EXPECT_TRUE(has(line)) << line;
    for (const char* line :
         {"Loading WAVE resource 20", "Loading WAVE resource 40", "Loading ASEQ resource 60"})
        EXPECT_FALSE(has(line)) << line;
}

TEST_F(LocatorTest, AudioMapIsFoundThroughTheSearchDirectories) {
    tree.write("game/RSC/a.rsc", library({1}, {}));
    tree.write("game/scripts/audio.map", "AO: 100\tSequence: 2\tSound: 300\n"
                                         "  AO: 65535\tSequence: 1\tSound: 7\n");
    // The speech table is static and outlives a test, so it is emptied before the map is read and
    // again at the end. Otherwise the size of 2 could include records from elsewhere.
    RCharacter::clearSpeechRecords();
    ASSERT_TRUE(locateResources());
    ASSERT_EQ(speechRecords().size(), 2u);
    // The id is kept in 16 signed bits, so 65535, which is 0xFFFF, becomes -1.
    EXPECT_EQ(speechRecords()[1].animation, -1);
    EXPECT_EQ(speechRecords()[1].sound, 7);
    // The characters' speech table, and their links to the marked sounds.
    const auto& table = RCharacter::speechTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].animID, 100);
    EXPECT_EQ(table[0].sequence, 2);
    EXPECT_EQ(table[0].soundID, 300);
    EXPECT_EQ(table[1].animID, -1);
    ASSERT_TRUE(RCharacter::getSpeechStreamLink() && RCharacter::getSpeechLoadWholeLink());
    // The links receive the sound id by address, so it has to be a real 16-bit variable. Calling
    // the first link marks sound 300 for streaming and calling the second takes the mark away,
    // just as the direct calls do.
    std::int16_t id = 300;
    RCharacter::getSpeechStreamLink()->callWith(&id);
    EXPECT_TRUE(isSpeechSoundMarked(300));
    RCharacter::getSpeechLoadWholeLink()->callWith(&id);
    EXPECT_FALSE(isSpeechSoundMarked(300));
    // Releasing the files also withdraws both links, so the characters cannot call into a locator
    // that has been shut down.
    releaseResourceFiles();
    EXPECT_EQ(RCharacter::getSpeechStreamLink(), nullptr);
    EXPECT_EQ(RCharacter::getSpeechLoadWholeLink(), nullptr);
    RCharacter::clearSpeechRecords();
}

TEST_F(LocatorTest, NoLibraryAnywhereShowsItsTextAndEndsAtOnce) {
    EXPECT_FALSE(locateResources());
    // The exit would end the whole test run, so EXPECT_EXIT makes the call in a child process. It
    // passes only if that process ends with code 0 and its error output contains the given text.
    EXPECT_EXIT(initResourceLocator(), ::testing::ExitedWithCode(0), "CD do programa");
}

TEST(ResourceMapParser, LimitsOfTheFormat) {
    const std::string longName(300, 'n');
    // The long name line ends in a carriage return and a newline, and the parser keeps both as
    // part of the map's name.
    std::string text = "Map " + std::string(100, 'x') + "\r\n1\n";
    text += longName + ".RSC\n";
    for (int i = 1; i <= 50; ++i) // many more entries than stated
        text += "WAVE " + std::to_string(i) + "\n";
    // The blank lines after the block are skipped and do not open a block with an empty name.
    text += "ENDFILE\n\n\n";
    // Of these seven entry lines three count. "bad line" and "NFNTs 4" have no known type, since a
    // type must match in full, "RRGB" has no id and "NFNT x" has no number. Each is dropped
    // without ending the block, so the last line, with its extra blanks, is still read.
    text += "short.rsc\nASEQ 65535\nWAVE 70000\nbad line\nRRGB\nNFNT x\nNFNTs 4\n  RRGB   12  \n";
    ResourceMap map;
    ASSERT_TRUE(parseResourceMap(text.data(), text.size(), map));
    EXPECT_EQ(map.name, "Map " + std::string(100, 'x') + "\r\n");
    EXPECT_EQ(map.declared, 1);
    ASSERT_EQ(map.blocks.size(), 2u);
    // The name of 300 letters comes through uncut, with its extension put in lower case.
    EXPECT_EQ(map.blocks[0].library, longName + ".rsc");
    EXPECT_EQ(map.blocks[0].entries.size(), 50u);
    EXPECT_TRUE(map.blocks[0].ended);
    // The file ends inside the second block.
    EXPECT_FALSE(map.blocks[1].ended);
    ASSERT_EQ(map.blocks[1].entries.size(), 3u);
    EXPECT_EQ(map.blocks[1].entries[0].id, -1);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(map.blocks[1].entries[1].id, static_cast<std::int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(map.blocks[1].entries[2].type, "RRGB");
    EXPECT_EQ(map.blocks[1].entries[2].id, 12);

    // Empty text is a failure, but a name with no line end after it is a valid map without blocks.
    // The same object held two blocks before, so the empty list also shows that they do not
    // survive its reuse.
    EXPECT_FALSE(parseResourceMap("", 0, map));
    ASSERT_TRUE(parseResourceMap("only a name", 11, map));
    EXPECT_TRUE(map.blocks.empty());
}

TEST(AudioMapParser, MalformedLinesAreSkipped) {
    // Lines one, six and seven give records. The second has no number after AO, and the third has
    // a space where the tab belongs and no Sound part. The sixth shows that the blank after a
    // colon may be missing and a minus sign is allowed, and the seventh that the last line needs
    // no newline.
    const std::string text = "AO: 1\tSequence: 2\tSound: 3\n"
                             "AO: x\tSequence: 2\tSound: 3\n"
                             "AO: 4 Sequence: 5\n"
                             "garbage\n"
                             "\n"
                             "AO:6\tSequence:-7\tSound:99999999999\n"
                             "AO: 8\tSequence: 9\tSound: 10";
    std::vector<SpeechRecord> out;
    parseAudioMap(text.data(), text.size(), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].animation, 1);
    EXPECT_EQ(out[0].sequence, 2);
    EXPECT_EQ(out[0].sound, 3);
    EXPECT_EQ(out[1].sequence, -7);
    // The number exceeds 32 bits, and the low 16 bits of its full value are kept: 0xE7FF, which is
    // -6145. Stopping at the largest 32-bit value would give -1 instead.
    EXPECT_EQ(out[1].sound, static_cast<std::int16_t>(99999999999LL & 0xFFFF));
    EXPECT_EQ(out[2].sound, 10);
}

} // namespace
