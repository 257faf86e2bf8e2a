// The nesting of one value's reading: an expression's operand may be an expression again, a
// compound name's part or a substring's base another such form, and "$" evaluates texts at
// run time. A compiled script can tie these into a cycle, so every level is counted and the
// depth is bounded. Past the bound the reading fails with error 2, and when the outermost
// level ends one alert names what was read.
#pragma once

#include <string>

class YReadDepth {
public:
    static constexpr int kMaxDepth = 256;

    // Enters one level; name (may be null) is what the outermost level reads.
    explicit YReadDepth(const std::string* name);
    ~YReadDepth();
    YReadDepth(const YReadDepth&) = delete;
    YReadDepth& operator=(const YReadDepth&) = delete;

    // False past the bound: nothing was entered and scriptError is 2.
    bool entered() const { return entered_; }
    // The reading in progress went past the bound: every level of it fails.
    static bool failing();

private:
    bool entered_ = false;
};
