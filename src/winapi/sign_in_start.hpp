#pragma once
// A restart does not open the lock: while locked, the program is named among what Windows starts
// at the user's next sign-in, straight into the lock, and the right password takes the name away.
#include <string>
#include <string_view>

#include "base/scoped_override.hpp"

namespace mv::winapi {

// The key, under HKEY_CURRENT_USER, whose values Windows starts at a sign-in, and the program's
// value there: the one name every start and every removal use (and the uninstaller's script).
inline constexpr wchar_t kSignInKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kSignInValue[] = L"Murkveil";

// What the value holds: the program file, quoted, and the argument that goes straight to the lock
// in that current folder, quoted: the logs stay where they were, whatever folder Windows starts
// the value in.
std::wstring SignInCommand(std::string_view programPath, std::string_view folder);

// Names the program file for the next sign-in, in this process's current folder; false (logged)
// when it could not.
bool StartAtNextSignIn(std::string_view programPath);
// Takes the name away; a value that is not there is no failure.
void ForgetStartAtNextSignIn();
// The command the value holds now; empty when there is none.
std::wstring StartAtNextSignInCommand();

// In-process tests use a key of their own in place of kSignInKey for as long as this lives.
class ScopedSignInKey : base::ScopedOverride<const wchar_t*> {
 public:
  explicit ScopedSignInKey(const wchar_t* key);
};

}  // namespace mv::winapi
