#pragma once
// Ending a process of the lock as an administrator does, from outside the user's reach: the lock
// and its guardians deny every other process of the user the right to end them. Under Wine the
// process's Linux side is sent the signal (kill -KILL), as root on the machine would; on Windows
// the debug privilege, which an administrator's tools hold, opens the process anyway.
//
// Under Wine a Windows process is found on the Linux side through its first thread's block: its
// address, which any process may ask, holds in that process's memory (/proc/PID/mem) the process's
// and the thread's Windows ids. Only processes of this Wine prefix are looked at (other prefixes
// number their processes alike).
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace mv::folders {

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// A file of the Linux side (Z: is its root), whole; empty when it cannot be read.
inline std::string ReadUnixFile(const std::string& path) {
  std::string content;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}

inline std::string PrefixLine(const std::string& environment) {
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    if (environment.compare(at, 11, "WINEPREFIX=") == 0) return environment.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

// The Linux processes of this Wine prefix, with their command lines (arguments joined by blanks).
struct UnixProcess {
  int pid = 0;
  std::string commandLine;
};
inline std::vector<UnixProcess> UnixProcessesOfThisPrefix() {
  std::vector<UnixProcess> found;
  const std::string prefix = PrefixLine(ReadUnixFile("Z:\\proc\\self\\environ"));
  if (prefix.empty()) return found;
  WIN32_FIND_DATAA entry{};
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  const int self = std::atoi(ReadUnixFile("Z:\\proc\\self\\stat").c_str());
  do {
    const std::string name = entry.cFileName;
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const int pid = std::atoi(name.c_str());
    if (pid == self) continue;
    const std::string folder = "Z:\\proc\\" + name;
    if (PrefixLine(ReadUnixFile(folder + "\\environ")) != prefix) continue;
    std::string commandLine = ReadUnixFile(folder + "\\cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    found.push_back({pid, commandLine});
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

// The Linux processes of a Windows process of this prefix; none when it is not found (not yet
// running). More than one when a start of its own is between fork and exec: that copy of it holds
// its memory too, and goes with it.
inline std::vector<int> UnixPidsOf(DWORD pid) {
  std::vector<int> found;
  using Query = LONG(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  if (!query) return found;
  std::vector<std::pair<DWORD, ULONG_PTR>> threads;  // id and block address
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
    struct {
      LONG status;
      PVOID block;
      CLIENT_ID ids;
      ULONG_PTR affinity;
      LONG priority, basePriority;
    } info{};
    if (thread && query(thread, 0 /* ThreadBasicInformation */, &info, sizeof info, nullptr) == 0) {
      threads.emplace_back(entry.th32ThreadID, reinterpret_cast<ULONG_PTR>(info.block));
    }
    if (thread) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  if (threads.empty()) return found;
  for (const UnixProcess& process : UnixProcessesOfThisPrefix()) {
    const std::string memory = "Z:\\proc\\" + std::to_string(process.pid) + "\\mem";
    HANDLE file = CreateFileA(memory.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    bool match = false;
    for (const auto& [id, block] : threads) {
      LARGE_INTEGER at{};
      at.QuadPart = static_cast<LONGLONG>(block + 0x20);  // the block's process and thread ids
      DWORD ids[2] = {}, got = 0;
      if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
          ReadFile(file, ids, sizeof ids, &got, nullptr) && got == sizeof ids && ids[0] == pid &&
          ids[1] == id) {
        match = true;
        break;
      }
    }
    CloseHandle(file);
    if (match) found.push_back(process.pid);
  }
  return found;
}

inline bool UnixProcessGone(int pid) {
  return GetFileAttributesA(("Z:\\proc\\" + std::to_string(pid)).c_str()) ==
         INVALID_FILE_ATTRIBUTES;
}

// Starts a program of the Linux side (`program` as Wine names it, Z:\\bin\\ln say); false when it
// could not. It has no handle to wait on under Wine 8: what it does is awaited by its effect. The
// thread handle's field then keeps whatever it held, often the value of a handle of this process,
// which closing would close; neither is closed then.
inline bool StartUnixProgram(const char* program, std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  if (info.hProcess) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  return true;
}

// Ends them from the Linux side, and waits until they are gone. More than one are all stopped
// first, so that none sees another end and starts a new one.
inline bool EndUnixProcesses(const std::vector<int>& pids, std::chrono::milliseconds timeout) {
  if (pids.empty()) return true;
  std::string list;
  for (int pid : pids) list += " " + std::to_string(pid);
  const std::string commandLine = pids.size() > 1
                                      ? "sh -c \"kill -STOP" + list + "; kill -KILL" + list + "\""
                                      : "sh -c \"kill -KILL" + list + "\"";
  if (!StartUnixProgram("Z:\\bin\\sh", commandLine)) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::all_of(pids.begin(), pids.end(), UnixProcessGone)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(5);
  }
  return true;
}

// A process opened with rights the user's programs are denied. On Windows through the debug
// privilege, as an administrator's tools enable it. Wine does not let that privilege pass a
// process's access list, but leaves the owner the right to rewrite it (an OWNER RIGHTS entry is
// not honoured there): under Wine the list is replaced by none.
inline HANDLE OpenAsAdministrator(DWORD pid, DWORD rights) {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  HANDLE process = OpenProcess(rights, FALSE, pid);
  if (process || !UnderWine()) return process;
  HANDLE owner = OpenProcess(WRITE_DAC, FALSE, pid);
  if (!owner) return nullptr;
  SECURITY_DESCRIPTOR open{};
  InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
  SetKernelObjectSecurity(owner, DACL_SECURITY_INFORMATION, &open);
  CloseHandle(owner);
  return OpenProcess(rights, FALSE, pid);
}

// Ends the Windows processes from outside; true when all of them are gone.
inline bool KillFromOutside(const std::vector<DWORD>& pids,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  if (!UnderWine()) {
    bool all = true;
    for (DWORD pid : pids) {
      HANDLE process = OpenAsAdministrator(pid, PROCESS_TERMINATE | SYNCHRONIZE);
      all = process && TerminateProcess(process, 0xDEAD) &&
            WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0 &&
            all;
      if (process) CloseHandle(process);
    }
    return all;
  }
  std::vector<int> unix;
  for (DWORD pid : pids) {
    std::vector<int> found;
    // A process just started may not have its first thread's block yet.
    for (int tries = 0; tries < 100 && (found = UnixPidsOf(pid)).empty(); ++tries) {
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
      const bool ended = !process || WaitForSingleObject(process, 20) == WAIT_OBJECT_0;
      if (process) CloseHandle(process);
      if (ended) break;
    }
    unix.insert(unix.end(), found.begin(), found.end());
  }
  return EndUnixProcesses(unix, timeout);
}

}  // namespace mv::folders
