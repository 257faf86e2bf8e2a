// The variable heap: every variable of every script, known by index.
#include "qzalert.h"
#include "qzscrptb.h"
#include "rvar.h"
#include "ynumber.h"

#include <algorithm>
#include <cstring>

namespace {

// Every heap that exists (the one instance, and any a caller keeps aside): an object that
// dies is forgotten by all of them. Lives to the end of the process.
std::vector<YHeap*>& liveHeaps() {
    // Never destroyed on purpose: the static heap's destructor runs at exit and still has to find
    // this list.
    static auto* heaps = new std::vector<YHeap*>;
    return *heaps;
}

// Low byte first, whatever the machine's own order: 0x0102 in 2 bytes is written as 02 01.
void appendLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void appendText(std::string& out, const std::string& text, bool present) {
    if (!present) {
        // A length no text has marks an absent one, while an empty text is written with length 0.
        appendLE(out, 0xFFFFFFFFu, 4);
        return;
    }
    appendLE(out, static_cast<std::uint32_t>(text.size()), 4);
    out += text;
}

} // namespace

// Only registers the heap. Until setUp() has run, lookups by index give null and adding returns 0.
YHeap::YHeap() {
    liveHeaps().push_back(this);
}

YHeap::~YHeap() {
    // Cleared while still registered, so objects that die on the way are forgotten here too.
    clear();
    std::vector<YHeap*>& heaps = liveHeaps();
    heaps.erase(std::remove(heaps.begin(), heaps.end(), this), heaps.end());
}

YHeap& YHeap::instance() {
    static YHeap heap;
    return heap;
}

void YHeap::forgetDying(QZScriptableObject* trinket) {
    for (YHeap* heap : liveHeaps())
        heap->forgetTrinket(trinket);
}

void YHeap::setUp() {
    if (ready)
        return;
    count = 0;
    capacity = 3;
    vars.reserve(3);
    // Set before the first findOrAdd, which does nothing on a heap that is not ready.
    ready = true;
    // The order fixes the indices: SYSTEM is 0, RECEIVER 1 and RESULT 2. RECEIVER's aliasTarget,
    // the start of firstData() and the start of writeVariables() all depend on it.
    const std::int32_t system = findOrAdd("SYSTEM");
    const std::int32_t receiver = findOrAdd("RECEIVER");
    findOrAdd("RESULT");
    vars[system]->set("WIN");
    vars[system]->ownership = YVariable::kBorrows;
    vars[receiver]->ownership = YVariable::kAlias;
    vars[receiver]->aliasTarget = 0;
}

void YHeap::clear() {
    if (!ready)
        return;
    // Entries stay visible while they go: an object a variable owned may, dying, take
    // others with it, whose holders must then be found and emptied.
    for (std::size_t i = 0; i < vars.size(); ++i) {
        // The slot is emptied before the delete, so a search started by a dying object skips this
        // entry. The size is read again in each round, as destructors may add variables, and ready
        // stays true until the end so that forgetTrinket() still works.
        YVariable* v = vars[i];
        vars[i] = nullptr;
        delete v;
    }
    vars.clear();
    vars.shrink_to_fit();
    byName.clear();
    byBase.clear();
    ready = false;
    capacity = 0;
    count = 0;
    cursor = 0;
    elementCursor = 0;
    cursorTrinket = nullptr;
}

// Null stands for a heap that is not set up, an index out of range, or an entry already deleted by
// clear(). Variables are allocated one by one, so the pointer stays valid when vars grows.
YVariable* YHeap::at(std::int32_t index) const {
    if (!ready || index < 0 || index >= count)
        return nullptr;
    return vars[static_cast<std::size_t>(index)];
}

std::int32_t YHeap::indexOf(std::string_view name) const {
    const auto found = byName.find(name);
    // Several entries of different kinds may share a name; this gives the one added first. A list
    // in byName is never empty, because indexName() fills it as soon as it creates it.
    return found == byName.end() ? -1 : found->second.front();
}

std::int32_t YHeap::indexOf(const char* name, std::int32_t length) const {
    if (name == nullptr)
        return -1;
    return indexOf(
        std::string_view(name, length < 0 ? std::strlen(name) : static_cast<std::size_t>(length)));
}

// Searches by name and kind, not by address, so a variable that is not in the heap itself finds
// its counterpart.
std::int32_t YHeap::indexOfVariable(const YVariable& variable) const {
    const auto found = byName.find(std::string_view(variable.name));
    if (found == byName.end())
        return -1;
    for (std::int32_t index : found->second) {
        const YVariable* v = vars[static_cast<std::size_t>(index)];
        if (v && v->kind == variable.kind)
            return index;
    }
    return -1;
}

std::int32_t YHeap::findOrAdd(const char* name, std::int32_t length, const char* initial) {
    if (name == nullptr)
        return 0;
    return findOrAdd(
        std::string_view(name, length < 0 ? std::strlen(name) : static_cast<std::size_t>(length)),
        initial);
}

std::int32_t YHeap::findOrAdd(std::string_view name, const char* initial) {
    // The 0 returned here is also SYSTEM's index, so the result alone does not tell a caller that
    // nothing was added.
    if (!ready)
        return 0;
    const std::int32_t found = indexOf(name);
    // The initial text counts only for a new variable; an existing one keeps its value.
    if (found >= 0)
        return found;
    return addClassified(name, initial);
}

std::int32_t YHeap::addClassified(std::string_view name, const char* initial) {
    auto* v = new YVariable(name, initial);
    // Elements already present: name.N, with that "." the last of the name.
    const auto elements = byBase.find(name);
    // The base may come after its elements. If list.1 and list.3 exist when list is added,
    // aliasTarget becomes the index of the one added first and highestElement becomes 3, so
    // newElement() goes on with list.4.
    if (elements != byBase.end()) {
        for (std::int32_t index : elements->second) {
            const YVariable* e = vars[static_cast<std::size_t>(index)];
            if (e == nullptr || e->kind != YVariable::kPlain)
                continue;
            // aliasTarget has two uses: for an alias it is the variable meant, otherwise the first
            // element. 0 can mean none because index 0 is SYSTEM, which is no element.
            if (v->aliasTarget == 0 && v->ownership != YVariable::kAlias)
                v->aliasTarget = index;
            const std::int32_t n =
                YNumber::toInt(std::string_view(e->name).substr(name.size() + 1));
            if (n > v->highestElement)
                v->highestElement = n;
        }
    }
    return append(v);
}

std::int32_t YHeap::findOrAddKind(const char* name, std::int32_t length, std::int32_t kind) {
    if (!ready || name == nullptr)
        return 0;
    const std::string_view n(name,
                             length < 0 ? std::strlen(name) : static_cast<std::size_t>(length));
    const auto found = byName.find(n);
    if (found != byName.end()) {
        for (std::int32_t index : found->second) {
            const YVariable* v = vars[static_cast<std::size_t>(index)];
            if (v && v->kind == kind)
                return index;
        }
    }
    // Added without the search for elements that addClassified() does.
    return append(new YVariable(n, kind));
}

// The heap takes over the variable and deletes it in clear(). Names are not checked for duplicates
// here; the callers have searched before.
std::int32_t YHeap::append(YVariable* variable) {
    if (variable == nullptr)
        return 0;
    if (count >= capacity) {
        capacity += kGrowth;
        vars.reserve(static_cast<std::size_t>(capacity));
    }
    vars.push_back(variable);
    const std::int32_t index = count++;
    indexName(index);
    return index;
}

void YHeap::reserve(std::int32_t entries) {
    if (entries > capacity) {
        capacity = entries;
        vars.reserve(static_cast<std::size_t>(entries));
    }
}

void YHeap::indexName(std::int32_t index) {
    const std::string& name = vars[static_cast<std::size_t>(index)]->name;
    auto found = byName.find(std::string_view(name));
    if (found == byName.end())
        found = byName.emplace(name, std::vector<std::int32_t>{}).first;
    found->second.push_back(index);
    const std::size_t dot = name.rfind('.');
    // The base ends at the last dot: a.b.2 is filed under a.b, not under a. A name ending in a dot
    // is no element. Both maps go by the name as it is now, so it must not change after this.
    if (dot != std::string::npos && dot + 1 < name.size()) {
        const std::string_view base = std::string_view(name).substr(0, dot);
        auto b = byBase.find(base);
        if (b == byBase.end())
            b = byBase.emplace(std::string(base), std::vector<std::int32_t>{}).first;
        b->second.push_back(index);
    }
}

std::int32_t YHeap::newElement(std::int32_t index) {
    YVariable* v = at(index);
    if (v == nullptr)
        return 0;
    if (v->highestElement == 0 && v->ownership != YVariable::kAlias)
        v->aliasTarget = count;
    // With highestElement at 2 the new name is list.3. The number is used up even if that variable
    // already exists, in which case its index is returned.
    ++v->highestElement;
    std::string name = v->name;
    name += '.';
    YNumber::appendInt(name, v->highestElement);
    const std::int32_t found = indexOf(name);
    if (found >= 0)
        return found;
    return append(new YVariable(name, nullptr));
}

void YHeap::dropElements(std::int32_t index) {
    YVariable* v = at(index);
    if (v == nullptr)
        return;
    const auto elements = byBase.find(std::string_view(v->name));
    if (elements == byBase.end())
        return;
    // Emptying may delete objects whose destructors add variables: walk a copy.
    const std::vector<std::int32_t> list = elements->second;
    for (std::int32_t i : list) {
        // Only the values go. The entries, their names and the base's highestElement stay, so
        // newElement() continues the numbering instead of starting again at 1.
        if (YVariable* e = at(i))
            e->set(nullptr, YVariable::kEmptyDelete);
    }
}

void YHeap::dropTrinkets(bool deleteThem) {
    // count is read again in each round, since deleting an object can add variables while the walk
    // is under way.
    for (std::int32_t i = 0; i < count; ++i) {
        YVariable* v = vars[static_cast<std::size_t>(i)];
        if (v && v->type == YVariable::kTrinket && v->ownership == YVariable::kOwns)
            v->set(nullptr, deleteThem ? YVariable::kEmptyDelete : YVariable::kEmptyKeep);
    }
}

std::int32_t YHeap::releaseTrinket(QZScriptableObject* trinket, bool deleteIt) {
    if (trinket == nullptr || !ready)
        return 0;
    std::int32_t result = 0;
    bool first = true;
    bool owned = false;
    for (std::int32_t i = 0; i < count; ++i) {
        YVariable* v = vars[static_cast<std::size_t>(i)];
        if (v == nullptr || v->type != YVariable::kTrinket || v->value.trinket != trinket)
            continue;
        // The result speaks of the first holder by index only: 1 if it is no alias, 0 if it is one
        // or if nothing holds the object.
        if (first)
            result = v->ownership != YVariable::kAlias ? 1 : 0;
        first = false;
        // Noted before the variable is emptied. However many variables own the object, it is
        // deleted once, after the loop.
        if (v->ownership == YVariable::kOwns)
            owned = true;
        v->dropTrinket(false);
    }
    // Every holder is empty by now: nothing can reach the object once it is gone.
    if (owned && deleteIt)
        delete trinket;
    return result;
}

void YHeap::forgetTrinket(QZScriptableObject* trinket) {
    if (trinket == nullptr || !ready)
        return;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        YVariable* v = vars[i];
        // The object is already dying, so its holders are emptied without deleting it, whether
        // they own it or not.
        if (v && v->type == YVariable::kTrinket && v->value.trinket == trinket)
            v->dropTrinket(false);
    }
}

const char* YHeap::checkSharedTrinket(QZScriptableObject* trinket, std::int32_t* index) {
    const char* firstName = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        YVariable* v = vars[static_cast<std::size_t>(i)];
        if (v == nullptr || v->type != YVariable::kTrinket || v->value.trinket != trinket ||
            v->ownership != YVariable::kOwns)
            continue;
        // The first owner is the one returned and stored in *index, and each further owner raises
        // an alert against it: owners A, B and C give "A and B" and "A and C". Without an owner
        // *index is left as it was.
        if (firstName == nullptr) {
            firstName = v->name.c_str();
            if (index)
                *index = i;
            continue;
        }
        std::string text = "Variables ";
        text += firstName;
        text += " and ";
        text += v->name;
        text += " hold the same trinket pointer";
        QZAlert(text.c_str(), kQZAlertStyle, nullptr);
    }
    return firstName;
}

QZScriptableObject* YHeap::valueOf(const char* name, bool takeOwnership) {
    if (name == nullptr)
        return nullptr;
    YVariable* v = at(indexOf(name, -1));
    if (v == nullptr)
        return nullptr;
    YVariable& holder = v->target();
    QZScriptableObject* trinket = holder.getTrinket();
    // The variable still points at the object afterwards but no longer owns it, so deleting it
    // becomes the caller's task.
    if (trinket && takeOwnership && holder.ownership == YVariable::kOwns)
        holder.ownership = YVariable::kBorrows;
    return trinket;
}

// ---- iterations

const char* YHeap::firstProcedure() {
    // Procedures and data share this one cursor, so starting one iteration ends the other.
    cursor = 0;
    return nextProcedure();
}

const char* YHeap::nextProcedure() {
    while (cursor < count) {
        YVariable* v = vars[static_cast<std::size_t>(cursor++)];
        // A text that begins with '+' marks a procedure; nextData() leaves out the same texts.
        if (v && v->hasText && !v->text.empty() && v->text[0] == '+')
            return v->name.c_str();
    }
    return nullptr;
}

const char* YHeap::firstData(std::int32_t type) {
    // Skips SYSTEM and RECEIVER, but RESULT takes part.
    cursor = 2;
    return nextData(type);
}

const char* YHeap::nextData(std::int32_t type) {
    while (cursor < count) {
        YVariable* v = vars[static_cast<std::size_t>(cursor++)];
        if (v == nullptr || v->kind != YVariable::kPlain || v->ownership != YVariable::kOwns ||
            !v->hasText || (!v->text.empty() && v->text[0] == '+'))
            continue;
        if (type >= 0 && v->type != type)
            continue;
        // A second result beside the name: the object of a trinket variable, null for other types
        // and at the end.
        cursorTrinket = v->type == YVariable::kTrinket ? v->value.trinket : nullptr;
        return v->name.c_str();
    }
    cursorTrinket = nullptr;
    return nullptr;
}

YVariable* YHeap::firstElement(std::int32_t index) {
    YVariable* v = at(index);
    elementCursor = (v && v->ownership != YVariable::kAlias) ? v->aliasTarget : 0;
    return elementCursor > 0 ? at(elementCursor) : nullptr;
}

YVariable* YHeap::nextElement() {
    if (elementCursor <= 0)
        return nullptr;
    // Steps by heap index without comparing names, so the caller has to know where the elements
    // end.
    return at(++elementCursor);
}

std::string YHeap::textOf(const char* name) {
    if (name == nullptr)
        return {};
    // Reading adds a variable that does not exist yet, unlike valueOf(), which only looks it up.
    YVariable* v = at(findOrAdd(name, -1));
    return v ? v->getString() : std::string();
}

std::int32_t YHeap::setTrinketVariable(const char* name, QZScriptableObject* trinket) {
    if (name == nullptr || !ready)
        return 0;
    const std::int32_t index = findOrAdd(name, -1);
    YVariable& v = at(index)->resolved();
    v.setTrinket(trinket);
    // Tested after setTrinket(), so it acts on the ownership that call left: a borrowing variable
    // becomes the owner. The index returned is that of the named variable, even if another one was
    // resolved and filled.
    if (v.ownership == YVariable::kBorrows)
        v.ownership = YVariable::kOwns;
    return index;
}

std::int32_t YHeap::addTrinketElement(const char* name, QZScriptableObject* trinket) {
    if (name == nullptr || !ready)
        return 0;
    // A missing base is added first, then its next element receives the object.
    const std::int32_t element = newElement(findOrAdd(name, -1));
    YVariable* v = at(element);
    if (v == nullptr)
        return 0;
    v->setTrinket(trinket);
    if (v->ownership == YVariable::kBorrows)
        v->ownership = YVariable::kOwns;
    return element;
}

void YHeap::writeVariables(std::string& out) const {
    // The first three entries are left out because setUp() creates them anew in every heap.
    for (std::int32_t i = 3; i < count; ++i) {
        const YVariable* v = vars[static_cast<std::size_t>(i)];
        if (v == nullptr)
            continue;
        appendLE(out, static_cast<std::uint32_t>(v->kind), 4);
        appendLE(out, static_cast<std::uint32_t>(v->type), 4);
        // Only integers and doubles carry a value here, a double as text with a 2-byte length. For
        // other types nothing stands between the type and highestElement, so a reader must go by
        // the type.
        if (v->type == YVariable::kInteger) {
            appendLE(out, static_cast<std::uint32_t>(v->value.integer), 4);
        } else if (v->type == YVariable::kDouble) {
            const std::string t = YNumber::formatDouble(v->value.real);
            appendLE(out, static_cast<std::uint32_t>(t.size()), 2);
            out += t;
        }
        appendLE(out, static_cast<std::uint32_t>(v->highestElement), 4);
        appendLE(out, static_cast<std::uint32_t>(v->aliasTarget), 4);
        appendLE(out, static_cast<std::uint32_t>(v->length), 4);
        appendLE(out, static_cast<std::uint32_t>(v->ownership), 4);
        appendText(out, v->name, true);
        appendText(out, v->text, v->hasText);
        if (v->operands.empty()) {
            appendLE(out, 0xFFFFFFFFu, 4);
        } else {
            // A substring has 3 operands whatever its length says; elsewhere length is the count,
            // and a negative one is written as 0. Missing operands are filled with -1: a length of
            // 5 with 3 stored ends in two 0xFFFF.
            const std::size_t n = v->kind == YVariable::kSubstring
                                      ? 3
                                      : static_cast<std::size_t>(std::max(v->length, 0));
            appendLE(out, static_cast<std::uint32_t>(n), 4);
            for (std::size_t k = 0; k < n; ++k)
                appendLE(out,
                         static_cast<std::uint16_t>(k < v->operands.size() ? v->operands[k] : -1),
                         2);
        }
    }
}
