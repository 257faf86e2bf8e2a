// Shared state of the script-thread sources and the narrow calls they make into the
// variable heap and the object runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rthread.h"

class QZScriptableObject;
class QZTask;

// Limits of the compiled code: instruction operands and operand entries are 16-bit.
inline constexpr std::int32_t kMaxInstructions = 32767;
inline constexpr std::int32_t kMaxOperandEntries = 32767;
inline constexpr std::int32_t kMaxHeapIndex = 32767;
inline constexpr std::int32_t kMaxBlockNesting = 200;
inline constexpr std::int32_t kMaxIncludeDepth = 16;
inline constexpr std::int32_t kMaxScriptBytes = 65535;
inline constexpr std::int32_t kReturnStackSize = 2047;
inline constexpr std::int32_t kMaxLoops = 128;
inline constexpr std::int32_t kDefaultBudget = 200000;
// The first heap index of a script's own variables, after SYSTEM, RECEIVER and RESULT; a
// compiled script stores those from here on.
inline constexpr std::int32_t kFirstScriptVariable = 3;

// Where the trace goes (YThreadModule::traceMask), in any combination; `debug` sets them from the
// letters m, f and w.
enum YTraceOutput : std::int32_t {
    kTraceToBox = 1,    // an OK/Cancel alert, whose Cancel ends the trace (the start-up mask)
    kTraceToFile = 2,   // debug.txt
    kTraceToWindow = 4, // the trace window
};

// The first byte of a compiled script: its fields in the reader's byte order, or in the other.
inline constexpr std::uint8_t kCompiledTag = 2;
inline constexpr std::uint8_t kCompiledTagSwapped = 1;
inline bool yIsCompiledTag(std::uint8_t byte) {
    return byte == kCompiledTag || byte == kCompiledTagSwapped;
}

struct YThreadModule {
    std::vector<YThread*> threads;
    std::vector<YThread*> runOrder; // the scheduler's copy of threads, kept for its room
    QZTask* schedulerTask = nullptr;
    std::vector<eventRecord*> eventRecords;
    std::vector<std::unique_ptr<YKeyword>> keywords;
    std::size_t keywordCursor = 0;
    std::int32_t synchronousEvents = 0;
    bool tick = false;
    std::uint32_t lastTick = 0;
    YThread* pendingSwitchThread = nullptr;
    std::int32_t traceMask = kTraceToBox;
    std::int32_t budget = kDefaultBudget;
    // Set while the heap is cleared: no event reaches a script then.
    bool clearingHeap = false;
    // Set by quit: no script is loaded again afterwards.
    bool quitting = false;
    YCompileReport report;
};

YThreadModule& yModule();

// Shows an alert (kQZAlertStyle).
void yAlert(const std::string& text);
// Blocks a path a script names: absolute, with a drive, or climbing out with "..".
bool yScriptNameRefused(const std::string& name);
// Turns CR LF and LF into CR.
std::string yNormaliseLineEnds(const std::uint8_t* bytes, std::size_t size);
// Reads a script source or compiled file: directly by name, else through the resolver.
// False when it is found nowhere.
bool yReadScript(const std::string& name, YThread::Resolver resolver,
                 std::vector<std::uint8_t>& out);

// ---- the heap, as the compiler and the executor see it ----------------------------------
namespace yheap {

bool ready();
void setUp();
void clear();
std::int32_t count();
// The variable of that exact name, or a new classified one.
std::int32_t findOrAdd(const std::string& name);
std::int32_t indexOf(const std::string& name);
// Compiles one operand word; -1 with the error code when it fails.
std::int32_t compileOperand(const char* text, std::int32_t length, std::int32_t& error);
// The text an element list stores for a word, as of now.
std::string elementText(const char* text, std::int32_t length);
std::int32_t newElement(std::int32_t index);
void markBorrowing(std::int32_t index);

// Reading and writing values.
std::string name(std::int32_t index);
std::int32_t kind(std::int32_t index);
// The value text (a compound name resolved).
std::string text(std::int32_t index);
// The first byte of the value text, 0 for an empty text.
char firstChar(std::int32_t index);
// The variable a compound name names now; the index itself otherwise.
std::int32_t resolve(std::int32_t index);
bool isPlainEmpty(std::int32_t index);
void setText(std::int32_t index, const std::string& text);
void setInt(std::int32_t index, std::int32_t value);
void setDouble(std::int32_t index, double value);
void empty(std::int32_t index, bool deleteOwned);
double getDouble(std::int32_t index);
std::int32_t getInt(std::int32_t index);
QZScriptableObject* trinket(std::int32_t index);
void setTrinket(std::int32_t index, QZScriptableObject* object);
void copyValue(std::int32_t target, std::int32_t source);
void releaseTrinket(QZScriptableObject* object);
void dropElements(std::int32_t index);
void dropTrinkets();
const char* ownerName(QZScriptableObject* object);

// Compiled scripts: the raw record of one variable.
struct Record {
    std::int32_t kind = 0;
    std::int32_t type = 0;
    std::int32_t intValue = 0;
    double doubleValue = 0;
    std::int32_t highestElement = 0;
    std::int32_t aliasTarget = 0;
    std::int32_t length = -1;
    std::int32_t ownership = 1;
    bool hasName = false;
    std::string name;
    bool hasText = false;
    std::string text;
    bool hasOperands = false;
    std::vector<std::int16_t> operands;
};
Record record(std::int32_t index);
// Appends a variable built from the record; its index.
std::int32_t appendRecord(const Record& r);

} // namespace yheap

// ---- the object runtime ---------------------------------------------------------------
namespace yobj {

bool isClass(const std::string& name);
void clearArgs();
void pushArg(const std::string& text);
void rewindArgs();
// Creates an object of the class from the arguments already pushed; null on failure.
QZScriptableObject* create(const std::string& className);
std::int32_t errorCode();
bool setProperty(QZScriptableObject* object, const std::string& name, const std::string& value);
// False when there is no such property; "undefined" comes back as a value.
bool getProperty(QZScriptableObject* object, const std::string& name, std::string& value);
bool invokeMethod(QZScriptableObject* object, const std::string& name);
bool connect(QZScriptableObject* object, const std::string& event, const QZLink* handler,
             const QZLink* cloneLink);
void setCompletionLink(QZScriptableObject* object, const QZLink* link);
void setCreationHandler(const std::string& className, const QZLink* link);
QZScriptableObject* currentObject();
// A weak pointer to the object (which this header knows only by name).
QZWeak<QZScriptableObject> weak(QZScriptableObject* object);

} // namespace yobj
