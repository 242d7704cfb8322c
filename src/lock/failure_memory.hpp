#pragma once
// The failed attempts of this lock, kept where a kill of the lock does not lose them: in memory
// that the lock shares with its guardians, a section without a name that only the program's own
// processes hold (handed on by inheritance, as the guardians' roll is). The lock that a guardian
// brings back maps the same memory and goes on with the count and the pause. Beside them lies the
// stored password as the first lock read it, scrambled as the password file holds it: a lock
// brought back compares with that, whatever became of the file meanwhile.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/handles_win.hpp"
#include "lock/pause_math.hpp"

namespace mv::lock {

class FailureMemory {
 public:
  FailureMemory() { Clear(local_); }
  FailureMemory(const FailureMemory&) = delete;
  FailureMemory& operator=(const FailureMemory&) = delete;
  ~FailureMemory() { Reset(); }

  // The first lock of a run: a record of no failure, and the password it read (scrambled). Nothing
  // when there is a record already.
  void Start(std::string_view scrambledPassword);
  // A lock brought back: the record behind the section its guardian handed over (a handle this
  // process inherited). One that cannot be read fails closed: the longest pause, from now.
  void Resume(std::uint32_t section);
  // For a guardian to inherit; null when the memory could not be made.
  HANDLE Section() const { return section_.Get(); }

  // The password the first lock read, as a lock brought back was handed it; nullopt when none was
  // handed over whole.
  const std::optional<std::string>& HandedPassword() const { return handedPassword_; }

  FailureRecord Read();
  void Write(const FailureRecord& record);

  // Forgets the record and lets the memory go, as the end of the process does.
  void Reset();

 private:
  // The record in the shared memory, or in this process's own where there is none.
  FailureBlock& Block();

  base::KernelHandle section_;
  base::MappedView view_;
  // Where the record lives when no shared memory could be made: this process alone.
  FailureBlock local_{};
  bool started_ = false;
  std::optional<std::string> handedPassword_;
};

}  // namespace mv::lock
