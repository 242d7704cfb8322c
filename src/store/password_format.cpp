#include "store/password_format.hpp"

#include "store/scramble.hpp"

namespace mv::store {

std::optional<std::string> PasswordFileContent(std::string_view password, std::string_view key) {
  std::string content = Scramble(password, key);
  if (content.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  content += "\r\n";
  return content;
}

std::string PasswordFromFileContent(std::string_view content, std::string_view key) {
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
