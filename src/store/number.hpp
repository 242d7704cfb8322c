#pragma once
// The text-to-number rule for setting values, and rounding half to even.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mv::store {

// A setting's text as a number: optional blanks, an optional sign, decimal digits with an optional
// fraction after ".", an optional exponent, optional blanks. Anything else (the empty text,
// "<no value>", letters, a value too large to be finite) is not a number.
std::optional<double> ParseNumber(std::string_view text);

// Nearest integer, ties to the even one (100.5 -> 100, 101.5 -> 102).
double RoundHalfEven(double value);

// Rounded half to even into 32 bits; values past the range stick at its ends, NaN gives 0.
std::int32_t RoundToInt32(double value);

// What a control is given: the text as a number, rounded half to even, when it fits the type.
std::optional<std::int16_t> ToInt16(std::string_view text);
std::optional<std::int32_t> ToInt32(std::string_view text);

}  // namespace mv::store
