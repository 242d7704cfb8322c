// Fuzzes the password file's reader and writer. The first byte chooses the key: a fixed key of
// printable characters, or a key of 1 to 64 bytes taken from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "store/password_format.hpp"
#include "store/scramble.hpp"

namespace {

constexpr std::string_view kFixedKey = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The last line, found from the back: drop one line end at the very end, then take what follows
// the last CR or LF before it.
std::string_view LastLine(std::string_view content) {
  if (content.ends_with("\r\n")) {
    content.remove_suffix(2);
  } else if (!content.empty() && IsLineEnd(content.back())) {
    content.remove_suffix(1);
  }
  const std::size_t end = content.find_last_of("\r\n");
  return end == std::string_view::npos ? content : content.substr(end + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view key = kFixedKey;
  if (!input.empty()) {
    const std::size_t choice = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    const std::size_t length = choice % 65;  // 0: the fixed key
    if (length > 0 && input.size() >= length) {
      key = input.substr(0, length);
      input.remove_prefix(length);
    }
  }

  // Reading: the last line, unscrambled on its own.
  const std::optional<std::string> password = mv::store::PasswordFromFileContent(input, key);
  const std::string_view last = LastLine(input);
  Require(password && password->size() == last.size());
  Require(mv::store::Scramble(*password, key) == last);

  // Writing: a password is either refused (it is not UTF-8, begins with a mark, or its scrambled
  // form holds a line end wherever the marks put it), or stored as one line that reads back as
  // the same password, even after other lines. Marks are used only where the password alone
  // would not do, so ASCII under a printable key is stored as it always was.
  const std::string plain = *mv::store::Scramble(input, key);
  const bool plainFits = plain.find_first_of("\r\n") == std::string::npos;
  const bool text = mv::base::IsUtf8(input) && !input.starts_with("\x01") &&
                    !input.starts_with("\xEF\xBB\xBF");
  const auto content = mv::store::PasswordFileContent(input, key);
  if (!content) {
    Require(!text || !plainFits);
    return 0;
  }
  Require(text);
  if (plainFits) Require(*content == plain + "\r\n");
  Require(content->ends_with("\r\n"));
  Require(content->find_first_of("\r\n") == content->size() - 2);
  const std::string later = std::string(input) + "\n" + *content;
  for (const std::string& file : {*content, later}) {
    auto line = mv::store::PasswordFromFileContent(file, key);
    Require(line.has_value());
    const mv::store::StoredPassword stored = mv::store::PasswordFromLine(std::move(*line));
    Require(!stored.inSystemCodePage && stored.text == input);
  }
  return 0;
}
