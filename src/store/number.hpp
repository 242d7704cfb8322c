#pragma once
// The text-to-number rule for setting values.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mv::store {

// A setting's text as a number: optional blanks, an optional sign, decimal digits with an optional
// fraction after ".", an optional exponent, optional blanks. Anything else (the empty text,
// "<no value>", letters, a value too large to be finite) is not a number.
std::optional<double> ParseNumber(std::string_view text);

// What a control is given: the text as a number, rounded half to even, when it fits the type.
std::optional<std::int16_t> ToInt16(std::string_view text);
std::optional<std::int32_t> ToInt32(std::string_view text);

}  // namespace mv::store
