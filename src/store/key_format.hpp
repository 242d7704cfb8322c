#pragma once
// The scramble key file: one line of exactly 52 printable characters (codes 32 to 126).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mv::store {

inline constexpr std::size_t kScrambleKeyLength = 52;

enum class KeyFileProblem { None, WrongLength, NotPrintable };

struct KeyFileCheck {
  KeyFileProblem problem = KeyFileProblem::None;
  std::size_t length = 0;  // characters on the key's line, for the message
  std::string key;         // set only when problem is None
};

// One line ending, CR LF or LF, may follow the 52 characters; nothing else may.
KeyFileCheck CheckKeyFile(std::string_view content);

// What is wrong, in words fit for a message that names the file (never the key itself).
std::string DescribeKeyFileProblem(const KeyFileCheck& check);

// A new key from a source of random bytes, taking only bytes that map evenly onto the 95
// printable codes. Empty when the source fails.
using RandomBytes = std::function<bool(std::uint8_t* bytes, std::size_t count)>;
std::string NewScrambleKey(const RandomBytes& random);

// The key file's content for a key: the key and CR LF.
std::string KeyFileContent(std::string_view key);

}  // namespace mv::store
