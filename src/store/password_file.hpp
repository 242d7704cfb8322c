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
// could never end.
enum class StoredPasswordCheck {
  Usable,
  Unreadable,  // the file cannot be opened or read (a folder of that name, no access)
  Untypeable,  // it reads back with characters no keyboard types: not the key that wrote it
};

// The stored password as a lock found it when it came up: every attempt is compared with it, so
// a file changed, removed or made unreadable while the lock is up changes nothing. It is held as
// the file holds it, scrambled; the clear text lasts only while an attempt is compared.
class PasswordSnapshot {
 public:
  PasswordSnapshot() = default;
  PasswordSnapshot(const PasswordSnapshot&) = delete;
  PasswordSnapshot& operator=(const PasswordSnapshot&) = delete;
  ~PasswordSnapshot();

  // Reads the file now. A missing file is the empty password (the lock creates the file). A
  // password that is not usable is not held.
  StoredPasswordCheck Take();
  // Holds a snapshot another process of the lock took, as the file held it; nullopt is none.
  StoredPasswordCheck Adopt(std::optional<std::string> scrambled);
  // The snapshot as the file held it, for the guardians to hand on; empty when none is held.
  std::string_view Scrambled() const { return content_ ? *content_ : std::string_view(); }
  // Whether the typed text is the password taken; never when none is held.
  bool Matches(std::string_view typed) const;

 private:
  void Forget();
  // Checks the content held, and forgets it unless it is usable.
  StoredPasswordCheck Check();
  std::optional<std::string> content_;
};

// Creates the file, empty, when it is missing; never changes an existing one.
void EnsurePasswordFileExists();

}  // namespace mv::store
