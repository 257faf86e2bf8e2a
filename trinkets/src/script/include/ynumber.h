// The one way numbers are read from and written as text: decimal only, locale-free. No
// hexadecimal, no "inf" or "nan" is ever read; a decimal point is always ".".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace YNumber {

// Reads a decimal floating-point number at the start of the text, as "%lf" would in the C
// locale but decimal only: leading blanks, an optional sign, digits with an optional "." and
// fraction, an optional exponent. Answers the characters used (0 when nothing reads, and
// then the value is 0). Values beyond the double range read as the largest double of that
// sign.
std::size_t readDouble(std::string_view text, double& value);
double toDouble(std::string_view text);

// The decimal integer at the start of the text: leading blanks, an optional sign, digits up
// to the first other character; 0 without digits; clamped to the 32-bit range.
std::int32_t toInt(std::string_view text);

// "%ld" and "%.15g" in the C locale.
std::string formatInt(std::int64_t value);
std::string formatDouble(double value);
void appendInt(std::string& out, std::int64_t value);
void appendDouble(std::string& out, double value);

// The nearer 32-bit integer; an exact half goes toward minus infinity (2.5 is 2, -2.5 is
// -3); beyond the range the nearer end; NaN is 0.
std::int32_t roundToInt(double value);
// Toward zero, clamped to the 64-bit range (NaN is 0).
std::int64_t truncToInt64(double value);

} // namespace YNumber
