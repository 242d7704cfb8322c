#include "store/settings.hpp"

#include <windows.h>

#include "store/paths.hpp"

namespace mv::store {

void SettingsAccess::cmdGet_Value(std::string_view IniKey) {
  IniFile = ProgramFile(kSettingsFileName);
  char buffer[256];
  const std::string key(IniKey);
  const DWORD n = GetPrivateProfileStringA(kSettingsSection, key.c_str(),
                                           kNoValue, buffer, sizeof buffer,
                                           IniFile.c_str());
  IniValue.assign(buffer, n);
}

void SettingsAccess::cmdSet_Value(std::string_view IniKey, std::int32_t Value) {
  IniFile = ProgramFile(kSettingsFileName);
  const std::string key(IniKey);
  WritePrivateProfileStringA(kSettingsSection, key.c_str(),
                             std::to_string(Value).c_str(), IniFile.c_str());
}

}  // namespace mv::store
