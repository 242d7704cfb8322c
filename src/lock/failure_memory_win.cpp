#include "lock/failure_memory.hpp"

#include <cstring>
#include <utility>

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

base::MappedView Map(HANDLE section, SIZE_T size) {
  return base::MappedView(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size));
}

}  // namespace

FailureBlock& FailureMemory::Block() {
  return view_ ? static_cast<Shared*>(view_.Get())->failures : local_;
}

void FailureMemory::Start(std::string_view scrambledPassword) {
  if (started_) return;
  started_ = true;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const SIZE_T size = sizeof(Shared) + scrambledPassword.size();
  section_.Reset(CreateFileMapping(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                   static_cast<DWORD>(size), nullptr));
  if (section_) view_ = Map(section_.Get(), size);
  if (view_) {
    auto* shared = static_cast<Shared*>(view_.Get());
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
  base::MappedView mapped = handed ? Map(handed, 0) : base::MappedView();
  const auto* shared = static_cast<const Shared*>(mapped.Get());
  if (shared && VirtualQuery(shared, &region, sizeof region) >= sizeof region &&
      region.RegionSize >= sizeof(Shared) &&
      shared->passwordSize <= region.RegionSize - sizeof(Shared)) {
    section_.Reset(handed);
    handedPassword_.emplace(reinterpret_cast<const char*>(shared + 1), shared->passwordSize);
    view_ = std::move(mapped);
  }
  const std::uint64_t now = ui::TickNow();
  const std::optional<FailureRecord> kept = view_ ? Load(Block()) : std::nullopt;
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
  view_.Reset();
  if (handedPassword_) base::Wipe(*handedPassword_);
  handedPassword_.reset();
  section_.Reset();
  Clear(local_);
  started_ = false;
}

}  // namespace mv::lock
