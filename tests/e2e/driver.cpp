#include "driver.hpp"

#include "folder_processes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "base/utf8.hpp"

namespace mv::e2e {
namespace {

using base::Narrow;
using base::Wide;

constexpr Duration kPollStep = 20ms;

std::string ModuleFolder() {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  const std::string folder = Narrow(std::wstring_view(path, n));
  const auto slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

std::string MessageText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 1000, &copied)) {
    return {};
  }
  text.resize(std::min<std::size_t>(copied, length));
  return Narrow(text);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&children));
  return children;
}

INPUT Key(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RMENU:
    case VK_RCONTROL:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

INPUT UnicodeKey(wchar_t ch, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = ch;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

bool Send(std::vector<INPUT> inputs) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return sent == inputs.size();
}

INPUT MouseButton(DWORD flag) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  return input;
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(static_cast<DWORD>(kPollStep.count()));
  }
}

bool HappensWithin(const std::function<bool()>& condition, Duration span) {
  bool happened = false;
  WaitUntil(
      [&] {
        happened = happened || condition();
        return false;
      },
      span);
  return happened || condition();
}

// ---- folders

ProgramFolder::ProgramFolder(std::string_view suffix)
    : folder_("mvp", suffix), currentDir_("mvc", suffix) {
  const std::string source = ModuleFolder() + "\\murkveil.exe";
  if (!CopyFileW(Wide(source).c_str(), Wide(ExePath()).c_str(), TRUE)) {
    ADD_FAILURE() << "cannot copy " << source << " into the program folder";
  }
}

ProgramFolder::~ProgramFolder() { folders::EndProcessesInFolder(folder_.Path(), 30s); }

std::string ProgramFolder::ExePath() const { return folder_.File("murkveil.exe"); }

void ProgramFolder::WriteSettings(const std::vector<std::string>& lines) const {
  std::string text = "[Murkveil]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  folder_.Write("vantor.ini", text);
}

// ---- windows

std::string CaptionOf(HWND window) {
  wchar_t text[512];
  const int n = GetWindowTextW(window, text, 512);
  return Narrow(std::wstring_view(text, n > 0 ? n : 0));
}

std::string ClassOf(HWND window) {
  wchar_t name[256];
  const int n = GetClassNameW(window, name, 256);
  return Narrow(std::wstring_view(name, n > 0 ? n : 0));
}

bool IsShown(HWND window) { return IsWindowVisible(window) != 0; }

RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

bool IsTopmost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

std::string ChildTexts(HWND window) {
  std::string texts;
  for (HWND child : Children(window)) {
    const std::string text = MessageText(child);
    if (text.empty()) continue;
    if (!texts.empty()) texts += '\n';
    texts += text;
  }
  return texts;
}

HWND ChildWithText(HWND window, std::string_view text) {
  for (HWND child : Children(window)) {
    if (MessageText(child) == text) return child;
  }
  return nullptr;
}

RECT VirtualScreen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

WindowMatch WithCaption(std::string caption) {
  return [caption = std::move(caption)](HWND w) { return CaptionOf(w) == caption; };
}

WindowMatch WithClass(std::string className) {
  return [className = std::move(className)](HWND w) { return ClassOf(w) == className; };
}

WindowMatch Visible(WindowMatch match) {
  return [match = std::move(match)](HWND w) { return IsShown(w) && match(w); };
}

WindowMatch Both(WindowMatch a, WindowMatch b) {
  return [a = std::move(a), b = std::move(b)](HWND w) { return a(w) && b(w); };
}

WindowMatch Not(WindowMatch match) {
  return [match = std::move(match)](HWND w) { return !match(w); };
}

// ---- processes

void ChildProcess::Detach() {
  if (process_) CloseHandle(process_);
  process_ = nullptr;
  pid_ = 0;
  unixPids_.clear();
}

ChildProcess::~ChildProcess() {
  Kill();
  if (process_) CloseHandle(process_);
  if (job_) CloseHandle(job_);
}

bool ChildProcess::Start(const std::string& exe, const std::string& arguments,
                         const std::string& currentDir) {
  if (process_) {
    ADD_FAILURE() << "one process object runs its program once";
    return false;
  }
  // Should this test program die, the job takes the process with it.
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  std::wstring commandLine = Wide("\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(Wide(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED, nullptr, Wide(currentDir).c_str(), &startup, &info)) {
    ADD_FAILURE() << "cannot start " << exe << " (error " << GetLastError() << ")";
    return false;
  }
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  if (job_) AssignProcessToJobObject(job_, process_);  // a safety net only; may be refused
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return true;
}

bool ChildProcess::Attach(DWORD pid) {
  if (process_) return false;
  // All that the lock's processes leave to the user's other programs.
  process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  pid_ = process_ ? pid : 0;
  // Found now, so that a kill later comes at once.
  if (process_ && folders::UnderWine()) unixPids_ = folders::UnixPidsOf(pid);
  return process_ != nullptr;
}

std::vector<DWORD> ProcessesIn(const TempFolder& folder) {
  return folders::ProcessesInFolder(folder.Path());
}

DWORD LockScreenProcess(const TempFolder& folder) {
  for (DWORD pid : ProcessesIn(folder)) {
    ChildProcess process;
    if (!process.Attach(pid)) continue;
    const bool locks = process.Find(Visible(kLockScreenWindow)) != nullptr;
    process.Detach();
    if (locks) return pid;
  }
  return 0;
}

bool ChildProcess::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ChildProcess::WaitForExit(Duration timeout) const {
  if (!process_) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

void ChildProcess::Kill() {
  if (!Running()) return;
  // A process that keeps the user's programs out (a lock's) is ended from outside; any other as
  // another program of the user ends it.
  if (HANDLE plain = OpenProcess(PROCESS_TERMINATE, FALSE, pid_)) {
    TerminateProcess(plain, 0xDEAD);
    CloseHandle(plain);
  } else if (!unixPids_.empty()) {
    folders::EndUnixProcesses(unixPids_, 10s);
  } else {
    folders::KillFromOutside({pid_});
  }
  WaitForSingleObject(process_, 10000);
}

bool ChildProcess::WaitForIdle(Duration timeout) const {
  return process_ && WaitForInputIdle(process_, static_cast<DWORD>(timeout.count())) == 0;
}

std::vector<HWND> ChildProcess::Windows() const {
  if (!pid_) return {};
  std::vector<HWND> all, ours;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND window : all) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == pid_) ours.push_back(window);
  }
  return ours;
}

HWND ChildProcess::Find(const WindowMatch& match) const {
  for (HWND window : Windows()) {
    if (match(window)) return window;
  }
  return nullptr;
}

HWND ChildProcess::WaitForWindow(const WindowMatch& match, Duration timeout) const {
  HWND found = nullptr;
  WaitUntil([&] { return (found = Find(match)) != nullptr || !Running(); }, timeout);
  return found ? found : Find(match);
}

bool Attacker::Start(const std::string& arguments) {
  return Launch(arguments) && WaitForWindow(Visible(WithCaption("attacker"))) != nullptr;
}

bool Attacker::Launch(const std::string& arguments) {
  return ChildProcess::Start(ModuleFolder() + "\\e2e_attacker.exe", arguments, ModuleFolder());
}

std::optional<DWORD> Attacker::Run(const std::string& arguments) {
  ChildProcess attacker;
  if (!attacker.ChildProcess::Start(ModuleFolder() + "\\e2e_attacker.exe", arguments,
                                    ModuleFolder())) {
    return std::nullopt;
  }
  return attacker.WaitForExit();
}

WindowWatch::WindowWatch(const Program& program, WindowMatch match)
    : thread_([this, &program, match = std::move(match)] {
        while (!stop_) {
          if (!seen_ && program.Find(match)) seen_ = true;
          Sleep(5);
        }
      }) {}

WindowWatch::~WindowWatch() {
  stop_ = true;
  thread_.join();
}

// ---- input

bool BringToForeground(HWND window, Duration timeout) {
  if (!IsWindow(window)) return false;
  const DWORD owner = GetWindowThreadProcessId(window, nullptr);
  // Keys go to the focus of the foreground thread: ready once that thread has taken the
  // activation and put its focus somewhere.
  const auto isForeground = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetForegroundWindow() == window && GetGUIThreadInfo(owner, &info) &&
           info.hwndActive == window && info.hwndFocus != nullptr;
  };
  if (isForeground()) return true;
  if (GetForegroundWindow() != window) SetForegroundWindow(window);
  if (WaitUntil(isForeground, 300ms)) return true;
  // Windows lets only the foreground's input thread hand the foreground on; joined to that
  // thread for a moment, this process may do so too.
  const DWORD self = GetCurrentThreadId();
  const HWND current = GetForegroundWindow();
  const DWORD foregroundThread = current ? GetWindowThreadProcessId(current, nullptr) : 0;
  const bool attached = foregroundThread && foregroundThread != self &&
                        AttachThreadInput(self, foregroundThread, TRUE);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(self, foregroundThread, FALSE);
  return WaitUntil(isForeground, timeout);
}

bool PressKey(HWND target, WORD virtualKey) {
  if (!BringToForeground(target)) return false;
  return Send({Key(virtualKey, false), Key(virtualKey, true)});
}

bool PressKeyWithAlt(HWND target, WORD virtualKey) {
  if (!BringToForeground(target)) return false;
  return Send(
      {Key(VK_MENU, false), Key(virtualKey, false), Key(virtualKey, true), Key(VK_MENU, true)});
}

bool TypeText(HWND target, std::string_view text) {
  return BringToForeground(target) && SendText(text);
}

bool SendText(std::string_view text) {
  std::vector<INPUT> inputs;
  for (wchar_t unit : Wide(text)) {
    // A character of no key (a surrogate half among them) goes as itself.
    const SHORT scan = VkKeyScanW(unit);
    if (scan == -1) {
      inputs.push_back(UnicodeKey(unit, false));
      inputs.push_back(UnicodeKey(unit, true));
      continue;
    }
    const WORD key = LOBYTE(scan);
    const BYTE shifts = HIBYTE(scan);
    std::vector<WORD> modifiers;
    if (shifts & 1) modifiers.push_back(VK_SHIFT);
    if (shifts & 2) modifiers.push_back(VK_CONTROL);
    if (shifts & 4) modifiers.push_back(VK_MENU);
    for (WORD m : modifiers) inputs.push_back(Key(m, false));
    inputs.push_back(Key(key, false));
    inputs.push_back(Key(key, true));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) inputs.push_back(Key(*m, true));
  }
  return Send(std::move(inputs));
}

namespace {

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string XKeyName(WORD vk) {
  switch (vk) {
    case VK_ESCAPE:
      return "Escape";
    case VK_RETURN:
      return "Return";
    case VK_TAB:
      return "Tab";
    case VK_APPS:
      return "Menu";
    default:
      return std::string(1, static_cast<char>(std::tolower(vk)));
  }
}

// Runs xdotool, the X server's keyboard, for keys that take about `typing`.
bool RunXdotool(const std::string& arguments, Duration typing) {
  ChildProcess xdotool;
  if (!xdotool.Start("Z:\\usr\\bin\\xdotool", arguments, ".")) return false;
  // Wine starts a Unix program without a handle to wait on: give it the typing time.
  typing += 1500ms;
  if (const auto code = xdotool.WaitForExit(typing)) return code == 0u;
  Sleep(static_cast<DWORD>(typing.count()));
  return true;
}

// The width of a password character and the left margin of a box in the program's font (its
// stand-in for MS Sans Serif 8.25 pt), measured on a box of this process's own.
struct BoxMetrics {
  int charWidth = 0, leftMargin = 0;
};
BoxMetrics PasswordBoxMetrics() {
  static const BoxMetrics metrics = [] {
    BoxMetrics m;
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(825, GetDeviceCaps(screen, LOGPIXELSY), 7200);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    HWND box = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_PASSWORD, 0, 0, 200, 30, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(box, EM_SETPASSWORDCHAR, L'*', 0);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"*", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    m.charWidth = size.cx;
    m.leftMargin = LOWORD(SendMessageW(box, EM_GETMARGINS, 0, 0));
    DestroyWindow(box);
    DeleteObject(font);
    return m;
  }();
  return metrics;
}

// Where the selection of a box starts and ends (both the caret's place when none), as another
// program sees it on the screen: a password box answers no message about its text from outside.
// The caret stands after the characters before it, each one password character wide, and a
// selection shows in the highlight colour (the program only ever selects the whole text).
// Nullopt when the caret is not in the box.
std::optional<std::pair<WORD, WORD>> Selection(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const BoxMetrics metrics = PasswordBoxMetrics();
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) || info.hwndCaret != box ||
      metrics.charWidth <= 0) {
    return std::nullopt;
  }
  const int offset = std::max(0L, info.rcCaret.left - metrics.leftMargin);
  const auto caret = static_cast<WORD>((offset + metrics.charWidth / 2) / metrics.charWidth);
  RECT area{};
  GetClientRect(box, &area);
  MapWindowPoints(box, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
  const ScreenShot shot(area);
  const bool selected = caret > 0 && shot.Ok() && shot.Count(GetSysColor(COLOR_HIGHLIGHT)) > 0;
  return std::pair{static_cast<WORD>(selected ? 0 : caret), caret};
}

// A character as X's keyboard types it.
struct XKey {
  char32_t point;
  // Printable ASCII, on the X server's keyboard map.
  bool OnTheMap() const { return point >= 0x20 && point <= 0x7E; }
  WORD Units() const { return point >= 0x10000 ? 2 : 1; }
  std::string Symbol() const {
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(point));
    return name;
  }
};

std::vector<XKey> XKeys(std::string_view text) {
  std::vector<XKey> keys;
  const std::wstring units = Wide(text);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t point = units[i];
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      point = 0x10000 + ((point - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    keys.push_back({point});
  }
  return keys;
}

// Types the keys into the box on X's keyboard and waits until their `units` are in it, in place
// of its selection. A character that the keyboard map lacks comes alone: xdotool gives it a spare
// key for the moment of the press only, and Wine looks the key's character up later, when the
// program translates the key, so it may find the key bare again. Such a key types nothing (never
// another character), and is pressed again.
bool TypeIntoBox(HWND box, const std::string& keys, WORD units) {
  // What the box shows once it has settled: a selection made a moment ago may not be painted yet,
  // and the keys would then seem to land in the wrong place.
  auto before = Selection(box);
  for (int look = 0; look < 20; ++look) {
    Sleep(100);
    const auto again = Selection(box);
    if (again == before) break;
    before = again;
  }
  if (!before) return false;
  const auto typed = static_cast<WORD>(std::min(before->first, before->second) + units);
  for (int attempt = 0; attempt < 5; ++attempt) {
    ChildProcess xdotool;
    if (!xdotool.Start("Z:\\usr\\bin\\xdotool", "key" + keys, ".")) return false;
    // Typed again only when nothing came in a long while: on a loaded machine the box takes its
    // time, and a key typed twice is a wrong password.
    if (WaitUntil([&] { return Selection(box) == std::pair{typed, typed}; }, 5s)) return true;
    if (Selection(box) != before) return false;  // not a bare key: something else came
  }
  return false;
}

}  // namespace

std::optional<DWORD_PTR> TypedLength(HWND box) {
  const auto selection = Selection(box);
  if (!selection) return std::nullopt;
  return std::max(selection->first, selection->second);
}

bool TypeOnKeyboard(HWND target, std::string_view text) {
  if (!BringToForeground(target)) return false;
  if (!UnderWine()) return SendText(text);
  // The focus comes to the box a moment after a click on it, or after its dialog shows.
  const DWORD thread = GetWindowThreadProcessId(target, nullptr);
  HWND box = nullptr;
  if (!WaitUntil(
          [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            box = GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
            return box && ClassOf(box) == "Edit";
          },
          3s)) {
    return false;
  }
  // The keys of the map go together, any other alone.
  const std::vector<XKey> keys = XKeys(text);
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t end = i + 1;
    if (keys[i].OnTheMap()) {
      while (end < keys.size() && keys[end].OnTheMap()) ++end;
    }
    std::string symbols;
    WORD units = 0;
    for (std::size_t k = i; k < end; ++k) {
      symbols += " " + keys[k].Symbol();
      units += keys[k].Units();
    }
    if (!TypeIntoBox(box, symbols, units)) return false;
    i = end;
  }
  return true;
}

bool PressKeysFast(const std::vector<WORD>& keys, int times, Duration pause) {
  if (UnderWine()) {
    std::string arguments = "key --delay " + std::to_string(pause.count());
    for (int i = 0; i < times; ++i) {
      for (WORD vk : keys) arguments += " " + XKeyName(vk);
    }
    return RunXdotool(arguments, pause * (times * static_cast<int>(keys.size())));
  }
  for (int i = 0; i < times; ++i) {
    for (WORD vk : keys) {
      if (!Send({Key(vk, false), Key(vk, true)})) return false;
      Sleep(static_cast<DWORD>(pause.count()));
    }
  }
  return true;
}

void MoveMouse(POINT screen) {
  const RECT desk = VirtualScreen();
  const LONG width = desk.right - desk.left, height = desk.bottom - desk.top;
  INPUT input{};
  input.type = INPUT_MOUSE;
  // The system maps 0..65535 onto the desktop and rounds down; rounding up here lands exactly.
  input.mi.dx =
      static_cast<LONG>((static_cast<LONGLONG>(screen.x - desk.left) * 65536 + width - 1) / width);
  input.mi.dy =
      static_cast<LONG>((static_cast<LONGLONG>(screen.y - desk.top) * 65536 + height - 1) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  Send({input});
  WaitUntil(
      [&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
      },
      1s);
}

void ClickAt(POINT screen) {
  MoveMouse(screen);
  Send({MouseButton(MOUSEEVENTF_LEFTDOWN), MouseButton(MOUSEEVENTF_LEFTUP)});
}

void RightClickAt(POINT screen) {
  MoveMouse(screen);
  Send({MouseButton(MOUSEEVENTF_RIGHTDOWN), MouseButton(MOUSEEVENTF_RIGHTUP)});
}

bool ClickAt(HWND window, POINT screen) {
  if (!IsWindow(window)) return false;
  BringToForeground(GetAncestor(window, GA_ROOT));
  if (!WaitUntil([&] { return WindowFromPoint(screen) == window; }, 1s)) return false;
  ClickAt(screen);
  return true;
}

bool ClickOn(HWND control) {
  const RECT rect = RectOf(control);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  return ClickAt(control, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

std::optional<POINT> FramePoint(HWND window, LRESULT hitTest) {
  const RECT rect = RectOf(window);
  const int band = GetSystemMetrics(SM_CYCAPTION) +
                   2 * (GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
  const auto hits = [&](int x, int y) {
    DWORD_PTR result = HTNOWHERE;
    return SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 1000,
                               &result) &&
           static_cast<LRESULT>(result) == hitTest;
  };
  // Rows of the caption, each from the right, where the caption buttons are.
  for (int y = rect.top + 2; y < std::min<LONG>(rect.bottom, rect.top + band); y += 3) {
    for (int x = rect.right - 1; x >= rect.left; --x) {
      if (!hits(x, y)) continue;
      int left = x;
      while (left > rect.left && hits(left - 1, y)) --left;
      int top = y, bottom = y;
      while (top > rect.top && hits((left + x) / 2, top - 1)) --top;
      while (bottom < rect.bottom - 1 && hits((left + x) / 2, bottom + 1)) ++bottom;
      return POINT{(left + x) / 2, (top + bottom) / 2};
    }
  }
  return std::nullopt;
}

void PostClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

void PostSysCommand(HWND window, WPARAM command) {
  PostMessageW(window, WM_SYSCOMMAND, command, 0);
}

// ---- pixels

ScreenShot::ScreenShot(RECT area)
    : area_(area), width_(area.right - area.left), height_(area.bottom - area.top) {
  if (width_ <= 0 || height_ <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_) {
    HGDIOBJ old = SelectObject(memory, bitmap_);
    if (BitBlt(memory, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY | CAPTUREBLT)) {
      GdiFlush();
      bits_ = static_cast<const std::uint32_t*>(bits);
    }
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

ScreenShot::~ScreenShot() {
  if (bitmap_) DeleteObject(bitmap_);
}

COLORREF ScreenShot::At(POINT screen) const {
  if (!bits_ || !Contains(area_, screen)) return CLR_INVALID;
  const std::uint32_t bgr = bits_[(screen.y - area_.top) * width_ + (screen.x - area_.left)];
  return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
}

long ScreenShot::Count(COLORREF colour) const {
  if (!bits_) return 0;
  const std::uint32_t wanted =
      (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  return static_cast<long>(std::count_if(
      bits_, bits_ + Pixels(), [&](std::uint32_t px) { return (px & 0xFFFFFF) == wanted; }));
}

ColourCount WaitForColour(RECT area, COLORREF colour, Duration timeout) {
  ColourCount count;
  WaitUntil(
      [&] {
        ScreenShot shot(area);
        count = {shot.Count(colour), shot.Ok() ? shot.Pixels() : 0};
        return count.All();
      },
      timeout);
  return count;
}

COLORREF PixelAt(POINT screen) {
  HDC dc = GetDC(nullptr);
  const COLORREF colour = GetPixel(dc, screen.x, screen.y);
  ReleaseDC(nullptr, dc);
  return colour;
}

}  // namespace mv::e2e
