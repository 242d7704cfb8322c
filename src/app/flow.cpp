#include "app/flow.hpp"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_codes.hpp"
#include "app/guardian.hpp"
#include "app/single_instance.hpp"
#include "lock/preview_window.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"
#include "ui/window.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {
namespace {

// Empty: the process ends.
Ender g_ender;

void ShowError(const std::string& text) {
  ui::ShowMessage(nullptr, text, settings::kCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

class Program final : public settings::SettingsFlow, public lock::LockFlow {
 public:
  settings::SettingsDialog& SettingsDialog() {
    if (!main_) main_ = std::make_unique<settings::SettingsDialog>(*this);
    return *main_;
  }
  lock::LockScreen& Screen() override {
    if (!screen_) screen_ = std::make_unique<lock::LockScreen>(*this);
    return *screen_;
  }
  lock::Login& Dialog() override {
    if (!login_) login_ = std::make_unique<lock::Login>(*this);
    return *login_;
  }

  void CloseLockWindows() override {
    Screen().Close();
    Dialog().Close();
  }
  // One lock at a time per program folder: while another run is locked, this one ends instead.
  void ShowLockScreen() override {
    // A lock brought back after a kill goes up whatever: it replaces one that is gone.
    if (!lock_.Take(store::ProgramFolder()) && !broughtBack_) {
      SettingsDialog().Close();
      return;
    }
    // Before the lock switches anything: what the guardian keeps for the end.
    const winapi::SystemState state = winapi::RememberSystemState();
    // A lock brought back goes on with the failures it was handed.
    if (!broughtBack_) failures_.Start();
    if (main_ && main_->IsOpen()) main_->Seal();
    Screen().Show();
    if (!Screen().IsOpen()) Fail("The lock screen could not be opened.");
    guard_.Start(state, failures_.Section());
  }
  void ReleaseGuardian() override { guard_.Release(); }
  lock::FailureMemory& Failures() override { return failures_; }
  // This run was started by a guardian, in place of a lock that was killed.
  void BroughtBack(const std::vector<std::uint32_t>& handedOver) {
    broughtBack_ = true;
    const winapi::SystemState state = winapi::SystemState::Unpack(handedOver[2]);
    winapi::AdoptSystemState(state);
    failures_.Resume(handedOver[3]);
    guard_.Join(handedOver[0], handedOver[1], state, failures_.Section());
  }
  bool WasBroughtBack() const { return broughtBack_; }
  // Why the run cannot go on. A run brought back by a guardian says nothing and ends at once: a
  // message box would keep it alive with no lock, and the guardian counts its failed start.
  void Tell(const std::string& text) const {
    if (!broughtBack_) ShowError(text);
  }
  // A window the program cannot do without did not open: the user is told, never left guessing.
  void Fail(const char* text) {
    Tell(text);
    EndProgram(kWindowFailure);
  }
  bool LockScreenOpen() override { return screen_ && screen_->IsOpen(); }
  void CloseSettings() override { SettingsDialog().Close(); }
  void EndProgram(int exitCode) override {
    if (g_ender) {
      g_ender(exitCode);
    } else {
      ExitProcess(static_cast<UINT>(exitCode));
    }
  }

  void Reset() {
    login_.reset();
    screen_.reset();
    main_.reset();
    lock_.Release();
    failures_.Reset();
    broughtBack_ = false;
  }

 private:
  std::unique_ptr<settings::SettingsDialog> main_;
  std::unique_ptr<lock::LockScreen> screen_;
  std::unique_ptr<lock::Login> login_;
  SingleLock lock_;
  lock::FailureMemory failures_;
  GuardLink guard_;
  bool broughtBack_ = false;
};

Program& TheProgram() {
  static Program program;
  return program;
}

}  // namespace

settings::SettingsDialog& Main() { return TheProgram().SettingsDialog(); }
lock::LockScreen& LockScreen() { return TheProgram().Screen(); }
lock::Login& Login() { return TheProgram().Dialog(); }
lock::FailureMemory& Failures() { return TheProgram().Failures(); }

namespace {

std::string CannotFollowText(const std::vector<std::string>& arguments) {
  std::string text = "Murkveil does not know this command line:\n\n";
  for (const std::string& argument : arguments) text += "    " + argument + "\n";
  return text +
         "\nIt takes one of these, or nothing:\n\n"
         "/s\tlock the screen now\n"
         "/c\tthe settings alone\n"
         "/p HWND\ta preview inside that window";
}

// The window a handle of the command line names, or null when it names none.
HWND WindowOf(std::optional<std::uint32_t> handle) {
  if (!handle) return nullptr;
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(*handle));
  return IsWindow(window) ? window : nullptr;
}

int RunPreview(HWND parent) {
  // A preview over the whole desktop would be a lock that ends with nothing.
  if (!parent || parent == GetDesktopWindow() || parent == GetShellWindow()) return kCannotStart;
  lock::PreviewWindow preview(parent);
  preview.Open();
  if (!preview.IsOpen()) return kCannotStart;
  return ui::RunMessageLoop();
}

settings::SettingsDialog::StartMode StartModeOf(Mode mode) {
  switch (mode) {
    case Mode::Lock:
    case Mode::Relock:
      return settings::SettingsDialog::StartMode::Lock;
    case Mode::Configure:
      return settings::SettingsDialog::StartMode::SettingsOnly;
    default:
      return settings::SettingsDialog::StartMode::BySetup;
  }
}

}  // namespace

int Run(const CommandLine& commandLine) {
  winapi::InstallFatalErrorGuard();
  switch (commandLine.mode) {
    case Mode::Invalid:
      ShowError(CannotFollowText(commandLine.arguments));
      return kCannotStart;
    case Mode::Preview:
      return RunPreview(WindowOf(commandLine.window));
    case Mode::Guard:
      return RunGuardian(commandLine.numbers[0], commandLine.numbers[1],
                         winapi::SystemState::Unpack(commandLine.numbers[2]),
                         commandLine.numbers[3]);
    case Mode::Relock:
      BringBack(commandLine.numbers);
      break;
    default:
      break;
  }
  const store::KeyStartup key = store::LoadOrCreateScrambleKey();
  if (!key.ok) {
    TheProgram().Tell(key.message);
    return kCannotStart;
  }
  // While another run is locked, this one ends: a lock is not added (ShowLockScreen), and no
  // settings dialog opens beside it.
  if (commandLine.mode != Mode::Lock && commandLine.mode != Mode::Relock &&
      LockIsUp(store::ProgramFolder())) {
    return 0;
  }
  Main().SetStartMode(StartModeOf(commandLine.mode),
                      commandLine.mode == Mode::Configure ? WindowOf(commandLine.window) : nullptr);
  if (!Main().Open()) {
    TheProgram().Tell("The settings dialog could not be opened.");
    return kWindowFailure;
  }
  return ui::RunMessageLoop();
}

void BringBack(const std::vector<std::uint32_t>& handedOver) {
  TheProgram().BroughtBack(handedOver);
}

ScopedEnder::ScopedEnder(Ender ender) : ScopedOverride(g_ender, std::move(ender)) {}

void ResetForTesting() { TheProgram().Reset(); }

}  // namespace mv::app
