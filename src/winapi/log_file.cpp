#include "winapi/log_file.hpp"

#include "ui/handles.hpp"

namespace mv::winapi {
namespace {

std::function<SYSTEMTIME()>& Clock() {
  static std::function<SYSTEMTIME()> clock;
  return clock;
}

std::string Format(int(WINAPI* format)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int),
                   DWORD flags, const SYSTEMTIME& time) {
  char buffer[128];
  const int n = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, n - 1) : std::string();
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
  std::string text = Format(GetDateFormatA, DATE_SHORTDATE, time);
  if (time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0) {
    text += ' ';
    text += Format(GetTimeFormatA, 0, time);
  }
  return text;
}

bool LogFailedAttempt(const SYSTEMTIME& time) {
  return AppendToLog(kFailedAttemptLog, LogTimestamp(time) + "\r\n");
}

bool AppendToLog(const char* name, const std::string& bytes) {
  ui::FileHandle file(CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  return file.Close() && ok;
}

}  // namespace mv::winapi
