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

// Whether a lock may come up with the stored password: a lock whose password no one can type
// could never end. A missing file is the empty password (the lock creates the file).
enum class StoredPasswordCheck {
  Usable,
  Unreadable,  // the file cannot be opened or read (a folder of that name, no access)
  Untypeable,  // it reads back with characters no keyboard types: not the key that wrote it
};
StoredPasswordCheck CheckStoredPassword();

// Creates the file, empty, when it is missing; never changes an existing one.
void EnsurePasswordFileExists();

}  // namespace mv::store
