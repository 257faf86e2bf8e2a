// Data properties declared as rows bound to members: what a script reads and writes through
// them (numbers clamped or wrapped by the row's parser and cut to the member's type, texts,
// accessors, class-wide accessors, a hand-written half beside a bound one), the answers of the rows
// that cannot be set or read, and copies bound to the object they were copied to.
#include "qzscrptb.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A parser that keeps the low 32 bits, as the game's does.
std::int32_t wrapped(const char* text) {
    // Wider than the result, so the ten-digit texts of these tests are held exactly and cut only
    // at the end.
    long long v = 0;
    bool negative = false;
    while (*text == ' ')
        ++text;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // Stops at the first character that is not a digit; a text without digits gives 0.
    for (; *text >= '0' && *text <= '9'; ++text)
        v = v * 10 + (*text - '0');
    // The cast to unsigned keeps the value modulo 2^32. 4294967297 is 2^32 + 1 and gives 1,
    // -4294967295 also gives 1, and 2147483648 comes out as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -v : v));
}

// With a fixed underlying type every 32-bit number is a valid value of the enum, so a parsed
// number can be stored without a range check.
enum Mode : std::int32_t { kOff = 0, kOn = 1 };

// One member or accessor pair for each kind of row. Several accessors change the value on purpose,
// so that a read shows whether the row went through the function or straight to the member.
class Rows : public QZScriptableObject {
public:
    // A new Rows starts with default members and no call to registerInterface is made here;
    // copyProperties gives it properties bound to its own members. The caller owns the result.
    QZScriptableObject* duplicate() override {
        auto* copy = new Rows;
        copyProperties(this, copy);
        return copy;
    }
    void registerInterface() override {
        // Built once and shared by the objects of the class, which works because rows name
        // members, not addresses in one object. A null setter makes a set fail, kQZSIgnoreValue
        // lets it succeed without effect, and a null getter reads as undefined. The order of the
        // rows is the order of the property list.
        static const QZSDataRow<Rows> kData[] = {
            QZSNumberRow<&Rows::count, readIntClamped>{"count"},
            QZSNumberRow<&Rows::wide, wrapped>{"wide"},
            QZSNumberRow<&Rows::id, readIntClamped>{"id"},
            QZSNumberRow<&Rows::on, readIntClamped>{"on"},
            QZSNumberRow<&Rows::mode, readIntClamped>{"mode"},
            {"hand", &Rows::setHand, &Rows::getHand},
            QZSTextRow<&Rows::label>{"label"},
            QZSRow<&Rows::setZ, &Rows::getZ, readIntClamped>{"z"},
            QZSRow<&Rows::setDirection, &Rows::direction, readIntClamped>{"direction"},
            QZSRow<&Rows::setName, &Rows::name>{"name"},
            QZSRow<nullptr, &Rows::total>{"total"},
            QZSRow<kQZSIgnoreValue, &Rows::isFull>{"full"},
            QZSRow<&Rows::count, nullptr, readIntClamped>{"countOnly"},
            QZSRow<&Rows::setLimitText, &Rows::limit>{"limit"},
            QZSRow<&Rows::sum, &Rows::getSumText, readIntClamped>{"sum"},
            QZSRow<&Rows::setShared, &Rows::getShared, readIntClamped>{"shared"},
        };
        addDataProperties(kData);
    }

    std::int32_t getZ() const { return z; }
    // The added 1000 proves the call: setting "5" reads back as 1005.
    void setZ(std::int32_t value) { z = value + 1000; }
    // The parameter type does the cutting: 258 arrives as 2 and -1 as 255.
    void setDirection(std::uint8_t value) { direction = value; }
    void setName(const char* text) { name = std::string("<") + text + ">"; }
    const char* total() const { return count > 10 ? "many" : "few"; }
    bool isFull() const { return count > 10; }
    // A hand-written setter gets the raw text behind a void pointer and parses it itself. Setter
    // and getter both double, so "5" stores 10 in count and reads as 20.
    void setHand(void* v) { count = readIntClamped(static_cast<const char*>(v)) * 2; }
    void getHand(void* b) { writeResult(b, count * 2); }
    void setLimitText(void* v) {
        const std::int32_t d = readIntClamped(v);
        // Values below 51 become 50, so 7 reads as 50 and 70 stays 70.
        limit = d < 51 ? 50 : d;
    }
    // Only the reading half is written by hand; the row stores straight into sum. Setting 41
    // therefore reads as 42.
    void getSumText(void* b) { writeResult(b, sum + 1); }
    // Cut to 16 bits by the parameter before it is widened again: 65538 becomes 2.
    static void setShared(std::int16_t value) { shared = value; }
    static std::int32_t getShared() { return shared; }

    std::int32_t count = 0;
    std::int32_t wide = 0;
    // Narrower than the parser's result, so the low 16 bits remain: 65537 reads as 1 and 65535 as
    // -1.
    std::int16_t id = 0;
    bool on = false;
    Mode mode = kOff;
    std::string label;
    std::int32_t z = 0;
    std::uint8_t direction = 0;
    std::string name;
    std::int32_t limit = 0;
    std::int32_t sum = 0;
    // One value for the class. Unlike the other members it is not renewed with the fixture's
    // object and keeps its value from test to test.
    static inline std::int32_t shared = 0;
};

struct RowsTest : ::testing::Test {
    Rows object;
    void SetUp() override {
        // This object is a plain member and not made by the registry, so its interface has to be
        // registered by hand.
        object.registerInterface();
        // errorCode is shared by the whole class and would otherwise carry a failure over from an
        // earlier test.
        QZScriptableObject::errorCode = 0;
    }
    std::string get(const char* property) {
        const char* v = object.getProperty(property);
        return v == nullptr ? "<none>" : v;
    }
};

TEST_F(RowsTest, ValuesReadAndWrittenAsTheMembersKeepThem) {
    struct Case {
        const char* property;
        const char* value;
        const char* reads;
    };
    const Case cases[] = {
        {"count", " -42x", "-42"},
        {"count", "4294967297", "2147483647"},
        {"count", "-99999999999", "-2147483648"},
        {"count", "abc", "0"},
        {"count", "", "0"},
        {"wide", "4294967297", "1"},
        {"wide", "-4294967295", "1"},
        {"wide", "2147483648", "-2147483648"},
        {"id", "65537", "1"},
        {"id", "65535", "-1"},
        {"id", "4294967297", "-1"}, // clamped to 2147483647 first, then its low 16 bits
        {"on", "7", "1"},
        {"on", "0", "0"},
        {"mode", "1", "1"},
        {"hand", "5", "20"},
        {"label", "two words", "two words"},
        {"label", "", ""},
        {"z", "5", "1005"},
        {"direction", "258", "2"},
        {"direction", "-1", "255"},
        {"name", "x", "<x>"},
        {"limit", "7", "50"},
        {"limit", "70", "70"},
        {"sum", "41", "42"},
        {"shared", "65538", "2"},
    };
    // The object is shared by the cases, but each writes its property just before reading it, so
    // values left by earlier cases do not matter.
    for (const Case& c : cases) {
        ASSERT_EQ(object.setProperty(c.property, c.value), 1) << c.property << " " << c.value;
        EXPECT_EQ(get(c.property), c.reads) << c.property << " " << c.value;
    }
    // Clamping, cutting and texts without a number count as successful sets and leave no error.
    EXPECT_EQ(QZScriptableObject::errorCode, 0);
}

TEST_F(RowsTest, RowsThatCannotBeSetOrReadAnswerAsHandWrittenOnes) {
    // 12 lies above the limit of 10 used by total and isFull, which gives "many" and "1".
    object.setProperty("count", "12");
    EXPECT_EQ(get("total"), "many");
    EXPECT_EQ(get("full"), "1");

    EXPECT_EQ(object.setProperty("total", "3"), 0) << "no setter: the set fails";
    EXPECT_EQ(QZScriptableObject::errorCode, 2);
    // Cleared so that the next 2 can only come from the null value and not from the failed set of
    // "total".
    QZScriptableObject::errorCode = 0;
    EXPECT_EQ(object.setProperty("full", "0"), 1) << "an ignored value: the set succeeds";
    EXPECT_EQ(get("full"), "1");
    EXPECT_EQ(object.setProperty("count", nullptr), 0) << "a null value fails";
    EXPECT_EQ(QZScriptableObject::errorCode, 2);

    QZScriptableObject::errorCode = 0;
    EXPECT_EQ(object.setProperty("countOnly", "3"), 1);
    EXPECT_EQ(object.getProperty("countOnly"), QZScriptableObject::undefinedValue);
    EXPECT_EQ(QZScriptableObject::errorCode, 2);
    // The row has another name but writes the same member, so the value appears under "count".
    EXPECT_EQ(get("count"), "3");
}

TEST_F(RowsTest, RowsStandInTheirTableOrderAmongHandWrittenRows) {
    std::vector<std::string> names;
    // "born" comes first in the list although the table of this class does not hold it; the
    // table's rows follow in their order.
    for (const auto* e = object.getProperties().getHead(); e; e = e->next)
        names.emplace_back(e->data->name);
    EXPECT_EQ(names, (std::vector<std::string>{"born", "count", "wide", "id", "on", "mode", "hand",
                                               "label", "z", "direction", "name", "total", "full",
                                               "countOnly", "limit", "sum", "shared"}));
}

TEST_F(RowsTest, ACopyReadsAndWritesItsOwnMembers) {
    object.setProperty("count", "3");
    object.setProperty("label", "first");
    // The copy is made after values are set, so a property still bound to the original would show
    // up as a changed "3" or "first".
    QZScriptableObject* copy = object.duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->setProperty("count", "8"), 1);
    EXPECT_EQ(copy->setProperty("label", "second"), 1);
    EXPECT_STREQ(copy->getProperty("count"), "8");
    EXPECT_STREQ(copy->getProperty("label"), "second");
    EXPECT_EQ(get("count"), "3");
    EXPECT_EQ(get("label"), "first");
    EXPECT_EQ(copy->setProperty("shared", "9"), 1);
    EXPECT_EQ(get("shared"), "9") << "a class-wide value is one for all objects";
    delete copy;
    // Deleting the copy must leave the original's bindings intact.
    EXPECT_EQ(get("count"), "3");
}

} // namespace
