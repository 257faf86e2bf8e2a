// The variable heap: growth, element bookkeeping, lookups, and variables holding objects.
#include "qzscrptb.h"
#include "rvar.h"
#include "testobject.h"
#include "win/msgbox.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Works on the shared YHeap directly, without a script. The fixture sets the heap up afresh for
// each test, sends message boxes to recordAlert, which keeps their texts in alerts, and at the end
// clears the heap and checks through TestObject::alive that no object is left. A test that takes
// an object away from its owning variable therefore has to delete it. Variables come from var,
// which adds a missing name, and objects from owned, which hands a new registered object to a
// variable.
std::vector<std::string> alerts;

int recordAlert(win::HWND, win::LPCSTR text, win::LPCSTR, win::UINT) {
    alerts.emplace_back(text);
    return win::IDOK;
}

struct Heap : ::testing::Test {
    YHeap& heap = YHeap::instance();
    win::MessageBoxHandler previous = nullptr;
    void SetUp() override {
        heap.clear();
        heap.setUp();
        alerts.clear();
        previous = win::setMessageBoxHandler(recordAlert);
        // Starts from zero so that objects left by an earlier test don't count in this one.
        TestObject::alive = 0;
    }
    void TearDown() override {
        // Clearing deletes the objects that variables still own, so it has to come before the
        // count is checked.
        heap.clear();
        win::setMessageBoxHandler(previous);
        EXPECT_EQ(TestObject::alive, 0) << "every object a variable owned is deleted";
    }
    std::int32_t index(const char* name) { return heap.findOrAdd(name); }
    YVariable& var(const char* name) { return *heap.at(index(name)); }
    // The variable owns the object, so the pointer answered is good until the value is replaced or
    // the heap cleared. A test may also delete the object itself, and the variable then forgets
    // it.
    TestObject* owned(const char* name) {
        auto* object = new TestObject;
        object->registerInterface();
        var(name).setTrinket(object);
        return object;
    }
};

TEST_F(Heap, GrowsBy128) {
    // Three variables stand in a heap that was just set up, and they fill it. The first one added
    // therefore grows it to 3 + 128 = 131.
    EXPECT_EQ(heap.getCapacity(), 3);
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 260; ++i) {
        index(("v" + std::to_string(i)).c_str());
        capacities.push_back(heap.getCapacity());
    }
    EXPECT_EQ(capacities[0], 131);
    EXPECT_EQ(capacities[127], 131);
    EXPECT_EQ(capacities[128], 259) << "the 129th variable grows the table";
    // With v256 there are 3 + 257 = 260 variables, one more than 259 can hold, so 128 are added
    // again.
    EXPECT_EQ(capacities[256], 387);
    EXPECT_EQ(heap.getCount(), 263);
    EXPECT_EQ(heap.at(262)->name, "v259");
}

TEST_F(Heap, LookupsAnswerTheFirstMatch) {
    const std::int32_t first = index("name");
    EXPECT_EQ(heap.indexOf("name"), first);
    // The length limits the text looked for, and the whole name has to match: "nam" is no prefix
    // search.
    EXPECT_EQ(heap.indexOf("nam", 3), -1);
    EXPECT_EQ(heap.indexOf("name", 4), first);
    EXPECT_EQ(heap.indexOf("Name"), -1) << "names compare case-sensitively";
    // A second variable of the same name but another kind.
    const std::int32_t plain = heap.findOrAddKind("name", 4, YVariable::kPlain);
    EXPECT_EQ(plain, first);
    // 0 means that the text compiled. The expression variable is asked for only after that.
    ASSERT_EQ(heap.compileExpression("name", 4), 0);
    const std::int32_t expression = heap.findOrAddKind("name", 4, YVariable::kExpression);
    EXPECT_NE(expression, first);
    // indexOf takes no account of the kind and stops at the lower index.
    EXPECT_EQ(heap.indexOf("name"), first);
    // Looks for this very variable. A search by its name would end at the plain one.
    EXPECT_EQ(heap.indexOfVariable(*heap.at(expression)), expression);
    EXPECT_EQ(heap.findOrAddKind("name", 4, YVariable::kExpression), expression);
    // Not set up: nothing is found or added.
    heap.clear();
    // The 0 is no usable index here, as at(0) answers null.
    EXPECT_EQ(heap.findOrAdd("x"), 0);
    EXPECT_EQ(heap.at(0), nullptr);
    heap.setUp();
}

TEST_F(Heap, ElementBookkeeping) {
    for (const char* name :
         {"item.1", "item.2", "item.3", "item.4", "item.4.x", "item.4.5", "item.x.2"})
        index(name);
    const std::int32_t item = index("item");
    YVariable& v = *heap.at(item);
    // item is added after its elements, so they have to be found by their names at that point.
    // Only a single number after the name counts, so item.4.5 and item.x.2 don't raise the 4.
    EXPECT_EQ(v.highestElement, 4);
    EXPECT_EQ(v.aliasTarget, heap.indexOf("item.1"));
    const std::int32_t fifth = heap.newElement(item);
    EXPECT_EQ(heap.at(fifth)->name, "item.5");
    EXPECT_EQ(v.highestElement, 5);
    // A variable without elements: its first element is the next index.
    const std::int32_t list = index("list");
    const std::int32_t next = heap.getCount();
    EXPECT_EQ(heap.newElement(list), next);
    EXPECT_EQ(heap.at(list)->aliasTarget, next);
    EXPECT_EQ(heap.at(next)->name, "list.1");
    // An element that already exists is taken.
    const std::int32_t existing = index("list.2");
    EXPECT_EQ(heap.newElement(list), existing);
    // dropElements empties name.N but not name.N.M.
    heap.at(heap.indexOf("item.2"))->set("two");
    heap.at(heap.indexOf("item.4.5"))->set("deep");
    // An object in one element shows that emptying it also deletes what it owns.
    owned("item.3");
    heap.dropElements(item);
    EXPECT_TRUE(heap.at(heap.indexOf("item.2"))->isEmpty());
    EXPECT_TRUE(heap.at(heap.indexOf("item.3"))->isEmpty());
    EXPECT_EQ(TestObject::alive, 0);
    EXPECT_EQ(heap.at(heap.indexOf("item.4.5"))->getString(), "deep");
}

TEST_F(Heap, CopyValueDuplicatesAliasesOrBorrows) {
    TestObject* original = owned("a");
    original->value = "v1";
    // Both own: the target gets a duplicate.
    var("b").copyValue(var("a"));
    ASSERT_NE(var("b").getTrinket(), nullptr);
    // A different address with the same value "v1" shows a real duplicate.
    EXPECT_NE(var("b").getTrinket(), original);
    EXPECT_EQ(static_cast<TestObject*>(var("b").getTrinket())->value, "v1");
    EXPECT_EQ(TestObject::alive, 2);
    // A borrowing target shares the object.
    var("c").ownership = YVariable::kBorrows;
    // The flag has to be set before the copy, because copyValue goes by it when it chooses between
    // sharing and duplicating.
    var("c").copyValue(var("a"));
    EXPECT_EQ(var("c").getTrinket(), original);
    EXPECT_EQ(var("c").ownership, YVariable::kBorrows);
    EXPECT_EQ(TestObject::alive, 2);
    // An alias stands for the source variable.
    YVariable& receiver = *heap.at(YHeap::kReceiver);
    receiver.copyValue(var("a"));
    // Only the index of the source is kept. The object and the text below are read through it.
    EXPECT_EQ(receiver.aliasTarget, index("a"));
    EXPECT_EQ(receiver.getTrinket(), original);
    EXPECT_EQ(receiver.getString(), YVariable::kTrinketText);
    // A borrowed source shares into an owning target without a duplicate.
    var("d").copyValue(var("c"));
    EXPECT_EQ(var("d").getTrinket(), original);
    // d has to become a borrower here, or both a and d would delete the same object.
    EXPECT_EQ(var("d").ownership, YVariable::kBorrows);
    // Text values are copied as text; a plain empty source gives its name.
    var("e").copyValue(var("unset"));
    EXPECT_EQ(var("e").getString(), "unset");
    var("f").copyValue(var("'quoted'"));
    // The quotes belong to the variable's name and are taken off for the value.
    EXPECT_EQ(var("f").getString(), "quoted");
    // Replacing an owned value deletes the object.
    var("b").set("text");
    // The duplicate in b is gone. The original in a remains, with c and d borrowing it.
    EXPECT_EQ(TestObject::alive, 1);
}

TEST_F(Heap, ReleaseTrinketEmptiesEveryHolder) {
    struct Case {
        const char* what;
        bool ownerFirst;
        bool receiverHolds;
        bool deleteIt;
        std::int32_t result;
        int alive;
    };
    // The answer depends on which holder has the lowest index. The receiver exists from the set-up
    // on and so comes before the two variables added below; when it holds the object the answer is
    // 0, yet the object is still deleted and each holder emptied.
    const Case cases[] = {
        {"owner first, deleted", true, false, true, 1, 0},
        {"borrower first, deleted", false, false, true, 1, 0},
        {"owner first, kept", true, false, false, 1, 1},
        {"an alias first, deleted", true, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        heap.clear();
        heap.setUp();
        auto* object = new TestObject;
        if (c.receiverHolds)
            heap.at(YHeap::kReceiver)->setTrinket(object);
        const char* order[2] = {"owner", "borrower"};
        if (!c.ownerFirst)
            std::swap(order[0], order[1]);
        for (const char* name : order) {
            // Marked as a borrower before it gets the object, so that it never stands as a second
            // owner.
            if (std::string(name) == "borrower")
                var(name).ownership = YVariable::kBorrows;
            var(name).setTrinket(object);
        }
        EXPECT_EQ(heap.releaseTrinket(object, c.deleteIt), c.result) << c.what;
        EXPECT_EQ(TestObject::alive, c.alive) << c.what;
        for (const char* name : {"owner", "borrower", "RECEIVER"})
            EXPECT_EQ(var(name).getTrinket(), nullptr) << c.what << ": " << name;
        // When the object was kept, no variable owns it any more and the delete falls to the test.
        // In the other cases it is already gone.
        if (c.alive)
            delete object;
    }
    // This object lives on the stack, so the call must not delete it although deletion is asked
    // for. Having no holder is what prevents that.
    TestObject unheld;
    EXPECT_EQ(heap.releaseTrinket(&unheld, true), 0) << "no holder";
}

TEST_F(Heap, ObjectsDeletedElsewhereLeaveNoVariableHoldingThem) {
    TestObject* object = owned("owner");
    var("borrower").ownership = YVariable::kBorrows;
    var("borrower").copyValue(var("owner"));
    heap.at(YHeap::kReceiver)->copyValue(var("owner"));
    // An owner, a borrower and an alias lead to the object at this point. The deletion itself has
    // to empty them, or clearing the heap would delete the object a second time.
    delete object; // by game code
    EXPECT_EQ(var("owner").getTrinket(), nullptr);
    EXPECT_TRUE(var("owner").isEmpty());
    EXPECT_EQ(var("borrower").getTrinket(), nullptr);
    EXPECT_EQ(heap.at(YHeap::kReceiver)->getTrinket(), nullptr);
    EXPECT_EQ(heap.valueOf("owner"), nullptr);
}

TEST_F(Heap, AHeapKeptAsideForgetsDyingObjectsToo) {
    // This is a heap besides the shared instance, so the end of an object has to reach it as well.
    YHeap aside;
    aside.setUp();
    auto* object = new TestObject;
    YVariable& v = *aside.at(aside.findOrAdd("kept"));
    v.setTrinket(object);
    delete object;
    EXPECT_EQ(v.getTrinket(), nullptr);
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(Heap, DropTrinkets) {
    TestObject* kept = owned("a");
    owned("b");
    var("borrower").ownership = YVariable::kBorrows;
    var("borrower").copyValue(var("b"));
    // With false the variables let go of their objects without deleting them, so both stay alive
    // and become the test's to delete.
    heap.dropTrinkets(false);
    EXPECT_EQ(TestObject::alive, 2);
    EXPECT_TRUE(var("a").isEmpty());
    delete kept;
    // The borrower still holds the object that b let go, and is the only way left to reach it.
    // After this delete the count is 0 again, and c brings it to 1.
    delete static_cast<TestObject*>(var("borrower").getTrinket());
    owned("c");
    var("borrower2").ownership = YVariable::kBorrows;
    var("borrower2").copyValue(var("c"));
    heap.dropTrinkets(true);
    EXPECT_EQ(TestObject::alive, 0);
    EXPECT_EQ(var("borrower2").getTrinket(), nullptr) << "borrowers are emptied too";
}

TEST_F(Heap, ValueOfAndSharedOwners) {
    TestObject* object = owned("x.3");
    var("i").set("3");
    EXPECT_EQ(heap.valueOf("nothing"), nullptr);
    EXPECT_EQ(heap.valueOf("x.3"), object);
    // x.i is a variable of its own without a value. Since i is 3, the lookup goes on to x.3.
    index("x.i");
    EXPECT_EQ(heap.valueOf("x.i"), object) << "a compound name resolves";
    // Two owners of one object are reported.
    var("second").setTrinket(object);
    std::int32_t first = -1;
    EXPECT_STREQ(heap.checkSharedTrinket(object, &first), "x.3");
    EXPECT_EQ(first, heap.indexOf("x.3"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Variables x.3 and second hold the same trinket pointer");
    // Empties the variable but leaves the object alive, so that x.3 is the only owner for the next
    // step.
    var("second").set(nullptr, YVariable::kEmptyKeep);
    // Taking ownership leaves the variable a borrower.
    EXPECT_EQ(heap.valueOf("x.i", true), object);
    EXPECT_EQ(var("x.3").ownership, YVariable::kBorrows);
    // x.3 only borrows by now, so clearing leaves the object alive and the test deletes it.
    heap.clear();
    EXPECT_EQ(TestObject::alive, 1);
    delete object;
    heap.setUp();
}

TEST_F(Heap, ClearingDeletesOwnedObjectsOnce) {
    owned("a");
    var("b").ownership = YVariable::kBorrows;
    var("b").copyValue(var("a"));
    // An object that takes another, owned by a later variable, with it when it dies.
    struct Taker : TestObject {
        TestObject* victim = nullptr;
        ~Taker() override { delete victim; }
    };
    auto* taker = new Taker;
    var("t").setTrinket(taker);
    taker->victim = owned("c");
    // t comes before c, so the taker dies first and deletes the object while c still holds it. c
    // has to forget it at that moment, or it would be deleted twice.
    heap.clear();
    EXPECT_EQ(TestObject::alive, 0);
    heap.setUp();
}

TEST_F(Heap, Iterations) {
    // A plus sign and a number is the form of a procedure's address, which sets proc apart from
    // data.
    var("proc").set("+12");
    var("data").set("x");
    TestObject* object = owned("thing");
    std::vector<std::string> procedures;
    // nextProcedure is given no position, so the heap itself remembers the place. Another walk
    // over procedures inside this loop would disturb it.
    for (const char* n = heap.firstProcedure(); n; n = heap.nextProcedure())
        procedures.emplace_back(n);
    EXPECT_EQ(procedures, std::vector<std::string>{"proc"});
    std::vector<std::string> data;
    for (const char* n = heap.firstData(); n; n = heap.nextData())
        data.emplace_back(n);
    EXPECT_EQ(data, (std::vector<std::string>{"data", "thing"}));
    // Given a type, the walk passes over "data" and stops at the variable with the object, which
    // currentTrinket then answers.
    EXPECT_STREQ(heap.firstData(YVariable::kTrinket), "thing");
    EXPECT_EQ(heap.currentTrinket(), object);
    EXPECT_EQ(heap.textOf("data"), "x");
    // The new object belongs to the element from here on, so the test doesn't delete it.
    const std::int32_t e = heap.addTrinketElement("list", new TestObject);
    EXPECT_EQ(heap.at(e)->name, "list.1");
    EXPECT_EQ(heap.at(e)->ownership, YVariable::kOwns);
    EXPECT_EQ(heap.firstElement(index("list")), heap.at(e));
}

TEST_F(Heap, WritesVariableRecords) {
    var("n").set("7");
    std::string out;
    // n gives the only record. The three variables of the set-up are not written.
    heap.writeVariables(out);
    // kind, type, value, highestElement, aliasTarget, length, ownership, name, text, operands
    const std::string expected = std::string("\0\0\0\0\3\0\0\0\7\0\0\0", 12) +
                                 std::string("\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0", 16) +
                                 std::string("\1\0\0\0n\1\0\0\0"
                                             "7\xff\xff\xff\xff",
                                             14);
    // Numbers take four bytes, lowest first, and name and text each follow their length, which
    // gives 12 + 16 + 14 = 42 bytes. The lengths are passed to std::string because the literals
    // contain zero bytes. The last literal is split before the 7, since "\07" would be read as one
    // octal character.
    EXPECT_EQ(out, expected);
}

} // namespace
