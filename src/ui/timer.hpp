#pragma once
// A window's timer: an interval and an on/off switch; its ticks arrive as WM_TIMER with its id.
#include <windows.h>

namespace mv::ui {

class Timer {
 public:
  Timer(UINT_PTR id, UINT intervalMs) : id_(id), interval_(intervalMs) {}

  UINT_PTR Id() const { return id_; }
  bool Enabled() const { return enabled_; }
  // Switching on a running timer keeps its rhythm.
  void SetEnabled(HWND owner, bool on) {
    if (on == enabled_ || !owner) return;
    enabled_ = on ? SetTimer(owner, id_, interval_, nullptr) != 0 : (KillTimer(owner, id_), false);
  }
  // Runs from now on at this interval, whether it ran before or not.
  void Restart(HWND owner, UINT intervalMs) {
    if (!owner) return;
    interval_ = intervalMs;
    enabled_ = SetTimer(owner, id_, interval_, nullptr) != 0;
  }
  // The window is gone, and its timers with it.
  void Forget() { enabled_ = false; }

 private:
  UINT_PTR id_;
  UINT interval_;
  bool enabled_ = false;
};

}  // namespace mv::ui
