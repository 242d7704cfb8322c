#include "store/password_file.hpp"

#include "ui/handles.hpp"

#include <windows.h>

#include "base/wipe.hpp"
#include "store/file_io.hpp"
#include "store/password_format.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"

namespace mv::store {

SaveResult SaveStoredPassword(std::string_view password) {
  if (ScrambleKey().empty()) return SaveResult::NoKey;
  auto content = PasswordFileContent(password, ScrambleKey());
  if (!content) return SaveResult::Unstorable;
  const bool ok = ReplaceFileContent(ProgramFile(kPasswordFileName), *content);
  base::Wipe(*content);
  return ok ? SaveResult::Saved : SaveResult::WriteFailed;
}

std::optional<std::string> LoadStoredPassword() {
  auto content = ReadWholeFile(ProgramFile(kPasswordFileName));
  if (!content) return std::nullopt;
  std::optional<std::string> password = PasswordFromFileContent(*content, ScrambleKey());
  base::Wipe(*content);
  return password;
}

void EnsurePasswordFileExists() {
  // Opened and closed at once: an empty file when there is none, an existing one unchanged.
  const ui::FileHandle file(CreateFileA(ProgramFile(kPasswordFileName).c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace mv::store
