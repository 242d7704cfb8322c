#include "store/password_file.hpp"

#include <windows.h>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "store/file_io.hpp"
#include "store/password_format.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"

namespace mv::store {
namespace {

// A password stored before it was stored as UTF-8: its bytes are text in the system's code page.
// Nullopt when the code page cannot read them, which never passes for another password.
std::optional<std::string> FromSystemCodePage(const std::string& bytes) {
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  std::optional<std::string> text;
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length) ==
      length) {
    text = base::Narrow(wide);
  }
  base::Wipe(wide);
  return text;
}

}  // namespace

SaveResult SaveStoredPassword(std::string_view password) {
  if (ScrambleKey().empty()) return SaveResult::NoKey;
  auto content = PasswordFileContent(password, ScrambleKey());
  if (!content) return SaveResult::Unstorable;
  const bool ok = ReplaceFileContent(ProgramFile(kPasswordFileName), *content);
  base::Wipe(*content);
  return ok ? SaveResult::Saved : SaveResult::WriteFailed;
}

namespace {

std::optional<std::string> PasswordOfContent(const std::string& content) {
  std::optional<std::string> line = PasswordFromFileContent(content, ScrambleKey());
  if (!line) return std::nullopt;
  StoredPassword stored = PasswordFromLine(std::move(*line));
  if (!stored.inSystemCodePage) return std::move(stored.text);
  std::optional<std::string> text = FromSystemCodePage(stored.text);
  base::Wipe(stored.text);
  return text;
}

}  // namespace

std::optional<std::string> LoadStoredPassword() {
  auto content = ReadWholeFile(ProgramFile(kPasswordFileName));
  if (!content) return std::nullopt;
  std::optional<std::string> password = PasswordOfContent(*content);
  base::Wipe(*content);
  return password;
}

PasswordSnapshot::~PasswordSnapshot() { Forget(); }

void PasswordSnapshot::Forget() {
  if (content_) base::Wipe(*content_);
  content_.reset();
}

StoredPasswordCheck PasswordSnapshot::Take() {
  Forget();
  const std::string path = ProgramFile(kPasswordFileName);
  content_ = SizeOf(path) == FileSize::Missing ? std::string() : ReadWholeFile(path);
  return Check();
}

StoredPasswordCheck PasswordSnapshot::Adopt(std::optional<std::string> scrambled) {
  Forget();
  content_ = std::move(scrambled);
  return Check();
}

StoredPasswordCheck PasswordSnapshot::Check() {
  std::optional<std::string> password = content_ ? PasswordOfContent(*content_) : std::nullopt;
  StoredPasswordCheck check = StoredPasswordCheck::Usable;
  if (!password) {
    check = StoredPasswordCheck::Unreadable;
  } else if (HasUntypeableCharacters(*password)) {
    check = StoredPasswordCheck::Untypeable;
  }
  if (password) base::Wipe(*password);
  if (check != StoredPasswordCheck::Usable) Forget();
  return check;
}

bool PasswordSnapshot::Matches(std::string_view typed) const {
  if (!content_) return false;
  std::optional<std::string> password = PasswordOfContent(*content_);
  const bool same = password && *password == typed;
  if (password) base::Wipe(*password);
  return same;
}

void EnsurePasswordFileExists() {
  // Opened and closed at once: an empty file when there is none, an existing one unchanged.
  const base::FileHandle file(CreateFile(base::Wide(ProgramFile(kPasswordFileName)).c_str(),
                                         FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace mv::store
