#pragma once
// The settings dialog "Murkveil": the first window of every run.
#include "settings/settings_flow.hpp"
#include "store/settings.hpp"
#include "ui/window.hpp"

namespace mv::settings {

class MainWindow : public ui::Window, public store::SettingsAccess {
 public:
  explicit MainWindow(SettingsFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }

  // Saves and locks: closes the dialog, then shows the lock screen.
  void cmdOK_Click();
  // Ends without saving.
  void cmdCancel_Click();

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  // Closes all three windows and never refuses.
  bool OnClosing() override;
  // While the lock screen is up, a request to close the hidden dialog would end the lock from
  // outside: it is ignored.
  void OnCloseRequest() override;
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void StartDecision();

  SettingsFlow& flow_;
};

}  // namespace mv::settings
