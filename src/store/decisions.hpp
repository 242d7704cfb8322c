#pragma once
// What each reader of the settings file does with each value. One rule serves every row: a reader
// that goes on past a failing step treats a text that is not a number like the first number it
// tests; a reader that stops at a failing step lets such a text change nothing.
#include <cstdint>
#include <optional>
#include <string_view>

namespace mv::store {

// Settings dialog, load steps: a check box takes 0, 1 or 2; anything else keeps its state.
std::optional<std::int16_t> CheckBoxFromSetting(std::string_view text);

// What a reader of "Cursor" does with a pointer: the system's, or the preview's two images.
enum class CursorAction { Nothing, Hide, Show };
// Settings dialog, load step for "Cursor": the two preview cursor images, before the check box.
CursorAction CursorImagesFromSetting(std::string_view text);

// Settings dialog, load step for "Style": the slider's value (nullopt keeps its position).
std::optional<std::int32_t> SliderFromSetting(std::string_view text);

enum class StartAction { ShowSettings, ShowLockScreen };
// The start decision on "Setup".
StartAction StartFromSetting(std::string_view text);

enum class SysLockAction { Nothing, LockOn };
SysLockAction SysLockOnActivation(std::string_view text);

enum class TaskLogAction { Nothing, TimerOff, LogAndTimerOn };
TaskLogAction TaskLogOnActivation(std::string_view text);

// "Cursor" at the lock screen's activation and at the unlock dialog's Cancel.
CursorAction CursorOnActivation(std::string_view text);
CursorAction CursorOnLoginCancel(std::string_view text);

// "Style" at the lock screen's activation and in a preview: the number of the style to draw, of
// the `count` there are (1 to count). A text that is not a number names the first; nullopt when the
// number names none.
std::optional<int> StyleOnActivation(std::string_view text, int count);

enum class ButtonAction { Keep, Disable, Enable };
// "Cancel" at the unlock dialog's opening.
ButtonAction CancelButtonOnLoginOpening(std::string_view text);

// "ShowFailures" after the right password: only 0 keeps the failed attempts untold; the settings
// dialog's box shows the same (checked when they are told).
enum class FailureReportAction { Tell, Quiet };
FailureReportAction FailuresAfterUnlock(std::string_view text);
std::int16_t ShowFailuresBoxFromSetting(std::string_view text);

// "RelockAfterRestart" as the lock comes up: only 0 leaves the next sign-in without the lock; the
// settings dialog's box shows the same (checked when the lock comes back after a restart).
enum class RestartAction { Relock, Nothing };
RestartAction RestartOnLock(std::string_view text);
std::int16_t RelockBoxFromSetting(std::string_view text);

}  // namespace mv::store
