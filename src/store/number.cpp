#include "store/number.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/rounding.hpp"

namespace mv::store {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the shape by hand so that strtod's extras (hex, "inf", "nan", locale) never count.
bool HasNumberShape(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

template <class Int>
std::optional<Int> ToInt(std::string_view text) {
  const auto number = ParseNumber(text);
  if (!number) return std::nullopt;
  const double rounded = base::RoundHalfEven(*number);
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!HasNumberShape(text)) return std::nullopt;
  // strtod reads the point of the C locale in force; a regional one (a comma) would stop it at ".".
  std::string copy;
  const std::string_view point = std::localeconv()->decimal_point;
  for (char c : text) {
    if (c == '.') {
      copy += point;
    } else {
      copy += c;
    }
  }
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value == 0.0 ? 0.0 : value;  // "-0" is plain 0
}

std::optional<std::int16_t> ToInt16(std::string_view text) { return ToInt<std::int16_t>(text); }
std::optional<std::int32_t> ToInt32(std::string_view text) { return ToInt<std::int32_t>(text); }

}  // namespace mv::store
