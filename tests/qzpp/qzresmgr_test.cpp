// The resource manager: registration forms, type tables, activation and streams.
#include "drawingapp.h"
#include "qzistream.h"
#include "qzresmgr.h"
#include "rsclib.h"
#include "temptree.h"
#include "win/resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A library holding "WAVE" ids with one byte of value seed each, and "ASEQ" 1000.
Bytes library(std::vector<std::uint16_t> waves, std::uint8_t seed) {
    fixtures::RscLibrary lib;
    lib.shift = 0;
    fixtures::RscType wave;
    wave.name = "WAVE";
    for (std::uint16_t id : waves)
        wave.resources.push_back({id, {}, Bytes{seed}});
    fixtures::RscType aseq;
    aseq.name = "ASEQ";
    aseq.resources.push_back({1000, {}, Bytes{seed, seed}});
    lib.types = {wave, aseq};
    Bytes image;
    EXPECT_TRUE(fixtures::buildRscLibrary(lib, image));
    return image;
}

// The seed byte of the library that supplies a resource, or -1.
int supplier(std::int32_t id, const char* type) {
    std::unique_ptr<QZIStream> s(QZResMgrGetIStream(id, type, kQZIStreamCache));
    if (!s)
        return -1;
    EXPECT_EQ(QZResMgrGetIStreamInfo(id, type), 1);
    EXPECT_STREQ(s->getClassName(), "QZIStreamDLL16");
    return s->fill() > 0 ? s->data[0] : -2;
}

std::vector<std::int16_t> tableIds(const char* type) {
    std::vector<std::int16_t> ids;
    if (QZResMgrResType* t = QZResMgrGetResType(type))
        for (const auto& e : t->entries)
            ids.push_back(e.id);
    return ids;
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("one.rsc", library({500, 3, 7, 9}, 1));
        tree.write("two.rsc", library({500, 8}, 2));
    }
    void TearDown() override { QZResMgrReset(); }
    FileTree tree;
};

TEST_F(Manager, OwnListingRegistersEveryNumberedResource) {
    QZResMgrUseDLL16("one.rsc", true);
    EXPECT_EQ(supplier(7, "WAVE"), 1);
    EXPECT_EQ(supplier(1000, "ASEQ"), 1);
    EXPECT_EQ(supplier(4, "WAVE"), -1);
    EXPECT_EQ(supplier(1000, "aseq"), -1); // type names are case-sensitive
    EXPECT_EQ(QZResMgrGetIStream(0, "ASEQ", 0), nullptr);
    EXPECT_EQ(QZResMgrGetIStream(5, "", 0), nullptr);
    EXPECT_EQ(QZResMgrGetIStream(5, nullptr, 0), nullptr);
    EXPECT_EQ(QZResMgrGetIStreamInfo(-3, "WAVE"), 0);
}

TEST_F(Manager, TablesTextsAndCountsRegisterTheGivenEntriesOnly) {
    const QZResMgrEntry terminated[] = {
        {3, "WAVE"}, {1000, "ASEQ"}, {9, "WAVE"}, {0, "WAVE"}, {7, "WAVE"}};
    QZResMgrUseDLL16("one.rsc", terminated, true);
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{3, 9}));
    QZResMgrReset();

    const QZResMgrEntry counted[] = {{7, "WAVE"}, {3, "WAVE"}, {1000, nullptr}};
    QZResMgrUseDLL16("one.rsc", counted, 2, true);
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{7, 3}));
    EXPECT_EQ(supplier(3, "WAVE"), 1);
    EXPECT_EQ(supplier(9, "WAVE"), -1); // in the library, but not registered
    QZResMgrReset();

    for (const char* sep : {"\r\n", "\n", "\r", "\r\n\r\n\x01\x90 "}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(sep)));
        std::string text = std::string("3 WAVE") + sep + "  9 WAVE trailing words" + sep +
                           "junk line" + sep + "12" + sep + "1000\tASEQ" + sep + "70000 WAVE";
        QZIStreamMem stream(text.data(), static_cast<std::int32_t>(text.size()));
        QZResMgrUseDLL16("one.rsc", &stream, true);
        // 70000 is cut to 16 bits, as a signed number: 4464.
        EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{3, 9, 4464}));
        EXPECT_EQ(tableIds("ASEQ"), (std::vector<std::int16_t>{1000}));
        QZResMgrReset();
    }
}

TEST_F(Manager, TextTablesOfTooManyBytesAreRefused) {
    std::string text(65536, ' ');
    text.replace(0, 6, "3 WAVE");
    QZIStreamMem big(text.data(), 65536);
    QZResMgrUseDLL16("one.rsc", &big, true);
    EXPECT_EQ(QZResMgrGetFile("one.rsc"), nullptr);
    QZIStreamMem fits(text.data(), 65535);
    QZResMgrUseDLL16("one.rsc", &fits, true);
    QZResMgrFile* f = QZResMgrGetFile("ONE.RSC");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(supplier(3, "WAVE"), 1);
    // Once the file is known, a table too large is still refused whole: no use, no activation.
    for (auto use : {+[](QZIStream* t) { QZResMgrUseDLL16("one.rsc", t, true); },
                     +[](QZIStream* t) { QZResMgrUseRes("one.rsc", t, true); }}) {
        const std::int32_t uses = f->useCount;
        const std::int32_t active = f->activationCount;
        use(&big);
        EXPECT_EQ(f->useCount, uses);
        EXPECT_EQ(f->activationCount, active);
        use(&fits);
        EXPECT_EQ(f->useCount, uses + 1);
    }
}

TEST_F(Manager, GroupsGoFirstAndAreLimitedPerType) {
    const QZResMgrEntry first[] = {{1, "A"}, {2, "B"}, {3, "A"}};
    const QZResMgrEntry second[] = {{4, "A"}, {5, "A"}};
    QZResMgrUseDLL16("one.rsc", first, 3, false);
    QZResMgrUseDLL16("two.rsc", second, 2, false);
    EXPECT_EQ(tableIds("A"), (std::vector<std::int16_t>{4, 5, 1, 3}));
    EXPECT_FALSE(QZResMgrGetResType("A")->sorted);

    std::vector<QZResMgrEntry> many;
    for (int i = 0; i < 8193; ++i)
        many.push_back({static_cast<std::int16_t>(i + 1), i % 2 ? "Odd" : "Even"});
    many.push_back({1, "C"});
    tree.write("three.rsc", library({1}, 3));
    tree.write("four.rsc", library({1}, 4));
    QZResMgrUseDLL16("three.rsc", many.data(), 8192, false); // 4096 of each
    QZResMgrUseDLL16("four.rsc", many.data(), static_cast<std::int32_t>(many.size()), false);
    // 4097 more "Even" would pass 8192: dropped; "Odd" and "C" still come.
    EXPECT_EQ(QZResMgrGetResType("Even")->count, 4096);
    EXPECT_EQ(QZResMgrGetResType("Odd")->count, 8192);
    EXPECT_EQ(QZResMgrGetResType("C")->count, 1);
    std::vector<QZResMgrEntry> tooMany(8193, QZResMgrEntry{1, "Big"});
    QZResMgrUseDLL16("two.rsc", tooMany.data(), 8193, false); // known file: only counted
    EXPECT_EQ(QZResMgrGetResType("Big"), nullptr);
    tree.write("five.rsc", library({1}, 5));
    QZResMgrUseDLL16("five.rsc", tooMany.data(), 8193, false);
    EXPECT_EQ(QZResMgrGetResType("Big"), nullptr);
    EXPECT_NE(QZResMgrGetFile("five.rsc"), nullptr);
}

TEST_F(Manager, ActivationChoosesAmongDuplicates) {
    QZResMgrUseDLL16("one.rsc", true);
    QZResMgrUseDLL16("two.rsc", true);
    // Both hold 500: the sorted table's first entry of the run wins.
    int first = supplier(500, "WAVE");
    EXPECT_TRUE(first == 1 || first == 2);
    const char* firstName = first == 1 ? "one.rsc" : "two.rsc";
    const char* otherName = first == 1 ? "two.rsc" : "one.rsc";
    QZResMgrDeactivate(firstName);
    EXPECT_EQ(supplier(500, "WAVE"), 3 - first);
    QZResMgrDeactivate(otherName);
    EXPECT_EQ(supplier(500, "WAVE"), -1);
    QZResMgrDeactivate(otherName); // already inactive: nothing changes
    QZResMgrActivate(otherName);
    EXPECT_EQ(supplier(500, "WAVE"), 3 - first);
    QZResMgrActivate("unknown.rsc");
    QZResMgrDeactivate("unknown.rsc");
}

TEST_F(Manager, ExchangeSortAndBisection) {
    // The exchange sort's order of duplicates: 5a 5b 5c registered as c, b, a.
    tree.write("a.rsc", library({5}, 0xA));
    tree.write("b.rsc", library({5}, 0xB));
    tree.write("c.rsc", library({5}, 0xC));
    const QZResMgrEntry five[] = {{5, "WAVE"}};
    const QZResMgrEntry others[] = {{9, "WAVE"}, {3, "WAVE"}, {7, "WAVE"}};
    QZResMgrUseDLL16("a.rsc", five, 1, true);
    QZResMgrUseDLL16("b.rsc", others, 3, true);
    QZResMgrUseDLL16("b.rsc", five, 1, true); // known: not registered again
    QZResMgrUseDLL16("c.rsc", five, 1, true);
    // Table before sorting: c5, b9, b3, b7, a5. The exchange sort leaves 3, 5(c), 5(a), 7, 9.
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{5, 9, 3, 7, 5}));
    EXPECT_EQ(QZResMgrFindFile(5, "WAVE"), QZResMgrGetFile("c.rsc"));
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{3, 5, 5, 7, 9}));
    EXPECT_EQ(QZResMgrGetResType("WAVE")->entries[2].file, QZResMgrGetFile("a.rsc"));
    QZResMgrDeactivate("c.rsc");
    EXPECT_EQ(QZResMgrFindFile(5, "WAVE"), QZResMgrGetFile("a.rsc"));
    struct Case {
        std::int32_t id;
        bool found;
    };
    for (Case c : {Case{2, false}, Case{10, false}, Case{3, true}, Case{9, true}, Case{7, true},
                   Case{4, false}, Case{8, false}, Case{-1, false}})
        EXPECT_EQ(QZResMgrFindFile(c.id, "WAVE") != nullptr, c.found) << c.id;
    // Signed 16-bit comparison: 40000 is -25536 and lies before 3.
    EXPECT_EQ(QZResMgrFindFile(40000, "WAVE"), nullptr);
}

TEST_F(Manager, StopUsingReleasesUsesAndKeepsActiveFiles) {
    QZResMgrUseDLL16("one.rsc", false);
    QZResMgrUseDLL16("ONE.RSC", true); // the same file: two uses, one activation
    QZResMgrFile* one = QZResMgrGetFile("one.rsc");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->useCount, 2);
    EXPECT_EQ(one->activationCount, 1);
    QZResMgrStopUsing("one.rsc", false);
    QZResMgrStopUsing("one.rsc", false);
    ASSERT_EQ(QZResMgrGetFile("one.rsc"), one); // still active: stays, with no use
    EXPECT_EQ(one->useCount, 0);
    QZResMgrStopUsing("one.rsc", true);
    EXPECT_EQ(QZResMgrGetFile("one.rsc"), nullptr);
    EXPECT_EQ(QZResMgrGetResType("WAVE"), nullptr); // its entries went with it
    QZResMgrStopUsing("one.rsc", true);             // unknown now: ignored

    QZResMgrUseDLL16("one.rsc", true);
    QZResMgrUseDLL16("two.rsc", true);
    QZResMgrStopUsing("one.rsc", true);
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{500, 8})); // order kept
    EXPECT_EQ(supplier(500, "WAVE"), 2);
}

TEST_F(Manager, ResourceModulesStandForTheProgramsOwnModule) {
    static const char bytes[] = "wave";
    const win::ResourceEntry table[] = {{"WAVE", win::MAKEINTRESOURCEA(77), bytes, 4},
                                        {"WAVE", "NAMED", bytes, 2}};
    int id = win::registerResources(table, 2);
    // A module that cannot be loaded lists the program's own module, but its resources are
    // not found through it.
    QZResMgrUseRes("nomodule.dll", true);
    EXPECT_EQ(tableIds("WAVE"), (std::vector<std::int16_t>{77}));
    std::unique_ptr<QZIStream> s(QZResMgrGetIStream(77, "WAVE", kQZIStreamCache));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getClassName(), "QZIStreamRes");
    EXPECT_EQ(s->size, 0);
    QZResMgrReset();
    // A file made without a name is the program's own module.
    const QZResMgrEntry entries[] = {{77, "WAVE"}, {78, "WAVE"}, {0, nullptr}};
    QZResMgrFileRes own("");
    own.addToResTypeList(entries, 2);
    own.activationCount = 1;
    s.reset(QZResMgrGetIStream(77, "WAVE", kQZIStreamCache));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fill(), 4);
    s.reset(QZResMgrGetIStream(78, "WAVE", 0));
    EXPECT_EQ(s->fill(), 0); // registered, but not in the module
    s.reset();
    win::unregisterResources(id);
}

TEST_F(Manager, StreamsOfTheAskedSize) {
    QZResMgrUseDLL16("one.rsc", true);
    std::unique_ptr<QZIStream> chunked(QZResMgrGetIStream(1000, "ASEQ", 0));
    ASSERT_NE(chunked, nullptr);
    EXPECT_FALSE(chunked->cached);
    EXPECT_EQ(chunked->size, 2);
    std::unique_ptr<QZIStream> whole(QZResMgrGetIStream(1000, "ASEQ", kQZIStreamCache));
    EXPECT_TRUE(whole->cached);
}

} // namespace
