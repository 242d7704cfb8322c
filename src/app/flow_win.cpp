#include "app/flow.hpp"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/guardian.hpp"
#include "app/process_protection.hpp"
#include "app/single_instance.hpp"
#include "base/diagnostic.hpp"
#include "base/exit_codes.hpp"
#include "base/utf8.hpp"
#include "lock/preview_window.hpp"
#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "store/scramble_key.hpp"
#include "store/settings.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"
#include "winapi/sign_in_start.hpp"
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

  // A start that goes straight to the lock shows it before any other window: the settings
  // dialog, which such a run never shows, then opens hidden behind it.
  bool OpenFirstWindows() {
    if (SettingsDialog().GoesStraightToLock()) ShowLockScreen();
    return SettingsDialog().Open();
  }

  void CloseLockWindows() override {
    Screen().Close();
    Dialog().Close();
  }
  // One lock per logon session: a lock of Murkveil that is up keeps the screen, and this run ends.
  void ShowLockScreen() override {
    if (ForeignLockUp()) return GiveWay();
    // A lock whose password no one can type would never end.
    if (!PasswordUsable(TakePassword())) return EndProgram(base::kCannotStart);
    // The process that locks keeps the user's other programs out (a start straight to the lock
    // did so as it started).
    ProtectThisProcess();
    // Before the lock switches anything: what the guardians keep for the end.
    const winapi::SystemState state = winapi::RememberSystemState();
    // A lock brought back goes on with the failures and the password it was handed.
    if (!broughtBack_) failures_.Start(Screen().ScrambledPassword());
    if (main_ && main_->IsOpen()) main_->Seal();
    Screen().Show();
    if (!Screen().IsOpen()) return Fail("The lock screen could not be opened.");
    guard_.Start(state, failures_.Section());
    // A restart, or a sign-out forced, ends every process of the lock: the next sign-in locks.
    if (store::RestartOnLock(store::ReadSetting(store::kRelockAfterRestart)) ==
        store::RestartAction::Relock) {
      winapi::StartAtNextSignIn(store::ProgramPath());
    }
    if (!lockChecks_.Running()) lockChecks_.Start();
    CheckOtherLocks();
  }
  // The first lock of a run reads the password file; a lock brought back compares with what the
  // first one read, whatever became of the file since. Only where the first lock could hand
  // nothing over (its shared memory could not be made) is the file read again.
  store::StoredPasswordCheck TakePassword() {
    if (!broughtBack_) return Screen().TakePassword();
    if (failures_.Section()) return Screen().AdoptPassword(failures_.HandedPassword());
    base::LogFailure("lock brought back: no password handed over, reading the file");
    return Screen().TakePassword();
  }
  // Two locks never fight over the top: of two that came up together, the later gives way, and
  // a lock whose place in its group another has taken ends.
  void CheckOtherLocks() {
    if (!LockScreenOpen()) return;
    if (!guard_.Holds()) return EndProgram(base::kExitOk);
    if (ForeignLockUp(true)) return GiveWay();
    guard_.KeepStarting();
  }
  void ReleaseGuardian() override {
    guard_.Release();
    winapi::ForgetStartAtNextSignIn();
  }
  lock::FailureMemory& Failures() override { return failures_; }
  // This run was started by a guardian, in place of a lock that was killed. False when the
  // guardian is none of Murkveil's.
  bool BroughtBack(DWORD guardianPid, std::uint32_t roll, const winapi::SystemState& state) {
    broughtBack_ = true;
    if (!guard_.Join(guardianPid, roll, state)) return false;
    GoOnFrom(state, guard_.FailureSection());
    return true;
  }
  // A lock brought back goes on with the system state and the failed attempts handed over.
  void GoOnFrom(const winapi::SystemState& state, HANDLE failures) {
    broughtBack_ = true;
    winapi::AdoptSystemState(state);
    failures_.Resume(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(failures)));
  }
  bool GroupEnded() const { return guard_.Ended(); }
  bool WasBroughtBack() const { return broughtBack_; }
  // Why the run cannot go on. A run brought back by a guardian says nothing and ends at once: a
  // message box would keep it alive with no lock, and the guardian counts its failed start.
  void Tell(const std::string& text) const {
    if (!broughtBack_) ShowError(text);
  }
  // A window the program cannot do without did not open: the user is told, never left guessing.
  void Fail(const char* text) {
    Tell(text);
    EndProgram(base::kWindowFailure);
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
    lockChecks_.Stop();
    login_.reset();
    screen_.reset();
    main_.reset();
    failures_.Reset();
    broughtBack_ = false;
  }

 private:
  static constexpr UINT kLockCheckInterval = 1000;

  // A lock of Murkveil up in another process, not of this lock's own group; with `first`, only
  // one that came up before this one.
  bool ForeignLockUp(bool first = false) const {
    const DWORD self = GetCurrentProcessId();
    const ULONGLONG started = ProcessStarted(GetCurrentProcess());
    for (const LockUp& lock : OtherLocksUp()) {
      if (guard_.WasMember(lock.pid)) continue;
      if (!first || ComesFirst(lock, started, self)) return true;
    }
    return false;
  }
  // Ends this run and its group without a word, and without giving back what the other lock
  // holds switched off.
  void GiveWay() {
    guard_.GiveWay();
    EndProgram(base::kExitOk);
  }
  bool PasswordUsable(store::StoredPasswordCheck check) const {
    const std::string file = store::ProgramFile(store::kPasswordFileName);
    switch (check) {
      case store::StoredPasswordCheck::Usable:
        return true;
      case store::StoredPasswordCheck::Unreadable:
        Tell("The password file \"" + file +
             "\" cannot be read, so no password could end the lock.\n\nMurkveil does not lock "
             "until the file can be read, or is removed (which leaves the password empty).");
        return false;
      case store::StoredPasswordCheck::Untypeable:
        Tell("The password in \"" + file +
             "\" reads back with characters that no keyboard types: the key file \"" +
             store::ProgramFile(store::kKeyFileName) +
             "\" is not the one that wrote it.\n\nMurkveil does not lock until the key file "
             "that belongs with the password is back beside the program, or both files are "
             "removed and a new password is set.");
        return false;
    }
    return false;
  }

  std::unique_ptr<settings::SettingsDialog> main_;
  std::unique_ptr<lock::LockScreen> screen_;
  std::unique_ptr<lock::Login> login_;
  lock::FailureMemory failures_;
  GuardLink guard_;
  bool broughtBack_ = false;
  ui::Ticker lockChecks_{kLockCheckInterval, [this] { CheckOtherLocks(); }};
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
  if (!parent || parent == GetDesktopWindow() || parent == GetShellWindow())
    return base::kCannotStart;
  lock::PreviewWindow preview(parent);
  preview.Open();
  if (!preview.IsOpen()) return base::kCannotStart;
  return ui::RunMessageLoop();
}

settings::SettingsDialog::StartMode StartModeOf(Mode mode) {
  switch (mode) {
    case Mode::Lock:
    case Mode::SignIn:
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
      return base::kCannotStart;
    case Mode::Forged:
      return base::kCannotStart;
    case Mode::Preview:
      return RunPreview(WindowOf(commandLine.window));
    case Mode::Guard:
      return RunGuardian(commandLine.numbers[0], commandLine.numbers[1],
                         winapi::SystemState::Unpack(commandLine.numbers[2]));
    case Mode::Relock:
      if (!TheProgram().BroughtBack(commandLine.numbers[0], commandLine.numbers[1],
                                    winapi::SystemState::Unpack(commandLine.numbers[2]))) {
        return base::kCannotStart;
      }
      if (TheProgram().GroupEnded()) return base::kExitOk;  // the right password came first
      break;
    case Mode::SignIn:
      // A folder gone since only costs the logs their place: the lock comes up all the same.
      if (!SetCurrentDirectory(base::Wide(commandLine.folder).c_str()))
        base::LogFailure("sign-in start: the lock's folder", commandLine.folder);
      [[fallthrough]];
    default:
      // While a lock is up, a start ends at once: no lock is added, and no settings dialog opens
      // beside it (it would hold the password and could save another).
      if (!OtherLocksUp().empty()) return base::kExitOk;
      break;
  }
  const store::KeyStartup key = store::LoadOrCreateScrambleKey();
  if (!key.ok) {
    TheProgram().Tell(key.message);
    return base::kCannotStart;
  }
  Main().SetStartMode(StartModeOf(commandLine.mode),
                      commandLine.mode == Mode::Configure ? WindowOf(commandLine.window) : nullptr);
  if (!TheProgram().OpenFirstWindows()) {
    TheProgram().Tell("The settings dialog could not be opened.");
    return base::kWindowFailure;
  }
  return ui::RunMessageLoop();
}

void BringBack(const winapi::SystemState& state, HANDLE failures) {
  TheProgram().GoOnFrom(state, failures);
}

ScopedEnder::ScopedEnder(Ender ender) : ScopedOverride(g_ender, std::move(ender)) {}

void ResetForTesting() { TheProgram().Reset(); }

}  // namespace mv::app
