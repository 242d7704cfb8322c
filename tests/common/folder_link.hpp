#pragma once
// A second name for a folder: a symbolic link to it. Windows makes one with CreateSymbolicLinkW
// (in developer mode, or as an administrator). Wine's CreateSymbolicLinkW reports success and
// makes nothing, so under Wine the link is made on the Unix side, with ln -s on the folders'
// Unix paths. Shared by the in-process and the end-to-end tests.
#include <windows.h>

#include <string>

#include "outside_kill.hpp"

namespace mv::folders {

inline bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// False when no link could be made here.
inline bool MakeFolderLink(const std::string& link, const std::string& target) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) {
    const std::wstring l(link.begin(), link.end()), t(target.begin(), target.end());
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(l.c_str(), t.c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) &&
           IsFolder(link);
  }
  const auto unix = [&](const std::string& path) {
    const std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    std::string text = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return text;
  };
  if (!StartUnixProgram("Z:\\bin\\ln", "ln -s \"" + unix(target) + "\" \"" + unix(link) + "\"")) {
    return false;
  }
  // The link is awaited.
  for (int i = 0; i < 100 && !IsFolder(link); ++i) Sleep(50);
  return IsFolder(link);
}

}  // namespace mv::folders
