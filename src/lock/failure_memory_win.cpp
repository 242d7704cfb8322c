#include "lock/failure_memory.hpp"

#include <cstring>

#include "base/diagnostic.hpp"
#include "base/wipe.hpp"
#include "ui/tick_clock.hpp"

namespace mv::lock {
namespace {

// The section: the record, then the password's size and its bytes.
struct Shared {
  FailureBlock failures;
  std::uint32_t passwordSize;
};

Shared* Map(HANDLE section, SIZE_T size) {
  return static_cast<Shared*>(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
}

}  // namespace

void FailureMemory::Start(std::string_view scrambledPassword) {
  if (started_) return;
  started_ = true;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const SIZE_T size = sizeof(Shared) + scrambledPassword.size();
  section_.Reset(CreateFileMapping(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                   static_cast<DWORD>(size), nullptr));
  Shared* shared = section_ ? Map(section_.Get(), size) : nullptr;
  if (shared) {
    view_ = &shared->failures;
    shared->passwordSize = static_cast<std::uint32_t>(scrambledPassword.size());
    std::memcpy(shared + 1, scrambledPassword.data(), scrambledPassword.size());
  } else {
    base::LogFailure("failure memory: the section shared with the guardians");
    section_.Reset();
  }
  Clear(Block());
}

void FailureMemory::Resume(std::uint32_t section) {
  Reset();
  started_ = true;
  const HANDLE handed = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(section));
  // Only a section large enough for what it says it holds maps: any other handle, or none, reads
  // as lost.
  MEMORY_BASIC_INFORMATION region{};
  Shared* shared = handed ? Map(handed, 0) : nullptr;
  if (shared && VirtualQuery(shared, &region, sizeof region) >= sizeof region &&
      region.RegionSize >= sizeof(Shared) &&
      shared->passwordSize <= region.RegionSize - sizeof(Shared)) {
    section_.Reset(handed);
    view_ = &shared->failures;
    handedPassword_.emplace(reinterpret_cast<const char*>(shared + 1), shared->passwordSize);
  } else if (shared) {
    UnmapViewOfFile(shared);
  }
  const std::uint64_t now = ui::TickNow();
  const std::optional<FailureRecord> kept = view_ ? Load(*view_) : std::nullopt;
  Write(kept ? Resumed(*kept, now) : Unknown(now));
}

FailureRecord FailureMemory::Read() {
  if (const std::optional<FailureRecord> record = Load(Block())) return *record;
  // Damaged while this lock ran: it never reads as fewer failures or a shorter pause.
  const FailureRecord lost = Unknown(ui::TickNow());
  Write(lost);
  return lost;
}

void FailureMemory::Write(const FailureRecord& record) { Store(Block(), record); }

void FailureMemory::Reset() {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  if (handedPassword_) base::Wipe(*handedPassword_);
  handedPassword_.reset();
  section_.Reset();
  Clear(local_);
  started_ = false;
}

}  // namespace mv::lock
