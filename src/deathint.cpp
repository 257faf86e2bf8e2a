#include "deathint.h"

#include "qzlink.h"

#include <list>
#include <memory>
#include <unordered_map>

namespace {

struct Interest {
    const void* party;
    std::unique_ptr<QZLink> link;
    bool withdrawn = false; // taken back while its call runs; unlinked when the call returns
    bool telling = false;
};

struct Record {
    std::list<Interest> interests;
    bool notifying = false;
};

// Keyed by the watched object; a record lives until the object is notified or tear-down.
std::unordered_map<const void*, std::unique_ptr<Record>>& registry() {
    static std::unordered_map<const void*, std::unique_ptr<Record>> r;
    return r;
}

Record* recordOf(const void* object) {
    auto& r = registry();
    auto it = r.find(object);
    return it == r.end() ? nullptr : it->second.get();
}

std::list<Interest>::iterator entryOf(Record& record, const void* party) {
    for (auto it = record.interests.begin(); it != record.interests.end(); ++it)
        if (it->party == party && !it->withdrawn)
            return it;
    return record.interests.end();
}

} // namespace

void registerDeathInterest(const void* object, const void* party, const QZLink* link) {
    auto& slot = registry()[object];
    if (!slot)
        slot = std::make_unique<Record>();
    auto it = entryOf(*slot, party);
    if (it == slot->interests.end()) {
        slot->interests.push_back(Interest{party, nullptr});
        it = std::prev(slot->interests.end());
    }
    it->link.reset(link ? link->clone() : nullptr);
}

void removeDeathInterest(const void* object, const void* party) {
    Record* record = recordOf(object);
    if (!record)
        return;
    auto it = entryOf(*record, party);
    if (it == record->interests.end())
        return;
    if (it->telling)
        it->withdrawn = true; // its link is running: it goes when the call returns
    else
        record->interests.erase(it);
}

void notifyObjectDeath(const void* object) {
    auto& r = registry();
    auto found = r.find(object);
    if (found == r.end() || found->second->notifying)
        return;
    // Parties told may withdraw (or add) interests in the object meanwhile: the walk takes the
    // entry after the told one as it stands when the call returns.
    Record* record = found->second.get();
    record->notifying = true;
    auto it = record->interests.begin();
    while (it != record->interests.end()) {
        if (it->withdrawn || !it->link) {
            ++it;
            continue;
        }
        it->telling = true;
        // The link stays alive through its own call even when the party withdraws.
        it->link->callWith(const_cast<void*>(object));
        it->telling = false;
        auto next = std::next(it);
        if (it->withdrawn)
            record->interests.erase(it);
        it = next;
    }
    r.erase(object);
}

void clearDeathInterests() {
    registry().clear();
}

bool hasDeathRecord(const void* object) {
    return recordOf(object) != nullptr;
}

std::int32_t deathInterestCount(const void* object) {
    Record* record = recordOf(object);
    if (!record)
        return 0;
    std::int32_t n = 0;
    for (const Interest& i : record->interests)
        n += i.withdrawn ? 0 : 1;
    return n;
}
