#include "store/scramble.hpp"

namespace mv::store {
namespace {

std::optional<std::string> Combine(std::string_view text, std::string_view key, int sign) {
  if (key.empty()) return std::nullopt;
  std::optional<std::string> out(std::in_place, text.size(), '\0');
  for (std::size_t t = 0; t < text.size(); ++t) {
    const auto c = static_cast<unsigned char>(text[t]);
    const auto k = static_cast<unsigned char>(key[(t + 1) % key.size()]);
    (*out)[t] = static_cast<char>(static_cast<unsigned char>(c + sign * k));
  }
  return out;
}

}  // namespace

std::optional<std::string> Scramble(std::string_view text, std::string_view key) {
  return Combine(text, key, +1);
}
std::optional<std::string> Unscramble(std::string_view text, std::string_view key) {
  return Combine(text, key, -1);
}

}  // namespace mv::store
