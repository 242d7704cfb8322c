// The objects a started member accepts as handed over, and the system state kept across a lock
// brought back. The guardians' rules are tested with the portable core.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/guard_group_win.hpp"
#include "app/guard_roll_win.hpp"
#include "app/member_start_win.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

// ---- handed over

std::uint32_t Number(HANDLE handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

TEST(HandedOverTest, OnlyAnInheritedObjectOfTheTypeAsked) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE section =
      CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, 4096, nullptr);
  HANDLE privateSection =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_TRUE(section && privateSection && event);

  EXPECT_EQ(app::HandedOver(Number(section), L"Section"), section);
  EXPECT_EQ(app::HandedOver(Number(event), L"Event"), event);
  EXPECT_EQ(app::HandedOver(Number(event), L"Section"), nullptr) << "another type";
  EXPECT_EQ(app::HandedOver(Number(privateSection), L"Section"), nullptr) << "not inherited";
  // The pseudo-handles of this process and its thread, no handle, and one with tag bits set.
  for (std::uint32_t pseudo : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFCu, 0u, Number(section) + 1}) {
    EXPECT_EQ(app::HandedOver(pseudo, L"Process"), nullptr) << pseudo;
    EXPECT_EQ(app::HandedOver(pseudo, L"Section"), nullptr) << pseudo;
  }
  CloseHandle(section);
  CloseHandle(privateSection);
  CloseHandle(event);
  EXPECT_EQ(app::HandedOver(Number(section), L"Section"), nullptr) << "closed";
}

// A section of the right type, inherited, that no member of a group made: no member.
TEST(HandedOverTest, ASectionThatIsNoRollIsRefused) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE section =
      CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, 65536, nullptr);
  ASSERT_NE(section, nullptr);
  app::GuardGroup group;
  EXPECT_EQ(group.Join(GetCurrentProcessId(), Number(section), {}), -1);
  EXPECT_EQ(group.Slot(), -1);
  EXPECT_EQ(group.Ended(), app::GroupEnd::None);
}

// A roll made and let go leaves neither its section, nor its mutex, nor its view behind (the
// lock's, and every in-process group's).
TEST(RollTest, GoesWithItsSectionItsMutexAndItsView) {
  HANDLE section = nullptr;
  HANDLE mutex = nullptr;
  const void* view = nullptr;
  {
    app::Roll roll;
    ASSERT_TRUE(roll.Create(nullptr));
    section = roll.Section();
    mutex = roll.Mutex();
    view = roll.operator->();
    EXPECT_EQ(static_cast<DWORD>(roll->pid[app::kLockSlot]), GetCurrentProcessId());
    EXPECT_EQ(app::HandedOver(Number(mutex), L"Mutant"), mutex) << "the mutex is not inheritable";
    const base::MutexHold hold = roll.Hold();
    EXPECT_TRUE(hold.Held());
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(section, &flags)) << "the section is still open";
  EXPECT_FALSE(GetHandleInformation(mutex, &flags)) << "the mutex is still open";
  MEMORY_BASIC_INFORMATION region{};
  ASSERT_EQ(VirtualQuery(view, &region, sizeof region), sizeof region);
  EXPECT_EQ(region.State, DWORD{MEM_FREE}) << "the view is still mapped";
}

TEST(SystemStateTest, PacksIntoOneNumberAndBack) {
  for (std::uint32_t packed = 0; packed < 8; ++packed) {
    EXPECT_EQ(winapi::SystemState::Unpack(packed).Pack(), packed);
  }
  EXPECT_TRUE(winapi::SystemState::Unpack(2).filterHotkey);
  EXPECT_FALSE(winapi::SystemState::Unpack(2).stickyHotkey);
}

}  // namespace
}  // namespace mv::testing
