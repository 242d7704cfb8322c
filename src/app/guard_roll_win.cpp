#include "app/guard_roll_win.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/guardian_calls_win.hpp"
#include "app/member_start_win.hpp"
#include "base/diagnostic.hpp"

namespace mv::app {
namespace {

constexpr LONG kRollMagic = 0x4D76526C;
constexpr DWORD kMutexTimeout = 5000;

LONG Number(HANDLE handle) { return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

bool Roll::Create(HANDLE failures) {
  const GuardianApi& calls = GuardianCalls();
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  base::KernelHandle section(calls.createFileMapping(
      INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, sizeof(RollLayout), nullptr));
  if (!section) {
    base::LogFailure("guardian: CreateFileMapping for the roll");
    return false;
  }
  base::MappedView view(
      calls.mapViewOfFile(section.Get(), FILE_MAP_WRITE, 0, 0, sizeof(RollLayout)));
  if (!view) {
    base::LogFailure("guardian: MapViewOfFile of the roll");
    return false;
  }
  base::KernelHandle mutex(calls.createMutex(&inheritable, FALSE, nullptr));
  if (!mutex) {
    base::LogFailure("guardian: CreateMutex for the roll");
    return false;
  }
  section_ = std::move(section);
  view_ = std::move(view);
  mutex_ = std::move(mutex);
  failures_ = failures;
  RollLayout& roll = *operator->();
  roll.magic = kRollMagic;
  roll.mutex = Number(mutex_.Get());
  roll.failures = Number(failures_);
  roll.pid[kLockSlot] = static_cast<LONG>(Self());
  Remember(Self());
  return true;
}

bool Roll::Open(std::uint32_t section) {
  if (OpenChecked(section)) return true;
  *this = Roll{};  // what fails a check is no roll
  return false;
}

bool Roll::OpenChecked(std::uint32_t section) {
  section_.Reset(HandedOver(section, L"Section"));
  if (!section_) return false;
  view_.Reset(MapViewOfFile(section_.Get(), FILE_MAP_WRITE, 0, 0, 0));
  if (!view_) return false;
  MEMORY_BASIC_INFORMATION region{};
  const RollLayout* roll = operator->();
  if (VirtualQuery(roll, &region, sizeof region) < sizeof region ||
      region.RegionSize < sizeof(RollLayout) || roll->magic != kRollMagic) {
    return false;
  }
  mutex_.Reset(HandedOver(static_cast<std::uint32_t>(roll->mutex), L"Mutant"));
  if (!mutex_) return false;
  // The lock's memory of failed attempts: none named (it could not be made), or an inherited
  // section; a lock brought back without it fails closed.
  if (roll->failures != 0) {
    failures_ = HandedOver(static_cast<std::uint32_t>(roll->failures), L"Section");
    if (!failures_) return false;
  }
  return true;
}

base::MutexHold Roll::Hold() const { return base::MutexHold(mutex_.Get(), kMutexTimeout); }

GroupEnd Roll::Ended() const {
  return view_ ? static_cast<GroupEnd>(operator->()->ended) : GroupEnd::None;
}

void Roll::Remember(DWORD pid) {
  RollLayout& roll = *operator->();
  const LONG at = roll.historyCount % static_cast<LONG>(std::size(roll.history));
  roll.history[at] = static_cast<LONG>(pid);
  roll.historyCount = roll.historyCount + 1;
}

bool Roll::WasMember(DWORD pid) const {
  if (!view_) return false;
  const RollLayout& roll = *operator->();
  const LONG count = std::min(LONG{roll.historyCount}, static_cast<LONG>(std::size(roll.history)));
  return std::any_of(roll.history, roll.history + count,
                     [pid](LONG member) { return static_cast<DWORD>(member) == pid; });
}

bool Roll::Names(DWORD pid) const {
  const RollLayout& roll = *operator->();
  const auto is = [pid](LONG named) { return static_cast<DWORD>(named) == pid; };
  return std::any_of(std::begin(roll.pid), std::end(roll.pid), is) ||
         std::any_of(std::begin(roll.starter), std::end(roll.starter), is);
}

}  // namespace mv::app
