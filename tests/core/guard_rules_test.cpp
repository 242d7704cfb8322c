// The guardians' rules: which slot is started again and by whom, which ends of the lock count as
// failed starts, and the back-off the lock's and the guardians' failed starts wait out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/guard_rules.hpp"
#include "base/exit_codes.hpp"

namespace mv::app {
namespace {

struct SlotCase {
  const char* name;
  SlotView slot;
  bool needsStart;
};

class SlotRule : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotRule, StartsAgainOnlyWhatIsGoneOrLeftHalfStarted) {
  EXPECT_EQ(NeedsStart(GetParam().slot), GetParam().needsStart);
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
  using Running = std::array<bool, kMembers>;
  const struct {
    int slot;
    Running running;
    int starter;
  } table[] = {
      // The guardians start the lock, the first one first; the lock starts the guardians.
      {0, {false, true, true}, 1},
      {0, {false, false, true}, 2},
      {1, {true, false, true}, 0},
      {2, {true, true, false}, 0},
      // The lock and one guardian gone: the one left starts both.
      {1, {false, false, true}, 2},
      {2, {false, true, false}, 1},
      {0, {false, false, false}, -1},
  };
  for (const auto& row : table) {
    EXPECT_EQ(StarterOf(row.slot, row.running), row.starter)
        << "slot " << row.slot << ", running " << row.running[0] << row.running[1]
        << row.running[2];
  }
}

TEST(LockStartsRule, OnlyTheProgramsOwnCodesAndStartsNotMadeCount) {
  EXPECT_TRUE(IsFailedStart(std::uint32_t{base::kCannotStart}));
  EXPECT_TRUE(IsFailedStart(std::uint32_t{base::kWindowFailure}));
  EXPECT_TRUE(IsFailedStart(std::nullopt)) << "a start that could not be made";
  // Killed, however its killer ended it, or its window lost: no failed start.
  for (std::uint32_t killed : {0u, 1u, 4u, 0xDEADu, 0xC0000005u}) {
    EXPECT_FALSE(IsFailedStart(killed)) << killed;
  }
}

TEST(Backoff, ThePauseDoublesFromOneSecondUpToAMinute) {
  const struct {
    int failures;
    std::uint32_t pause;
  } table[] = {{0, 0},     {1, 1000},  {2, 2000},   {3, 4000},
               {6, 32000}, {7, 60000}, {40, 60000}, {1000, 60000}};
  for (const auto& row : table) {
    EXPECT_EQ(PauseAfterFailures(row.failures), row.pause) << row.failures << " failures";
  }
}

// A guardian that cannot be started waits from its first failure on; a success starts afresh.
TEST(Backoff, EachFailureWaitsFromItsOwnTickAndASuccessClearsIt) {
  Backoff backoff;
  EXPECT_TRUE(backoff.Due(0));
  backoff.Failed(50'000);
  EXPECT_FALSE(backoff.Due(50'999));
  EXPECT_TRUE(backoff.Due(51'000));
  backoff.Failed(51'000);
  EXPECT_FALSE(backoff.Due(52'999));
  EXPECT_TRUE(backoff.Due(53'000));
  backoff.Succeeded();
  EXPECT_EQ(backoff.failures, 0);
  EXPECT_TRUE(backoff.Due(53'000));
  backoff.Failed(60'000);
  EXPECT_FALSE(backoff.Due(60'999)) << "a success left its count behind";
  EXPECT_TRUE(backoff.Due(61'000));
}

// The lock's failed starts: the first is tried again at once, from the one that gives up on it
// the pause grows with each from one second up to a minute.
TEST(Backoff, TheLocksFirstFailedStartIsFreeAndThePausesGrowAfterIt) {
  Backoff backoff;
  backoff.Failed(10'000, kFailedStartsToGiveUp - 1);
  EXPECT_TRUE(backoff.Due(10'000));
  std::uint64_t previous = 0;
  for (std::uint64_t now = 10'000; backoff.failures < 40; now = backoff.notBefore) {
    backoff.Failed(now, kFailedStartsToGiveUp - 1);
    const std::uint64_t pause = backoff.notBefore - now;
    EXPECT_GE(pause, previous) << backoff.failures;
    if (backoff.failures == kFailedStartsToGiveUp) {
      EXPECT_EQ(pause, 1000u);
    } else if (backoff.failures == kFailedStartsToGiveUp + 3) {
      EXPECT_EQ(pause, 8000u);
    }
    previous = pause;
  }
  EXPECT_EQ(previous, 60000u);
}

// The lock that cannot come back: Windows' own lock is asked from the second failed start in a
// row on, at each one while it cannot be had, and the lock is started again after each pause; a
// lock that was killed in between starts the count again.
TEST(LockStartsRule, WindowsLockIsAskedFromTheSecondFailedStartInARow) {
  const struct {
    bool failed;
    std::uint64_t at;
    bool asksWindows;
    std::uint64_t dueAt;
  } steps[] = {
      {true, 10'000, false, 10'000},  // the first failed start is tried again at once
      {true, 10'000, true, 11'000},  {true, 11'000, true, 13'000}, {true, 13'000, true, 17'000},
      {false, 20'000, false, 0},  // killed, not a failed start: the count starts again
      {true, 30'000, false, 30'000}, {true, 30'000, true, 31'000},
  };
  Backoff lockStarts;
  for (const auto& step : steps) {
    EXPECT_EQ(CountLockStart(lockStarts, step.failed, step.at), step.asksWindows)
        << "at " << step.at << ", " << lockStarts.failures << " failed starts";
    EXPECT_EQ(lockStarts.notBefore, step.dueAt) << "at " << step.at;
  }
}

}  // namespace
}  // namespace mv::app
