#include "store/password_format.hpp"

#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "store/scramble.hpp"

namespace mv::store {
namespace {

// A control character, which no keyboard types and a reader takes off: a few of them in front of
// a password that is not ASCII move its bytes along the key until no scrambled byte is a line
// end. 0x01 plus any key character (0x20 to 0x7E) is never one, so the marks make none of their
// own, and each moves the password by one place, so that one fewer than the key's length reach
// every place on it.
constexpr std::string_view kMark = "\x01";
// What the first Unicode builds put in front (U+FEFF), whose own bytes could meet a line end;
// still taken off when read.
constexpr std::string_view kEarlierMark = "\xEF\xBB\xBF";

bool StartsWithAMark(std::string_view text) {
  return text.starts_with(kMark) || text.starts_with(kEarlierMark);
}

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
  if (key.empty() || !base::IsUtf8(password) || StartsWithAMark(password)) return std::nullopt;
  const std::size_t mostMarks = key.size() - 1;
  // One block big enough for every mark, so that putting them in front never moves the password.
  std::string line;
  line.reserve(mostMarks * kMark.size() + password.size());
  line.append(password);
  std::optional<std::string> content = LineContent(line, key);
  for (std::size_t marks = 1; !content && marks <= mostMarks; ++marks) {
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
  for (;;) {
    const std::string_view rest = std::string_view(line).substr(marks);
    if (rest.starts_with(kMark)) {
      marks += kMark.size();
    } else if (rest.starts_with(kEarlierMark)) {
      marks += kEarlierMark.size();
    } else {
      break;
    }
  }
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
