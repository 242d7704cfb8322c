#pragma once
// The processes whose program file lies in a folder, and ending them. A guardian brings back a
// lock ended before it, and a lock a guardian: every process found is stopped first, then all are
// ended, so none sees another end and starts a new one, round after round. Under Wine a process
// being started when its starter is ended stays blocked for good in its start, holding the output
// it inherited (a test's, which CTest then waits on until its timeout). Shared by the end-to-end
// tests and the benchmarks.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "outside_kill.hpp"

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

// Ends every process of the folder from outside the user's reach (outside_kill.hpp), round after
// round, until none is left or `timeout` passes. True when none is left. Under Wine the Linux
// processes whose command line names the folder go too: a start left blocked for good is no
// longer a Windows process, and holds the output it inherited.
inline bool EndProcessesInFolder(const std::string& folder, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (;;) {
    const std::vector<DWORD> processes = ProcessesInFolder(folder);
    if (!UnderWine()) {
      if (processes.empty()) return true;
      KillFromOutside(processes);
    } else {
      std::vector<int> unix;
      for (DWORD pid : processes) {
        const std::vector<int> found = UnixPidsOf(pid);
        unix.insert(unix.end(), found.begin(), found.end());
      }
      const std::string named = lower(folder + "\\");
      for (const UnixProcess& process : UnixProcessesOfThisPrefix()) {
        if (lower(process.commandLine).find(named) != std::string::npos &&
            std::find(unix.begin(), unix.end(), process.pid) == unix.end()) {
          unix.push_back(process.pid);
        }
      }
      if (processes.empty() && unix.empty()) return true;
      EndUnixProcesses(unix, std::chrono::seconds(5));
    }
    if (std::chrono::steady_clock::now() >= deadline) return ProcessesInFolder(folder).empty();
    Sleep(50);
  }
}

}  // namespace mv::folders
