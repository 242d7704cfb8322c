// The guardians' rules (which slot is started again, by whom, and when the lock is given up), the
// objects a started member accepts as handed over, and the system state kept across a lock
// brought back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/guardian.hpp"
#include "base/exit_codes.hpp"
#include "win_fixture.hpp"
#include "winapi/system_lock.hpp"

namespace mv::testing {
namespace {

using app::SlotView;

struct SlotCase {
  const char* name;
  SlotView slot;
  bool needsStart;
};

class SlotRule : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotRule, StartsAgainOnlyWhatIsGoneOrLeftHalfStarted) {
  EXPECT_EQ(app::NeedsStart(GetParam().slot), GetParam().needsStart);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotRule,
    ::testing::Values(
        SlotCase{"Empty", {.empty = true}, true},
        SlotCase{"Running", {.empty = false, .alive = true, .ready = true}, false},
        SlotCase{"Ended", {.empty = false, .alive = false, .ready = true}, true},
        SlotCase{"StartingWhileItsStarterRuns",
                 {.empty = false, .alive = true, .ready = false, .starterAlive = true},
                 false},
        // Under Wine such a process may wait for ever before it runs any code of its own.
        SlotCase{"StartingButItsStarterIsGone",
                 {.empty = false, .alive = true, .ready = false, .starterAlive = false},
                 true},
        SlotCase{"RunningAfterItsStarterWent",
                 {.empty = false, .alive = true, .ready = true, .starterAlive = false},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StarterRule, EachSlotHasOneStarterAndAnotherWhenThatOneIsGone) {
  using Running = std::array<bool, app::kMembers>;
  // The guardians start the lock, the first one first; the lock starts the guardians.
  EXPECT_EQ(app::StarterOf(0, Running{false, true, true}), 1);
  EXPECT_EQ(app::StarterOf(0, Running{false, false, true}), 2);
  EXPECT_EQ(app::StarterOf(1, Running{true, false, true}), 0);
  EXPECT_EQ(app::StarterOf(2, Running{true, true, false}), 0);
  // The lock and one guardian gone: the one left starts both.
  EXPECT_EQ(app::StarterOf(1, Running{false, false, true}), 2);
  EXPECT_EQ(app::StarterOf(2, Running{false, true, false}), 1);
  EXPECT_EQ(app::StarterOf(0, Running{false, false, false}), -1);
}

TEST(LockStartsRule, OnlyTheProgramsOwnCodesAndStartsNotMadeCount) {
  const std::optional<DWORD> notStarted;
  EXPECT_EQ(app::FailedStartsAfter(0, DWORD{base::kCannotStart}), 1);
  EXPECT_EQ(app::FailedStartsAfter(1, DWORD{base::kWindowFailure}), 2);
  EXPECT_EQ(app::FailedStartsAfter(1, notStarted), 2);
  // Killed, however its killer ended it: the count starts again.
  for (DWORD killed : {DWORD{0}, DWORD{1}, DWORD{0xDEAD}, DWORD{0xC0000005}}) {
    EXPECT_EQ(app::FailedStartsAfter(5, killed), 0) << killed;
  }
}

TEST(LockStartsRule, ThePauseGrowsWithEachFailedStartUpToAMinute) {
  EXPECT_EQ(app::PauseAfter(app::kFailedStartsToGiveUp), 1000u);
  DWORD previous = 0;
  for (int failed = app::kFailedStartsToGiveUp; failed < 40; ++failed) {
    EXPECT_GE(app::PauseAfter(failed), previous) << failed;
    previous = app::PauseAfter(failed);
  }
  EXPECT_GT(app::PauseAfter(app::kFailedStartsToGiveUp + 3),
            app::PauseAfter(app::kFailedStartsToGiveUp));
  EXPECT_EQ(previous, 60000u);
}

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
  app::Group group;
  EXPECT_EQ(group.Join(GetCurrentProcessId(), Number(section), {}), -1);
  EXPECT_EQ(group.Slot(), -1);
  EXPECT_EQ(group.Ended(), app::GroupEnd::None);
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
