// Script values: the variable record, the expression language (compiled into a small postfix
// code and evaluated), the one variable heap that every script word lives in, and the
// program's one random generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QZScriptableObject;

// The compile and evaluation error of the expression code, 0 when none:
// 1 unbalanced parentheses or quotes, or "(" without a final ")"; 2 an empty or too long
// operand, a too long concatenation, "$" nested too deep, or a reading that nests deeper than
// the bound (operands, compound parts and substring bases read through each other); 3 two
// operators in a row;
// 4 integer division or remainder by zero; 5 division by a value too near zero, or a
// negative base with a fractional power; 6 a quote open at the end of a line (compiler);
// 7 an arithmetic operator applied to a non-number.
extern std::int32_t scriptError;

// The one random generator: seed = seed * 22695477 + 1; a draw is bits 16 to 30 of the seed.
namespace YRandom {
void seed(std::uint32_t value);
// 0 to 32767.
std::int32_t next();
} // namespace YRandom

class YVariable {
public:
    enum Kind : std::int32_t {
        kPlain = 0,
        kLiteral = 1,
        kCompound = 2,
        kSubstring = 3,
        kExpression = 4,
        kUntyped = 5,
    };
    enum Type : std::int32_t { kEmpty = 0, kTrinket = 1, kString = 2, kInteger = 3, kDouble = 4 };
    enum Ownership : std::int32_t { kOwns = 0, kBorrows = 1, kAlias = -1 };
    // Special lengths of set with a null text.
    static constexpr std::int32_t kMeasure = -1;     // with a text: measure it
    static constexpr std::int32_t kRewrite = -1;     // null text: rewrite the text from the value
    static constexpr std::int32_t kEmptyDelete = -2; // null text: empty, deleting an owned trinket
    static constexpr std::int32_t kEmptyKeep = -3;   // null text: empty, not deleting
    // The text of a variable holding a trinket.
    static constexpr char kTrinketText[] = "\xA5";
    // Texts longer than this are refused as operands; a concatenation reaching
    // kMaxText + 1 characters fails.
    static constexpr std::int32_t kMaxText = 127;

    // A blank variable {length -1, no name, no text, borrowing, plain, type string}, to be
    // filled field by field (the compiled-script reader does so).
    YVariable();
    // Copies the name; kUntyped classifies it, kExpression takes the code and operands just
    // compiled (YHeap::compileExpression); other kinds are taken as given.
    YVariable(std::string_view name, std::int32_t kind);
    // Classifies the name, then sets the value (null leaves it empty).
    YVariable(std::string_view name, const char* value);
    YVariable(const YVariable&) = delete;
    YVariable& operator=(const YVariable&) = delete;
    // Deletes an owned trinket.
    ~YVariable();

    // Sorts the name into a kind (plain, literal, compound, substring); operand variables are
    // found or added in the heap.
    void classify();

    // ---- writing (plain variables only; other kinds ignore it; aliases pass it on)
    // A text of the given length (kMeasure measures it); or, with a null text, kEmptyDelete,
    // kEmptyKeep or kRewrite.
    void set(const char* text, std::int32_t length = kMeasure);
    void set(std::string_view text) { set(text.data(), static_cast<std::int32_t>(text.size())); }
    void setInt(std::int64_t value);
    void setDouble(double value);
    // Stores the trinket (null empties the variable); the old one, when owned, is deleted.
    void setTrinket(QZScriptableObject* trinket);
    // Drops the held trinket, deleting it when owned and asked; a borrower owns again.
    void releaseTrinket(bool deleteIt);
    // Assigns the source's value: a trinket is duplicated, aliased or borrowed; anything
    // else is copied as text.
    void copyValue(YVariable& source);

    // ---- reading (aliases followed)
    // The value text (a plain empty variable: its name; a quoted literal: without quotes;
    // "?": a fresh random digit). The pointer stays valid until the variable changes or two
    // more texts have been read from other forms.
    const char* getText(std::int32_t* length = nullptr);
    std::string getString();
    // Writes the value text into out; answers the heap index a compound name resolved to,
    // otherwise 0 or minus the length written.
    std::int32_t resolveText(std::string& out);
    std::int32_t getInt();
    double getDouble();
    // The trinket of a plain variable (or a compound name's target); null otherwise.
    QZScriptableObject* getTrinket();
    QZScriptableObject* getTargetTrinket() { return getTrinket(); }
    // The variable a compound name resolves to, or this one (alias followed).
    YVariable& target();
    std::string getTargetText() { return target().getString(); }
    std::string getValueText() { return getString(); }
    std::int32_t getLength();
    bool hasValue();
    bool isEmpty();
    // Follows the alias chain.
    YVariable& resolved();
    const YVariable& resolved() const;

    // ---- expressions
    // Evaluates an expression variable into result; answers the error (0: result written).
    std::int32_t evaluate(std::string& result);

    // ---- fields
    std::int32_t length = -1;
    std::string name;
    std::string text;
    bool hasText = false;
    std::int32_t ownership = kBorrows;
    std::int32_t aliasTarget = 0;
    std::int32_t highestElement = 0;
    std::int32_t kind = kPlain;
    std::int32_t type = kString;
    union Value {
        std::int32_t integer;
        double real;
        QZScriptableObject* trinket;
    } value{};
    std::vector<std::int16_t> operands;

private:
    friend class YHeap;
    friend struct YEvaluator;
    void normalise(double number);
    void readNumber();
    void rewriteText();
    void dropTrinket(bool deleteIt);
};

// The one variable store of the interpreter. Indices 0 to 2 are fixed: SYSTEM (text "WIN",
// borrowing), RECEIVER (an alias) and RESULT.
class YHeap {
public:
    enum : std::int32_t { kSystem = 0, kReceiver = 1, kResult = 2 };
    // Room added whenever the table is full.
    static constexpr std::int32_t kGrowth = 128;

    YHeap();
    YHeap(const YHeap&) = delete;
    YHeap& operator=(const YHeap&) = delete;
    ~YHeap();

    static YHeap& instance();

    // Builds the fixed variables (only when not ready).
    void setUp();
    // Deletes every variable (and every trinket they own), then forgets everything.
    void clear();
    bool isReady() const { return ready; }
    std::int32_t getCount() const { return count; }
    std::int32_t getCapacity() const { return capacity; }

    // Null when not set up or out of range.
    YVariable* at(std::int32_t index) const;
    // The first variable of exactly that name (any kind), or -1.
    std::int32_t indexOf(const char* name, std::int32_t length) const;
    std::int32_t indexOf(std::string_view name) const;
    // The first variable of the same kind and name, or -1.
    std::int32_t indexOfVariable(const YVariable& variable) const;
    // The variable of that name, or a new classified one with the initial value (may be
    // null); 0 when not set up.
    std::int32_t findOrAdd(const char* name, std::int32_t length, const char* initial = nullptr);
    std::int32_t findOrAdd(std::string_view name, const char* initial = nullptr);
    // The first variable of that kind and name, or a new one of that kind (not classified;
    // kExpression takes the expression just compiled); 0 when not set up.
    std::int32_t findOrAddKind(const char* name, std::int32_t length, std::int32_t kind);
    // Appends a variable (owned from now on; its name must not change); answers its index.
    std::int32_t append(YVariable* variable);
    // Makes room for at least that many variables.
    void reserve(std::int32_t entries);

    // The index of the next element variable of a variable (name.N).
    std::int32_t newElement(std::int32_t index);
    // Empties every element variable (name.x, no further ".") of the variable.
    void dropElements(std::int32_t index);
    // Empties every variable that owns a trinket, deleting the trinkets when asked.
    void dropTrinkets(bool deleteThem);
    // Empties every variable holding the trinket and deletes it (when asked) if any holder
    // owns it; answers 1 when the first holder found is not an alias.
    std::int32_t releaseTrinket(QZScriptableObject* trinket, bool deleteIt);
    // Empties every variable holding the trinket, deleting nothing (the object is dying).
    void forgetTrinket(QZScriptableObject* trinket);
    // What every scriptable object's destructor calls: every heap that exists forgets it.
    static void forgetDying(QZScriptableObject* trinket);
    // The name of the first owner of the trinket, or null; every further owner is reported.
    const char* checkSharedTrinket(QZScriptableObject* trinket, std::int32_t* index = nullptr);
    // The trinket of the named variable (compound names resolved), or null; with the flag
    // set the variable becomes a borrower and the caller takes ownership.
    QZScriptableObject* valueOf(const char* name, bool takeOwnership = false);

    // ---- the expression compiler
    // Compiles an operand text into the work areas; answers scriptError. After success,
    // isOperatorExpression tells an operator expression from a single word, whose variable
    // is compiledOperand.
    std::int32_t compileExpression(const char* text, std::int32_t length);
    bool isOperatorExpression() const { return !code.empty() && code.front() == 's'; }
    const std::string& compiledCode() const { return code; }
    const std::vector<std::int16_t>& compiledOperands() const { return codeOperands; }
    std::int32_t compiledOperand() const {
        return codeOperands.empty() ? -1 : codeOperands.front();
    }
    // Compiles an operand and answers its variable: the expression variable for an operator
    // expression, else the single word's; -1 on error (scriptError set).
    std::int32_t compileOperand(const char* text, std::int32_t length);

    // ---- iterations
    const char* firstProcedure();
    const char* nextProcedure();
    // Names of owned plain variables from index 2 on, not procedures, with a text (of the
    // given type unless -1).
    const char* firstData(std::int32_t type = -1);
    const char* nextData(std::int32_t type = -1);
    QZScriptableObject* currentTrinket() const { return cursorTrinket; }
    // The variables from a variable's first element on.
    YVariable* firstElement(std::int32_t index);
    YVariable* nextElement();
    // The text of the named variable, added when absent.
    std::string textOf(const char* name);
    // Stores a trinket (owned) in the named variable, or in its next element.
    std::int32_t setTrinketVariable(const char* name, QZScriptableObject* trinket);
    std::int32_t addTrinketElement(const char* name, QZScriptableObject* trinket);

    // The compiled-script records of indices 3 and up, little-endian, appended to out.
    void writeVariables(std::string& out) const;

    // Exchanges the whole contents with another heap (a script switch compiles into a fresh
    // heap and keeps the old one until that succeeded).
    void swap(YHeap& other) noexcept;

private:
    friend class YVariable;
    friend struct YEvaluator;
    struct Compiler;

    std::int32_t addClassified(std::string_view name, const char* initial);
    void indexName(std::int32_t index);

    bool ready = false;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::vector<YVariable*> vars;
    // Indices of each name, ascending: lookups answer the first match of a linear search.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::vector<std::int32_t>, NameHash, std::equal_to<>> byName;
    // Indices of the variables named "<base>.<something without '.'>", by base.
    std::unordered_map<std::string, std::vector<std::int32_t>, NameHash, std::equal_to<>> byBase;

    // Work areas of the expression compiler.
    std::string code;
    std::vector<std::int16_t> codeOperands;

    // Iteration cursors.
    std::int32_t cursor = 0;
    std::int32_t elementCursor = 0;
    QZScriptableObject* cursorTrinket = nullptr;
};
