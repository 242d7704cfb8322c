#include "app/single_instance.hpp"

#include <utility>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/utf8.hpp"

namespace mv::app {
namespace {

// Calls a path function of the system with a buffer large enough for its answer.
template <class PathCall>
std::wstring AskPath(const std::wstring& path, PathCall call) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n = call(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return path;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return path;
}

std::string CanonicalFolder(std::string_view folder) {
  std::wstring path = AskPath(base::Wide(folder), [](const wchar_t* in, wchar_t* out, DWORD size) {
    return GetFullPathName(in, size, out, nullptr);
  });
  path = AskPath(path, GetLongPathName);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (!path.empty()) CharUpperBuff(path.data(), static_cast<DWORD>(path.size()));
  return base::Narrow(path);
}

// FNV-1a: a path can be longer than an object's name may be, and may hold backslashes, which a
// name may not.
std::uint64_t Hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string LockObjectName(std::string_view folder) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Hash(CanonicalFolder(folder))));
  return std::string("Local\\Murkveil.Lock.") + hex;
}

bool SingleLock::Take(std::string_view folder) {
  if (object_) return true;
  ui::KernelHandle object(CreateMutex(nullptr, FALSE, base::Wide(LockObjectName(folder)).c_str()));
  const DWORD error = GetLastError();
  if (!object) return error != ERROR_ACCESS_DENIED;  // denied: it exists, made by another user
  if (error == ERROR_ALREADY_EXISTS) return false;
  object_ = std::move(object);
  return true;
}

void SingleLock::Release() { object_.Reset(); }

bool LockIsUp(std::string_view folder) {
  const ui::KernelHandle object(
      OpenMutex(SYNCHRONIZE, FALSE, base::Wide(LockObjectName(folder)).c_str()));
  return static_cast<bool>(object) || GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace mv::app
