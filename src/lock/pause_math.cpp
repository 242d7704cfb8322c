#include "lock/pause_math.hpp"

#include <algorithm>
#include <atomic>

namespace mv::lock {
namespace {

// The first failure whose pause is the longest one: 1 s doubled five times is past 30 s.
constexpr std::uint32_t kFirstLongest = kFreeFailures + 6;

std::uint32_t Low(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t High(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }
std::uint64_t Join(std::uint32_t low, std::uint32_t high) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// FNV-1a over the words: a block of zeros, or of any other damage, does not check.
std::uint32_t Check(const RecordWords& words) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i + 1 < kRecordWords; ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash = (hash ^ ((words[i] >> shift) & 0xFF)) * 16777619u;
    }
  }
  return hash;
}

RecordWords Encode(const FailureRecord& r) {
  RecordWords words{r.failures,    Low(r.pauseEnds), High(r.pauseEnds), Low(r.first),
                    High(r.first), Low(r.last),      High(r.last),      0};
  words[kRecordWords - 1] = Check(words);
  return words;
}

}  // namespace

std::uint32_t PauseAfterFailure(std::uint32_t failures) {
  if (failures <= kFreeFailures) return 0;
  if (failures >= kFirstLongest) return kLongestPause;
  return std::min(1000u << (failures - kFreeFailures - 1), kLongestPause);
}

void RecordFailure(FailureRecord& record, std::uint64_t nowTick, std::uint64_t nowTime) {
  if (record.failures < UINT32_MAX) ++record.failures;
  // Only the first of a count that is known: after a lost record it stays unknown.
  if (record.failures == 1) record.first = nowTime;
  record.last = nowTime;
  record.pauseEnds = nowTick + PauseAfterFailure(record.failures);
}

std::uint32_t PauseLeft(const FailureRecord& record, std::uint64_t nowTick) {
  if (record.pauseEnds <= nowTick) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(record.pauseEnds - nowTick, kLongestPause));
}

FailureRecord Resumed(FailureRecord record, std::uint64_t nowTick) {
  const std::uint32_t whole = PauseAfterFailure(record.failures);
  if (record.pauseEnds > nowTick && record.pauseEnds - nowTick > whole) {
    record.pauseEnds = nowTick + whole;
  }
  return record;
}

FailureRecord Unknown(std::uint64_t nowTick) {
  FailureRecord record;
  record.failures = kFirstLongest;
  record.pauseEnds = nowTick + kLongestPause;
  return record;
}

std::string PauseLine(std::uint32_t leftMs) {
  const std::uint32_t seconds = (leftMs + 999) / 1000;
  return "Next try in " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

void Store(FailureBlock& block, const FailureRecord& record) {
  std::atomic_ref<std::uint32_t> current(block.current);
  const std::uint32_t next = (current.load(std::memory_order_acquire) & 1) ^ 1;
  block.slots[next] = Encode(record);
  current.store(next, std::memory_order_release);
}

std::optional<FailureRecord> Load(const FailureBlock& block) {
  std::atomic_ref<std::uint32_t> current(const_cast<std::uint32_t&>(block.current));
  const RecordWords& w = block.slots[current.load(std::memory_order_acquire) & 1];
  if (w[kRecordWords - 1] != Check(w)) return std::nullopt;
  return FailureRecord{w[0], Join(w[1], w[2]), Join(w[3], w[4]), Join(w[5], w[6])};
}

void Clear(FailureBlock& block) {
  block.current = 0;
  block.slots[0] = block.slots[1] = Encode({});
}

std::string FailureReport(std::uint32_t failures, const std::string& first, const std::string& last,
                          const std::string& logPath) {
  if (first.empty()) {
    // The record was lost with a lock that was ended by force: the log still holds every line.
    return "Attempts to unlock failed while the screen was locked; how many was lost when the "
           "lock was ended by force.\n\nThey are listed in\n" +
           logPath;
  }
  if (failures == 1) {
    return "1 attempt to unlock failed while the screen was locked.\n\nAt: " + first +
           "\n\nIt is listed in\n" + logPath;
  }
  return std::to_string(failures) +
         " attempts to unlock failed while the screen was locked.\n\nFirst: " + first +
         "\nLast: " + last + "\n\nEach is listed in\n" + logPath;
}

}  // namespace mv::lock
