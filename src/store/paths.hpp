#pragma once
// The program folder: where the settings file, the password file, the key and the pictures live.
#include <string>
#include <string_view>

#include "base/scoped_override.hpp"

namespace mv::store {

// The running program file's full path.
const std::string& ProgramPath();

// The folder of the running program file, without a trailing backslash.
const std::string& ProgramFolder();

// The folder's path, a backslash and the name.
std::string ProgramFile(std::string_view name);

// In-process tests point the program at a folder of their own for as long as this lives.
class ScopedProgramFolder : base::ScopedOverride<std::string> {
 public:
  explicit ScopedProgramFolder(std::string folder);
};

inline constexpr std::string_view kSettingsFileName = "vantor.ini";
inline constexpr std::string_view kPasswordFileName = "vantor.dat";
inline constexpr std::string_view kKeyFileName = "vantor.key";

}  // namespace mv::store
