#include "app/member_start_win.hpp"

#include <tlhelp32.h>
#include <winternl.h>

#include <string>

#include "app/guardian_calls_win.hpp"
#include "app/process_protection.hpp"
#include "base/diagnostic.hpp"
#include "base/utf8.hpp"
#include "store/paths.hpp"

namespace mv::app {
namespace {

std::string Arguments(const char* mode, HANDLE section, const winapi::SystemState& state) {
  return std::string(mode) + " " + std::to_string(Self()) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(section)) + " " +
         std::to_string(state.Pack());
}

// A job that ends its process when its last handle closes: the starter's, so that a start is ended
// with a starter that dies before the process runs as a member. Breakaway stays allowed, so that
// the members it starts in turn leave it where the jobs above allow it.
base::KernelHandle StartJob() {
  base::KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!job || !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
    base::LogFailure("guardian: the job of a start");
    job.Reset();
  }
  return job;
}

std::wstring TypeOf(HANDLE handle) {
  struct TypeInformation {
    UNICODE_STRING name;
    ULONG reserved[22];
    wchar_t text[64];
  } info{};
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectTypeInformation, &info, sizeof info, &length) != 0) return {};
  return std::wstring(info.name.Buffer, info.name.Length / sizeof(wchar_t));
}

}  // namespace

DWORD Self() { return GetCurrentProcessId(); }

bool IsRunning(HANDLE process) {
  return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

DWORD ParentOf(DWORD pid) {
  const base::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.th32ParentProcessID;
  }
  return 0;
}

HANDLE HandedOver(std::uint32_t value, const wchar_t* type) {
  // Handles are multiples of four; the pseudo-handles of the process and its thread (and the
  // tokens') sit at the top of the range.
  if (value == 0 || (value & 3) != 0 || value >= 0xFFFFFFF0u) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  DWORD flags = 0;
  if (!GetHandleInformation(handle, &flags) || !(flags & HANDLE_FLAG_INHERIT)) return nullptr;
  return TypeOf(handle) == type ? handle : nullptr;
}

// Out of the lock's job where the job allows it, so that ending the job does not end the group;
// in a job of the start's own until it runs as a member.
StartedMember StartMember(const char* mode, HANDLE roll, HANDLE mutex, HANDLE failures,
                          const winapi::SystemState& state) {
  StartedMember started;
  const std::string arguments = Arguments(mode, roll, state);
  const std::wstring exe = base::Wide(store::ProgramPath());
  std::wstring commandLine = L"\"" + exe + L"\" " + base::Wide(arguments);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    base::LogFailure("guardian: InitializeProcThreadAttributeList");
    return started;
  }
  HANDLE inherited[] = {roll, mutex, failures};
  const SIZE_T count = failures ? 3 : 2;
  // Without the list the child would inherit every inheritable handle of this process.
  if (!GuardianCalls().updateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                 inherited, count * sizeof(HANDLE), nullptr,
                                                 nullptr)) {
    base::LogFailure("guardian: UpdateProcThreadAttribute(PROC_THREAD_ATTRIBUTE_HANDLE_LIST)");
    DeleteProcThreadAttributeList(attributes);
    return started;
  }
  SECURITY_ATTRIBUTES* protection = ProtectedProcessAttributes();
  started.job = StartJob();
  STARTUPINFOEX startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = attributes;
  // Suspended until it is in its job.
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED;
  PROCESS_INFORMATION info{};
  BOOL ok = CreateProcess(exe.c_str(), commandLine.data(), protection, nullptr, TRUE,
                          flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup.StartupInfo,
                          &info);
  if (!ok) {
    ok = CreateProcess(exe.c_str(), commandLine.data(), protection, nullptr, TRUE, flags, nullptr,
                       nullptr, &startup.StartupInfo, &info);
  }
  if (!ok) base::LogFailure("guardian: CreateProcess", arguments);
  DeleteProcThreadAttributeList(attributes);
  if (!ok) return StartedMember{};
  started.process = base::ProcessInformation::Adopt(info);
  if (started.job && !AssignProcessToJobObject(started.job.Get(), started.process.process.Get())) {
    base::LogFailure("guardian: AssignProcessToJobObject", arguments);
    started.job.Reset();
  }
  ResumeThread(started.process.thread.Get());
  started.process.thread.Reset();
  return started;
}

}  // namespace mv::app
