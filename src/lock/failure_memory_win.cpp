#include "lock/failure_memory.hpp"

#include "ui/tick_clock.hpp"

namespace mv::lock {
namespace {

FailureBlock* Map(HANDLE section) {
  return static_cast<FailureBlock*>(
      MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(FailureBlock)));
}

}  // namespace

void FailureMemory::Start() {
  if (started_) return;
  started_ = true;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  section_.Reset(CreateFileMapping(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                   sizeof(FailureBlock), nullptr));
  if (section_) view_ = Map(section_.Get());
  if (!view_) section_.Reset();
  Clear(Block());
}

void FailureMemory::Resume(std::uint32_t section) {
  Reset();
  started_ = true;
  const HANDLE handed = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(section));
  // Only a section of the right size maps: any other handle, or none, reads as lost.
  MEMORY_BASIC_INFORMATION region{};
  if (handed && (view_ = Map(handed)) != nullptr &&
      VirtualQuery(view_, &region, sizeof region) >= sizeof region &&
      region.RegionSize >= sizeof(FailureBlock)) {
    section_.Reset(handed);
  } else {
    if (view_) UnmapViewOfFile(view_);
    view_ = nullptr;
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
  section_.Reset();
  Clear(local_);
  started_ = false;
}

}  // namespace mv::lock
