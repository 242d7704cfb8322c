#include "store/settings.hpp"

#include <windows.h>

#include <iterator>

#include "base/diagnostic.hpp"
#include "base/utf8.hpp"
#include "store/paths.hpp"

namespace mv::store {

std::string ReadSetting(std::string_view key) {
  wchar_t buffer[256];
  const DWORD n = GetPrivateProfileString(base::Wide(kSettingsSection).c_str(),
                                          base::Wide(key).c_str(), base::Wide(kNoValue).c_str(),
                                          buffer, static_cast<DWORD>(std::size(buffer)),
                                          base::Wide(ProgramFile(kSettingsFileName)).c_str());
  return base::Narrow(std::wstring_view(buffer, n));
}

void WriteSetting(std::string_view key, std::int32_t value) {
  const std::string file = ProgramFile(kSettingsFileName);
  if (!WritePrivateProfileString(base::Wide(kSettingsSection).c_str(), base::Wide(key).c_str(),
                                 std::to_wstring(value).c_str(), base::Wide(file).c_str())) {
    base::LogFailure("settings: writing to", file);
  }
}

}  // namespace mv::store
