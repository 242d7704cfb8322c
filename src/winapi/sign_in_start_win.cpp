#include "winapi/sign_in_start.hpp"

#include <windows.h>

#include "base/diagnostic.hpp"
#include "base/utf8.hpp"

namespace mv::winapi {
namespace {

const wchar_t* g_key = kSignInKey;

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (length >= folder.size()) {
    folder.resize(length);
    length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  }
  folder.resize(length < folder.size() ? length : 0);
  return base::Narrow(folder);
}

}  // namespace

std::wstring SignInCommand(std::string_view programPath, std::string_view folder) {
  return L"\"" + base::Wide(programPath) + L"\" /signin \"" + base::Wide(folder) + L"\"";
}

bool StartAtNextSignIn(std::string_view programPath) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, g_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   &key, nullptr);
  if (status == ERROR_SUCCESS) {
    const std::wstring command = SignInCommand(programPath, CurrentFolder());
    status =
        RegSetValueExW(key, kSignInValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1) * DWORD{sizeof(wchar_t)});
    RegCloseKey(key);
  }
  if (status == ERROR_SUCCESS) return true;
  base::LogFailureWith(static_cast<unsigned long>(status), "sign-in start: writing the value");
  return false;
}

void ForgetStartAtNextSignIn() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, g_key, 0, KEY_SET_VALUE, &key);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueW(key, kSignInValue);
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    base::LogFailureWith(static_cast<unsigned long>(status), "sign-in start: removing the value");
  }
}

std::wstring StartAtNextSignInCommand() {
  wchar_t command[1024] = {};
  DWORD size = sizeof command - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, g_key, kSignInValue, RRF_RT_REG_SZ, nullptr, command,
                   &size) != ERROR_SUCCESS) {
    return {};
  }
  return command;
}

ScopedSignInKey::ScopedSignInKey(const wchar_t* key) : ScopedOverride(g_key, key) {}

}  // namespace mv::winapi
