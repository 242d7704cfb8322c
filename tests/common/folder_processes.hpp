#pragma once
// The processes whose program file lies in a folder, and ending them. A guardian brings back a
// lock ended before it, and a lock a guardian: every process found is opened and stopped first,
// then all are ended, so none sees another end and starts a new one, round after round. Under
// Wine a process being started when its starter is ended stays blocked for good in its start,
// holding the output it inherited (a test's, which CTest then waits on until its timeout).
// Shared by the end-to-end tests and the benchmarks.
#include <windows.h>
#include <tlhelp32.h>

#include <cctype>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace mv::folders {

// A W function's text in UTF-8, as the folder is given. The system converts it: the benchmarks
// take this header without the core's conversions.
inline std::string Utf8(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size,
                                                               nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

inline std::vector<DWORD> ProcessesInFolder(const std::string& folder) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string prefix = lower(folder + "\\");
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process, 0, path, &size) &&
        lower(Utf8(std::wstring_view(path, size))).starts_with(prefix)) {
      found.push_back(entry.th32ProcessID);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

// Stops every thread of a process (ntdll's NtSuspendProcess, which Windows and Wine both have);
// false where it cannot.
inline bool SuspendProcess(HANDLE process) {
  using Suspend = LONG(NTAPI*)(HANDLE);
  static const auto suspend = reinterpret_cast<Suspend>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSuspendProcess")));
  return suspend && suspend(process) >= 0;
}

// Ends every process of the folder, round after round, until none is left or `timeout` passes.
// True when none is left.
inline bool EndProcessesInFolder(const std::string& folder, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<HANDLE> processes;
    for (DWORD pid : ProcessesInFolder(folder)) {
      if (HANDLE process =
              OpenProcess(PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME | SYNCHRONIZE, FALSE, pid)) {
        processes.push_back(process);
      }
    }
    if (processes.empty()) return true;
    for (HANDLE process : processes) SuspendProcess(process);
    for (HANDLE process : processes) TerminateProcess(process, 0xDEAD);
    for (HANDLE process : processes) {
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
    if (std::chrono::steady_clock::now() >= deadline) return ProcessesInFolder(folder).empty();
    Sleep(50);
  }
}

}  // namespace mv::folders
