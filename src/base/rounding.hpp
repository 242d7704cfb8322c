#pragma once
// Rounding half to even, the rule every floating-point value follows on its way to an integer.
#include <cstdint>

namespace mv::base {

// Nearest integer, ties to the even one (100.5 -> 100, 101.5 -> 102).
double RoundHalfEven(double value);

// Rounded half to even into 32 bits; values past the range stick at its ends, NaN gives 0.
std::int32_t RoundToInt32(double value);

}  // namespace mv::base
