#include "ui/timer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/diagnostic.hpp"
#include "ui/tick_clock.hpp"

namespace mv::ui {
namespace {

// The timers that are on; a handful at most.
std::vector<Timer*>& Running() {
  static std::vector<Timer*> running;
  return running;
}

struct TickerEntry {
  UINT_PTR id;
  Ticker* ticker;
};
std::vector<TickerEntry>& Tickers() {
  static std::vector<TickerEntry> tickers;
  return tickers;
}

UINT_PTR NextTickerId() {
  static UINT_PTR next = 0;
  return ++next;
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

Ticker::Ticker(UINT intervalMs, std::function<void()> onTick)
    : timer_(NextTickerId(), intervalMs), onTick_(std::move(onTick)) {
  Tickers().push_back({timer_.Id(), this});
}

Ticker::~Ticker() {
  Stop();
  auto& tickers = Tickers();
  tickers.erase(std::remove_if(tickers.begin(), tickers.end(),
                               [this](const TickerEntry& e) { return e.ticker == this; }),
                tickers.end());
}

LRESULT CALLBACK Ticker::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_TIMER) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (!Timer::TakeDueTick(hwnd, wParam)) return 0;
  for (const TickerEntry& entry : Tickers()) {
    if (entry.id == wParam && entry.ticker->onTick_) {
      // A copy: the handler may stop or destroy its ticker.
      const std::function<void()> onTick = entry.ticker->onTick_;
      onTick();
      break;
    }
  }
  return 0;
}

namespace {

// The hidden window the tickers tick on: a message-only window, made once and kept.
HWND TickWindow(WNDPROC proc) {
  static HWND window = nullptr;
  if (window && IsWindow(window)) return window;
  constexpr wchar_t kClass[] = L"MurkveilTicks";
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = kClass;
  if (!RegisterClassEx(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    base::LogFailure("timers: RegisterClassEx", "MurkveilTicks");
    return nullptr;
  }
  window = CreateWindowEx(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          GetModuleHandle(nullptr), nullptr);
  if (!window) base::LogFailure("timers: CreateWindowEx of the hidden window");
  return window;
}

}  // namespace

bool Ticker::Start() {
  const HWND window = TickWindow(Proc);
  if (!window) return false;
  timer_.SetEnabled(window, true);
  if (!timer_.Enabled()) base::LogFailure("timers: SetTimer");
  return timer_.Enabled();
}

void Ticker::Stop() {
  if (!timer_.Enabled()) return;
  timer_.SetEnabled(TickWindow(Proc), false);
}

}  // namespace mv::ui
