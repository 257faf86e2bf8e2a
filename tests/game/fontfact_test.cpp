// The font factory: shared fonts with use counts, substitutions (the game's own table among
// them), the system font in place of fonts that cannot be made, and the log it writes.
#include "fontfact.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "apptest.h"
#include "gamelog.h"
#include "gametree.h"
#include "nfntfix.h"
#include "qzfont.h"
#include "qzistream.h"
#include "qznfont.h"
#include "ttffix.h"

namespace {

// Built once and kept until the program ends, so the streams made by the hook can point at these
// bytes at any time.
const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}

std::set<int> gMissing; // ids the hook has no resource for
int gHookCalls = 0;

// Counts each request, also one that is answered with null, so a test can tell whether the factory
// asked for a resource at all.
QZIStream* hook(std::int16_t id) {
    ++gHookCalls;
    if (gMissing.count(id))
        return nullptr;
    return new QZIStreamMem(fontBytes().data(), std::int32_t(fontBytes().size()));
}

// The factory logs a font object by its address; this gives the same text for the expected lines.
std::string ptr(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The factory's state is static and shared by the tests, so the fixture shuts it down on both
// sides of each one. Log checks work on the text added since the last look, not on the whole file.
class FontFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::freshHost();
        app = apptest::makeApp();
        setLogBaseDirectoryHook(nullptr);
        setDebugLevel(3);
        // Clears fonts and substitutions an earlier test may have left. It comes before mark(), so
        // any warnings it logs are not taken for the test's own.
        FontFactory::shutdown();
        FontFactory::setNFNTURL(hook);
        gMissing.clear();
        gHookCalls = 0;
        mark();
    }
    void TearDown() override {
        // Releases the fonts while the application still exists.
        FontFactory::shutdown();
        FontFactory::setNFNTURL(nullptr);
        app.reset();
        QZApp::setInitialized(false);
    }
    // What the log gained since the last mark.
    void mark() { seen = tree.exists("brivalog.txt") ? tree.read("brivalog.txt").size() : 0; }
    // Returns the new text and moves the mark to the end, so a bare call just skips what has been
    // logged so far. The min keeps substr from throwing if the file has become shorter than the
    // mark.
    std::string logged() {
        const std::string all = tree.exists("brivalog.txt") ? tree.read("brivalog.txt") : "";
        const std::string text = all.substr(std::min(seen, all.size()));
        seen = all.size();
        return text;
    }
    // 0 means that the factory holds no record of the font; a held font has at least one use in
    // these tests.
    static std::int32_t uses(QZFont* f) {
        const FontFactory::FontRecord* r = FontFactory::findRecord(f);
        return r ? r->useCount : 0;
    }

    std::unique_ptr<QZApp> app;
    GameTree tree;
    std::size_t seen = 0;
};

TEST_F(FontFactoryTest, NFNTFontsAreSharedAndDumpedAtTheLastRelease) {
    QZFont* a = FontFactory::useNFNTFont(10);
    QZFont* b = FontFactory::useNFNTFont(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->getClassID(), QZNFNTFont::classID());
    EXPECT_EQ(uses(a), 2);
    // The second request was met from the record, without asking the hook again.
    EXPECT_EQ(gHookCalls, 1);
    // The same object passed as a font object is counted on the NFNT record.
    EXPECT_EQ(FontFactory::useFont(a), a);
    EXPECT_EQ(uses(a), 3);
    FontFactory::doneUsingFont(a);
    FontFactory::doneUsingFont(a);
    EXPECT_EQ(FontFactory::fontCount(), 1);
    FontFactory::doneUsingFont(a);
    // Three uses need three releases: the first two only lower the count, and the third removes
    // the record and logs the line with "dumping".
    EXPECT_EQ(FontFactory::fontCount(), 0);
    EXPECT_EQ(logged(), "Starting to use NFNT font 10\n"
                        "Starting to use NFNT font 10\n"
                        "Starting to use font " +
                            ptr(a) +
                            "\n"
                            "Done using NFNT font 10\n"
                            "Done using NFNT font 10\n"
                            "Done using NFNT font 10, dumping\n");
    // A pointer the factory does not hold: nothing changes, nothing is logged.
    QZSysFont stranger;
    FontFactory::doneUsingFont(&stranger);
    FontFactory::doneUsingFont(nullptr);
    EXPECT_EQ(logged(), "");
}

TEST_F(FontFactoryTest, FontsThatCannotBeMadeAreSystemFonts) {
    struct Case {
        const char* what;
        bool withHook;
        std::string warning;
    };
    // Used by the second case only; in the first there is no hook to ask.
    gMissing = {7};
    const Case cases[] = {
        {"no hook", false, "Warning: NFNT URL is not installed in FontFactory\n"},
        {"no resource", true, "Warning: FontFactory: Cannot load NFNT font with id 7\n"},
    };
    for (const Case& c : cases) {
        FontFactory::setNFNTURL(c.withHook ? hook : nullptr);
        QZFont* a = FontFactory::useNFNTFont(7);
        QZFont* b = FontFactory::useNFNTFont(7);
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_NE(a, b) << c.what << ": a failure is not remembered";
        EXPECT_STREQ(a->getClassID(), QZSysFont::classID()) << c.what;
        // Each failed request makes a system font of its own, so both have one use and need a
        // release each.
        EXPECT_EQ(uses(a), 1) << c.what;
        // The replacement is itself taken into use as a font object, which is why a line with its
        // address follows the warning.
        const std::string one =
            "Starting to use NFNT font 7\n" + c.warning + "Starting to use font " + ptr(a) + "\n";
        const std::string two =
            "Starting to use NFNT font 7\n" + c.warning + "Starting to use font " + ptr(b) + "\n";
        EXPECT_EQ(logged(), one + two) << c.what;
        FontFactory::doneUsingFont(a);
        FontFactory::doneUsingFont(b);
        EXPECT_EQ(FontFactory::fontCount(), 0);
        // Skips the lines of the two releases, so the next case compares only its own text.
        logged();
    }
    // A face that is not installed.
    QZFont* f = FontFactory::useTTFont("Brival No Such Face", 1, 12);
    EXPECT_STREQ(f->getClassID(), QZSysFont::classID());
    EXPECT_EQ(logged(), "Starting to use TT font Brival No Such Face 12 1\n"
                        "Warning: FontFactory: Cannot load TT font Brival No Such Face\n"
                        "Starting to use font " +
                            ptr(f) + "\n");
    FontFactory::doneUsingFont(f);
}

TEST_F(FontFactoryTest, TheGameTableSendsTrueTypeFacesToNFNTFonts) {
    installGameFontSubstitutions();
    // One substitution for each row of the table below.
    EXPECT_EQ(FontFactory::substitutionCount(), 13);
    struct Row {
        const char* face;
        int style, size, nfnt;
    };
    const Row rows[] = {
        {"Geneva", 1, 10, 10},  {"Geneva", 0, 12, 11},  {"Geneva", 0, 14, 12},
        {"Chicago", 0, 12, 20}, {"Chicago", 0, 14, 21}, {"Chicago", 0, 10, 22},
        {"Chicago", 0, 11, 23}, {"Arial", 0, 12, 30},   {"Arial", 1, 12, 31},
        {"Arial", 0, 10, 32},   {"Arial", 0, 11, 33},   {"Dado", 0, 14, 40},
        {"Jackie", 0, 16, 50},
    };
    for (const Row& r : rows) {
        QZFont* f = FontFactory::useTTFont(r.face, r.style, r.size);
        const FontFactory::FontRecord* rec = FontFactory::findRecord(f);
        ASSERT_NE(rec, nullptr) << r.face << r.size;
        // The record found is that of the NFNT font the request ended at, so kind and id are the
        // target's and not those of the requested face.
        EXPECT_EQ(rec->kind, FontFactory::kNFNT) << r.face << r.size;
        EXPECT_EQ(rec->id, r.nfnt) << r.face << r.size;
        const std::string n = std::to_string(r.nfnt);
        // The log puts size before style, while the calls take style before size.
        const std::string tt =
            std::string(r.face) + " " + std::to_string(r.size) + " " + std::to_string(r.style);
        EXPECT_EQ(logged(), "Starting to use TT font " + tt + "\n\tSubstituting NFNT font " + n +
                                " for font TT font " + tt + "\nStarting to use NFNT font " + n +
                                "\n");
        FontFactory::doneUsingFont(f);
        // The only use is given back in each round, so a font that two rows shared would still be
        // dumped here.
        EXPECT_EQ(logged(), "Done using NFNT font " + n + ", dumping\n");
    }
    // Keys are exact: another size, another style or another case meets no substitution.
    for (const Row& r : {Row{"arial", 0, 12, 0}, Row{"Arial", 0, 13, 0}, Row{"Dado", 1, 14, 0}}) {
        QZFont* f = FontFactory::useTTFont(r.face, r.style, r.size);
        EXPECT_STREQ(f->getClassID(), QZSysFont::classID()) << r.face << r.size;
        FontFactory::doneUsingFont(f);
    }
    EXPECT_EQ(FontFactory::fontCount(), 0);
}

TEST_F(FontFactoryTest, ASecondSubstitutionReplacesTheFirstAndChainsAreFollowed) {
    FontFactory::substitute("Geneva", 1, 10, std::int16_t(10));
    FontFactory::substitute("Geneva", 1, 10, std::int16_t(11));
    FontFactory::substitute(std::int16_t(11), std::int16_t(12));
    // Two, not three: the second call had the same face, style and size as the first and took its
    // place.
    EXPECT_EQ(FontFactory::substitutionCount(), 2);
    QZFont* f = FontFactory::useTTFont("Geneva", 1, 10);
    // Geneva 10 style 1 leads to 11, the later of its two targets, and 11 leads on to 12.
    EXPECT_EQ(FontFactory::findRecord(f)->id, 12);
    EXPECT_EQ(logged(), "Starting to use TT font Geneva 10 1\n"
                        "\tSubstituting NFNT font 11 for font TT font Geneva 10 1\n"
                        "Starting to use NFNT font 11\n"
                        "\tSubstituting NFNT font 12 for font NFNT font 11\n"
                        "Starting to use NFNT font 12\n");
    // Fonts already out stay as they are.
    FontFactory::substitute(std::int16_t(11), std::int16_t(13));
    // A substitution is looked up when a font is requested; f was handed out before the change and
    // keeps its record.
    EXPECT_EQ(FontFactory::findRecord(f)->id, 12);
    FontFactory::doneUsingFont(f);
}

TEST_F(FontFactoryTest, ASubstitutionCycleEndsInTheSystemFont) {
    // The circle is 1, then Dado 14, then 2, then 1 again. Without a limit on the steps the
    // request below would never return.
    FontFactory::substitute(std::int16_t(1), "Dado", 0, 14);
    FontFactory::substitute("Dado", 0, 14, std::int16_t(2));
    FontFactory::substitute(std::int16_t(2), std::int16_t(1));
    QZFont* f = FontFactory::useNFNTFont(1);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getClassID(), QZSysFont::classID());
    const std::string log = logged();
    // Only the start of the warning is checked, which leaves open the font at which the factory
    // gives up.
    EXPECT_NE(log.find("Warning: FontFactory: Substitutions for font "), std::string::npos) << log;
    // Each font in the circle has a substitution, so no NFNT resource is ever asked for.
    EXPECT_EQ(gHookCalls, 0);
    FontFactory::doneUsingFont(f);
    EXPECT_EQ(FontFactory::fontCount(), 0);
}

TEST_F(FontFactoryTest, ASubstitutionKeyedByAFontObjectKeepsItAlive) {
    QZFont* own = FontFactory::useFont(new QZSysFont());
    QZFont* target = FontFactory::useFont(new QZSysFont());
    // The substitution takes a use of its key and one of its target, so both stand at 2 until the
    // two releases below.
    FontFactory::substitute(own, target);
    FontFactory::doneUsingFont(own);
    FontFactory::doneUsingFont(target);
    // Both are still held by the substitution, so the key never dangles.
    EXPECT_EQ(uses(own), 1);
    EXPECT_EQ(uses(target), 1);
    QZFont* got = FontFactory::useFont(own);
    EXPECT_EQ(got, target);
    // One use for the substitution and one for got. Asking for own returned the target, so the new
    // use is counted there.
    EXPECT_EQ(uses(target), 2);
    FontFactory::doneUsingFont(got);
    // Replacing the substitution gives its uses back: both fonts go.
    FontFactory::substitute(own, std::int16_t(5));
    // The old substitution held the last use of target, so replacing it removes that font. The new
    // one has own as its key and keeps it alive.
    EXPECT_EQ(FontFactory::findRecord(target), nullptr);
    EXPECT_EQ(FontFactory::fontCount(), 1) << "own is still a key";
    logged();
    FontFactory::shutdown();
    // own still had a use at this point, but it belonged to the substitution and not to a caller
    // who forgot a release.
    EXPECT_EQ(logged(), "") << "a substitution's own use is not reported";
    EXPECT_EQ(FontFactory::fontCount(), 0);
}

TEST_F(FontFactoryTest, ShutdownReportsEveryFontStillOut) {
    // Requested again below: one record with two uses, and so a single warning at the shutdown.
    QZFont* n = FontFactory::useNFNTFont(22);
    // A font passed in as an object has neither an id nor a face to report, hence "Unknown font"
    // in the log.
    FontFactory::useFont(new QZSysFont());
    gMissing = {3};
    FontFactory::useNFNTFont(22);
    logged();
    FontFactory::shutdown();
    EXPECT_EQ(logged(), "Warning: FontFactory: NFNT font with ID 22 not released.\n"
                        "Warning: FontFactory: Unknown font not released.\n");
    EXPECT_EQ(FontFactory::fontCount(), 0);
    // A release after the shutdown finds nothing and does nothing.
    FontFactory::doneUsingFont(n);
    EXPECT_EQ(logged(), "");
}

// A face made by our tools, loaded for this process while the loader font lives.
TEST_F(FontFactoryTest, TrueTypeFontsAreKeyedByFaceStyleAndSize) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("fontfact-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fixtures::Bytes ttf = fixtures::writeTtf(fixtures::sampleTtf());
    {
        // The stream closes at the end of this block, so the whole file is on disk before the
        // loader opens it.
        std::ofstream out(dir / "brivalbox.ttf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(ttf.data()), std::streamsize(ttf.size()));
    }
    // Must stay alive to the end of the test: the face is known to this process only as long as
    // this font exists.
    QZTTFont loader("Brival Box", "brivalbox", dir.c_str(), nullptr);
    ASSERT_TRUE(QZTTFont::isInstalled("Brival Box"));
    logged();
    QZFont* a = FontFactory::useTTFont("Brival Box", 0, 12);
    QZFont* b = FontFactory::useTTFont("Brival Box", 0, 11);
    QZFont* c = FontFactory::useTTFont("Brival Box", 0, 12);
    QZFont* lower = FontFactory::useTTFont("brival box", 0, 12);
    EXPECT_STREQ(a->getClassID(), QZTTFont::classID());
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
    // a and c asked for the same face, style and size and share one record; size 11 has a record
    // of its own.
    EXPECT_EQ(uses(a), 2);
    EXPECT_EQ(a->getSize(), 12);
    EXPECT_EQ(b->getSize(), 11);
    EXPECT_STREQ(lower->getClassID(), QZSysFont::classID()) << "names are case-sensitive";
    const FontFactory::FontRecord* r = FontFactory::findRecord(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, FontFactory::kTrueType);
    EXPECT_STREQ(r->faceName, "Brival Box");
    // Leaves one use on the size 12 font and drops the system font. Releasing b next dumps size
    // 11, so the shutdown finds only size 12 still out.
    FontFactory::doneUsingFont(c);
    FontFactory::doneUsingFont(lower);
    logged();
    FontFactory::doneUsingFont(b);
    EXPECT_EQ(logged(), "Done using TT font Brival Box 11 0, dumping\n");
    FontFactory::shutdown();
    EXPECT_EQ(logged(), "Warning: FontFactory: TrueType font Brival Box 12 0 not released.\n");
    fs::remove_all(dir);
}

TEST_F(FontFactoryTest, LongFaceNamesAreLoggedWhole) {
    // 300 characters would not fit a 256-byte text buffer, so a cut name would show in either log
    // line below.
    const std::string face(300, 'F');
    QZFont* f = FontFactory::useTTFont(face.c_str(), 0, 9);
    const std::string log = logged();
    EXPECT_NE(log.find("Starting to use TT font " + face + " 9 0\n"), std::string::npos);
    EXPECT_NE(log.find("Cannot load TT font " + face + "\n"), std::string::npos);
    FontFactory::doneUsingFont(f);
}

} // namespace
