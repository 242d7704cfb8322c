#include "ui/timer.hpp"

#include <algorithm>
#include <vector>

#include "ui/tick_clock.hpp"

namespace mv::ui {
namespace {

// The timers that are on; a handful at most.
std::vector<Timer*>& Running() {
  static std::vector<Timer*> running;
  return running;
}

}  // namespace

void Timer::SetEnabled(HWND owner, bool on) {
  if (on == enabled_ || !owner) return;
  if (!on) {
    KillTimer(owner, id_);
    Forget();
    return;
  }
  if (SetTimer(owner, id_, interval_, nullptr)) Started(owner);
}

void Timer::Restart(HWND owner, UINT intervalMs) {
  if (!owner) return;
  interval_ = intervalMs;
  if (SetTimer(owner, id_, interval_, nullptr)) {
    Started(owner);
  } else {
    Forget();
  }
}

void Timer::Forget() {
  enabled_ = false;
  auto& running = Running();
  running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

void Timer::Started(HWND owner) {
  owner_ = owner;
  enabled_ = true;
  due_ = TickNow() + Period();
  auto& running = Running();
  if (std::find(running.begin(), running.end(), this) == running.end()) running.push_back(this);
}

std::uint64_t Timer::Period() const { return std::max<UINT>(interval_, USER_TIMER_MINIMUM); }

Timer* Timer::TakeDueTick(HWND owner, UINT_PTR id) {
  for (Timer* timer : Running()) {
    if (timer->owner_ != owner || timer->id_ != id) continue;
    const std::uint64_t now = TickNow(), period = timer->Period();
    // The system's ticks may read a little early on a coarse clock; a quarter of the interval
    // covers that, and still lets no second tick through in the same interval.
    if (now + period / 4 < timer->due_) return nullptr;
    // A tick that came late (a busy program) is due again on the rhythm, not at once: the system
    // skips the ticks it missed as well.
    timer->due_ += now < timer->due_ ? period : ((now - timer->due_) / period + 1) * period;
    return timer;
  }
  return nullptr;
}

}  // namespace mv::ui
