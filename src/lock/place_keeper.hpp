#pragma once
// How the lock keeps its place against other programs: the lock screen over the whole virtual
// screen, at the top with the keyboard, and "Login" above it. What both windows refuse and mend
// alike is here too.
#include <windows.h>

#include <optional>

#include "lock/lock_flow.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::lock {

// The show commands that minimise a window.
bool Minimises(int showCommand);
// The window-menu commands that move, size, minimise, maximise or restore a window.
bool ChangesPlace(WPARAM command);
// Holds a change of place to this outer rectangle, in the topmost band, whoever asked for it.
void HoldPlace(WINDOWPOS& pos, const RECT& place);
// Whether the window has a region of its own; the program sets none, so any (an empty one too)
// is another program's, and lets what is behind show.
bool HasRegion(HWND window);
// What another program can have done to either window: minimised, maximised, disabled, made a
// child or given a region, or moved or sized off its place.
bool OffPlace(HWND window, const RECT& place);
// Makes a window another program made a child a popup again.
void DropChildStyle(HWND window);
// Undoes a minimise or maximise with this show command, enables it and drops its region.
void Mend(HWND window, int showCommand);
// Answers WM_STYLECHANGING: a change another program sends (layered, click-through, a child,
// disabled) is refused; the program's own repairs come from its own thread and pass.
void RefuseStyleChangeFromOutside(LPARAM lParam);

// Opens a window of the program when needed and places it at the top of the topmost band,
// keeping its place and size. False when that did not work.
bool AlwaysOnTop(ui::Window& window);

// The lock screen's side of it: from the first showing on, the lock screen holds its place and
// takes the top and the keyboard back whatever another program did to it or above it; while it
// closes, it lets go. Sent the messages of its destruction, or made the child of another
// program's window, the run ends for its guardian to bring a fresh lock.
class PlaceKeeper {
 public:
  PlaceKeeper(ui::Window& screen, LockFlow& flow) : screen_(screen), flow_(flow) {}
  PlaceKeeper(const PlaceKeeper&) = delete;
  PlaceKeeper& operator=(const PlaceKeeper&) = delete;
  ~PlaceKeeper() {
    StopWatching();
    DestroyOwnerWindow();
  }

  // The lock screen's owner: a window of this thread, shown off the screen and never activated.
  // Another program's hide of the lock, refused, still makes Wine activate another window, and it
  // picks the hidden window's owner before any window below it: so the activation stays with the
  // lock rather than going to another program's window, which X would then show above the lock.
  // Made when first asked for, as the lock screen is made; gone with the lock screen.
  HWND OwnerWindow() const;

  // A fresh window: nothing held yet.
  void Reset();
  // The program closes the lock screen: from here on it goes where it is sent.
  void Release();

  // Puts the window back over the whole virtual screen, visible, at the top of the topmost band,
  // and takes the keyboard back (to the unlock dialog when it shows). Called on every sign of
  // such a change, and once a second.
  void Reassert();
  // Asks for Reassert as soon as the current handler has returned.
  void RequestReassert();

  // The lock screen's handlers hand these on.
  void OnWindowPosChanging(WINDOWPOS& pos);
  void OnTimer(UINT_PTR id);
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // A slow safety net under the events: a change that none of them reports.
  ui::Timer checkTimer_{3, 1000};

 private:
  // Shown at least once, and not being closed by the program.
  bool Holding() const { return guarding_ && !releasing_; }
  // Whether the window no longer covers the screen as it must.
  bool Displaced() const;
  void NoteHidden();
  void NoteIntrusion();
  bool OtherWindowAbove() const;
  bool OtherProgramInFront() const;
  void TakeKeyboard();
  // Posts the reassert whenever another program's window comes to the foreground or appears.
  void StartWatching();
  void StopWatching();
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child,
                               DWORD, DWORD);
  static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK OnOwnerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void DestroyOwnerWindow();

  ui::Window& screen_;
  LockFlow& flow_;
  bool guarding_ = false;
  bool releasing_ = false;
  // Once another program's window has been its parent, the window cannot be trusted to be on the
  // screen (Wine may have lost it with that window).
  bool adopted_ = false;
  bool reassertPosted_ = false;
  // Checks left at which the lock, hidden by another program a moment ago, is taken off the X
  // server and put back: under load Wine can leave it unmapped while the system counts it shown.
  int remapChecks_ = 0;
  bool remapping_ = false;
  // Checks left at which the focus is set again, so that Wine tells X once more which window takes
  // the keys: another program's foreground request can reach X after the lock took it back.
  int refocusChecks_ = 0;
  HWINEVENTHOOK foreground_ = nullptr;
  HWINEVENTHOOK shown_ = nullptr;
  HHOOK cbt_ = nullptr;
  mutable HWND owner_ = nullptr;
  // A window event callback carries no context of its own: the one keeper whose hooks are in.
  static PlaceKeeper* watching_;
};

}  // namespace mv::lock
