// Decimal numbers in and out of text, locale-free.
#include "ynumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace YNumber {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Besides the space, the range covers tab, line feed, vertical tab, form feed and carriage return,
// the set isspace accepts in the C locale.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

// Returns how many characters were consumed, leading blanks and sign included, so a caller can go
// on from there. 0 means no number was found, and value is then 0. Text after the number is left
// alone: " 12px" returns 3 with value 12.
std::size_t readDouble(std::string_view text, double& value) {
    value = 0;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The longest decimal form: digits, optional fraction, optional exponent.
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    // The dot is consumed even with no digit after it, so "5." reads as 5 and returns 2, and ".5"
    // is accepted too. Digits on both sides share one count, which is how a lone "." is rejected
    // below.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // The common case, a short integer, needs no general conversion.
    if (i - mantissa == digits && digits <= 15 &&
        (i == text.size() || (text[i] != 'e' && text[i] != 'E'))) {
        // At most 15 digits stay below 2^53, so the conversion to double is exact.
        std::int64_t whole = 0;
        for (std::size_t k = mantissa; k < i; ++k)
            whole = whole * 10 + (text[k] - '0');
        value = static_cast<double>(negative ? -whole : whole);
        return i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // The exponent is taken only if a digit follows it. In "2em" the scan stops at the "e", so
        // the result is 2 with one character consumed.
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    double parsed = 0;
    // Parsing starts after the sign because from_chars does not accept a leading plus; the sign is
    // applied at the end.
    const char* first = text.data() + mantissa;
    const char* last = text.data() + i;
    const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as the largest double; too small as zero.
        bool huge = false;
        for (const char* p = first; p < last && *p != 'e' && *p != 'E'; ++p) {
            if (*p >= '1' && *p <= '9') {
                huge = true;
                break;
            }
        }
        const std::string_view rest(first, static_cast<std::size_t>(last - first));
        const std::size_t e = rest.find_first_of("eE");
        const bool negativeExponent =
            e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        parsed = (huge && !negativeExponent) ? std::numeric_limits<double>::max() : 0.0;
    } else if (result.ec != std::errc()) {
        return 0;
    }
    value = negative ? -parsed : parsed;
    (void)start;
    return i;
}

double toDouble(std::string_view text) {
    double value;
    readDouble(text, value);
    return value;
}

// Reads leading digits only, so "3.9" gives 3, "1e3" gives 1 and text without digits gives 0.
// Values outside the 32-bit range clamp to its nearest end.
std::int32_t toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Capping at 2^32 on each pass keeps this product far inside 64 bits however many digits
        // follow, while still lying beyond both 32-bit limits.
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{1} << 32)
            value = std::int64_t{1} << 32; // saturated; clamped below
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

void appendInt(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so the end pointer sets the length.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as "0.3". Some
// doubles therefore do not read back exactly.
void appendDouble(std::string& out, double value) {
    // %.15g of any double fits in 32 characters ("-1.79769313486232e+308").
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
}

std::string formatInt(std::int64_t value) {
    std::string out;
    appendInt(out, value);
    return out;
}

std::string formatDouble(double value) {
    std::string out;
    appendDouble(out, value);
    return out;
}

std::int32_t roundToInt(double value) {
    if (std::isnan(value))
        return 0;
    // Halves round down, toward negative infinity: 2.5 gives ceil(2.0) = 2, and -2.5 gives
    // ceil(-3.0) = -3. The limits are tested before the cast because converting an out-of-range
    // double is undefined; infinities end there too.
    const double rounded = std::ceil(value - 0.5);
    if (rounded >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int64_t truncToInt64(double value) {
    if (std::isnan(value))
        return 0;
    // The bound sits a little inside 2^63, about 9.223e18, so values from 9.2e18 up already become
    // the maximum. Anything that reaches the cast fits and drops its fraction toward zero, -3.7
    // giving -3.
    if (value >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace YNumber
