#pragma once
// A killed lock comes back. While the screen is locked, three processes of the program watch one
// another: the lock and two guardians (the same program file, with no window). When one of them
// ends without the right password, one of the others starts it again, so that a kill of any two
// still leaves one to bring the others back. They share a roll: an unnamed section, handed from
// process to process by inheritance, that nothing outside the program holds. It names the members
// and the one who started each, holds the group's mutex under which every start is decided, and
// says when the group has ended (the right password), after which nothing is started again. It
// also holds the handle of the memory of the lock's failed attempts (lock/failure_memory.hpp),
// which every member inherits and hands on, so a lock brought back goes on with them.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/handles_win.hpp"
#include "base/scoped_override.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {

inline constexpr int kMembers = 3;
inline constexpr int kLockSlot = 0;  // the others are the guardians

// Why the group ended.
enum class GroupEnd : LONG {
  None = 0,
  Unlocked = 1,         // the right password
  GaveWay = 2,          // another lock of Murkveil was up first
  HandedToWindows = 3,  // the lock could not come back, and Windows' own lock took over
};

// ---- the rules, apart from the processes

// What a member sees of a slot.
struct SlotView {
  bool empty = true;          // no process named, or it is being started by someone who died
  bool alive = false;         // the process named is running
  bool ready = false;         // it has said it runs as a member
  bool starterAlive = false;  // the member that started it is running
};
// A slot that must be started again: nothing in it, its process gone, or a process that never said
// it runs while the one that started it is gone (under Wine a process whose starter dies in the
// middle of its start can wait for ever before it runs any code of its own).
bool NeedsStart(const SlotView& slot);

// Which member starts a slot again: the lock starts the guardians, a guardian the lock; when the
// first choice is not running, the other guardian. -1 when no member is running.
int StarterOf(int slot, const std::array<bool, kMembers>& running);

// The lock's starts in a row that failed: only a lock that itself says it cannot start (the
// program's own exit codes), or a start that could not be made at all (nullopt), counts; a lock
// that was killed, whatever code its killer gave, starts the count again.
int FailedStartsAfter(int failedStarts, std::optional<DWORD> exitCode);
// From this many failed starts on, Windows' own lock is asked to take over.
inline constexpr int kFailedStartsToGiveUp = 2;
// While Windows' own lock cannot be had, the lock is started again after a pause that doubles with
// each failed start, from one second up to a minute.
DWORD PauseAfter(int failedStarts);
// A guardian that cannot be started is tried again, while the lock is up, after a pause that
// doubles with each failure in a row, from one second up to a minute; each failure is logged.
DWORD GuardianRetryPause(int failures);

// ---- the processes

// The objects handed over by inheritance: a number of the command line that must be a handle of
// this process, inherited, of this object type ("Section", "Mutant"), never a pseudo-handle.
// Null otherwise.
HANDLE HandedOver(std::uint32_t value, const wchar_t* type);

struct Roll;

// One member's view of the group.
class Group {
 public:
  Group() = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group();

  // The first lock of a run: a new roll, with this process as the lock, naming `failures` (may be
  // null) for every member to hold.
  bool Found(const winapi::SystemState& state, HANDLE failures);
  // A member started by another: the roll handed over, checked (the object, the mutex and the
  // memory of failed attempts it names, the process named as this one's starter, and the roll
  // naming this process). The slot taken, or -1.
  int Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);
  int Slot() const { return slot_; }
  // The memory of the lock's failed attempts that the roll names; null when it names none.
  HANDLE Failures() const { return failures_; }

  // This member runs as one (the lock: its window is up).
  void Ready();
  // Whether the roll still names this process: a lock that lost its slot to another gives way.
  bool Holds() const;
  // Whether the process was ever a member of this group.
  bool WasMember(DWORD pid) const;
  GroupEnd Ended() const;
  // Ends the group for good: nothing is started again, and the guardians end. Waits for what this
  // member has started to run its own code first, so that no start is left half done.
  void End(GroupEnd why);

  // One look at the others: starts each missing member that is this member's to start.
  void Tend();
  // Sleeps until a member ends, the roll may have changed, or `stop` (if any) is set; false on
  // stop.
  bool WaitForChange(HANDLE stop);
  // Before this process ends: waits until what it started runs its own code or has ended.
  void WaitForOwnStarts() const;
  // Lets the starts that now run as members outlive this member; the others end with it.
  void ReleaseStarts();

 private:
  HANDLE Process(DWORD pid);
  bool Alive(DWORD pid);
  bool Running(int slot);
  SlotView View(int slot);
  void Start(int slot);
  void StartLock();
  void StartGuardian(int slot);
  void Remember(DWORD pid);
  bool Take() const;
  void Give() const;

  base::KernelHandle section_;
  HANDLE mutex_ = nullptr;     // the roll's; closed with the section's process
  HANDLE failures_ = nullptr;  // the roll's; owned by the lock's FailureMemory, or inherited
  Roll* roll_ = nullptr;
  int slot_ = -1;
  winapi::SystemState state_;
  std::map<DWORD, base::KernelHandle> processes_;
  // The job of each start of this member's that does not run as a member yet: it ends the start
  // should this member end first (under Wine a process whose starter dies in the middle of its
  // start can wait for ever before it runs any code, and no other member may end it).
  std::map<DWORD, base::KernelHandle> starts_;
  // This member's failed starts in a row of each guardian slot it starts, and when to try again.
  struct Retry {
    int failures = 0;
    std::uint64_t notBefore = 0;
  };
  std::array<Retry, kMembers> retries_{};
};

// The lock's side: its group, and a thread of its own that tends the guardians.
class GuardLink {
 public:
  GuardLink() = default;
  GuardLink(const GuardLink&) = delete;
  GuardLink& operator=(const GuardLink&) = delete;
  ~GuardLink();

  // A lock brought back: joins the group of the guardian that started it. False when the command
  // line's numbers are not a group handed over by Murkveil.
  bool Join(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);
  // The lock is up: the first lock of a run founds its group, with `failures` (may be null), the
  // lock's memory of failed attempts; then its guardians are tended. A step that fails is logged
  // and the whole start is tried again by KeepStarting, after a pause that doubles from one second
  // up to a minute. Whether the guardians are tended now.
  bool Start(const winapi::SystemState& state, HANDLE failures);
  // Tries the start again when one failed and its pause is over; true while they are tended.
  bool KeepStarting();
  bool Tending() const { return static_cast<bool>(thread_); }
  // The memory of failed attempts the group handed over (checked in Join); null when none.
  HANDLE FailureSection() const { return group_.Failures(); }
  // The right password: the guardians end and bring nothing back.
  void Release() { End(GroupEnd::Unlocked); }
  // Another lock was up first: this lock's group ends without a word.
  void GiveWay() { End(GroupEnd::GaveWay); }
  bool Holds() const { return group_.Slot() < 0 || group_.Holds(); }
  bool WasMember(DWORD pid) const { return group_.Slot() >= 0 && group_.WasMember(pid); }
  bool Ended() const { return group_.Slot() >= 0 && group_.Ended() != GroupEnd::None; }

 private:
  bool TryStart();
  void End(GroupEnd why);
  static DWORD WINAPI Tend(void* self);

  Group group_;
  base::KernelHandle stop_;  // ends the thread
  base::KernelHandle thread_;
  bool asked_ = false;  // Start was called: KeepStarting has what it needs
  winapi::SystemState state_;
  HANDLE failures_ = nullptr;
  int failedStarts_ = 0;
  std::uint64_t notBefore_ = 0;
};

// The guardian's side: the whole run of a guardian process. Returns its exit code.
int RunGuardian(DWORD starter, std::uint32_t roll, const winapi::SystemState& state);

// The system calls the group makes that tests make fail: Windows' own lock, the call that limits
// what a started member inherits, and the objects the lock's start makes.
struct GuardianApi {
  using UpdateAttribute = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                        DWORD_PTR attribute, PVOID value, SIZE_T size,
                                        PVOID previous, PSIZE_T returnSize);
  BOOL(WINAPI* lockWorkStation)() = LockWorkStation;
  UpdateAttribute updateProcThreadAttribute = UpdateProcThreadAttribute;
  HANDLE(WINAPI* createFileMapping)
  (HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
   LPCWSTR name) = CreateFileMappingW;
  LPVOID(WINAPI* mapViewOfFile)
  (HANDLE section, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size) = MapViewOfFile;
  HANDLE(WINAPI* createMutex)
  (LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name) = CreateMutexW;
  HANDLE(WINAPI* createEvent)
  (LPSECURITY_ATTRIBUTES attributes, BOOL manual, BOOL initial, LPCWSTR name) = CreateEventW;
  HANDLE(WINAPI* createThread)
  (LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID parameter,
   DWORD flags, LPDWORD id) = CreateThread;
};
// This lock in place of the system's (null: the system's) for as long as this lives.
class ScopedGuardianApi : base::ScopedOverride<const GuardianApi*> {
 public:
  explicit ScopedGuardianApi(const GuardianApi* api);
};
// In-process tests run the lock's windows without starting guardian processes: false switches
// the guardians off for as long as this lives.
class ScopedGuardianEnabled : base::ScopedOverride<bool> {
 public:
  explicit ScopedGuardianEnabled(bool enabled);
};

}  // namespace mv::app
