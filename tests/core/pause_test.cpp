// The pause after wrong passwords, and the record of the failures as it lies in shared memory.
#include <gtest/gtest.h>

#include <cstring>

#include "lock/pause_math.hpp"

namespace mv::lock {
namespace {

TEST(Pause, TableOfFailuresInARow) {
  const struct {
    std::uint32_t failure, pauseMs;
  } table[] = {{0, 0},       {1, 0},
               {2, 0},       {3, 0},
               {4, 1000},    {5, 2000},
               {6, 4000},    {7, 8000},
               {8, 16000},   {9, 30000},
               {10, 30000},  {40, 30000},
               {100, 30000}, {UINT32_MAX, 30000}};
  for (const auto& row : table) {
    EXPECT_EQ(PauseAfterFailure(row.failure), row.pauseMs) << "failure " << row.failure;
  }
}

TEST(Pause, EachFailureStartsItsPauseAtItsOwnTick) {
  FailureRecord record;
  std::uint64_t tick = 5000;
  for (std::uint32_t n = 1; n <= 12; ++n) {
    tick += 100'000;
    RecordFailure(record, tick, 1000 + n);
    EXPECT_EQ(record.failures, n);
    EXPECT_EQ(PauseLeft(record, tick), PauseAfterFailure(n)) << "failure " << n;
    if (PauseAfterFailure(n) > 0) {
      EXPECT_EQ(PauseLeft(record, tick + PauseAfterFailure(n) - 1), 1u);
    }
    EXPECT_EQ(PauseLeft(record, tick + PauseAfterFailure(n)), 0u);
  }
  EXPECT_EQ(record.first, 1001u);
  EXPECT_EQ(record.last, 1012u);
}

TEST(Pause, CountdownLineCountsWholeSecondsUp) {
  EXPECT_EQ(PauseLine(30000), "Next try in 30 seconds");
  EXPECT_EQ(PauseLine(29999), "Next try in 30 seconds");
  EXPECT_EQ(PauseLine(2000), "Next try in 2 seconds");
  EXPECT_EQ(PauseLine(1001), "Next try in 2 seconds");
  EXPECT_EQ(PauseLine(1000), "Next try in 1 second");
  EXPECT_EQ(PauseLine(1), "Next try in 1 second");
}

// A record handed to a lock brought back never waits less than it must, and never for ever.
TEST(Pause, ResumedRecordKeepsWhatIsLeftAndNeverMoreThanTheWholePause) {
  FailureRecord record;
  for (int i = 0; i < 6; ++i) RecordFailure(record, 10'000, 7);  // 6th: 4 s from tick 10 000
  EXPECT_EQ(Resumed(record, 11'500), record);
  EXPECT_EQ(PauseLeft(Resumed(record, 11'500), 11'500), 2500u);
  EXPECT_EQ(PauseLeft(Resumed(record, 20'000), 20'000), 0u);
  // The system restarted (its tick count is small again), or the end is damaged: the whole pause
  // of the count, from now.
  const FailureRecord afterRestart = Resumed(record, 300);
  EXPECT_EQ(PauseLeft(afterRestart, 300), 4000u);
  EXPECT_EQ(PauseLeft(afterRestart, 4300), 0u);
  EXPECT_EQ(afterRestart.failures, 6u);

  EXPECT_EQ(PauseLeft(Unknown(50), 50), kLongestPause);
  EXPECT_EQ(PauseLeft(Unknown(50), 50 + kLongestPause), 0u);
  // Failures after a lost record cost the longest pause and never pass for the first ones.
  FailureRecord lost = Unknown(50);
  RecordFailure(lost, 40'000, 9);
  EXPECT_EQ(PauseLeft(lost, 40'000), kLongestPause);
  EXPECT_EQ(lost.first, 0u);
  EXPECT_EQ(lost.last, 9u);
}

TEST(FailureBlock, StoresAndLoadsTheRecordInTurnsOfTwoSlots) {
  FailureBlock block{};
  EXPECT_EQ(Load(block), std::nullopt) << "zeros are not a record";
  Clear(block);
  EXPECT_EQ(Load(block), FailureRecord{});
  const FailureRecord one{4, 0x1'0000'0005ull, 0x0123'4567'89AB'CDEFull, 0xFEDC'BA98'7654'3210ull};
  Store(block, one);
  EXPECT_EQ(Load(block), one);
  const std::uint32_t slot = block.current;
  FailureRecord two = one;
  RecordFailure(two, 99, 100);
  Store(block, two);
  EXPECT_NE(block.current, slot);
  EXPECT_EQ(Load(block), two);
}

// A kill in the middle of a write leaves the current slot whole; damage to it reads as no record.
TEST(FailureBlock, AHalfWrittenSlotIsNeverReadAndDamageIsSeen) {
  FailureBlock block{};
  Clear(block);
  const FailureRecord kept{5, 12'000, 1, 2};
  Store(block, kept);
  block.slots[block.current ^ 1][0] = 77;  // the next write, cut short
  block.slots[block.current ^ 1][3] = 1;
  EXPECT_EQ(Load(block), kept);

  for (std::size_t word = 0; word < kRecordWords; ++word) {
    FailureBlock damaged = block;
    damaged.slots[damaged.current][word] ^= 0x100;
    EXPECT_EQ(Load(damaged), std::nullopt) << "word " << word;
  }
}

TEST(FailureReport, CountTimesAndWhereTheyAreListed) {
  EXPECT_EQ(FailureReport(5, "12/22/2026 1:05:09 PM", "12/22/2026 1:07:40 PM",
                          "C:\\Users\\me\\incorrect.txt"),
            "5 attempts to unlock failed while the screen was locked.\n\n"
            "First: 12/22/2026 1:05:09 PM\nLast: 12/22/2026 1:07:40 PM\n\n"
            "Each is listed in\nC:\\Users\\me\\incorrect.txt");
  EXPECT_EQ(FailureReport(1, "12/22/2026 1:05:09 PM", "12/22/2026 1:05:09 PM", "D:\\incorrect.txt"),
            "1 attempt to unlock failed while the screen was locked.\n\n"
            "At: 12/22/2026 1:05:09 PM\n\nIt is listed in\nD:\\incorrect.txt");
  EXPECT_NE(FailureReport(9, "", "", "D:\\incorrect.txt").find("lost"), std::string::npos);
}

}  // namespace
}  // namespace mv::lock
