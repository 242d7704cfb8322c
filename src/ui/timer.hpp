#pragma once
// A window's timer: an interval and an on/off switch; its ticks arrive as WM_TIMER with its id.
// Another program can post WM_TIMER too: the window layer runs a tick only for a timer that is on
// and due (TakeDueTick), so the handlers keep the rhythm the program set.
#include <windows.h>

#include <cstdint>
#include <functional>

namespace mv::ui {

class Timer {
 public:
  Timer(UINT_PTR id, UINT intervalMs) : id_(id), interval_(intervalMs) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { Forget(); }

  UINT_PTR Id() const { return id_; }
  bool Enabled() const { return enabled_; }
  // Switching on a running timer keeps its rhythm.
  void SetEnabled(HWND owner, bool on);
  // Runs from now on at this interval, whether it ran before or not.
  void Restart(HWND owner, UINT intervalMs);
  // The window is gone, and its timers with it.
  void Forget();

  // The timer of this window and id when it is on and its tick is due on the tick clock; the tick
  // is then taken, and the next one is due an interval later. Null for a tick the program did not
  // schedule or one that comes early.
  static Timer* TakeDueTick(HWND owner, UINT_PTR id);

 private:
  void Started(HWND owner);
  // The interval the system keeps: none is shorter than USER_TIMER_MINIMUM.
  std::uint64_t Period() const;

  HWND owner_ = nullptr;
  UINT_PTR id_;
  UINT interval_;
  bool enabled_ = false;
  std::uint64_t due_ = 0;  // on the tick clock
};

// A timer that needs no window of its user's (the keyboard block, the check for other locks). Its
// ticks come to a hidden window of the program's own, which no count of open windows includes, as
// WM_TIMER with its id and no callback: the message loop drops every tick that names code to run,
// which a timer callback would. A tick another program posts runs it only when due, as a Timer's.
class Ticker {
 public:
  Ticker(UINT intervalMs, std::function<void()> onTick);
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  ~Ticker();

  // Ticks at its interval from now on; false when the system gives no timer.
  bool Start();
  void Stop();
  bool Running() const { return timer_.Enabled(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  Timer timer_;
  std::function<void()> onTick_;
};

}  // namespace mv::ui
