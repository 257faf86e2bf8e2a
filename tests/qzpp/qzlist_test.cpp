// Lists: insertion, removal, apply and find, and the locator.
#include "qzlist.h"

#include "win/msgbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Item {
    explicit Item(std::string name, int key = 0) : name(std::move(name)), key(key) {}
    // Some tests store derived items and let flush(true) delete them through Item pointers, which
    // needs this virtual destructor.
    virtual ~Item() = default;

    std::int32_t touch() {
        ++hits;
        return 0;
    }
    std::int32_t touchBy(std::intptr_t n) {
        hits += static_cast<int>(n);
        return 0;
    }
    // As a test for find, a nonzero result means the item matches.
    std::int32_t isMarked() { return marked; }
    std::int32_t hasKey(std::intptr_t k) { return key == k; }

    std::string name;
    int key;
    int hits = 0;
    int marked = 0;
};

// The comparison gets the element already in the list first and the new one second. Nonzero keeps
// the existing element ahead, so with equal keys the newcomer goes behind.
std::int32_t keyAtMost(Item* existing, Item* item) {
    return existing->key <= item->key;
}
// Equal keys give 0 here, so the newcomer goes in front of its equals: keys 10, 10 end up as "ba".
std::int32_t keyBelow(Item* existing, Item* item) {
    return existing->key < item->key;
}

// The items from head to tail, after checking the links both ways and the count.
std::vector<Item*> chain(const QZList<Item>& list) {
    std::vector<Item*> forward;
    // last trails e by one element, so each prev link can be checked against it. After the loop it
    // is the expected tail, or null for an empty list.
    const QZListElement<Item>* last = nullptr;
    for (const QZListElement<Item>* e = list.getHead(); e; e = e->next) {
        EXPECT_EQ(e->prev, last);
        forward.push_back(e->data);
        last = e;
    }
    EXPECT_EQ(list.getTail(), last);
    // Walking from the tail and inserting at the front restores head-to-tail order, so the two
    // vectors can be compared directly.
    std::vector<Item*> backward;
    for (const QZListElement<Item>* e = list.getTail(); e; e = e->prev)
        backward.insert(backward.begin(), e->data);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(list.getCount(), static_cast<std::int32_t>(forward.size()));
    EXPECT_EQ(list.isEmpty(), forward.empty());
    return forward;
}

std::string names(const std::vector<Item*>& items) {
    std::string out;
    for (Item* item : items)
        out += item->name;
    return out;
}

// Going through chain means that each comparison of names also checks the links, the count and
// isEmpty.
std::string names(const QZList<Item>& list) {
    return names(chain(list));
}

TEST(QZList, NewListIsEmptyAndIdle) {
    QZList<Item> list;
    EXPECT_EQ(list.compare, nullptr);
    // The value -1 means that no apply is running. Inside a callable, getTos() gives the index of
    // the innermost running apply, starting at 0.
    EXPECT_EQ(list.getTos(), -1);
    EXPECT_EQ(names(list), "");
    QZListLocator<Item> at(list);
    EXPECT_EQ(at.current(), nullptr);
    at.last();
    EXPECT_EQ(at.current(), nullptr);
}

TEST(QZList, NullItemsAreIgnored) {
    Item a("a");
    QZList<Item> list;
    list.add(nullptr);
    list.addFromHead(nullptr);
    EXPECT_EQ(names(list), "");
    list.add(&a);
    QZListLocator<Item> at(list);
    at.insertBefore(nullptr);
    at.insertAfter(nullptr);
    EXPECT_EQ(names(list), "a");
    // The ignored inserts also leave the locator where it was, on the head.
    EXPECT_EQ(at.current(), &a);
}

TEST(QZList, UnsortedAddAppendsAndAddFromHeadPrepends) {
    Item a("a"), b("b"), c("c");
    QZList<Item> list;
    list.add(&a);
    list.add(&b);
    list.addFromHead(&c);
    EXPECT_EQ(names(list), "cab");
}

TEST(QZList, SortedInsertion) {
    struct Case {
        QZList<Item>::Compare compare;
        std::vector<int> keys;
        std::string expected; // item names are the positions of the keys: a, b, c...
    };
    const Case cases[] = {
        {keyAtMost, {5, 5, 3, 5}, "cabd"}, // equal keys keep their order
        {keyBelow, {10, 10}, "ba"},        // strict: a new equal key goes first
        {keyBelow, {5, 5, 3, 5}, "cdba"},  {keyAtMost, {1, 2, 3}, "abc"},
        {keyAtMost, {3, 2, 1}, "cba"},     {keyAtMost, {2, 9, 0, 4, 4, 9}, "cadebf"},
    };
    for (const Case& c : cases) {
        // The lists keep pointers into this vector, so it is filled completely before the first
        // add. Growing it later would move the items.
        std::vector<Item> items;
        items.reserve(c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            items.emplace_back(std::string(1, static_cast<char>('a' + i)), c.keys[i]);
        QZList<Item> fromTail, fromHead;
        // The order has to be set before the first add, since it decides where each new element is
        // linked.
        fromTail.compare = fromHead.compare = c.compare;
        for (Item& item : items) {
            fromTail.add(&item);
            fromHead.addFromHead(&item);
        }
        EXPECT_EQ(names(fromTail), c.expected);
        // Searching from the head must give the same order as searching from the tail, also among
        // equals. With keyBelow, keys 5, 5, 3, 5 become "a", "ba", "cba" and then "cdba" either
        // way.
        EXPECT_EQ(names(fromHead), c.expected);
    }
}

TEST(QZList, RemoveAndContainsActOnTheFirstElementHoldingTheItem) {
    Item a("a"), b("b"), c("c");
    QZList<Item> list;
    for (Item* item : {&a, &b, &a, &c})
        list.add(item);
    EXPECT_EQ(list.remove(&a), &a);
    EXPECT_EQ(names(list), "bac");
    EXPECT_TRUE(list.contains(&a));
    Item other("x");
    EXPECT_EQ(list.remove(&other), nullptr);
    EXPECT_FALSE(list.contains(&other));
    // From "bac" the next three removals take the tail, then the head, then the only element left,
    // so each way of relinking the ends is used.
    EXPECT_EQ(list.remove(&c), &c);
    EXPECT_EQ(list.remove(&b), &b);
    EXPECT_EQ(list.remove(&a), &a);
    EXPECT_EQ(names(list), "");
    EXPECT_FALSE(list.contains(&a));
    EXPECT_EQ(list.remove(&a), nullptr);
}

TEST(QZListLocator, Moves) {
    Item a("a"), b("b"), c("c");
    QZList<Item> list;
    for (Item* item : {&a, &b, &c})
        list.add(item);
    QZListLocator<Item> at(list);
    EXPECT_EQ(at.current(), &a);
    EXPECT_EQ(at.advance(2).current(), &c);
    at.first();
    EXPECT_EQ(at.advance(0).current(), &a);
    // A zero or negative count moves nothing; advance does not step backwards.
    EXPECT_EQ(at.advance(-3).current(), &a);
    // Running past the tail leaves the locator on no element. From there neither next nor prev
    // finds a way back; only first, last or a successful find does in this test.
    EXPECT_EQ(at.advance(5).current(), nullptr);
    QZListLocator<Item> copy = at.next();
    EXPECT_EQ(copy.current(), nullptr);
    EXPECT_EQ(at.current(), nullptr);
    EXPECT_EQ(at.prev().current(), nullptr);
    EXPECT_EQ(at.current(), nullptr);

    at.last();
    // prev and next return the position from before the move, like a postfix operator. Here prev
    // returns c while the locator goes to b, and next then returns b while it goes back to c.
    EXPECT_EQ(at.prev().current(), &c);
    EXPECT_EQ(at.current(), &b);
    EXPECT_EQ(at.next().current(), &b);
    EXPECT_EQ(at.current(), &c);
    at.find(&b);
    EXPECT_EQ(at.current(), &b);
    Item other("x");
    // Searching for an item that is not in the list does not keep the old position: the locator
    // ends up on no element.
    at.find(&other);
    EXPECT_EQ(at.current(), nullptr);
}

TEST(QZListLocator, InsertBeforeAndAfterMoveOntoTheNewElement) {
    Item a("a"), b("b"), x("x"), y("y"), z("z"), w("w");
    QZList<Item> list;
    list.add(&a);
    list.add(&b);
    QZListLocator<Item> at(list);
    at.insertBefore(&x); // before the head
    EXPECT_EQ(at.current(), &x);
    at.last();
    at.insertBefore(&y); // in the middle
    EXPECT_EQ(at.current(), &y);
    at.insertAfter(&z); // in the middle
    EXPECT_EQ(at.current(), &z);
    at.last();
    at.insertAfter(&w); // after the tail
    EXPECT_EQ(at.current(), &w);
    // The list grows from "ab" to "xab", "xayb", "xayzb" and "xayzbw".
    EXPECT_EQ(names(list), "xayzbw");
    // The locator stands on the tail w, so one step takes it off the list. Inserting without a
    // current element then does nothing, even for a valid item.
    at.advance(1);
    at.insertBefore(&a);
    at.insertAfter(&a);
    EXPECT_EQ(names(list), "xayzbw");
}

TEST(QZListLocator, RemoveCurrent) {
    Item a("a"), b("b"), c("c");
    QZList<Item> list;
    for (Item* item : {&a, &b, &c})
        list.add(item);
    QZListLocator<Item> at(list);
    at.last();
    EXPECT_EQ(at.removeCurrent(), &c);
    // Removal moves the locator to the following element. Behind the tail there is none, so the
    // next removeCurrent returns null and leaves the list as it is.
    EXPECT_EQ(at.current(), nullptr);
    EXPECT_EQ(list.getTail()->data, &b);
    EXPECT_EQ(at.removeCurrent(), nullptr);
    EXPECT_EQ(names(list), "ab");
    at.first();
    EXPECT_EQ(at.removeCurrent(), &a);
    // After the head is removed the locator is already on b, so the next removal needs no
    // repositioning.
    EXPECT_EQ(at.current(), &b);
    EXPECT_EQ(at.removeCurrent(), &b);
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.getTail(), nullptr);
    EXPECT_EQ(names(list), "");
}

// ---- apply and find

std::vector<Item*>* gSeen = nullptr;
// A plain function without an argument has no other way to reach the test's vector than the global
// gSeen, which must be set before apply.
std::int32_t see(Item* item) {
    gSeen->push_back(item);
    return 0;
}
std::int32_t seeWith(Item* item, std::intptr_t n) {
    gSeen->push_back(item);
    item->hits += static_cast<int>(n);
    return 0;
}

TEST(QZList, ApplyCallKinds) {
    struct Case {
        int kind;
        int hitsEach;
        bool functionCalled;
    };
    // The kind alone picks the callable. A hit count of 1 points to touch and 7 to a callable
    // given the argument, while functionCalled tells functions from members. Numbers outside the
    // known kinds call nothing.
    const Case cases[] = {{kQZListMember, 1, false},
                          {kQZListMemberWithArg, 7, false},
                          {kQZListFunction, 0, true},
                          {kQZListFunctionWithArg, 7, true},
                          {kQZListFunctionWithArg + 1, 0, false},
                          {-1, 0, false}};
    for (const Case& c : cases) {
        Item a("a"), b("b");
        QZList<Item> list;
        list.add(&a);
        list.add(&b);
        std::vector<Item*> seen;
        gSeen = &seen;
        list.apply(c.kind, &Item::touch, &Item::touchBy, see, seeWith, 7);
        EXPECT_EQ(a.hits, c.hitsEach) << c.kind;
        EXPECT_EQ(b.hits, c.hitsEach) << c.kind;
        EXPECT_EQ(names(seen), c.functionCalled ? "ab" : "") << c.kind;
        EXPECT_EQ(list.getTos(), -1);
    }
    // The selected callable missing: nothing is called.
    Item a("a");
    QZList<Item> list;
    list.add(&a);
    // The kind asks for the member without an argument, which is null. touchBy is not used in its
    // place, so hits stays 0.
    list.apply(kQZListMember, nullptr, &Item::touchBy, nullptr, nullptr, 1);
    EXPECT_EQ(a.hits, 0);
    // The short forms.
    list.apply(&Item::touch);
    list.apply(&Item::touchBy, 10);
    // touch added 1 and touchBy added 10.
    EXPECT_EQ(a.hits, 11);
}

TEST(QZList, FindAndFindLast) {
    Item a("a", 1), b("b", 2), c("c", 1), d("d", 3);
    QZList<Item> list;
    EXPECT_EQ(list.find(&Item::isMarked), nullptr);
    for (Item* item : {&a, &b, &c, &d})
        list.add(item);
    b.marked = d.marked = 1;
    // Without captures the lambda converts to a plain function pointer. The return type is spelled
    // out because the comparison alone would make it bool, which does not fit the pointer type.
    auto keyIs = [](Item* item, std::intptr_t k) -> std::int32_t { return item->key == k; };
    EXPECT_EQ(list.find(&Item::isMarked), &b);
    EXPECT_EQ(list.findLast(&Item::isMarked), &d);
    EXPECT_EQ(list.find(&Item::hasKey, 1), &a);
    // Items a and c both have key 1, so the two directions give different answers.
    EXPECT_EQ(list.findLast(&Item::hasKey, 1), &c);
    EXPECT_EQ(list.find(keyIs, 3), &d);
    EXPECT_EQ(list.findLast(keyIs, 2), &b);
    EXPECT_EQ(list.find(keyIs, 9), nullptr);
    EXPECT_EQ(list.findLast(&Item::hasKey, 9), nullptr);
    // Only kinds 0 to 2 search.
    EXPECT_EQ(list.find(kQZListFunctionWithArg, &Item::isMarked, &Item::hasKey, keyIs, 1), nullptr);
    // In find this kind calls the function with the argument, while in apply the same kind calls
    // the one without. Testing isMarked instead would have given b.
    EXPECT_EQ(list.find(kQZListFunction, &Item::isMarked, &Item::hasKey, keyIs, 1), &a);
}

// Items with two bases: apply and find may take members of either.
struct Left {
    virtual ~Left() = default;
    std::int32_t markLeft() {
        leftThis = this;
        return 1;
    }
    Left* leftThis = nullptr;
};
struct Right {
    virtual ~Right() = default;
    std::int32_t markRight(std::intptr_t arg) {
        rightThis = this;
        // The result depends on the argument: 1 gives no match and 2 matches any item, so a
        // findLast with 2 stops at the tail.
        return arg == 2;
    }
    Right* rightThis = nullptr;
};
struct Pair : Left, Right {};

TEST(QZList, MembersOfEitherBase) {
    Pair p, q;
    QZList<Pair> list;
    list.add(&p);
    list.add(&q);
    list.apply(&Pair::markLeft);
    list.apply(&Pair::markRight, 1);
    EXPECT_EQ(p.leftThis, static_cast<Left*>(&p));
    // Pair converts to Right with an address shift on common ABIs, so this fails if the member is
    // called with the unadjusted pointer.
    EXPECT_EQ(q.rightThis, static_cast<Right*>(&q));
    EXPECT_EQ(list.findLast(&Pair::markRight, 2), &q);
    EXPECT_EQ(list.find(&Pair::markLeft), &p);
}

// What a callable of apply does while it visits an item.
struct Pass {
    QZList<Item>* list;
    std::vector<Item*> seen;
    std::function<void(Pass&, Item*)> action;
};

std::int32_t visit(Item* item, std::intptr_t arg) {
    // The address of the Pass travels through the integer argument, since a plain function pointer
    // cannot carry captures. The Pass must live until apply returns.
    Pass& pass = *reinterpret_cast<Pass*>(arg);
    // The visit is recorded before the action runs, because the action may remove the item or
    // empty the list.
    pass.seen.push_back(item);
    if (pass.action)
        pass.action(pass, item);
    return 0;
}

void runPass(Pass& pass) {
    pass.list->apply(visit, reinterpret_cast<std::intptr_t>(&pass));
}

TEST(QZList, ApplyFollowsEditsOfTheCallable) {
    Item x("x", 5), y("y");
    struct Case {
        const char* what;
        std::function<void(Pass&, Item*)> action;
        std::string seen;
        std::string after;
    };
    // The edit runs only while the named item is visited. The returned lambda holds copies of name
    // and f, as it outlives this call.
    auto on = [](const char* name, std::function<void(Pass&)> f) {
        return [name, f](Pass& pass, Item* item) {
            if (item->name == name)
                f(pass);
        };
    };
    auto item = [](Pass& pass, const char* name) {
        // A fresh locator is made for each edit, so no position from before an earlier edit is
        // reused. If the name is missing, the loop ends with no current element.
        QZListLocator<Item> at(pass.list);
        while (at.current() && at.current()->name != name)
            at.advance(1);
        return at;
    };
    // The two strings are the order of visits and the final list. The next element is found only
    // after the callable returns: with b removed during a, the visits are "ac". An element linked
    // on the tail side of the current one is reached, as in "abxc", but one linked before it is
    // not, as in "abc" for the list "axbc".
    const Case cases[] = {
        {"removes itself", on("a", [&](Pass& p) { item(p, "a").removeCurrent(); }), "abc", "bc"},
        {"removes the next", on("a", [&](Pass& p) { item(p, "b").removeCurrent(); }), "ac", "ac"},
        {"removes an earlier one", on("b", [&](Pass& p) { item(p, "a").removeCurrent(); }), "abc",
         "bc"},
        {"removes the rest",
         on("a",
            [&](Pass& p) {
                p.list->remove(item(p, "b").current());
                p.list->remove(item(p, "c").current());
            }),
         "a", "a"},
        {"appends on the last", on("c", [&](Pass& p) { p.list->add(&x); }), "abcx", "abcx"},
        {"appends on the first", on("a", [&](Pass& p) { p.list->add(&x); }), "abcx", "abcx"},
        {"adds at the head", on("a", [&](Pass& p) { p.list->addFromHead(&x); }), "abc", "xabc"},
        {"inserts after itself", on("b", [&](Pass& p) { item(p, "b").insertAfter(&x); }), "abxc",
         "abxc"},
        {"inserts before itself", on("b", [&](Pass& p) { item(p, "b").insertBefore(&x); }), "abc",
         "axbc"},
        {"inserts before the next", on("a", [&](Pass& p) { item(p, "c").insertBefore(&x); }),
         "abxc", "abxc"},
        {"sorted add behind itself",
         on("b",
            [&](Pass& p) {
                // Setting compare does not reorder what is there; it only guides the next add. x
                // has key 5 like b, so it goes between b and c (9) and is still visited.
                p.list->compare = keyAtMost;
                p.list->add(&x);
            }),
         "abxc", "abxc"},
        {"flushes", on("b", [&](Pass& p) { p.list->flush(false); }), "ab", ""},
        {"flushes and refills",
         on("b",
            [&](Pass& p) {
                // The items are locals of the test, so flush must not delete them.
                p.list->flush(false);
                p.list->add(&x); // the first element: not visited
                p.list->add(&y); // appended: visited
            }),
         "aby", "xy"},
    };
    for (const Case& c : cases) {
        // Keys: a and b below x, c above it.
        Item a("a", 1), b("b", 5), cc("c", 9);
        QZList<Item> list;
        for (Item* i : {&a, &b, &cc})
            list.add(i);
        Pass pass{&list, {}, c.action};
        runPass(pass);
        EXPECT_EQ(names(pass.seen), c.seen) << c.what;
        EXPECT_EQ(names(list), c.after) << c.what;
        EXPECT_EQ(list.getTos(), -1) << c.what;
    }
}

TEST(QZList, ApplyOverOneItemRemovedAndReplacedDoesNotVisitTheNewItem) {
    Item a("a"), x("x");
    QZList<Item> list;
    list.add(&a);
    Pass pass{&list, {}, [&](Pass& p, Item* item) {
                  if (item == &a) {
                      // This leaves the list empty while apply is still running, so x becomes its
                      // first element and is not visited.
                      p.list->remove(&a);
                      p.list->add(&x);
                  }
              }};
    runPass(pass);
    EXPECT_EQ(names(pass.seen), "a");
    EXPECT_EQ(names(list), "x");
}

TEST(QZList, ApplyOnAnEmptyListCallsNothing) {
    QZList<Item> list;
    Pass pass{&list, {}, nullptr};
    runPass(pass);
    EXPECT_TRUE(pass.seen.empty());
    EXPECT_EQ(list.getTos(), -1);
}

TEST(QZList, ThreeNestedAppliesRunAndSeeEachOthersEdits) {
    Item a("a"), b("b"), c("c");
    QZList<Item> list;
    for (Item* i : {&a, &b, &c})
        list.add(i);
    std::vector<std::string> trace;
    std::vector<int> depths;
    // Each level visits a, then opens the next level; the innermost removes b.
    std::function<void(Pass&, Item*)> step = [&](Pass& p, Item* item) {
        // The depth read here is 0, 1 or 2 for the outer, middle and innermost apply.
        int depth = list.getTos();
        depths.push_back(depth);
        trace.push_back(std::to_string(depth) + item->name);
        if (item != &a)
            return;
        if (depth < 2) {
            // The inner Pass gets its own copy of step, but the captures are references, so the
            // levels share one trace.
            Pass inner{&list, {}, step};
            runPass(inner);
        } else {
            // At this moment the three levels all stand on a. Each must find c as its next element
            // once control returns to it, so no "b" appears in the trace.
            list.remove(&b);
        }
        (void)p;
    };
    Pass outer{&list, {}, step};
    runPass(outer);
    EXPECT_EQ(trace, (std::vector<std::string>{"0a", "1a", "2a", "2c", "1c", "0c"}));
    EXPECT_EQ(list.getTos(), -1);
    EXPECT_EQ(names(list), "ac");
}

TEST(QZList, FlushInsideNestedAppliesStopsEveryLevel) {
    int deleted = 0;
    struct Counted : Item {
        Counted(std::string name, int* deleted) : Item(std::move(name)), deleted(deleted) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    QZList<Item> list;
    // flush(true) deletes the items, so they have to come from new.
    for (const char* name : {"a", "b", "c"})
        list.add(new Counted(name, &deleted));
    std::vector<int> depthAfterFlush;
    std::string seen;
    std::function<void(Pass&, Item*)> step = [&](Pass&, Item* item) {
        // The name is read before the flush below, after which item no longer points to a living
        // object.
        seen += item->name;
        if (list.getTos() == 0) {
            Pass inner{&list, {}, step};
            runPass(inner);
            depthAfterFlush.push_back(list.getTos());
        } else {
            list.flush(true); // deletes the item being visited too
            depthAfterFlush.push_back(list.getTos());
        }
    };
    Pass outer{&list, {}, step};
    runPass(outer);
    // Each of the two levels visits a and then stops, as neither b nor c exists any more.
    EXPECT_EQ(seen, "aa");
    EXPECT_EQ(deleted, 3);
    // The flush itself leaves the depth alone: it is still 1 right after it. The 0 is pushed by
    // the outer level once the inner apply has returned.
    EXPECT_EQ(depthAfterFlush, (std::vector<int>{1, 0}));
    EXPECT_EQ(list.getTos(), -1);
    EXPECT_EQ(names(list), "");
}

TEST(QZList, FlushDeletesFromHeadToTailOnAnAlreadyEmptyList) {
    QZList<Item> list;
    std::string order;
    struct Watcher : Item {
        Watcher(std::string name, QZList<Item>* list, std::string* order)
            : Item(std::move(name)), list(list), order(order) {}
        ~Watcher() override {
            // The list is empty while its items go.
            *order += name;
            // Any of these three conditions means that the list still knows an item while it
            // deletes, and the "!" would spoil the expected "abc". name is still usable because
            // the Item part is destroyed after this body.
            if (list->contains(this) || list->remove(this) || list->getCount() != 0)
                *order += "!";
        }
        QZList<Item>* list;
        std::string* order;
    };
    for (const char* name : {"a", "b", "c"})
        list.add(new Watcher(name, &list, &order));
    list.flush(true);
    EXPECT_EQ(order, "abc");
    EXPECT_EQ(names(list), "");
    list.flush(true); // empty: nothing
    Item kept("k");
    list.add(&kept);
    // kept is a local variable, so only its element may go.
    list.flush(false);
    EXPECT_EQ(kept.name, "k");
    EXPECT_EQ(names(list), "");
}

TEST(QZList, Assignment) {
    Item a("a", 3), b("b", 5), c("c", 5), x("x");
    QZList<Item> source;
    source.compare = keyAtMost;
    // Adding 5, 3, 5 under keyAtMost gives "abc": a goes ahead of b, and c stays behind its equal
    // b.
    for (Item* i : {&b, &a, &c})
        source.add(i);
    QZList<Item> copy;
    // x gives the assignment something to replace. It is dropped from the list but not deleted.
    copy.add(&x);
    copy = source;
    EXPECT_EQ(names(copy), "abc");
    EXPECT_EQ(copy.compare, source.compare);
    // These are vectors of pointers, so equality means that both lists hold the same items, not
    // copies of them.
    EXPECT_EQ(chain(copy), chain(source));
    EXPECT_EQ(x.name, "x"); // the old items are left alone

    QZList<Item>& same = copy;
    // Assigning a list to itself must keep its content, which would be lost if the target were
    // emptied before the source was read.
    copy = same;
    EXPECT_EQ(names(copy), "abc");
    // The copy is made in the other list's order, whatever this list's compare was.
    QZList<Item> unsorted;
    unsorted.add(&c);
    unsorted.add(&a);
    copy = unsorted;
    // Adding c (5) and a (3) under the old keyAtMost would have given "ac", so the order of the
    // source was used.
    EXPECT_EQ(names(copy), "ca");
    EXPECT_EQ(copy.compare, nullptr);
    QZList<Item> constructed(source);
    EXPECT_EQ(names(constructed), "abc");
    EXPECT_EQ(constructed.compare, source.compare);
}

// ---- the fourth nested apply

std::int32_t nest(Item*, std::intptr_t arg) {
    auto* list = reinterpret_cast<QZList<Item>*>(arg);
    // The recursion has no limit of its own and the same list is passed down each time, so it ends
    // only when apply refuses to go deeper.
    list->apply(nest, arg);
    return 0;
}

// Three levels run; the innermost empties the list and opens a fourth.
std::int32_t nestThenFlush(Item*, std::intptr_t arg) {
    auto* list = reinterpret_cast<QZList<Item>*>(arg);
    // A depth of 2 is the third level, so the list is emptied right before the fourth apply is
    // tried.
    if (list->getTos() == 2)
        list->flush(false);
    list->apply(nestThenFlush, arg);
    return 0;
}

TEST(QZListDeathTest, FourthNestedApplyIsFatal) {
    Item a("a");
    QZList<Item> list;
    list.add(&a);
    const auto arg = reinterpret_cast<std::intptr_t>(&list);
    // googletest runs the statement in a child process, so the list here is untouched and can be
    // used again below. An exit status of -1 arrives as 255, its low eight bits.
    EXPECT_EXIT(list.apply(nest, arg), testing::ExitedWithCode(255),
                "tos > 1.*Line # 283.*too many nested calls to apply");
    // The depth is checked before the count.
    EXPECT_EXIT(list.apply(nestThenFlush, arg), testing::ExitedWithCode(255),
                "too many nested calls to apply");
}

std::string* gBoxText = nullptr;
// Takes the place of the message box, keeps caption and text joined by "|", and answers at once
// without a user.
int captureBox(win::HWND, win::LPCSTR text, win::LPCSTR caption, win::UINT) {
    *gBoxText = std::string(caption) + "|" + text;
    return win::IDOK;
}
struct Refused : std::runtime_error {
    Refused() : std::runtime_error("exit") {}
};
[[noreturn]] void refuseExit(int status) {
    EXPECT_EQ(status, -1);
    // A function marked noreturn must not come back to its caller. The exception leaves it, keeps
    // the process alive and unwinds through the nested applies to EXPECT_THROW.
    throw Refused();
}

TEST(QZList, FourthNestedApplyReportsTheCheck) {
    std::string box;
    gBoxText = &box;
    // Handler and hook are global to the process, so the previous ones are kept and put back
    // before the results are checked.
    auto previousBox = win::setMessageBoxHandler(captureBox);
    auto previousExit = QZDebugSetFatalExitHook(refuseExit);
    Item a("a");
    QZList<Item> list;
    list.add(&a);
    EXPECT_THROW(list.apply(nest, reinterpret_cast<std::intptr_t>(&list)), Refused);
    QZDebugSetFatalExitHook(previousExit);
    win::setMessageBoxHandler(previousBox);
    // The caption appears twice, once before the "|" and once as the first line of the text. The
    // condition holds for the fourth apply because it starts at depth 2; the third starts at 1 and
    // passes.
    EXPECT_EQ(box, "QZDebug Fatal Error!|QZDebug Fatal Error!\ntos > 1\n..\\QZPP\\INCLUDE\\qzlist\n"
                   "Line # 283\ntoo many nested calls to apply");
    // The levels were left by an exception rather than a normal return, and the depth must still
    // be back at -1.
    EXPECT_EQ(list.getTos(), -1);
    EXPECT_EQ(names(list), "a");
}

} // namespace
