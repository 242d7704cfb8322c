#pragma once
// Typed child controls. The notifications a control sends to its container are routed back to
// the control's own object, whose handlers then run; frames pass their children's notifications
// on, so a top-level window routes everything with one call.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/units.hpp"

namespace mv::ui {

// A window's text, the empty text for none.
std::string WindowText(HWND hwnd);

// The dialog font: the system's stand-in for MS Sans Serif 8.25 pt; made once, never freed.
HFONT ControlFont();

// Creates a child control at a twip rectangle of its parent's inner area, in the dialog font.
HWND CreateControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style,
                   TwipRect twips, int id, DWORD exStyle = 0);

class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  // Null before the control is created and after its system window is gone.
  HWND Handle() const;

  // The control's own flag: true for a shown control inside a hidden window too.
  bool Visible() const;
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Moves and sizes the control to a twip rectangle of its container's inner area.
  void Place(TwipRect twips);

  // Virtual: a password box answers only the program's own reads.
  virtual std::string Text() const { return WindowText(Handle()); }
  // Virtual: a text box wipes the old text and runs its change handler, however it is reached.
  virtual void SetText(const std::string& text);

 protected:
  // Creates the system window in the dialog font at a twip rectangle of the container's inner area.
  HWND CreateIn(HWND container, const wchar_t* className, const std::string& text, DWORD style,
                TwipRect twips, int id, DWORD exStyle = 0);
  // A notification about this control that reached a top-level window; nullopt leaves it to the
  // window's default handling.
  virtual std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam);
  // A message to the control's own window, before its class handles it; nullopt hands it to the
  // class.
  virtual std::optional<LRESULT> Intercept(UINT, WPARAM, LPARAM) { return std::nullopt; }
  // The class's own handling of a message, for an Intercept that runs it and adds to it.
  LRESULT CallClass(UINT msg, WPARAM wParam, LPARAM lParam) const;

 private:
  friend std::optional<LRESULT> RouteToControl(UINT msg, WPARAM wParam, LPARAM lParam);
  // Every message of a control's window comes here first. The control is found in a table of the
  // program's own: a window property (and the common controls' subclassing, which keeps its data
  // in one) costs a trip to the window server under Wine at every message.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// Hands WM_COMMAND, WM_NOTIFY, WM_HSCROLL and WM_VSCROLL about a typed control to it. A top-level
// window calls this first in its message handler.
std::optional<LRESULT> RouteToControl(UINT msg, WPARAM wParam, LPARAM lParam);

class Button : public Control {
 public:
  void Create(HWND container, const std::string& caption, TwipRect twips, int id, DWORD style);
  std::function<void()> onClick_;

 protected:
  std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class Label : public Control {
 public:
  // Shown: "&" marks the next letter as the access key of the control after the label.
  enum class AccessKey { None, Shown };
  void Create(HWND container, const std::string& caption, TwipRect twips, int id,
              AccessKey accessKey = AccessKey::None);
};

// A group box that holds controls: their positions are inside it, Tab walks into it, and their
// notifications reach the top-level window.
class Frame : public Control {
 public:
  void Create(HWND container, const std::string& caption, TwipRect twips, int id);

 protected:
  std::optional<LRESULT> Intercept(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// Tooltips for the controls of one top-level window.
class Tooltips {
 public:
  Tooltips() = default;
  Tooltips(const Tooltips&) = delete;
  Tooltips& operator=(const Tooltips&) = delete;

  void Create(HWND owner);
  // A tip for the control; an empty text shows none. "\r\n" breaks a line.
  void Add(const Control& control, const std::string& text);
  void SetText(const Control& control, const std::string& text);
  HWND Handle() const { return IsWindow(hwnd_) ? hwnd_ : nullptr; }

 private:
  void Send(UINT msg, const Control& control, const std::string& text) const;

  HWND hwnd_ = nullptr;
};

}  // namespace mv::ui
