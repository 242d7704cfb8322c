#include "store/paths.hpp"

#include <windows.h>

#include <vector>

#include "base/utf8.hpp"

namespace mv::store {
namespace {

std::string ModulePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileName(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return base::Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string& Override() {
  static std::string folder;
  return folder;
}

}  // namespace

const std::string& ProgramPath() {
  static const std::string path = ModulePath();
  return path;
}

const std::string& ProgramFolder() {
  static const std::string module = FolderOf(ProgramPath());
  return Override().empty() ? module : Override();
}

std::string ProgramFile(std::string_view name) {
  std::string path = ProgramFolder();
  path += '\\';
  path += name;
  return path;
}

ScopedProgramFolder::ScopedProgramFolder(std::string folder)
    : ScopedOverride(Override(), std::move(folder)) {}

}  // namespace mv::store
