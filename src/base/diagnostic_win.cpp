#include "base/diagnostic.hpp"

#include <windows.h>

#include <string>

#include "base/handles_win.hpp"
#include "base/utf8.hpp"

namespace mv::base {
namespace {

// Written digit by digit, at least `width` of them, at `at`; returns the end. printf's family
// and std::to_string would each bring more code into the program than the whole of this call.
wchar_t* PutNumber(wchar_t* at, unsigned long value, int width) {
  wchar_t digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0 || n < width);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// The system's text for an error, without its trailing line break, and its number.
void AppendError(std::wstring& line, unsigned long error) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  line.append(n > 0 ? buffer : L"unknown error", n > 0 ? n : 13);
  wchar_t number[24] = L" (error ";
  *PutNumber(number + 8, error, 1) = L')';
  line += number;
}

// Every process of the program may append at once: each line goes in one write at the end of the
// file MURKVEIL_LOG names, if any.
void AppendToLogFile(const std::string& line) {
  wchar_t file[MAX_PATH * 2];
  const DWORD n =
      GetEnvironmentVariableW(L"MURKVEIL_LOG", file, static_cast<DWORD>(std::size(file)));
  if (n == 0 || n >= std::size(file)) return;
  const FileHandle log(CreateFileW(file, FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) return;
  DWORD written = 0;
  WriteFile(log.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

void LogFailure(std::string_view what, std::string_view about) {
  LogFailureWith(GetLastError(), what, about);
}

void LogFailureWith(unsigned long error, std::string_view what, std::string_view about) {
  const DWORD saved = GetLastError();
  SYSTEMTIME now{};
  GetSystemTime(&now);
  wchar_t stamp[64];
  wchar_t* at = stamp;
  const struct {
    unsigned value;
    int width;
    wchar_t after;
  } fields[] = {{now.wYear, 4, L'-'},        {now.wMonth, 2, L'-'},  {now.wDay, 2, L' '},
                {now.wHour, 2, L':'},        {now.wMinute, 2, L':'}, {now.wSecond, 2, L'.'},
                {now.wMilliseconds, 3, L' '}};
  for (const auto& field : fields) {
    at = PutNumber(at, field.value, field.width);
    *at++ = field.after;
  }
  for (const wchar_t* name = L"UTC murkveil "; *name;) *at++ = *name++;
  at = PutNumber(at, GetCurrentProcessId(), 1);
  *at++ = L':';
  *at++ = L' ';
  std::wstring line(stamp, at);
  line += Wide(what);
  if (!about.empty()) {
    line += L' ';
    line += Wide(about);
  }
  if (error != 0) {
    line += L": ";
    AppendError(line, error);
  }
  line += L"\r\n";
  OutputDebugStringW(line.c_str());
  AppendToLogFile(Narrow(line));
  SetLastError(saved);
}

}  // namespace mv::base
