#include "base/rounding.hpp"

#include <cmath>
#include <limits>

namespace mv::base {

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction < 0.5) return lower;
  if (fraction > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int32_t RoundToInt32(double value) {
  using Limits = std::numeric_limits<std::int32_t>;
  const double rounded = RoundHalfEven(value);
  if (std::isnan(rounded)) return 0;
  if (rounded <= static_cast<double>(Limits::min())) return Limits::min();
  if (rounded >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace mv::base
