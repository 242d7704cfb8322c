#pragma once
// A test seam's stand-in, in force for as long as the object lives. The value it replaced comes
// back when it goes, so no test leaves its stand-in behind for the next one, whatever way it ends.
#include <utility>

namespace mv::base {

template <typename T>
class ScopedOverride {
 public:
  ScopedOverride(T& slot, T value)
      : slot_(slot), previous_(std::exchange(slot, std::move(value))) {}
  ~ScopedOverride() { slot_ = std::move(previous_); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  T& slot_;
  T previous_;
};

}  // namespace mv::base
