// What every reader of the settings file does with every value, as one table.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "store/decisions.hpp"

namespace mv::store {
namespace {

// Each decision's result as a word, so that the readers of every type share one table.
template <class Action>
std::string Name(Action action, std::initializer_list<std::pair<Action, const char*>> names) {
  for (const auto& [value, name] : names) {
    if (value == action) return name;
  }
  return "?";
}

std::string Word(std::optional<std::int16_t> v) { return v ? std::to_string(*v) : "keep"; }
std::string Word(std::optional<std::int32_t> v) { return v ? std::to_string(*v) : "keep"; }
std::string Word(StartAction a) {
  return Name(a, {{StartAction::ShowLockScreen, "lock screen"},
                  {StartAction::ShowSettings, "settings dialog"}});
}
std::string Word(SysLockAction a) {
  return Name(a, {{SysLockAction::LockOn, "lock on"}, {SysLockAction::Nothing, "nothing"}});
}
std::string Word(TaskLogAction a) {
  return Name(a, {{TaskLogAction::Nothing, "nothing"},
                  {TaskLogAction::TimerOff, "timer off"},
                  {TaskLogAction::LogAndTimerOn, "log, timer on"}});
}
std::string Word(CursorAction a) {
  return Name(a, {{CursorAction::Nothing, "nothing"},
                  {CursorAction::Hide, "hide"},
                  {CursorAction::Show, "show"}});
}
std::string Word(const std::string& word) { return word; }
std::string Word(ButtonAction a) {
  return Name(a, {{ButtonAction::Keep, "keep"},
                  {ButtonAction::Disable, "disable"},
                  {ButtonAction::Enable, "enable"}});
}

std::string Word(RestartAction a) {
  return Name(a, {{RestartAction::Relock, "relock"}, {RestartAction::Nothing, "nothing"}});
}
std::string Word(FailureReportAction a) {
  return Name(a, {{FailureReportAction::Tell, "tell"}, {FailureReportAction::Quiet, "quiet"}});
}

using Reader = std::function<std::string(std::string_view)>;

template <class F>
Reader Of(F f) {
  return [f](std::string_view text) { return Word(f(text)); };
}

const std::map<std::string, Reader>& Readers() {
  static const std::map<std::string, Reader> readers = {
      {"main load box", Of(CheckBoxFromSetting)},
      {"main load cursor images", Of(CursorImagesFromSetting)},
      {"main load slider", Of(SliderFromSetting)},
      {"main start", Of(StartFromSetting)},
      {"lock sys", Of(SysLockOnActivation)},
      {"lock tasklog", Of(TaskLogOnActivation)},
      {"lock cursor", Of(CursorOnActivation)},
      {"lock style", Of([](std::string_view t) {
         const std::optional<int> style = StyleOnActivation(t, 5);
         return style ? "style " + std::to_string(*style) : std::string("none");
       })},
      {"login opening", Of(CancelButtonOnLoginOpening)},
      {"login cancel", Of(CursorOnLoginCancel)},
      {"unlock report", Of(FailuresAfterUnlock)},
      {"main load show failures",
       Of([](std::string_view t) { return std::optional(ShowFailuresBoxFromSetting(t)); })},
      {"lock restart", Of(RestartOnLock)},
      {"main load relock",
       Of([](std::string_view t) { return std::optional(RelockBoxFromSetting(t)); })},
  };
  return readers;
}

struct Row {
  const char* reader;
  const char* key;
  const char* text;
  const char* outcome;
};

// Where a reader goes on past a failing step, a text that is not a number takes the first tested
// number's branch and a hand-over to a control is skipped; where it stops, nothing changes.
const Row kTable[] = {
    // The settings dialog's load steps hand the rounded number to a check box (0, 1, 2 only).
    {"main load box", "SysLock", "0", "0"},
    {"main load box", "SysLock", "1", "1"},
    {"main load box", "SysLock", "2", "2"},
    {"main load box", "SysLock", "3", "keep"},
    {"main load box", "SysLock", "-1", "keep"},
    {"main load box", "TaskLog", "<no value>", "keep"},
    {"main load box", "TaskLog", "abc", "keep"},
    {"main load box", "Cancel", "", "keep"},
    {"main load box", "Cancel", "01", "1"},
    {"main load box", "Setup", "1.0", "1"},
    {"main load box", "Setup", "1.5", "2"},
    {"main load box", "Setup", "2.5", "2"},
    {"main load box", "Setup", "0.4", "0"},
    {"main load box", "Setup", "70000", "keep"},
    // "Cursor" first sets the preview's two cursor images: a numeric test, no rounding.
    {"main load cursor images", "Cursor", "0", "hide"},
    {"main load cursor images", "Cursor", "1", "show"},
    {"main load cursor images", "Cursor", "2", "nothing"},
    {"main load cursor images", "Cursor", "7", "nothing"},
    {"main load cursor images", "Cursor", "0.4", "nothing"},
    {"main load cursor images", "Cursor", "<no value>", "hide"},
    {"main load cursor images", "Cursor", "abc", "hide"},
    {"main load cursor images", "Cursor", "01", "show"},
    {"main load cursor images", "Cursor", "1.0", "show"},
    // The slider takes any 32-bit number; its range is the dialog's business.
    {"main load slider", "Style", "0", "0"},
    {"main load slider", "Style", "1", "1"},
    {"main load slider", "Style", "2", "2"},
    {"main load slider", "Style", "9", "9"},
    {"main load slider", "Style", "3.5", "4"},
    {"main load slider", "Style", "<no value>", "keep"},
    {"main load slider", "Style", "01", "1"},
    {"main load slider", "Style", "1.0", "1"},
    // The start decision stops at a failing step.
    {"main start", "Setup", "0", "lock screen"},
    {"main start", "Setup", "00", "lock screen"},
    {"main start", "Setup", "-0", "lock screen"},
    {"main start", "Setup", "1", "settings dialog"},
    {"main start", "Setup", "2", "settings dialog"},
    {"main start", "Setup", "7", "settings dialog"},
    {"main start", "Setup", "0.4", "settings dialog"},
    {"main start", "Setup", "<no value>", "settings dialog"},
    {"main start", "Setup", "abc", "settings dialog"},
    {"main start", "Setup", "01", "settings dialog"},
    {"main start", "Setup", "1.0", "settings dialog"},
    // The lock screen's activation goes on past a failing step.
    {"lock sys", "SysLock", "0", "nothing"},
    {"lock sys", "SysLock", "1", "lock on"},
    {"lock sys", "SysLock", "2", "nothing"},
    {"lock sys", "SysLock", "<no value>", "lock on"},
    {"lock sys", "SysLock", "01", "lock on"},
    {"lock sys", "SysLock", "1.0", "lock on"},
    {"lock tasklog", "TaskLog", "0", "timer off"},
    {"lock tasklog", "TaskLog", "1", "log, timer on"},
    {"lock tasklog", "TaskLog", "2", "nothing"},
    {"lock tasklog", "TaskLog", "5", "nothing"},
    {"lock tasklog", "TaskLog", "<no value>", "timer off"},
    {"lock tasklog", "TaskLog", "01", "log, timer on"},
    {"lock tasklog", "TaskLog", "1.0", "log, timer on"},
    {"lock cursor", "Cursor", "0", "hide"},
    {"lock cursor", "Cursor", "1", "show"},
    {"lock cursor", "Cursor", "2", "nothing"},
    {"lock cursor", "Cursor", "-1", "nothing"},
    {"lock cursor", "Cursor", "<no value>", "hide"},
    {"lock cursor", "Cursor", "01", "show"},
    {"lock cursor", "Cursor", "1.0", "show"},
    {"lock style", "Style", "0", "none"},
    {"lock style", "Style", "1", "style 1"},
    {"lock style", "Style", "2", "style 2"},
    {"lock style", "Style", "3", "style 3"},
    {"lock style", "Style", "4", "style 4"},
    {"lock style", "Style", "5", "style 5"},
    {"lock style", "Style", "6", "none"},
    {"lock style", "Style", "9", "none"},
    {"lock style", "Style", "4.5", "none"},
    {"lock style", "Style", "<no value>", "style 1"},
    {"lock style", "Style", "letters", "style 1"},
    {"lock style", "Style", "01", "style 1"},
    {"lock style", "Style", "1.0", "style 1"},
    // The unlock dialog's opening stops at a failing step.
    {"login opening", "Cancel", "0", "disable"},
    {"login opening", "Cancel", "1", "enable"},
    {"login opening", "Cancel", "2", "keep"},
    {"login opening", "Cancel", "3", "keep"},
    {"login opening", "Cancel", "<no value>", "keep"},
    {"login opening", "Cancel", "letters", "keep"},
    {"login opening", "Cancel", "01", "enable"},
    {"login opening", "Cancel", "1.0", "enable"},
    // The unlock dialog's Cancel button goes on past a failing step.
    {"login cancel", "Cursor", "0", "hide"},
    {"login cancel", "Cursor", "1", "show"},
    {"login cancel", "Cursor", "2", "nothing"},
    {"login cancel", "Cursor", "8", "nothing"},
    {"login cancel", "Cursor", "", "hide"},
    {"login cancel", "Cursor", "01", "show"},
    {"login cancel", "Cursor", "1.0", "show"},
    // After the right password, the failed attempts are told unless "ShowFailures" is 0; the
    // settings dialog's box shows the same.
    {"unlock report", "ShowFailures", "0", "quiet"},
    {"unlock report", "ShowFailures", "00", "quiet"},
    {"unlock report", "ShowFailures", "0.4", "tell"},
    {"unlock report", "ShowFailures", "1", "tell"},
    {"unlock report", "ShowFailures", "2", "tell"},
    {"unlock report", "ShowFailures", "<no value>", "tell"},
    {"unlock report", "ShowFailures", "off", "tell"},
    {"main load show failures", "ShowFailures", "0", "0"},
    {"main load show failures", "ShowFailures", "1", "1"},
    {"main load show failures", "ShowFailures", "2", "1"},
    {"main load show failures", "ShowFailures", "<no value>", "1"},
    {"main load show failures", "ShowFailures", "abc", "1"},
    // As the lock comes up, the next sign-in locks too unless "RelockAfterRestart" is 0: a text
    // that is not a number locks, as no value does.
    {"lock restart", "RelockAfterRestart", "0", "nothing"},
    {"lock restart", "RelockAfterRestart", "00", "nothing"},
    {"lock restart", "RelockAfterRestart", "1", "relock"},
    {"lock restart", "RelockAfterRestart", "2", "relock"},
    {"lock restart", "RelockAfterRestart", "<no value>", "relock"},
    {"lock restart", "RelockAfterRestart", "", "relock"},
    {"lock restart", "RelockAfterRestart", "off", "relock"},
    {"main load relock", "RelockAfterRestart", "0", "0"},
    {"main load relock", "RelockAfterRestart", "1", "1"},
    {"main load relock", "RelockAfterRestart", "<no value>", "1"},
    {"main load relock", "RelockAfterRestart", "abc", "1"},
};

TEST(ReaderDecisions, EveryReaderEveryValue) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(std::string(row.reader) + " / " + row.key + " = \"" + row.text + "\"");
    const auto reader = Readers().find(row.reader);
    ASSERT_NE(reader, Readers().end());
    EXPECT_EQ(reader->second(row.text), row.outcome);
  }
}

}  // namespace
}  // namespace mv::store
