#pragma once
// The password file "vantor.dat" in the program folder, scrambled under the scramble key.
#include <optional>
#include <string>
#include <string_view>

namespace mv::store {

enum class SaveResult {
  Saved,
  Unstorable,   // its scrambled form would hold a line end and never read back; nothing written
  WriteFailed,  // the old file is kept as it was
  NoKey,        // no scramble key in force; nothing written
};

SaveResult SaveStoredPassword(std::string_view password);

// The stored password (empty for a file without a line), or nullopt when the file cannot be
// opened or read or no scramble key is in force: a failure never passes for the empty password.
std::optional<std::string> LoadStoredPassword();

// Creates the file, empty, when it is missing; never changes an existing one.
void EnsurePasswordFileExists();

}  // namespace mv::store
