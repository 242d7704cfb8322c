// Fuzzes the text-to-number rule and the rounding that hands a value to a control.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/rounding.hpp"
#include "store/number.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The rounding against the platform's own round-to-nearest-even.
void CheckRounding(double value) {
  if (!std::isfinite(value)) return;
  const double rounded = mv::base::RoundHalfEven(value);
  Require(rounded == std::nearbyint(value));
  Require(std::abs(rounded - value) <= 0.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Require(std::fegetround() == FE_TONEAREST);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto number = mv::store::ParseNumber(text);
  const auto int16 = mv::store::ToInt16(text);
  const auto int32 = mv::store::ToInt32(text);

  if (!number) {
    Require(!int16 && !int32);
  } else {
    Require(std::isfinite(*number));
    Require(*number != 0.0 || !std::signbit(*number));
    // Only blanks, signs, digits, a point and an exponent make a number: never hex, "inf", "nan".
    Require(text.find_first_not_of(" \t+-.0123456789eE") == std::string_view::npos);
    CheckRounding(*number);
    const double rounded = mv::base::RoundHalfEven(*number);
    Require(int32.has_value() == (rounded >= INT32_MIN && rounded <= INT32_MAX));
    Require(int16.has_value() == (rounded >= INT16_MIN && rounded <= INT16_MAX));
  }
  if (int32) Require(static_cast<double>(*int32) == mv::base::RoundHalfEven(*number));
  // ToInt16 agrees with ToInt32 wherever it gives a value.
  if (int16) Require(int32 && *int32 == *int16);

  // Arbitrary doubles, bit for bit, for the rounding alone.
  for (std::size_t i = 0; i + sizeof(double) <= size; i += sizeof(double)) {
    double value;
    std::memcpy(&value, data + i, sizeof value);
    CheckRounding(value);
  }
  return 0;
}
