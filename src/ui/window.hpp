#pragma once
// The program's window layer: one top-level window per object, with open / show / hide / close.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace mv::ui {

struct WindowParams {
  const wchar_t* className = nullptr;
  std::string caption;
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD exStyle = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;  // pixels, outer
  int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  HWND owner = nullptr;
  HBRUSH background = nullptr;  // the class background; null paints nothing
  HICON icon = nullptr;
  // Laid out once in twips at the system DPI: Windows scales the window (and the controls in it,
  // which take their parent's awareness) on a monitor of another scale. Otherwise the window
  // sees every monitor in its real pixels, as the program does.
  bool systemDpi = false;
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  bool IsOpen() const { return hwnd_ != nullptr; }
  bool IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
  HWND Handle() const { return hwnd_; }

  // Creates the system window, hidden, and runs the opening handler. Nothing when already open.
  // False when the system window could not be created (not when the opening closed it again).
  bool Open();
  // Opens when needed, then makes the window visible and active.
  void Show();
  // Keeps the window open but invisible.
  void Hide();
  // Runs the closing handler inside this call; when it agrees, destroys the system window.
  void Close();

  // Tab, Enter and Esc work as in a dialog box.
  virtual bool UsesDialogKeys() const { return false; }
  // A key that came to this window or one of its controls while the window is hidden (typed
  // before it went away): the window that takes it instead, or null to drop it.
  virtual HWND TakesKeysWhileHidden() { return nullptr; }
  // Enter pressed in one of its controls, before the dialog manager sees it: true when the
  // window acted on it itself. The dialog manager's own path costs a round of messages.
  virtual bool TakesEnterIn(HWND) { return false; }

  // An inert window runs no command, click, notification or window-menu command, whoever sends
  // it, and cannot be shown or closed by a message. The program's own Close still works.
  void SetInert(bool inert) { inert_ = inert; }
  bool IsInert() const { return inert_; }

  // A destruction message from another thread (forged: the program's own come from its own
  // DestroyWindow) is refused, so the window and its table entry stay. Off for a window whose
  // handlers answer such a message themselves.
  virtual bool RefusesDestructionFromOutside() const { return false; }

  // True while any window of the program is open.
  static bool AnyOpen();
  // The window object behind a system window of the program, or null.
  static Window* FromHandle(HWND hwnd);

 protected:
  virtual WindowParams Params() const = 0;
  virtual void OnOpen() {}
  // The closing handler; false refuses the close.
  virtual bool OnClosing() { return true; }
  // Runs when the window becomes the program's active window (not when the user comes back to it
  // from another program), after the handler that activated it has returned.
  virtual void OnActivate() {}
  // A request to close from outside the program's code: the close box, Alt+F4, the window menu,
  // WM_CLOSE from any process. By default it closes the window.
  virtual void OnCloseRequest() { Close(); }
  // A window-menu command (SC_MOVE, SC_MINIMIZE...) from the user or any process; false drops it.
  virtual bool AllowsSysCommand(WPARAM) const { return true; }
  virtual bool AllowsEndSession() const { return true; }
  // A change of place, size, z-order or visibility about to happen, from any caller.
  virtual void OnWindowPosChanging(WINDOWPOS&) {}
  // The display's resolution or the set of monitors changed.
  virtual void OnDisplayChange() {}
  // WM_PAINT, between BeginPaint and EndPaint: the area that needs painting.
  virtual void OnPaint(HDC, const RECT&) {}
  virtual void OnTimer(UINT_PTR) {}
  // A key that produced a character.
  virtual void OnChar(wchar_t) {}
  // The pointer over the client area, in pixels.
  virtual void OnMouseMove(int, int) {}
  // A command that no typed control took (a menu, an accelerator, a button named by its id alone,
  // as Enter and Esc and other programs name them). A click on IDOK or IDCANCEL goes on to OnOk
  // or OnCancel.
  virtual void OnCommand(int id, int code);
  virtual void OnOk() {}
  virtual void OnCancel() {}
  // Every other message; nullopt hands it to the system's default handling.
  virtual std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  void Detach();

  HWND hwnd_ = nullptr;
  bool closing_ = false;
  bool activationPosted_ = false;
  bool inert_ = false;
};

// A destruction message (WM_DESTROY, WM_NCDESTROY) that did not come from the program's own
// DestroyWindow: another program sent it.
bool IsForgedDestruction(UINT msg);
// The program's own DestroyWindow, whichever thread's message it runs in.
BOOL DestroyOwnWindow(HWND hwnd);

// The outer size in pixels of a window whose inner area is the given size in twips.
SIZE OuterSizeForClient(int widthTwips, int heightTwips, DWORD style, DWORD exStyle);

// Registers a window class of the program once, whatever the number of calls; a registration
// that failed is tried again at the next call. Whether the class is registered.
bool RegisterClassOnce(const wchar_t* className, WNDPROC proc, HBRUSH background = nullptr,
                       HICON icon = nullptr);

// A message box of the program's texts; its answer (IDOK...).
int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT flags);
// The same, closed as by its OK button when no one has closed it after this many milliseconds.
int ShowMessageFor(HWND owner, std::string_view text, std::string_view caption, UINT flags,
                   UINT closeAfterMs);

// Runs the program's messages until no window is open; returns the exit code (0).
int RunMessageLoop();

// Handles whatever is waiting in the queue and returns; used by in-process tests.
void PumpMessages();

}  // namespace mv::ui
