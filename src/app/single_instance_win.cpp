#include "app/single_instance.hpp"

#include <vector>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"
#include "lock/lock_flow.hpp"
#include "store/paths.hpp"

namespace mv::app {
namespace {

constexpr wchar_t kProductName[] = L"Murkveil";

std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n =
        GetFullPathName(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return path;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return path;
}

// Opened for no access but its attributes, which a folder and a running program file allow.
base::FileHandle OpenForName(const std::wstring& path) {
  return base::FileHandle(CreateFile(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::wstring FinalPathOf(const std::wstring& path) {
  const base::FileHandle file = OpenForName(path);
  if (!file) return FullPath(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n = GetFinalPathNameByHandle(
        file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (n == 0) break;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return FullPath(path);
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// One file under two names that no final path tells apart (hard links).
bool SameFileId(const std::wstring& a, const std::wstring& b) {
  const base::FileHandle first = OpenForName(a), second = OpenForName(b);
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return first && second && GetFileInformationByHandle(first.Get(), &x) &&
         GetFileInformationByHandle(second.Get(), &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool NamesTheProduct(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSize(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> info(size);
  if (!GetFileVersionInfo(path.c_str(), 0, size, info.data())) return false;
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValue(info.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length)) {
    return false;
  }
  for (UINT i = 0; i < length / sizeof(Translation); ++i) {
    wchar_t key[64];
    wsprintf(key, L"\\StringFileInfo\\%04x%04x\\ProductName", translations[i].language,
             translations[i].codePage);
    wchar_t* name = nullptr;
    UINT nameLength = 0;
    if (VerQueryValue(info.data(), key, reinterpret_cast<void**>(&name), &nameLength) && name &&
        SameText(std::wstring(name), kProductName)) {
      return true;
    }
  }
  return false;
}

bool CoversVirtualScreen(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return false;
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return r.left <= left && r.top <= top && r.right >= left + GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
         r.bottom >= top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

BOOL CALLBACK CollectLockWindow(HWND window, LPARAM list) {
  wchar_t name[64];
  const int n = GetClassName(window, name, 64);
  if (n > 0 && std::wstring_view(name, static_cast<std::size_t>(n)) == lock::kLockScreenClass) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

}  // namespace

std::string FinalPath(std::string_view path) { return base::Narrow(FinalPathOf(base::Wide(path))); }

bool SameFile(std::string_view a, std::string_view b) {
  const std::wstring first = base::Wide(a), second = base::Wide(b);
  return SameText(FinalPathOf(first), FinalPathOf(second)) || SameFileId(first, second);
}

bool IsMurkveilProgram(std::string_view programFile) {
  if (programFile.empty()) return false;
  return SameFile(programFile, store::ProgramPath()) || NamesTheProduct(base::Wide(programFile));
}

std::string ProgramFileOf(DWORD pid) {
  const base::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 4; ++tries) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageName(process.Get(), 0, buffer.data(), &size)) {
      return base::Narrow(std::wstring_view(buffer.data(), size));
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

ULONGLONG ProcessStarted(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::vector<LockUp> OtherLocksUp() {
  std::vector<HWND> windows;
  EnumWindows(CollectLockWindow, reinterpret_cast<LPARAM>(&windows));
  std::vector<LockUp> locks;
  for (HWND window : windows) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() || !IsWindowVisible(window) || IsIconic(window) ||
        !CoversVirtualScreen(window) || !IsMurkveilProgram(ProgramFileOf(pid))) {
      continue;
    }
    const base::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    locks.push_back({window, pid, process ? ProcessStarted(process.Get()) : 0});
  }
  return locks;
}

bool ComesFirst(const LockUp& lock, ULONGLONG started, DWORD pid) {
  return lock.started < started || (lock.started == started && lock.pid < pid);
}

}  // namespace mv::app
