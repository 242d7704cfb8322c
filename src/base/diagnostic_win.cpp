#include "base/diagnostic.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"

namespace mv::base {
namespace {

// The system's text for an error, without its trailing line break.
std::string ErrorText(unsigned long error) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  std::string text = n > 0 ? Narrow(std::wstring_view(buffer, n)) : std::string("unknown error");
  return text + " (error " + std::to_string(error) + ")";
}

// The file MURKVEIL_LOG names; empty when it names none.
std::wstring LogFileName() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n =
      GetEnvironmentVariableW(L"MURKVEIL_LOG", buffer, static_cast<DWORD>(std::size(buffer)));
  return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

// Every process of the program may append at once: each line goes in one write at the end.
void AppendLine(const std::wstring& file, const std::string& line) {
  const FileHandle log(CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) return;
  DWORD written = 0;
  WriteFile(log.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

void LogFailure(std::string_view what) { LogFailure(what, GetLastError()); }

void LogFailure(std::string_view what, unsigned long error) {
  const DWORD saved = GetLastError();
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp,
                "%04u-%02u-%02u %02u:%02u:%02u.%03u UTC murkveil %lu: ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                GetCurrentProcessId());
  std::string line = stamp + std::string(what);
  if (error != 0) line += ": " + ErrorText(error);
  line += "\r\n";
  OutputDebugStringW(Wide(line).c_str());
  if (const std::wstring file = LogFileName(); !file.empty()) AppendLine(file, line);
  SetLastError(saved);
}

}  // namespace mv::base
