// The selection list: its typing and browsing state machine as tables of operations, the
// script interface made through the class registry, colours, fonts, the hit test and the
// picture it leaves on the screen.
#include <set>
#include <sstream>

#include "nfntfix.h"
#include "pump.h"
#include "qzdebug.h"
#include "qzfont.h"
#include "qzistream.h"
#include "rkbdinp.h"
#include "rsellist.h"
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

namespace {

// Builds a real list in a real window and drives it the way scripts do, then checks its public
// fields, its script properties or the pixels it leaves. The fixture's make creates the list by
// class name, fill adds entries, and run turns a compact string of operations into method calls.
// What addChar reports comes back through the static resultHook into gResults, which run empties
// at its start and joins into a string of digits. The hooks are static members, so SetUp installs
// them before make, which already needs fontURL, and TearDown clears them. The table tests make a
// fresh list for each row, so no state passes from one row to the next.
constexpr std::uint8_t kSentinel = 3;
constexpr std::int32_t kFontID = 5;
constexpr std::int32_t kBadFontID = 6;

const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}
// The first 12 bytes of the good font: a stream that opens but ends too early. Setting this font
// number has to leave the list with the font it had.
const fixtures::Bytes& badFontBytes() {
    static const fixtures::Bytes b(fontBytes().begin(), fontBytes().begin() + 12);
    return b;
}

// Stands in for the place fonts come from. Each call hands out a new stream over bytes held in
// function statics, so the data stays valid however long the stream is used. A number other than
// the two above gives null, which the list has to take as "no such font".
QZIStream* fontHook(std::int32_t number) {
    const fixtures::Bytes* b = number == kFontID      ? &fontBytes()
                               : number == kBadFontID ? &badFontBytes()
                                                      : nullptr;
    return b ? new QZIStreamMem(b->data(), std::int32_t(b->size())) : nullptr;
}

// The codes reported for added characters, in order. As the tables below show, 0 means taken, 1
// that the text already has sixteen characters, 2 a space at the start, 3 a second space in a row,
// and 4 that a new entry is needed but the list is full.
std::vector<std::int32_t> gResults;
void takeResult(std::int32_t r) {
    gResults.push_back(r);
}

struct FatalExit {};
// Throws instead of returning, so that control leaves the failing call at once and the test can
// catch it.
void throwOnExit(int) {
    throw FatalExit{};
}

// Empty pieces between separators are kept, but a separator at the very end adds none: "a||b"
// gives three pieces, "a|" just one.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, sep))
        parts.push_back(piece);
    return parts;
}

} // namespace

class SelList : public TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        window = std::make_unique<Window>();
        window->activateWindow();
        host->activate(true);
        host->onBlock = [] {};
        pumpAll();
        origin = win::POINT{0, 0};
        // Turns the window's client corner into screen coordinates, which click adds to its own
        // because the host takes mouse positions on the screen.
        win::ClientToScreen(window->getWindowRef(), &origin);
        RSelList::fontURL = fontHook;
        RSelList::resultHook = takeResult;
        gResults.clear();
    }
    void TearDown() override {
        // The list goes before its window, so that its destructor still finds the window alive.
        list.reset();
        window.reset();
        RSelList::fontURL = nullptr;
        RSelList::resultHook = nullptr;
        // Just one test installs this hook, but it is global: left in place it would throw in
        // whatever test runs next.
        QZDebugSetFatalExitHook(nullptr);
        TrinketTest::TearDown();
    }
    static void pumpAll() { pumpMessages(); }
    // A list made by name, as scripts make it, with the fixture font.
    RSelList* make(int x = 20, int y = 30, int w = 200, int h = 60) {
        // The numbers travel as text, as in a script call. The strings are named locals because
        // create gets bare pointers to their characters, which must stay valid until it returns.
        const std::string a = std::to_string(x), b = std::to_string(y), c = std::to_string(w),
                          d = std::to_string(h);
        QZScriptableObject* o = QZScriptableObject::create(
            "RSelList", a.c_str(), b.c_str(), c.c_str(), d.c_str(), QZScriptableObject::argsEnd);
        // On a repeated make the old list is deleted here, after the new one has been created, so
        // two lists exist in the window for a moment.
        list.reset(dynamic_cast<RSelList*>(o));
        EXPECT_NE(list, nullptr);
        set("textFontID", std::to_string(kFontID));
        return list.get();
    }
    void set(const char* name, const std::string& value) { list->setProperty(name, value.c_str()); }
    std::string get(const char* name) {
        const char* v = list->getProperty(name);
        return v ? v : "<none>";
    }
    // Runs operations separated by '|': "+c" addChar c ("+" alone: an empty text), "<"
    // deleteChar, "del" deleteEntry, "new" startNewEntry, "add:text", "cur:text" (currentEntry
    // set), "down", "up", "ldown", "lup", "pdown", "pup". Answers the addChar results.
    std::string run(const std::string& ops) {
        static const std::pair<const char*, const char*> kMethods[] = {
            {"<", "deleteChar"},         {"del", "deleteEntry"},
            {"new", "startNewEntry"},    {"down", "moveHighlightDown"},
            {"up", "moveHighlightUp"},   {"ldown", "scrollListLineDown"},
            {"lup", "scrollListLineUp"}, {"pdown", "scrollListPageDown"},
            {"pup", "scrollListPageUp"},
        };
        gResults.clear();
        for (const std::string& op : split(ops, '|')) {
            // Tested first, so that whatever follows the plus sign reaches addChar unchanged, be
            // it a space or nothing at all.
            if (op[0] == '+') {
                list->invokeMethod("addChar", op.c_str() + 1, QZScriptableObject::argsEnd);
            } else if (op.rfind("add:", 0) == 0) {
                list->invokeMethod("addListEntry", op.c_str() + 4, QZScriptableObject::argsEnd);
            } else if (op.rfind("cur:", 0) == 0) {
                set("currentEntry", op.substr(4));
            } else {
                // A misspelt operation fails the test by name instead of being skipped and leaving
                // a puzzling state behind.
                bool found = false;
                for (const auto& m : kMethods)
                    if (op == m.first) {
                        // The call has to succeed even where the operation changes nothing, such
                        // as "up" on the first entry.
                        EXPECT_TRUE(list->invokeMethod(m.second, QZScriptableObject::argsEnd));
                        found = true;
                    }
                EXPECT_TRUE(found) << op;
            }
        }
        // Each code is one digit, so the string has one character for each addChar that reported:
        // "+b|+o|+x" gives "000". Operations of other kinds add nothing to it.
        std::string r;
        for (std::int32_t v : gResults)
            r += std::to_string(v);
        return r;
    }
    // Goes straight to addListEntry, which puts entries in byte order, so the order in the text
    // need not be the order in the list.
    void fill(const std::string& entries) {
        for (const std::string& e : split(entries, ','))
            list->addListEntry(e.c_str());
    }
    // The reverse of fill. A new entry that is still empty shows as a bare comma: ",Al,Bo" is an
    // empty entry before Al.
    std::string entries() const {
        std::string all;
        for (std::int32_t i = 0; i < list->entryCount(); ++i)
            all += (i ? "," : "") + std::string(list->entry(i));
        return all;
    }
    void settle() {
        window->update();
        window->update();
    }
    // The colours on the screen in a rectangle of the window.
    std::set<int> coloursIn(const QZRect& r) {
        // Right and bottom edges are left out, so neighbouring rectangles share no pixels. The set
        // is ordered, which lets lineColours compare against texts with rising numbers.
        std::set<int> s;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                s.insert(at(*window, x, y));
        return s;
    }
    // Clicks far enough apart in time not to make a double click, unless twice.
    void click(int x, int y, bool twice = false) {
        // Moves the clock on first, so that this click does not pair with the one from an earlier
        // call.
        host->advance(1000);
        // The clicks are pushed on the first turn, and the callback answers false from turn 2 on,
        // which leaves the loop a further turn to handle them.
        apptest::runLoop(*app, [&](int turn) {
            if (turn == 0) {
                host->click(origin.x + x, origin.y + y);
                if (twice)
                    host->click(origin.x + x, origin.y + y);
            }
            return turn < 2;
        });
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<RSelList> list;
    win::POINT origin{};
};

// ---- the state machine

struct Case {
    const char* name;
    const char* start; // entries added first
    std::int32_t lines;
    // In the notation of run.
    const char* ops;
    const char* results;
    // 0 browsing, 1 matching an entry by its start, 2 typing a text that matches nothing and so
    // has an entry of its own, 3 editing an entry made by startNewEntry.
    std::int32_t state;
    std::int32_t highlighted;
    // Index of the entry on the first visible line, not the highlighted one.
    std::int32_t top;
    const char* entries;
    const char* editText;
    // 0 when the list is empty, or when the entry being edited is empty or equal to another one.
    std::int32_t valid;
};

void expectCase(const Case& c, const std::string& results, const RSelList& l,
                const std::string& entries) {
    EXPECT_EQ(results, c.results) << c.name;
    EXPECT_EQ(l.state, c.state) << c.name;
    EXPECT_EQ(l.highlighted, c.highlighted) << c.name;
    EXPECT_EQ(l.top, c.top) << c.name;
    EXPECT_EQ(entries, c.entries) << c.name;
    // Compares the characters; EXPECT_EQ would compare addresses.
    EXPECT_STREQ(l.editText, c.editText) << c.name;
    EXPECT_EQ(l.entryValid, c.valid) << c.name;
}

// Typed text highlights the first entry starting with it, and gets an entry in sorted place once
// nothing does. "Bo" matches Bob at 0; "Box" matches nothing and goes in at 1, before Carl.
// Shortening searches again and drops the temporary entry on a match, so the index must be that of
// the list without it: with "Cz", typing "Ca" puts Ca at 0 and Cz at 1, and going back to "C" has
// to give 0 for Cz, not 1.
TEST_F(SelList, TypingAndDeletingCharacters) {
    const Case kCases[] = {
        {"prefix matches", "Bob,Carl", 3, "+b|+o", "00", 1, 0, 0, "Bob,Carl", "Bo", 1},
        {"no match opens an entry", "Bob,Carl", 3, "+b|+o|+x", "000", 2, 1, 0, "Bob,Box,Carl",
         "Box", 1},
        {"words start with capitals", "", 3, "+a|+n|+N|+e|+ |+s|+m|+i|+t|+h", "0000000000", 2, 0, 0,
         "AnNe Smith", "AnNe Smith", 1},
        {"other characters kept", "", 3, "+1|+a|+-|+b", "0000", 2, 0, 0, "1a-b", "1a-b", 1},
        {"leading space", "Bob", 3, "+ ", "2", 0, 0, 0, "Bob", "", 1},
        {"second space", "", 3, "+a|+b|+ |+ ", "0003", 2, 0, 0, "Ab ", "Ab ", 1},
        {"sixteen characters", "", 3, "+q|+w|+e|+r|+t|+y|+u|+i|+o|+p|+a|+s|+d|+f|+g|+h|+j",
         "00000000000000001", 2, 0, 0, "Qwertyuiopasdfgh", "Qwertyuiopasdfgh", 1},
        {"empty text appends nothing", "Bob", 3, "+", "0", 1, 0, 0, "Bob", "", 1},
        {"typed entry follows the text", "Bob", 3, "+x|+y", "00", 2, 1, 0, "Bob,Xy", "Xy", 1},
        {"shortening a match", "Bob,Bobby,Carl", 3, "+b|+o|+b|+b|<", "0000", 1, 0, 0,
         "Bob,Bobby,Carl", "Bob", 1},
        {"emptying a match", "Bob,Carl", 3, "+c|<", "0", 0, 1, 0, "Bob,Carl", "", 1},
        {"emptying a new entry", "Bob,Carl,Dan,Eve,Fay", 3, "ldown|ldown|+z|<", "0", 0, 0, 0,
         "Bob,Carl,Dan,Eve,Fay", "", 1},
        {"new entry back to a match before it", "Bob,Carl", 3, "+b|+o|+x|<", "000", 1, 0, 0,
         "Bob,Carl", "Bo", 1},
        {"new entry back to a match after it", "Cz", 3, "+c|+a|<", "00", 1, 0, 0, "Cz", "C", 1},
        {"new entry shortened", "Bob", 3, "+x|+y|<", "00", 2, 1, 0, "Bob,X", "X", 1},
        {"delete with nothing typed", "Bob", 3, "<", "", 0, 0, 0, "Bob", "", 1},
    };
    for (const Case& c : kCases) {
        make();
        set("visibleLines", std::to_string(c.lines));
        fill(c.start);
        const std::string results = run(c.ops);
        expectCase(c, results, *list, entries());
    }
}

// An entry made by startNewEntry goes in at the highlight and stays there unsorted while it is
// edited, as in "Bob,Al,Bo". It may equal another entry, which just makes it invalid. Entries
// added meanwhile still go to their sorted place, and the highlight has to follow the edited one:
// with "Bob,X" and X at 1, adding Al moves X to 2. If the highlight stayed at 1, the next
// character would go into Bob.
TEST_F(SelList, NewEntriesEditsAndDeletions) {
    const Case kCases[] = {
        {"new while browsing", "Al,Bo", 3, "new", "", 3, 0, 0, ",Al,Bo", "", 0},
        {"new entry typed", "Al,Bo", 3, "new|+b", "0", 3, 0, 0, "B,Al,Bo", "B", 1},
        {"new entry equal to another", "Al,Bo", 3, "new|+b|+o", "00", 3, 0, 0, "Bo,Al,Bo", "Bo", 0},
        {"new entry differs again", "Al,Bo", 3, "new|+b|+o|+b", "000", 3, 0, 0, "Bob,Al,Bo", "Bob",
         1},
        {"new while matching", "Bob,Carl", 3, "+b|new", "0", 3, 0, 0, "B,Bob,Carl", "B", 1},
        {"new while matching the whole entry", "Bob,Carl", 3, "+b|+o|+b|new", "000", 3, 0, 0,
         "Bob,Bob,Carl", "Bob", 0},
        {"new while typing", "Bob", 3, "+x|new", "0", 3, 1, 0, "Bob,X", "X", 1},
        {"new while editing", "Bob", 3, "new|new", "", 3, 0, 0, ",Bob", "", 0},
        {"edit emptied", "Al,Bo", 3, "new|<", "", 0, 0, 0, "Al,Bo", "", 1},
        {"edit emptied at the end", "Bob,Carl", 3, "+c|new|<|<", "0", 0, 1, 0, "Bob,Carl", "", 1},
        {"edit of the only entry emptied", "", 3, "new|<", "", 0, 0, 0, "", "", 0},
        {"edit shortened", "Al,Bo", 3, "new|+b|+o|+x|<", "000", 3, 0, 0, "Bo,Al,Bo", "Bo", 0},
        {"delete the last entry", "Bob,Carl", 3, "down|del", "", 0, 0, 0, "Bob", "", 1},
        {"delete while matching", "Bob,Carl", 3, "+c|del", "0", 0, 0, 0, "Bob", "", 1},
        {"delete a new entry", "Bob", 3, "+x|del", "0", 0, 0, 0, "Bob", "", 1},
        {"delete the only entry", "Bob", 3, "del", "", 0, 0, 0, "", "", 0},
        {"delete from an empty list", "", 3, "del", "", 0, 0, 0, "", "", 0},
        {"delete near the end recentres", "A,B,C,D,E,F", 3, "pdown|down|down|del", "", 0, 4, 2,
         "A,B,C,D,E", "", 1},
        {"added entries sort by bytes", "", 3, "add:b|add:a|add:B|add:c", "", 0, 0, 0, "B,a,b,c",
         "", 1},
        {"added before the entry being typed", "Bob", 3, "+x|add:Al|+y", "00", 2, 2, 0, "Al,Bob,Xy",
         "Xy", 1},
        {"added before the entry being edited", "Bob", 3, "+c|new|add:Al|+d", "00", 3, 2, 0,
         "Al,Bob,Cd", "Cd", 1},
        {"added after the entry being typed", "Bob", 3, "+c|add:Dan|+d", "00", 2, 1, 0,
         "Bob,Cd,Dan", "Cd", 1},
        {"added entries are cut", "", 3, "add:abcdefghijklmnopqrstuvwxyz", "", 0, 0, 0,
         "abcdefghijklmnop", "", 1},
    };
    for (const Case& c : kCases) {
        make();
        set("visibleLines", std::to_string(c.lines));
        fill(c.start);
        const std::string results = run(c.ops);
        expectCase(c, results, *list, entries());
    }
}

// Bringing an entry into view sets top to its index less half the lines, kept between 0 and count
// minus lines. With three lines E5 gives 5 - 1 = 4, and E8 gives 7, the largest top for ten
// entries. An entry already in sight leaves top alone: with five lines, typing "E5" centres at 5 -
// 2 = 3, and "E5x" at index 6 is then visible in 3 to 7, so top stays 3. Scrolling pulls the
// highlight to the nearest visible line: paging up from top 4 gives top 1 and highlight 3.
TEST_F(SelList, BrowsingScrollsAndCentresTheHighlight) {
    const char* kTen = "E0,E1,E2,E3,E4,E5,E6,E7,E8,E9";
    const Case kCases[] = {
        {"page up from top 4", kTen, 3, "ldown|ldown|ldown|ldown|pup", "", 0, 3, 1, kTen, "", 1},
        {"page up to the start", kTen, 3, "ldown|pup", "", 0, 1, 0, kTen, "", 1},
        {"page down", kTen, 3, "pdown", "", 0, 3, 3, kTen, "", 1},
        {"page down stops at the end", kTen, 3, "pdown|pdown|pdown|pdown", "", 0, 7, 7, kTen, "",
         1},
        {"line down stops at the end", kTen, 3, "pdown|pdown|pdown|ldown", "", 0, 7, 7, kTen, "",
         1},
        {"line up pulls the highlight", kTen, 3, "ldown|down|down|lup", "", 0, 2, 0, kTen, "", 1},
        {"line up at the start", kTen, 3, "down|lup|pup", "", 0, 1, 0, kTen, "", 1},
        {"moving down past the last line", kTen, 3, "down|down|down", "", 0, 3, 2, kTen, "", 1},
        {"moving down at the end", "A,B", 3, "down|down|down", "", 0, 1, 0, "A,B", "", 1},
        {"moving up above the first line", kTen, 3, "ldown|ldown|ldown|up", "", 0, 2, 1, kTen, "",
         1},
        {"moving up at the start", kTen, 3, "up", "", 0, 0, 0, kTen, "", 1},
        {"moving clears the typed text", "Bob,Carl", 3, "+b|<|+c|<|down|up", "00", 0, 0, 0,
         "Bob,Carl", "", 1},
        {"current entry near the start", "Bob,Carl", 3, "cur:Ca", "", 0, 1, 0, "Bob,Carl", "", 1},
        {"current entry centred", kTen, 3, "cur:E5", "", 0, 5, 4, kTen, "", 1},
        {"current entry near the end", kTen, 3, "cur:E8", "", 0, 8, 7, kTen, "", 1},
        {"current entry not found", kTen, 3, "down|cur:Q", "", 0, 0, 0, kTen, "", 1},
        {"current entry ignored while matching", kTen, 3, "+e|cur:E8", "0", 1, 0, 0, kTen, "E", 1},
        {"moves ignored while matching", kTen, 3, "+e|down|pdown|ldown", "0", 1, 0, 0, kTen, "E",
         1},
        {"typing centres a far match", kTen, 3, "+e|+9", "00", 1, 9, 7, kTen, "E9", 1},
        {"typing centres a far new entry", kTen, 5, "+e|+5|+x", "000", 2, 6, 3,
         "E0,E1,E2,E3,E4,E5,E5x,E6,E7,E8,E9", "E5x", 1},
        {"typing within sight keeps the top", "Ab,Ba,Bb,Bc,Bd", 3, "ldown|+b|+c", "00", 1, 3, 1,
         "Ab,Ba,Bb,Bc,Bd", "Bc", 1},
        {"one line", kTen, 1, "pdown|pdown|ldown", "", 0, 3, 3, kTen, "", 1},
    };
    for (const Case& c : kCases) {
        make();
        set("visibleLines", std::to_string(c.lines));
        fill(c.start);
        const std::string results = run(c.ops);
        expectCase(c, results, *list, entries());
    }
}

TEST_F(SelList, ReadOnlyPropertiesFollowTheState) {
    // The order here fixes the order of the values in the want column, so a name put in the middle
    // shifts the columns of the rows below.
    const char* kNames[] = {"canAddChar",         "canDeleteChar",     "canMoveHighlightDown",
                            "canMoveHighlightUp", "canScrollListDown", "canScrollListUp",
                            "entryIsNew",         "entryIsValid",      "listIsFull",
                            "currentEntry",       "deletedEntry",      "notifyDeleted"};
    // With the default three lines and five entries, one page down is cut from 3 to 5 - 3 = 2, so
    // C is current and scrolling further down is refused. The two deletion rows belong together:
    // deleting Carl reports its name and sets notifyDeleted, while deleting an entry that was only
    // being typed clears both again.
    const struct {
        const char* start;
        const char* ops;
        const char* want; // the values of kNames, separated by '|'
    } kCases[] = {
        {"", "", "1|0|0|0|0|0|0|0|0|||0"},
        {"A,B,C,D,E", "", "1|0|1|0|1|0|0|1|0|A||0"},
        {"A,B,C,D,E", "pdown", "1|0|1|1|0|1|0|1|0|C||0"},
        {"A,B,C,D,E", "pdown|pdown|down", "1|0|1|1|0|1|0|1|0|D||0"},
        {"A,B,C,D,E", "pdown|down|down", "1|0|0|1|0|1|0|1|0|E||0"},
        {"Bob,Carl", "+c", "1|1|0|0|0|0|0|1|0|Carl||0"},
        {"Bob,Carl", "+x", "1|1|0|0|0|0|1|1|0|X||0"},
        {"Bob,Carl", "new", "1|1|0|0|0|0|1|0|0|||0"},
        {"Bob,Carl", "+c|del", "1|0|0|0|0|0|0|1|0|Bob|Carl|1"},
        {"Bob,Carl", "+c|del|+x|del", "1|0|0|0|0|0|0|1|0|Bob||0"},
        {"", "+q|+w|+e|+r|+t|+y|+u|+i|+o|+p|+a|+s|+d|+f|+g|+h",
         "0|1|0|0|0|0|1|1|0|Qwertyuiopasdfgh||0"},
    };
    for (const auto& c : kCases) {
        make();
        fill(c.start);
        run(c.ops);
        std::string got;
        // Leaves the separator out before the first name only, so that an empty value still keeps
        // its place, as in "A||0".
        for (const char* n : kNames)
            got += (got.empty() && n == kNames[0] ? "" : "|") + get(n);
        EXPECT_EQ(got, c.want) << c.start << " / " << c.ops;
    }
    make();
    EXPECT_EQ(list->setProperty("canAddChar", "0"), 0) << "read-only";
    EXPECT_EQ(get("textFontID"), "undefined") << "no getter";
}

TEST_F(SelList, AFullListRefusesAndFiresListFull) {
    make();
    // Two digits make byte order agree with number order, so the first entry starting with "E4" is
    // E40, at index 40.
    for (int i = 0; i < RSelList::kMaxEntries; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "E%02d", i);
        list->addListEntry(name);
    }
    int fired = 0;
    FnLink onFull{[&] { ++fired; }};
    const QZLinkToFct handler = onFull.link();
    list->connect("listFull", &handler, nullptr);
    EXPECT_EQ(get("listIsFull"), "1");
    EXPECT_EQ(run("+z"), "4");
    EXPECT_STREQ(list->editText, "") << "the character is taken off again";
    EXPECT_EQ(list->state, RSelList::kBrowsing);
    // Events reach handlers outside script-driven calls.
    list->addListEntry("A");
    list->startNewEntry();
    // One from addListEntry and one from startNewEntry, both called directly. The refused "+z"
    // went through invokeMethod and does not count.
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(list->entryCount(), RSelList::kMaxEntries);
    EXPECT_EQ(run("+e|+4"), "00") << "a match needs no room";
    EXPECT_EQ(list->highlighted, 40);
    list->startNewEntry();
    EXPECT_EQ(fired, 3);
    // "E4x" matches nothing and would need an entry of its own. The x is taken off again and the
    // match on "E4" stays as it was.
    EXPECT_EQ(run("+x"), "4");
    EXPECT_STREQ(list->editText, "E4");
    // A handler may delete the list.
    FnLink drop{[&] { list.reset(); }};
    const QZLinkToFct dropping = drop.link();
    list->connect("listFull", &dropping, nullptr);
    // The handler destroys the list while this call is still running, so addListEntry must not
    // touch its object once it has fired the event.
    list->addListEntry("Z");
    EXPECT_EQ(list, nullptr);
}

// ---- looks and fonts

TEST_F(SelList, ColourSettersTakePaletteIndicesOrNone) {
    const char* kColours[] = {"highlightedBackgroundColor", "listBackgroundColor",
                              "matchedTextColor", "normalTextColor", "selectedTextColor"};
    // Accepted are 0 to 255 and -2, which stands for no colour. The neighbours -1, -3 and 256
    // leave the 7 in place. "abc" has no digits and reads as 0, which is in range and so is taken,
    // not refused.
    const struct {
        const char* value;
        const char* after; // starting from 7
    } kValues[] = {{"0", "0"},  {"255", "255"}, {"-2", "-2"},    {"12", "12"}, {"256", "7"},
                   {"-1", "7"}, {"-3", "7"},    {"100000", "7"}, {"abc", "0"}};
    make();
    EXPECT_EQ(get("highlightedBackgroundColor"), "3");
    EXPECT_EQ(get("listBackgroundColor"), "0");
    EXPECT_EQ(get("matchedTextColor"), "1");
    EXPECT_EQ(get("normalTextColor"), "3");
    EXPECT_EQ(get("selectedTextColor"), "4");
    for (const char* name : kColours)
        for (const auto& v : kValues) {
            set(name, "7");
            set(name, v.value);
            EXPECT_EQ(get(name), v.after) << name << " = " << v.value;
        }
}

TEST_F(SelList, FontsComeFromTheHookOrStay) {
    make();
    EXPECT_EQ(get("textFont"), "NFNT");
    EXPECT_EQ(list->lineHeight, 9) << "ascent + descent + leading";
    QZFont* nfnt = list->getFont();
    // A font cut short and three numbers for which the hook gives null. Comparing the pointer
    // shows that the old font was kept, not loaded again.
    for (const std::int32_t id : {kBadFontID, 99, 0, -4}) {
        set("textFontID", std::to_string(id));
        EXPECT_EQ(list->getFont(), nfnt) << id;
        EXPECT_EQ(list->lineHeight, 9) << id;
    }
    // Size and style belong to TrueType fonts only.
    set("textSize", "30");
    set("textStyle", "2");
    EXPECT_EQ(list->getFont(), nfnt);
    EXPECT_EQ(list->lineHeight, 9);

    // Built directly, without make, so no font number is set and the default font shows.
    RSelList plain(0, 0, 10, 10, window.get());
    EXPECT_STREQ(plain.getFont()->getName(), "System font");
    EXPECT_EQ(plain.lineHeight, plain.getFont()->getAscent() + plain.getFont()->getDescent() +
                                    plain.getFont()->getLeading());

    set("textFont", "Arial");
    // Stops the test here if no TrueType font came, since the size and style checks below mean
    // nothing for another kind.
    ASSERT_EQ(list->getFont()->getClassID(), QZTTFont::classID());
    set("textSize", "30");
    EXPECT_EQ(get("textSize"), "30");
    for (const char* refused : {"0", "-5"}) {
        set("textSize", refused);
        set("textStyle", refused);
        EXPECT_EQ(get("textSize"), "30");
    }
    set("textStyle", "1");
    EXPECT_EQ(get("textStyle"), "1");
    set("textFontID", std::to_string(kFontID));
    EXPECT_EQ(get("textFont"), "NFNT");
}

TEST_F(SelList, FontNumberWithoutHookIsFatal) {
    make();
    // Cleared only after make, which itself sets a font number and would run into the same fatal
    // error.
    RSelList::fontURL = nullptr;
    QZDebugSetFatalExitHook(throwOnExit);
    EXPECT_THROW(list->setTextFontID(kFontID), FatalExit);
    // Must stop the test when it fails, because back() on an empty container is undefined.
    ASSERT_FALSE(host->boxes.empty());
    EXPECT_NE(host->boxes.back().text.find("fontURL == NULL"), std::string::npos);
    EXPECT_NE(host->boxes.back().text.find("URL has to be installed in RSelList"),
              std::string::npos);
}

TEST_F(SelList, VisibleLinesAboveZero) {
    make();
    fill("A,B,C,D,E");
    // "x" reads as 0 and is refused for the same reason as "0".
    for (const char* refused : {"0", "-1", "x"}) {
        set("visibleLines", refused);
        EXPECT_EQ(get("visibleLines"), "3") << refused;
    }
    set("visibleLines", "2147483647");
    EXPECT_EQ(get("visibleLines"), "2147483647");
    // The line count is the largest 32-bit value, so adding even 1 to it would overflow; paging
    // and centring have to cope with that. All five entries fit, so top stays 0 and cur:D just
    // moves the highlight to index 3.
    EXPECT_EQ(run("pdown|ldown|down|lup|pup|cur:D"), "");
    EXPECT_EQ(list->top, 0);
    EXPECT_EQ(list->highlighted, 3);
    settle(); // draws the five entries, no more
}

// ---- the screen

class SelListScreen : public SelList {
protected:
    static constexpr int kX = 20, kY = 30, kW = 200, kH = 60;
    // Five different values, so that the set of colours found in a line tells which parts were
    // drawn there.
    static constexpr int kBg = 50, kBand = 60, kNormal = 70, kSelected = 80, kMatched = 90;
    void SetUp() override {
        SelList::SetUp();
        make(kX, kY, kW, kH);
        set("listBackgroundColor", std::to_string(kBg));
        set("highlightedBackgroundColor", std::to_string(kBand));
        set("normalTextColor", std::to_string(kNormal));
        set("selectedTextColor", std::to_string(kSelected));
        set("matchedTextColor", std::to_string(kMatched));
        fill("Bob,Carl,Dan,Eve");
    }
    // Line k's band: from the font's descent below the line above.
    static QZRect line(int k) { return QZRect(kX, kY + 2 + 9 * k, kX + kW, kY + 11 + 9 * k); }
    std::string lineColours(int k) {
        std::string s;
        for (int c : coloursIn(line(k)))
            s += (s.empty() ? "" : ",") + std::to_string(c);
        return s;
    }
};

TEST_F(SelListScreen, LinesShowTheStateInTheirColours) {
    // The highlighted line has the band colour, with typed characters in the matched colour and
    // the rest of the entry in the selected one. "+c" leaves "arl" of Carl untyped, so all three
    // colours show. "Cx" sorts after Carl, lands on the third line and is typed in full, so the
    // selected colour is missing. After "new" the entry is empty and only the band remains.
    const struct {
        const char* ops;
        const char* lines[3];
    } kCases[] = {
        {"", {"60,80", "50,70", "50,70"}},      {"down", {"50,70", "60,80", "50,70"}},
        {"+c", {"50,70", "60,80,90", "50,70"}}, {"+c|+x", {"50,70", "50,70", "60,90"}},
        {"new", {"60", "50,70", "50,70"}},      {"new|+z", {"60,90", "50,70", "50,70"}},
        {"ldown", {"60,80", "50,70", "50,70"}},
    };
    for (const auto& c : kCases) {
        // Replaces the list from SetUp, so the colours and entries have to be set again.
        make(kX, kY, kW, kH);
        set("listBackgroundColor", std::to_string(kBg));
        set("highlightedBackgroundColor", std::to_string(kBand));
        set("normalTextColor", std::to_string(kNormal));
        set("selectedTextColor", std::to_string(kSelected));
        set("matchedTextColor", std::to_string(kMatched));
        fill("Bob,Carl,Dan,Eve");
        run(c.ops);
        settle();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(lineColours(k), c.lines[k]) << c.ops << " line " << k;
        // Above the first band, below the last line and left of the text: background only.
        EXPECT_EQ(coloursIn(QZRect(kX, kY, kX + kW, kY + 2)), std::set<int>{kBg}) << c.ops;
        // Three lines of 9 pixels from offset 2 end at 2 + 27 = 29.
        EXPECT_EQ(coloursIn(QZRect(kX, kY + 29, kX + kW, kY + kH)), std::set<int>{kBg}) << c.ops;
        // The band reaches into the ten pixels left of the text, but no glyph does.
        for (int colour : coloursIn(QZRect(kX, kY, kX + 10, kY + kH)))
            EXPECT_TRUE(colour == kBg || colour == kBand) << c.ops << ": " << colour;
    }
}

TEST_F(SelListScreen, TypedTextCoversTheStartOfTheMatch) {
    run("+c|+a");
    settle();
    // Line 1 holds "Carl": the first two glyphs (6 pixels each) in the matched colour.
    const QZRect l = line(1);
    // The selected colour must be missing here: typed glyphs replace those of the entry without
    // leaving a trace of them.
    EXPECT_EQ(coloursIn(QZRect(kX + 10, l.top, kX + 22, l.bottom)),
              (std::set<int>{kBand, kMatched}));
    EXPECT_EQ(coloursIn(QZRect(kX + 22, l.top, kX + 34, l.bottom)),
              (std::set<int>{kBand, kSelected}));
}

TEST_F(SelListScreen, OnlyChangesReachTheScreen) {
    settle();
    // Painted over the finished picture, so that a pixel drawn from now on shows up as a change.
    // The value is none of the list's colours.
    fillScreen(kSentinel);
    // None of these has an effect on a fresh list: the highlight and top are already 0, no entry
    // starts with Q, and there is no character to delete. The colour 300 after it is out of range.
    // So nothing may be redrawn.
    run("up|lup|pup|cur:Q|<");
    set("listBackgroundColor", "300");
    window->update();
    EXPECT_EQ(changedFrom(*window, kSentinel), 0) << "nothing changed";
    run("down");
    window->update();
    QZRect box;
    EXPECT_GT(changedFrom(*window, kSentinel, &box), 0);
    EXPECT_TRUE(box.isInside(QZRect(kX, kY, kX + kW, kY + kH)));
}

TEST_F(SelListScreen, ClicksHighlightAndDoubleClicksSelect) {
    int selected = 0;
    FnLink onSelect{[&] { ++selected; }};
    const QZLinkToFct handler = onSelect.link();
    list->connect("entrySelected", &handler, nullptr);
    settle();
    run("ldown"); // top 1: Carl, Dan, Eve
    // Offsets 0 and 1, above the first band, still count as the first line. Then a new line starts
    // at 2 + 9k: 11 is the second line, entry 1 + 1 = 2, and 20 the third. From 29 on there is no
    // line, and 60 and -1 are outside the list.
    const struct {
        int y;           // in the list
        int highlighted; // -1: the click hits nothing
    } kClicks[] = {
        {0, 1},  {2, 1},   {10, 1},  {11, 2},  {19, 2},  {20, 3},
        {28, 3}, {29, -1}, {59, -1}, {60, -1}, {-1, -1},
    };
    for (const auto& c : kClicks) {
        // Entry 0 is scrolled out of sight, so no click can choose it, and a 0 afterwards means
        // that the click hit nothing.
        list->highlighted = 0;
        list->state = RSelList::kBrowsing;
        click(kX + 50, kY + c.y);
        EXPECT_EQ(list->highlighted, c.highlighted < 0 ? 0 : c.highlighted) << c.y;
    }
    // A click while matching browses again; while typing or editing nothing happens.
    run("+d");
    EXPECT_EQ(list->state, RSelList::kMatching);
    click(kX + 50, kY + 5);
    EXPECT_EQ(list->state, RSelList::kBrowsing);
    EXPECT_STREQ(list->editText, "");
    EXPECT_EQ(list->highlighted, 1);
    run("+x");
    EXPECT_EQ(list->state, RSelList::kTypingNew);
    // X matches nothing and has become an entry of its own; the double click on another line must
    // leave the highlight on it.
    const std::int32_t typed = list->highlighted;
    click(kX + 50, kY + 14, true);
    EXPECT_EQ(list->state, RSelList::kTypingNew);
    EXPECT_EQ(list->highlighted, typed);
    EXPECT_EQ(selected, 0);
    // Takes the X off, which drops its entry and returns to browsing. Without this the next double
    // click would be ignored like the last one.
    run("<");
    // A double click on a line selects it; off the lines it does not.
    click(kX + 50, kY + 14, true);
    EXPECT_EQ(selected, 1);
    click(kX + 50, kY + 40, true);
    EXPECT_EQ(selected, 1);
}

TEST_F(SelListScreen, NoLinesWithoutLineHeight) {
    settle();
    // Zero cannot serve as a divisor and a negative height gives no sensible line, so for both
    // lineAt answers -1 and a click leaves the highlight at 2.
    for (const std::int32_t height : {0, -9}) {
        list->lineHeight = height;
        list->highlighted = 2;
        click(kX + 50, kY + 5);
        click(kX + 50, kY + 25);
        EXPECT_EQ(list->highlighted, 2) << height;
        EXPECT_EQ(list->lineAt(QZPoint(kX + 50, kY + 5)), -1);
    }
}

TEST_F(SelListScreen, ALineBelowTheEntriesHitsNothing) {
    run("pdown"); // top 1 of four entries with three lines: Carl, Dan, Eve
    set("visibleLines", "5");
    EXPECT_EQ(list->lineAt(QZPoint(kX + 50, kY + 25)), 2);
    EXPECT_EQ(list->lineAt(QZPoint(kX + 50, kY + 34)), -1) << "past Eve";
    click(kX + 50, kY + 34);
    EXPECT_EQ(list->highlighted, 1);
}

TEST_F(SelListScreen, DrawingStaysInsideTheBounds) {
    // Three lines do not fit in 20 pixels, and a long entry runs past the right edge.
    make(kX, kY, 60, 20);
    set("listBackgroundColor", std::to_string(kBg));
    set("highlightedBackgroundColor", std::to_string(kBand));
    set("normalTextColor", std::to_string(kNormal));
    fill("Abcdefghijklmnop,Bob,Carl");
    run("ldown|ldown"); // the band on the third line, below the bounds
    settle();
    // Taken 20 pixels below the list's bottom edge, where it must not draw, as the colour of the
    // bare window to compare with.
    const std::uint8_t outside = at(*window, kX + 30, kY + 40);
    for (const QZRect& r :
         {QZRect(kX, kY + 20, kX + 60, kY + 40), QZRect(kX + 60, kY, kX + 120, kY + 20)})
        for (int c : coloursIn(r))
            EXPECT_EQ(c, outside) << r.left << "," << r.top;
    // Makes sure that text was drawn inside, since a list that drew nothing at all would pass the
    // checks above.
    EXPECT_TRUE(coloursIn(QZRect(kX + 10, kY, kX + 60, kY + 20)).count(kNormal));
}

// The way scenes feed the list: a keyboard-input object's handler passes each key on.
TEST_F(SelListScreen, KeysTypedThroughKeyboardInput) {
    // Has to come before the object is made: without a target window it would take no keys.
    RKbdInp::setTargetWindow(window.get());
    std::unique_ptr<QZScriptableObject> keys(
        QZScriptableObject::create("RKbdInp", QZScriptableObject::argsEnd));
    ASSERT_NE(keys, nullptr);
    FnLink onKey{[&] {
        // Backspace and Enter arrive as whole words, so they must be picked out before the rest is
        // passed to addChar as characters.
        const std::string name = keys->getProperty("key");
        if (name == "Backspace")
            list->invokeMethod("deleteChar", QZScriptableObject::argsEnd);
        else if (name == "Enter")
            list->invokeMethod("startNewEntry", QZScriptableObject::argsEnd);
        else
            list->invokeMethod("addChar", name.c_str(), QZScriptableObject::argsEnd);
    }};
    const QZLinkToFct handler = onKey.link();
    keys->connect("keyPressed", &handler, nullptr);
    apptest::runLoop(*app, [&](int turn) {
        if (turn == 0)
            for (const win::UINT vk : {win::UINT('D'), win::UINT('A'), win::UINT('X'),
                                       win::UINT(win::VK_BACK), win::UINT('N')})
                host->keyPress(vk);
        return turn < 50;
    });
    // "Da" matches Dan, the x opens an entry "Dax", Backspace drops it and matches Dan again, and
    // n completes the name. So the entries are unchanged and the state is matching, not typing.
    EXPECT_EQ(entries(), "Bob,Carl,Dan,Eve");
    EXPECT_EQ(get("currentEntry"), "Dan");
    EXPECT_EQ(list->state, RSelList::kMatching);
    // Destroyed while the window and the handler it calls still exist; TearDown takes the window
    // away later.
    keys.reset();
    RKbdInp::setTargetWindow(nullptr);
}
