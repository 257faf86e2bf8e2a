// The heap and object-runtime calls of the script threads.
#include "qzscrptb.h"
#include "rthread_internal.h"
#include "rvar.h"

namespace yheap {

namespace {
// The one heap, looked up once.
YHeap* const gHeap = &YHeap::instance();
YHeap& heap() {
    return *gHeap;
}
} // namespace

bool ready() {
    return heap().isReady();
}
void setUp() {
    heap().setUp();
}
void clear() {
    // The flag is saved and put back rather than simply set to false, so a clear that runs while
    // another is in progress leaves the outer one still marked. It must be raised before the heap
    // is cleared, so that code reached from there can see that the variables are going away.
    YThreadModule& m = yModule();
    bool was = m.clearingHeap;
    m.clearingHeap = true;
    heap().clear();
    m.clearingHeap = was;
}
std::int32_t count() {
    return heap().getCount();
}
std::int32_t findOrAdd(const std::string& name) {
    return heap().findOrAdd(std::string_view(name));
}
std::int32_t indexOf(const std::string& name) {
    return heap().indexOf(std::string_view(name));
}

std::int32_t compileOperand(const char* text, std::int32_t length, std::int32_t& error) {
    // Zeroed first, so that a nonzero value seen after the call was set by this compile and is not
    // left over from an earlier one.
    scriptError = 0;
    std::int32_t index = heap().compileOperand(text, length);
    // The negative index alone decides failure. With index -1 and scriptError 0 the caller gets
    // the fallback 2, with index -1 and scriptError 9 it gets 9, and with index 5 it gets 0 even
    // if scriptError was set on the way.
    error = index < 0 ? (scriptError ? scriptError : 2) : 0;
    return index;
}

std::string elementText(const char* text, std::int32_t length) {
    // The text is bounded by length and need not end in a zero byte. Length must not be negative,
    // because the cast would turn it into a huge size. The variable is a local, so the result is
    // returned as a string of its own.
    YVariable word(std::string_view(text, static_cast<std::size_t>(length)),
                   static_cast<const char*>(nullptr));
    return word.getString();
}

std::int32_t newElement(std::int32_t index) {
    return heap().newElement(index);
}

void markBorrowing(std::int32_t index) {
    if (YVariable* v = heap().at(index))
        if (v->ownership != YVariable::kAlias)
            v->ownership = YVariable::kBorrows;
}

// An index with no variable gives an empty string, which a caller can't tell from a variable whose
// name is empty.
std::string name(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->name : std::string();
}

std::int32_t kind(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->kind : -1;
}

std::string text(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->getString() : std::string();
}

char firstChar(std::int32_t index) {
    YVariable* v = heap().at(index);
    if (!v)
        return 0;
    std::int32_t length = 0;
    const char* t = v->getText(&length);
    // Both a null pointer and a zero length count as no text, so the first byte is read only when
    // there is one.
    return t && length > 0 ? t[0] : 0;
}

// Only a compound variable is looked up further; other kinds and bad indexes come back as they
// were given.
std::int32_t resolve(std::int32_t index) {
    YVariable* v = heap().at(index);
    if (!v || v->kind != YVariable::kCompound)
        return index;
    std::string out;
    std::int32_t r = v->resolveText(out);
    // The resolved text is dropped and only the index matters. For compound 7, a result of 12 is
    // returned if slot 12 holds a variable; a result of 0, a negative one or an absent slot gives
    // 7 again.
    return r > 0 && heap().at(r) ? r : index;
}

bool isPlainEmpty(std::int32_t index) {
    YVariable* v = heap().at(index);
    if (!v || v->kind != YVariable::kPlain)
        return false;
    // The kind is tested on the variable itself, but the type and text on what it resolves to. A
    // string counts as empty only when hasText is false, whatever its length field says.
    const YVariable& r = v->resolved();
    return r.type == YVariable::kEmpty || (r.type == YVariable::kString && !r.hasText);
}

void setText(std::int32_t index, const std::string& t) {
    if (YVariable* v = heap().at(index))
        v->set(std::string_view(t));
}
void setInt(std::int32_t index, std::int32_t value) {
    if (YVariable* v = heap().at(index))
        v->setInt(value);
}
void setDouble(std::int32_t index, double value) {
    if (YVariable* v = heap().at(index))
        v->setDouble(value);
}
void empty(std::int32_t index, bool deleteOwned) {
    // Both modes store a null text and differ only in the mode passed to set.
    if (YVariable* v = heap().at(index))
        v->set(nullptr, deleteOwned ? YVariable::kEmptyDelete : YVariable::kEmptyKeep);
}
double getDouble(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->getDouble() : 0.0;
}
std::int32_t getInt(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->getInt() : 0;
}
QZScriptableObject* trinket(std::int32_t index) {
    YVariable* v = heap().at(index);
    return v ? v->getTrinket() : nullptr;
}
void setTrinket(std::int32_t index, QZScriptableObject* object) {
    if (YVariable* v = heap().at(index))
        v->setTrinket(object);
}
void copyValue(std::int32_t target, std::int32_t source) {
    YVariable* t = heap().at(target);
    YVariable* s = heap().at(source);
    // If either index has no variable, the target keeps its old value.
    if (t && s)
        t->copyValue(*s);
}
void releaseTrinket(QZScriptableObject* object) {
    heap().releaseTrinket(object, true);
}
void dropElements(std::int32_t index) {
    heap().dropElements(index);
}
void dropTrinkets() {
    heap().dropTrinkets(true);
}
const char* ownerName(QZScriptableObject* object) {
    return heap().checkSharedTrinket(object);
}

Record record(std::int32_t index) {
    Record r;
    YVariable* v = heap().at(index);
    if (!v)
        return r;
    r.kind = v->kind;
    // An object pointer isn't carried in a record, so a variable holding a trinket is recorded as
    // empty. The value is then read through the member that matches the type, and other types
    // leave both number fields at their defaults.
    r.type = v->type == YVariable::kTrinket ? YVariable::kEmpty : v->type;
    if (r.type == YVariable::kInteger)
        r.intValue = v->value.integer;
    else if (r.type == YVariable::kDouble)
        r.doubleValue = v->value.real;
    r.highestElement = v->highestElement;
    r.aliasTarget = v->aliasTarget;
    r.length = v->length;
    r.ownership = v->ownership;
    r.hasName = true;
    r.name = v->name;
    // This tests the variable's own type, because r.type has already been changed to empty for a
    // trinket and would let its text through.
    r.hasText = v->hasText && v->type != YVariable::kTrinket;
    r.text = r.hasText ? v->text : std::string();
    r.hasOperands = !v->operands.empty();
    r.operands = v->operands;
    return r;
}

// The reverse of record: it rebuilds a variable from the saved fields and returns the index that
// append gives. Fields are written directly instead of through set or setInt, so type, length and
// ownership stay exactly as recorded.
std::int32_t appendRecord(const Record& r) {
    auto* v = new YVariable();
    v->kind = r.kind;
    v->type = r.type;
    if (r.type == YVariable::kInteger)
        v->value.integer = r.intValue;
    else if (r.type == YVariable::kDouble)
        v->value.real = r.doubleValue;
    // The element and alias fields are copied without renumbering, so they mean the same thing
    // only if the heap being filled has the same layout as the recorded one.
    v->highestElement = r.highestElement;
    v->aliasTarget = r.aliasTarget;
    v->length = r.length;
    v->ownership = r.ownership;
    if (r.hasName)
        v->name = r.name;
    v->hasText = r.hasText;
    if (r.hasText)
        v->text = r.text;
    v->operands = r.operands;
    // The pointer is handed to the heap here and isn't kept or deleted by this function.
    return heap().append(v);
}

} // namespace yheap

namespace yobj {

bool isClass(const std::string& name) {
    return QZScriptableObject::findClass(name.c_str());
}
// The argument calls name no object, so the list belongs to the class as a whole; clear it before
// pushing a new set.
void clearArgs() {
    QZScriptableObject::clearArgs();
}
void pushArg(const std::string& text) {
    QZScriptableObject::pushArg(std::string_view(text));
}
void rewindArgs() {
    QZScriptableObject::rewindArgs();
}
QZScriptableObject* create(const std::string& className) {
    return QZScriptableObject::createFilled(className.c_str());
}
std::int32_t errorCode() {
    return QZScriptableObject::errorCode;
}
// The object is used without a null check, here and in the other calls that take one, so callers
// must pass a live object.
bool setProperty(QZScriptableObject* object, const std::string& name, const std::string& value) {
    return object->setProperty(name.c_str(), value.c_str()) != 0;
}
bool getProperty(QZScriptableObject* object, const std::string& name, std::string& value) {
    const char* r = object->getProperty(name.c_str());
    // Null means failure and leaves value untouched, while an empty string is a successful read.
    if (!r)
        return false;
    value = r;
    return true;
}
bool invokeMethod(QZScriptableObject* object, const std::string& name) {
    return object->invokeFilled(name.c_str()) != 0;
}
bool connect(QZScriptableObject* object, const std::string& event, const QZLink* handler,
             const QZLink* cloneLink) {
    return object->connect(event.c_str(), handler, cloneLink) != 0;
}
void setCompletionLink(QZScriptableObject* object, const QZLink* link) {
    object->setCompletionLink(link);
}
void setCreationHandler(const std::string& className, const QZLink* link) {
    QZSR::setCreationHandler(className.c_str(), link);
}
QZScriptableObject* currentObject() {
    return QZScriptableObject::currentObject;
}
QZWeak<QZScriptableObject> weak(QZScriptableObject* object) {
    return QZWeak<QZScriptableObject>(object);
}

} // namespace yobj

// The containers are exchanged together with the counters and cursors, so each cursor stays with
// the contents it was set on. A member added to the heap must be swapped here too, or it would
// stay behind and describe the other heap's variables.
void YHeap::swap(YHeap& other) noexcept {
    std::swap(ready, other.ready);
    std::swap(capacity, other.capacity);
    std::swap(count, other.count);
    vars.swap(other.vars);
    byName.swap(other.byName);
    byBase.swap(other.byBase);
    code.swap(other.code);
    codeOperands.swap(other.codeOperands);
    std::swap(cursor, other.cursor);
    std::swap(elementCursor, other.elementCursor);
    std::swap(cursorTrinket, other.cursorTrinket);
}
