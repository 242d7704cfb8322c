#include "store/password_format.hpp"

#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "store/scramble.hpp"

namespace mv::store {
namespace {

// U+FEFF in UTF-8, which no one types and a reader takes off: a few of them in front of a
// password that is not ASCII move its bytes along the key until no scrambled byte is a line end.
// Each moves it by three bytes, which is prime to the key's length, so 52 of them reach every
// place on the key.
constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr std::size_t kMostMarks = 52;

// The line's content when its scrambled form holds no line end.
std::optional<std::string> LineContent(std::string_view line, std::string_view key) {
  std::optional<std::string> scrambled = Scramble(line, key);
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

}  // namespace

std::optional<std::string> PasswordFileContent(std::string_view password, std::string_view key) {
  if (key.empty() || !base::IsUtf8(password) || password.starts_with(kMark)) return std::nullopt;
  // One block big enough for every mark, so that putting them in front never moves the password.
  std::string line;
  line.reserve(kMostMarks * kMark.size() + password.size());
  line.append(password);
  std::optional<std::string> content = LineContent(line, key);
  for (std::size_t marks = 1; !content && marks <= kMostMarks; ++marks) {
    line.insert(0, kMark);
    content = LineContent(line, key);
  }
  base::Wipe(line);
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

StoredPassword PasswordFromLine(std::string line) {
  if (!base::IsUtf8(line)) return {std::move(line), true};
  std::size_t marks = 0;
  while (std::string_view(line).substr(marks).starts_with(kMark)) marks += kMark.size();
  line.erase(0, marks);  // in place: the block stays the one that is wiped later
  return {std::move(line), false};
}

bool HasUntypeableCharacters(std::string_view password) {
  if (!base::IsUtf8(password)) return true;
  for (std::size_t i = 0; i < password.size();) {
    const auto decoded = base::utf8_detail::DecodeAt(password, i);
    if (decoded.point < 0x20 || (decoded.point >= 0x7F && decoded.point < 0xA0)) return true;
    i += decoded.length;
  }
  return false;
}

}  // namespace mv::store
