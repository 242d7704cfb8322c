#pragma once
// Tells the lock screen, by a posted message, whenever another program's window comes to the
// foreground or appears, so that the lock can take the top and the keyboard back at once.
#include <windows.h>

namespace mv::lock {

class CoverGuard {
 public:
  CoverGuard() = default;
  CoverGuard(const CoverGuard&) = delete;
  CoverGuard& operator=(const CoverGuard&) = delete;
  ~CoverGuard() { Stop(); }

  // Posts `message` to `window` on each such event, until Stop. Only one guard runs at a time.
  void Start(HWND window, UINT message);
  void Stop();

 private:
  HWINEVENTHOOK foreground_ = nullptr;
  HWINEVENTHOOK shown_ = nullptr;
};

}  // namespace mv::lock
