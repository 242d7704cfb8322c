#include "store/decisions.hpp"

#include <initializer_list>
#include <utility>

#include "store/number.hpp"

namespace mv::store {
namespace {

enum class NotANumber { FirstBranch, Otherwise };

// The numbers a reader tests, in its order, and what each gives.
template <class Action>
Action Decide(std::string_view text, std::initializer_list<std::pair<double, Action>> branches,
              Action otherwise, NotANumber notANumber) {
  const auto number = ParseNumber(text);
  if (!number) return notANumber == NotANumber::FirstBranch ? branches.begin()->second : otherwise;
  for (const auto& [value, action] : branches) {
    if (*number == value) return action;
  }
  return otherwise;
}

}  // namespace

std::optional<std::int16_t> CheckBoxFromSetting(std::string_view text) {
  const auto value = ToInt16(text);
  if (value && *value >= 0 && *value <= 2) return value;
  return std::nullopt;
}

CursorAction CursorImagesFromSetting(std::string_view text) { return CursorOnActivation(text); }

std::optional<std::int32_t> SliderFromSetting(std::string_view text) { return ToInt32(text); }

StartAction StartFromSetting(std::string_view text) {
  return Decide(text, {{0, StartAction::ShowLockScreen}}, StartAction::ShowSettings,
                NotANumber::Otherwise);
}

SysLockAction SysLockOnActivation(std::string_view text) {
  return Decide(text, {{1, SysLockAction::LockOn}}, SysLockAction::Nothing,
                NotANumber::FirstBranch);
}

TaskLogAction TaskLogOnActivation(std::string_view text) {
  return Decide(text, {{0, TaskLogAction::TimerOff}, {1, TaskLogAction::LogAndTimerOn}},
                TaskLogAction::Nothing, NotANumber::FirstBranch);
}

CursorAction CursorOnActivation(std::string_view text) {
  return Decide(text, {{0, CursorAction::Hide}, {1, CursorAction::Show}}, CursorAction::Nothing,
                NotANumber::FirstBranch);
}

CursorAction CursorOnLoginCancel(std::string_view text) { return CursorOnActivation(text); }

std::optional<int> StyleOnActivation(std::string_view text, int count) {
  const auto number = ParseNumber(text);
  if (!number) return 1;
  for (int style = 1; style <= count; ++style) {
    if (*number == style) return style;
  }
  return std::nullopt;
}

ButtonAction CancelButtonOnLoginOpening(std::string_view text) {
  return Decide(text, {{0, ButtonAction::Disable}, {1, ButtonAction::Enable}}, ButtonAction::Keep,
                NotANumber::Otherwise);
}

FailureReportAction FailuresAfterUnlock(std::string_view text) {
  return Decide(text, {{0, FailureReportAction::Quiet}}, FailureReportAction::Tell,
                NotANumber::Otherwise);
}

std::int16_t ShowFailuresBoxFromSetting(std::string_view text) {
  return FailuresAfterUnlock(text) == FailureReportAction::Tell ? 1 : 0;
}

RestartAction RestartOnLock(std::string_view text) {
  return Decide(text, {{0, RestartAction::Nothing}}, RestartAction::Relock, NotANumber::Otherwise);
}

std::int16_t RelockBoxFromSetting(std::string_view text) {
  return RestartOnLock(text) == RestartAction::Relock ? 1 : 0;
}

}  // namespace mv::store
