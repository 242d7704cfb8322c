#include "winapi/log_file.hpp"

#include <iterator>

#include "base/diagnostic.hpp"
#include "base/handles_win.hpp"
#include "base/utf8.hpp"

namespace mv::winapi {
namespace {

std::function<SYSTEMTIME()>& Clock() {
  static std::function<SYSTEMTIME()> clock;
  return clock;
}

std::string Format(int(WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int),
                   DWORD flags, const SYSTEMTIME& time) {
  wchar_t buffer[128];
  const int n = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer,
                       static_cast<int>(std::size(buffer)));
  return n > 0 ? base::Narrow(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)))
               : std::string();
}

}  // namespace

SYSTEMTIME LocalNow() {
  if (Clock()) return Clock()();
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

ScopedClock::ScopedClock(std::function<SYSTEMTIME()> clock)
    : ScopedOverride(Clock(), std::move(clock)) {}

std::string LogTimestamp(const SYSTEMTIME& time) {
  std::string text = Format(GetDateFormat, DATE_SHORTDATE, time);
  if (time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0) {
    text += ' ';
    text += Format(GetTimeFormat, 0, time);
  }
  return text;
}

bool LogFailedAttempt(const SYSTEMTIME& time) {
  return AppendToLog(kFailedAttemptLog, LogTimestamp(time) + "\r\n");
}

std::string LogPath(const char* name) {
  const std::wstring wide = base::Wide(name);
  const DWORD size = GetFullPathName(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring path(size, L'\0');
  const DWORD n = GetFullPathName(wide.c_str(), size, path.data(), nullptr);
  if (n == 0 || n >= size) return name;
  path.resize(n);
  return base::Narrow(path);
}

std::uint64_t TimeValue(const SYSTEMTIME& time) {
  FILETIME file{};
  if (!SystemTimeToFileTime(&time, &file)) return 0;
  return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

SYSTEMTIME TimeOfValue(std::uint64_t value) {
  const FILETIME file{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file, &time);
  return time;
}

bool AppendToLog(const char* name, const std::string& bytes) {
  base::FileHandle file(CreateFile(base::Wide(name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // The system's error is taken before the path is made, which may set another.
  auto fail = [name](const char* what) {
    const DWORD error = GetLastError();
    base::LogFailureWith(error, what, LogPath(name));
  };
  if (!file) {
    fail("log: opening");
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  if (!ok) fail("log: appending to");
  const bool closed = file.Close();
  if (ok && !closed) fail("log: closing");
  return closed && ok;
}

}  // namespace mv::winapi
