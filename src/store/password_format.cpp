#include "store/password_format.hpp"

#include "base/wipe.hpp"
#include "store/scramble.hpp"

namespace mv::store {

std::optional<std::string> PasswordFileContent(std::string_view password, std::string_view key) {
  std::optional<std::string> scrambled = Scramble(password, key);
  if (!scrambled) return std::nullopt;
  // The line end goes into a block reserved for the whole line: appended to the scrambled text,
  // it would move that into a larger block and leave the old one behind unwiped.
  std::optional<std::string> content;
  if (scrambled->find_first_of("\r\n") == std::string::npos) {
    content.emplace();
    content->reserve(scrambled->size() + 2);
    content->append(*scrambled).append("\r\n");
  }
  base::Wipe(*scrambled);
  return content;
}

std::optional<std::string> PasswordFromFileContent(std::string_view content, std::string_view key) {
  std::string_view last;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      last = content.substr(pos);
      break;
    }
    last = content.substr(pos, end - pos);
    pos = end + 1;
    if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
  }
  return Unscramble(last, key);
}

}  // namespace mv::store
