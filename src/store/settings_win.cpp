#include "store/settings.hpp"

#include <windows.h>

#include "store/paths.hpp"

namespace mv::store {

std::string ReadSetting(std::string_view key) {
  char buffer[256];
  const DWORD n =
      GetPrivateProfileStringA(kSettingsSection, std::string(key).c_str(), kNoValue, buffer,
                               sizeof buffer, ProgramFile(kSettingsFileName).c_str());
  return std::string(buffer, n);
}

void WriteSetting(std::string_view key, std::int32_t value) {
  WritePrivateProfileStringA(kSettingsSection, std::string(key).c_str(),
                             std::to_string(value).c_str(), ProgramFile(kSettingsFileName).c_str());
}

}  // namespace mv::store
