#pragma once
// Drives the real murkveil.exe from a second process, the way a user does: files in its folder,
// a launch, its windows, keyboard and mouse input, and the pixels on the screen. Plain Win32 only,
// so the same tests run on a Windows machine.
#include <windows.h>

#include "temp_folder.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mv::e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Generous bounds: a slow machine under load still passes, a hang still ends.
inline constexpr Duration kStartTimeout = 20s;
inline constexpr Duration kExitTimeout = 15s;

// Polls until the condition holds or the time is up; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, Duration timeout);
// Polls for the whole span; returns whether the condition held at any poll.
bool HappensWithin(const std::function<bool()>& condition, Duration span);

using testfiles::ChangesBetween;
using testfiles::FolderContent;
using testfiles::TempFolder;

// A program folder holding a copy of murkveil.exe (taken from beside the running test program),
// and a separate, empty folder that the program gets as its current directory.
class ProgramFolder {
 public:
  // The folders' names end with the suffix (a name in any script).
  explicit ProgramFolder(std::string_view suffix = {});
  // Ends every process of the program still running from the folder, guardians included.
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const TempFolder& Folder() const { return folder_; }
  const TempFolder& CurrentDir() const { return currentDir_; }
  std::string ExePath() const;

  // The settings file "vantor.ini" with the section "Murkveil" and these lines, each a whole
  // "key=value" text (so a test can also write malformed lines), ended by CR LF.
  void WriteSettings(const std::vector<std::string>& lines) const;
  void WritePasswordFile(std::string_view bytes) const { folder_.Write("vantor.dat", bytes); }
  void WriteKeyFile(std::string_view bytes) const { folder_.Write("vantor.key", bytes); }
  std::optional<std::string> KeyFile() const { return folder_.Read("vantor.key"); }

 private:
  TempFolder folder_;
  TempFolder currentDir_;
};

// A window's state as another process sees it.
std::string CaptionOf(HWND window);
std::string ClassOf(HWND window);
bool IsShown(HWND window);
RECT RectOf(HWND window);
bool IsTopmost(HWND window);
// The texts of a window's child controls, joined by newlines (a message box's text is among them).
std::string ChildTexts(HWND window);
// The child control whose text is this (a button's caption), or null.
HWND ChildWithText(HWND window, std::string_view text);
// The rectangle of every monitor together.
RECT VirtualScreen();

// Which windows a search accepts.
using WindowMatch = std::function<bool(HWND)>;
WindowMatch WithCaption(std::string caption);
WindowMatch WithClass(std::string className);
WindowMatch Visible(WindowMatch match);
WindowMatch Both(WindowMatch a, WindowMatch b);
WindowMatch Not(WindowMatch match);
// A message box or other standard dialog box of the system.
inline constexpr char kDialogBoxClass[] = "#32770";

// The program's windows.
inline const WindowMatch kSettingsDialog =
    Both(WithCaption("Murkveil"), Not(WithClass(kDialogBoxClass)));
inline const WindowMatch kMessageBox = Both(WithCaption("Murkveil"), WithClass(kDialogBoxClass));
inline const WindowMatch kLockScreenWindow = WithClass("MurkveilLockScreen");

// "left,top - right,bottom", for failure messages.
inline std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A process this test started or follows. It is ended from outside the user's reach (as an
// administrator would: tests/common/outside_kill.hpp) when the object goes, so a failed assertion
// never leaves it running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts the program file with the command line's arguments in this current directory.
  bool Start(const std::string& exe, const std::string& arguments, const std::string& currentDir);
  // Follows a process that something else started.
  bool Attach(DWORD pid);
  // Lets go of the process without ending it.
  void Detach();
  DWORD Pid() const { return pid_; }
  bool Running() const;
  // The exit code, or nullopt when the program is still running at the deadline.
  std::optional<DWORD> WaitForExit(Duration timeout = kExitTimeout) const;
  // Ends the program if it still runs, from outside the user's reach; nothing otherwise.
  void Kill();
  // Waits until the process has handled all its input and waits for more; false at the deadline.
  bool WaitForIdle(Duration timeout = 5s) const;

  // The process's top-level windows, shown or hidden, in the system's z-order.
  std::vector<HWND> Windows() const;
  HWND Find(const WindowMatch& match) const;
  // Waits for a matching window; null when none came before the deadline.
  HWND WaitForWindow(const WindowMatch& match, Duration timeout = kStartTimeout) const;

 private:
  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;
  DWORD pid_ = 0;
  std::vector<int> unixPids_;  // under Wine, once known
};

// One run of murkveil.exe, with the folder's separate current directory.
class Program : public ChildProcess {
 public:
  explicit Program(const ProgramFolder& folder) : folder_(folder) {}

  // The program file of that name in the program folder, with these arguments after its name.
  bool Start(const std::string& arguments = "", const std::string& programFile = "murkveil.exe") {
    return ChildProcess::Start(folder_.Folder().File(programFile), arguments,
                               folder_.CurrentDir().Path());
  }

 private:
  const ProgramFolder& folder_;
};

// The processes running a program file of this folder (the program, its guardian, a lock that
// came back), and the one among them that shows the lock screen now (0 when none does).
std::vector<DWORD> ProcessesIn(const TempFolder& folder);
DWORD LockScreenProcess(const TempFolder& folder);

// The attacker program built with the tests (attacker.cpp): another program on the desktop.
class Attacker : public ChildProcess {
 public:
  // Starts a verb that keeps running (a window of its own) and waits for its window.
  bool Start(const std::string& arguments);
  // Starts a verb and returns at once: for one that sends to this thread's windows.
  bool Launch(const std::string& arguments);
  // Runs a verb to its end; its exit code, or nullopt when it did not end in time.
  static std::optional<DWORD> Run(const std::string& arguments);
};

// A number for the attacker's command line.
inline std::string Arg(HWND window) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

// Watches a program from a thread of its own, every few milliseconds, for as long as it lives:
// whether a matching window ever existed, even one that came and went between the test's steps.
class WindowWatch {
 public:
  WindowWatch(const Program& program, WindowMatch match);
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;
  ~WindowWatch();

  bool Seen() const { return seen_; }

 private:
  std::atomic<bool> seen_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Makes the window the foreground window, as a user's click on it would, and waits until its
// thread has made it the active window with a focus; false when that did not happen in time.
bool BringToForeground(HWND window, Duration timeout = 5s);

// Keyboard input through SendInput, to whatever window has the focus after the target window has
// been brought to the foreground. False when the target could not be brought forward.
bool PressKey(HWND target, WORD virtualKey);
bool PressKeyWithAlt(HWND target, WORD virtualKey);
bool TypeText(HWND target, std::string_view text);
// Types into whatever has the keyboard now, bringing nothing forward. A character of no key goes
// as itself (KEYEVENTF_UNICODE).
bool SendText(std::string_view text);
// Types the text into the box that has the focus of the target's window, as TypeText does, but
// under Wine on the X server's keyboard (xdotool), as a user's keys come, and returns once it is
// all in the box.
bool TypeOnKeyboard(HWND target, std::string_view text);
// How much a password box holds as another program sees it without reading the text (which the
// box refuses): the place of its caret, in UTF-16 units, which is the text's length while the
// caret stands at its end, where typing leaves it. Nullopt when the caret is not in the box.
std::optional<DWORD_PTR> TypedLength(HWND box);
// Presses and lets go of the keys in turn, `times` over, a pause after each, into whatever has the
// keyboard. Under Wine the keys come from the X server (xdotool), as a real keyboard's do: those
// take another way into Wine than SendInput's.
bool PressKeysFast(const std::vector<WORD>& keys, int times, Duration pause);

// Mouse input through SendInput, in screen pixels.
void MoveMouse(POINT screen);
void ClickAt(POINT screen);
void RightClickAt(POINT screen);
// Clicks a point of a window as a user would: its window brought to the foreground first, and
// refused (false) when something else stays at that point. A user clicks what the screen shows: a
// window that steps in front for a moment (the lock, taking the top back after a change of
// foreground, lifts itself above its unlock dialog for a few milliseconds) is waited out.
bool ClickAt(HWND window, POINT screen);
// Clicks the centre of a window (a child control) that way.
bool ClickOn(HWND control);
// A point of the window's frame where the system reports this hit-test code (HTCLOSE: its close
// box), searched along its caption; nullopt when there is none.
std::optional<POINT> FramePoint(HWND window, LRESULT hitTest);

// Messages from this (another) process.
void PostClose(HWND window);
void PostSysCommand(HWND window, WPARAM command);

// The colours on the screen, as a user sees them.
class ScreenShot {
 public:
  // A copy of this rectangle of the screen, in screen pixels.
  explicit ScreenShot(RECT area);
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;
  ~ScreenShot();

  bool Ok() const { return bits_ != nullptr; }
  // The colour at a screen point inside the area.
  COLORREF At(POINT screen) const;
  // How many pixels of the area have this colour.
  long Count(COLORREF colour) const;
  long Pixels() const { return static_cast<long>(width_) * height_; }

 private:
  RECT area_{};
  int width_ = 0, height_ = 0;
  HBITMAP bitmap_ = nullptr;
  const std::uint32_t* bits_ = nullptr;
};

COLORREF PixelAt(POINT screen);

struct ColourCount {
  long matching = 0;
  long pixels = 0;
  bool All() const { return pixels > 0 && matching == pixels; }
};
// Waits until every pixel of the area has the colour; the count of the last look.
ColourCount WaitForColour(RECT area, COLORREF colour, Duration timeout = 5s);

}  // namespace mv::e2e
