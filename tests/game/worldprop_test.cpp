/*
 * Checks script properties from the single value up to the global list. Integer and string
 * properties hold a value and offer it through getter and setter links, while a plain property
 * only forwards to the links it is given. The first tests work on local objects. The last two need
 * a GameTree and a started log, and the look-up by name also needs the world memory started before
 * the list is used and stopped afterwards.
 */
#include "worldprop.h"

#include "gamelog.h"
#include "gametree.h"
#include "qzsobexc.h"
#include "worldmem.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The starting text shows whether the property wrote to the buffer at all.
std::string read(Property& p) {
    char buffer[kPropertyValueSize] = "untouched";
    p.getValue(buffer);
    return buffer;
}

TEST(WorldProperty, IntegerTextForms) {
    struct Case {
        const char* text;
        const char* reads;
    };
    // Leading spaces and a sign are taken, and reading stops at the first character that is no
    // digit. 4294967297 is 2^32 + 1, so it wraps to 1 in 32 bits.
    const Case cases[] = {{"", "0"},          {"letters", "0"},   {"  -12xy", "-12"},
                          {"+7", "7"},        {"65535", "65535"}, {"-2147483648", "-2147483648"},
                          {"4294967297", "1"}};
    IntProperty p("n", 1, kPropertyReadWrite);
    for (const Case& c : cases) {
        p.setValue(c.text);
        EXPECT_EQ(read(p), c.reads) << c.text;
    }
}

TEST(WorldProperty, AccessKindsAndPlainProperties) {
    struct Case {
        std::int32_t access;
        bool getter;
        bool setter;
    };
    // The access kind decides which links exist: a missing direction has a null link, so callers
    // must test it before use.
    for (Case c : {Case{kPropertyWriteOnly, false, true}, Case{kPropertyReadOnly, true, false},
                   Case{kPropertyReadWrite, true, true}}) {
        IntProperty i("i", 1, c.access);
        StringProperty s("s", 0, c.access);
        EXPECT_EQ(i.getGetter() != nullptr, c.getter);
        EXPECT_EQ(i.getSetter() != nullptr, c.setter);
        EXPECT_EQ(s.getGetter() != nullptr, c.getter);
        EXPECT_EQ(s.getSetter() != nullptr, c.setter);
        EXPECT_EQ(s.isPersistent(), 0);
    }
    // The links reach the property's own value.
    IntProperty target("t", 1, kPropertyReadWrite);
    char text[] = "41";
    target.getSetter()->callWith(text);
    char buffer[kPropertyValueSize];
    target.getGetter()->callWith(buffer);
    EXPECT_STREQ(buffer, "41");

    // A plain property without links: reads leave the buffer, writes change nothing.
    Property plain("plain", nullptr, nullptr, 1);
    EXPECT_EQ(read(plain), "untouched");
    plain.setValue("x");
    EXPECT_EQ(read(plain), "untouched");
    // With links it forwards both ways, also in its clone.
    Property forward("f", target.getSetter(), target.getGetter(), 1);
    // The value lands in target, since forward has no storage. The clone carries the same links
    // and so reads target as well.
    forward.setValue("-3");
    EXPECT_EQ(read(target), "-3");
    Property* copy = forward.clone();
    EXPECT_EQ(read(*copy), "-3");
    EXPECT_STREQ(copy->getName(), "f");
    delete copy;
}

TEST(WorldProperty, ClonesKeepAccessAndValueButNotTheSource) {
    IntProperty source("level", 1, kPropertyReadOnly);
    // Set directly, because a read-only property has no setter link.
    source.value = 9;
    Property* copy = source.clone();
    EXPECT_EQ(read(*copy), "9");
    EXPECT_EQ(copy->getSetter(), nullptr);
    ASSERT_NE(copy->getGetter(), nullptr);
    // Changing the copy must leave the source at 9, which shows that the clone's links reach its
    // own value.
    static_cast<IntProperty*>(copy)->value = 3;
    EXPECT_EQ(read(source), "9");
    EXPECT_EQ(read(*copy), "3");
    delete copy;

    StringProperty text("name", 0, kPropertyReadWrite);
    text.setValue("Ana");
    Property* textCopy = text.clone();
    // callWith takes a writable pointer, but a setter only reads the text, so a literal will do
    // here.
    textCopy->getSetter()->callWith(const_cast<char*>("Bia"));
    EXPECT_EQ(read(text), "Ana");
    EXPECT_EQ(read(*textCopy), "Bia");
    EXPECT_EQ(textCopy->isPersistent(), 0);
    delete textCopy;

    // Values longer than a buffer come back cut to fit.
    text.setValue(std::string(5000, 'x').c_str());
    // One place of the buffer is kept for the closing zero.
    EXPECT_EQ(read(text), std::string(kPropertyValueSize - 1, 'x'));
}

TEST(WorldProperty, StatueDatasetIsLoggedOnlyForIntegers) {
    GameTree tree;
    startLogging();
    // Drops what startLogging wrote, so that the whole log can be compared below.
    clearLog();
    IntProperty statue("CStatueDataset", 1, kPropertyReadWrite);
    statue.setValue("4");
    read(statue);
    StringProperty quiet("CStatueDataset", 1, kPropertyReadWrite);
    quiet.setValue("4");
    read(quiet);
    EXPECT_EQ(logText(), "Setting CStatueDataset to 4\nQuerying CStatueDataset, value is 4\n");
    QZSobExceptionReset();
}

TEST(WorldProperty, GlobalLookUpByName) {
    GameTree tree;
    startLogging();
    setDataFilePath("");
    startWorldMemory();
    // Both are handed to the global list, and the test does not delete them itself. With two equal
    // names, the one added first is found.
    auto* older = new IntProperty("twin", 1, kPropertyReadWrite);
    auto* newer = new IntProperty("twin", 1, kPropertyReadWrite);
    worldGlobalProperties().add(older);
    worldGlobalProperties().add(newer);
    setGlobalString("twin", "5");
    EXPECT_EQ(older->value, 5);
    EXPECT_EQ(newer->value, 0);
    char buffer[kPropertyValueSize] = "as it was";
    getGlobalString("nobody", buffer);
    EXPECT_STREQ(buffer, "as it was");
    // Setting an unknown name must not create a property, so the count has to stay the same.
    std::int32_t count = worldGlobalProperties().getCount();
    setGlobalString("nobody", "1");
    EXPECT_EQ(worldGlobalProperties().getCount(), count);
    // The test never sets this one: the "1" is there once the world memory has started.
    getGlobalString("informColorsWarning", buffer);
    EXPECT_STREQ(buffer, "1");
    stopWorldMemory();
    EXPECT_EQ(worldGlobalProperties().getCount(), 0);
    QZSobExceptionReset();
}

} // namespace
