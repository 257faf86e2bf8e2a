/*
 * Pins free functions to fixed values: the place names and their numbers, the backpack item table
 * and the random helpers. A lookup that misses has a defined answer: 0 or an empty string for
 * places, -1 or a fixed text for items. Only the random test depends on call order, because
 * gameRand continues from the seed that gameSrand sets.
 */
#include "gamerand.h"
#include "places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(Places, NamesAndIdsBothWays) {
    struct Case {
        const char* name;
        std::int32_t id;
    };
    const Case cases[] = {{"CWS1", 1},     {"PWS2", 10},    {"CBA1", 12},
                          {"CHUB", 15},    {"OHUB", 16},    {"OMA", 19},
                          {"CLOC08a", 28}, {"CLOC08b", 29}, {"SIGNIN", 46}};
    char buffer[kLocationNameSize];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(locationNameToId(c.name), c.id);
        EXPECT_STREQ(locationIdToName(c.id, buffer), c.name);
    }
    // The whole name must match, case included: a prefix or a trailing space gives 0, which is no
    // place's number.
    for (const char* unknown : {"cws1", "CWS", "CWS1 ", "", "CLOC08"})
        EXPECT_EQ(locationNameToId(unknown), 0) << unknown;
    for (std::int32_t gap : {0, 11, 14, 17, 20, 45, 47, -1})
        EXPECT_STREQ(locationIdToName(gap, buffer), "") << gap;
    EXPECT_EQ(locationNameToId(nullptr), 0);
}

TEST(Places, BackpackItems) {
    EXPECT_EQ(backpackItemResourceId(0), -1);
    EXPECT_EQ(backpackItemResourceId(1), 1013);
    EXPECT_EQ(backpackItemResourceId(12), 1012);
    // Gems of one number run through the colours in steps of 1.
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(backpackItemResourceId(13 + 4 * c + n), 11000 + 4 * n + c);
    // The last gem is 13 + 4 * 3 + 3 = 28, so 29 is the first number past the table.
    EXPECT_EQ(backpackItemResourceId(29), -1);
    EXPECT_STREQ(backpackItemName(0), "No Item");
    EXPECT_STREQ(backpackItemName(21), "Red Gem 1");
    EXPECT_STREQ(backpackItemName(28), "Yellow Gem 4");
    EXPECT_STREQ(backpackItemName(29), "Unknown Object");
    EXPECT_STREQ(backpackItemName(-1), "Unknown Object");
}

TEST(GameRandom, GeneratorAndHelpers) {
    gameSrand(1);
    // seed 1: 22695478 -> bits 16..30 = 346; then the next step.
    EXPECT_EQ(gameRand(), 346);
    std::uint32_t s = 22695478u * 22695477u + 1u;
    EXPECT_EQ(gameRand(), static_cast<std::int32_t>((s >> 16) & 0x7FFF));

    EXPECT_EQ(randomBelow(0, 0), 0);
    EXPECT_EQ(randomBelow(-3, 0), 0);
    for (int i = 0; i < 200; ++i) {
        // The second argument is a value to leave out, but with 0 as the sole candidate it is
        // returned all the same.
        EXPECT_EQ(randomBelow(1, 0), 0);
        std::int32_t r = randomBelow(5, 7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 5);
        EXPECT_NE(randomBelow(4, 2), 2);
    }
    std::int32_t values[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    shuffle(values, 10);
    // The sorted copy must be 0 to 9 again, so shuffling may neither lose nor double a value; the
    // new order itself is not checked.
    std::int32_t sorted[10];
    std::copy(values, values + 10, sorted);
    std::sort(sorted, sorted + 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sorted[i], i);
    std::int32_t one = 42;
    shuffle(&one, 1);
    EXPECT_EQ(one, 42);
}

} // namespace
