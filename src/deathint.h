// The death-interest registry: a party asks to be told when a watched object is destroyed
// and withdraws the request when it lets go of the object. Objects are identities only.
#pragma once

#include <cstdint>

class QZLink;

// The party is told through (a clone of) the link, called with the watched object, when the
// object is destroyed. A second registration of the party for the object replaces its link; a
// null link keeps the entry without telling anyone.
void registerDeathInterest(const void* object, const void* party, const QZLink* link);
// Withdraws that one interest; nothing when there is none.
void removeDeathInterest(const void* object, const void* party);
// Tells every party, in order of registration, then forgets the object. A party may withdraw
// its own or other parties' interests while it is told; a withdrawn party is not told.
void notifyObjectDeath(const void* object);
// Frees every record and its links (tear-down of the script globals).
void clearDeathInterests();

// What the registry holds (tests): whether the object has a record, and its interests.
bool hasDeathRecord(const void* object);
std::int32_t deathInterestCount(const void* object);
