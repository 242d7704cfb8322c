#include "app/flow.hpp"

#include <windows.h>

#include <memory>
#include <string>

#include "store/scramble_key.hpp"
#include "winapi/system_lock.hpp"

namespace mv::app {
namespace {

constexpr int kWindowFailure = 3;

void ShowError(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Murkveil", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

class Program final : public settings::SettingsFlow, public lock::LockFlow {
 public:
  settings::MainWindow& MainWindow() {
    if (!main_) main_ = std::make_unique<settings::MainWindow>(*this);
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
  void ShowLockScreen() override {
    if (main_ && main_->IsOpen()) main_->Seal();
    Screen().Show();
    if (!Screen().IsOpen()) Fail("The lock screen could not be opened.");
  }
  // A window the program cannot do without did not open: the user is told, never left guessing.
  void Fail(const char* text) {
    ShowError(text);
    EndProgram(kWindowFailure);
  }
  bool LockScreenOpen() override { return screen_ && screen_->IsOpen(); }
  void CloseSettings() override { MainWindow().Close(); }
  void EndProgram(int exitCode) override {
    if (ender_) {
      ender_(exitCode);
    } else {
      ExitProcess(static_cast<UINT>(exitCode));
    }
  }

  void SetEnder(Ender ender) { ender_ = std::move(ender); }
  void Reset() {
    login_.reset();
    screen_.reset();
    main_.reset();
  }

 private:
  std::unique_ptr<settings::MainWindow> main_;
  std::unique_ptr<lock::LockScreen> screen_;
  std::unique_ptr<lock::Login> login_;
  Ender ender_;
};

Program& TheProgram() {
  static Program program;
  return program;
}

}  // namespace

settings::MainWindow& Main() { return TheProgram().MainWindow(); }
lock::LockScreen& LockScreen() { return TheProgram().Screen(); }
lock::Login& Login() { return TheProgram().Dialog(); }

int Run() {
  winapi::InstallFatalErrorGuard();
  const store::KeyStartup key = store::LoadOrCreateScrambleKey();
  if (!key.ok) {
    ShowError(key.message);
    return 2;
  }
  Main().Open();
  if (!Main().IsOpen()) {
    ShowError("The settings dialog could not be opened.");
    return kWindowFailure;
  }
  return ui::RunMessageLoop();
}

void SetEnderForTesting(Ender ender) { TheProgram().SetEnder(std::move(ender)); }

void ResetForTesting() { TheProgram().Reset(); }

}  // namespace mv::app
