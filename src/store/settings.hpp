#pragma once
// Reading and writing one key of the settings file. Every window inherits its own copy of the two
// methods and their fields; nothing is cached, each read goes to the file.
#include <cstdint>
#include <string>
#include <string_view>

namespace mv::store {

inline constexpr char kSettingsSection[] = "Murkveil";
inline constexpr char kNoValue[] = "<no value>";

class SettingsAccess {
 public:
  // Leaves the key's text in IniValue: "<no value>" when the file, section or key is missing,
  // at most 255 characters.
  void cmdGet_Value(std::string_view IniKey);
  // Writes the number as decimal text; a failure is silent and leaves the entry as it was.
  void cmdSet_Value(std::string_view IniKey, std::int32_t Value);

  std::string IniFile;
  std::string IniValue;
};

}  // namespace mv::store
