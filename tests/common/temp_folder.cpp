#include "temp_folder.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/utf8.hpp"

namespace mv::testfiles {
namespace {

using base::Narrow;
using base::Wide;

// A file that another process has just let go of can stay locked for a moment on Windows.
bool Retry(const std::function<bool()>& step) {
  for (int i = 0; i < 50; ++i) {
    if (step()) return true;
    Sleep(20);
  }
  return false;
}

// Calls back with the name of each entry of the folder, "." and ".." left out.
void ForEachEntry(const std::string& folder,
                  const std::function<void(const std::string& name, bool isFolder)>& visit) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(data.cFileName);
    if (name != "." && name != "..")
      visit(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

void RemoveTree(const std::string& folder) {
  ForEachEntry(folder, [&](const std::string& name, bool isFolder) {
    const std::string path = folder + "\\" + name;
    if (isFolder) {
      RemoveTree(path);
      return;
    }
    const std::wstring wide = Wide(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    Retry([&] { return DeleteFileW(wide.c_str()) != 0; });
  });
  Retry([&] { return RemoveDirectoryW(Wide(folder).c_str()) != 0; });
}

}  // namespace

std::string ChangesBetween(const FolderContent& before, const FolderContent& after) {
  std::string changes;
  const auto note = [&](const std::string& name, const char* what) {
    changes += (changes.empty() ? "" : ", ") + name + " " + what;
  };
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      note(name, "removed");
    } else if (now->second != bytes) {
      note(name, "changed");
    }
  }
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name)) note(name, "added");
  }
  return changes;
}

TempFolder::TempFolder(const char* prefix, std::string_view suffix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  std::string root = Narrow(std::wstring_view(base, n));
  if (!root.empty() && root.back() == '\\') root.pop_back();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = root + "\\" + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount()) + "-" + std::to_string(++counter) +
                             std::string(suffix);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) {
      path_ = path;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder under " << root;
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

std::string TempFolder::File(std::string_view name) const {
  return path_ + "\\" + std::string(name);
}

void TempFolder::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = File(name);
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok =
      file != INVALID_HANDLE_VALUE &&
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> TempFolder::Read(std::string_view name) const {
  HANDLE file = CreateFileW(Wide(File(name)).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}

std::vector<std::string> TempFolder::List() const {
  std::vector<std::string> names;
  ForEachEntry(path_, [&](const std::string& name, bool isFolder) {
    if (!isFolder) names.push_back(name);
  });
  std::sort(names.begin(), names.end());
  return names;
}

FolderContent TempFolder::Content() const {
  FolderContent content;
  for (const std::string& name : List()) content[name] = Read(name).value_or("<unreadable>");
  return content;
}

}  // namespace mv::testfiles
