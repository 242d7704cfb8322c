#include "store/paths.hpp"

#include <windows.h>

#include <vector>

namespace mv::store {
namespace {

std::string ModuleFolder() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".";
    if (n < buffer.size()) {
      std::string path(buffer.data(), n);
      const auto slash = path.find_last_of("\\/");
      return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string& Override() {
  static std::string folder;
  return folder;
}

}  // namespace

const std::string& ProgramFolder() {
  static const std::string module = ModuleFolder();
  return Override().empty() ? module : Override();
}

std::string ProgramFile(std::string_view name) {
  std::string path = ProgramFolder();
  path += '\\';
  path += name;
  return path;
}

void SetProgramFolderForTesting(std::string folder) { Override() = std::move(folder); }

}  // namespace mv::store
