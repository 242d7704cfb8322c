#include "store/key_format.hpp"

#include <array>

#include "base/wipe.hpp"

namespace mv::store {
namespace {

constexpr int kFirstPrintable = 32;
constexpr int kPrintableCount = 95;  // 32 to 126

}  // namespace

KeyFileCheck CheckKeyFile(std::string_view content) {
  if (content.ends_with("\r\n")) {
    content.remove_suffix(2);
  } else if (content.ends_with("\n")) {
    content.remove_suffix(1);
  }
  KeyFileCheck check;
  check.length = content.size();
  if (content.size() != kScrambleKeyLength) {
    check.problem = KeyFileProblem::WrongLength;
    return check;
  }
  for (char ch : content) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < kFirstPrintable || c >= kFirstPrintable + kPrintableCount) {
      check.problem = KeyFileProblem::NotPrintable;
      return check;
    }
  }
  check.key.assign(content);
  return check;
}

std::string DescribeKeyFileProblem(const KeyFileCheck& check) {
  switch (check.problem) {
    case KeyFileProblem::None:
      return "is valid";
    case KeyFileProblem::WrongLength:
      return "holds " + std::to_string(check.length) + " characters on its line instead of " +
             std::to_string(kScrambleKeyLength);
    case KeyFileProblem::NotPrintable:
      return "holds a character that is not printable (codes 32 to 126 only), or more than "
             "one line";
  }
  return "is not valid";
}

std::string NewScrambleKey(const RandomBytes& random) {
  // 190 = 2 * 95: bytes from 190 up would favour the first codes, so they are thrown away.
  constexpr int kLimit = (256 / kPrintableCount) * kPrintableCount;
  // A working source needs one round; a broken one that never yields a usable byte must not
  // hang the start.
  constexpr int kRounds = 64;
  // The key's whole block is taken first: a key that grew would leave its shorter starts behind.
  std::string key;
  key.reserve(kScrambleKeyLength);
  std::array<std::uint8_t, 64> bytes{};
  for (int round = 0; round < kRounds && key.size() < kScrambleKeyLength; ++round) {
    if (!random(bytes.data(), bytes.size())) break;
    for (std::uint8_t b : bytes) {
      if (b < kLimit && key.size() < kScrambleKeyLength) {
        key += static_cast<char>(kFirstPrintable + b % kPrintableCount);
      }
    }
  }
  base::Wipe(bytes);
  if (key.size() < kScrambleKeyLength) base::Wipe(key);
  return key;
}

std::string KeyFileContent(std::string_view key) {
  std::string content;
  content.reserve(key.size() + 2);
  content.append(key).append("\r\n");
  return content;
}

}  // namespace mv::store
