#pragma once
// The settings dialog "Murkveil": the first window of every run. Two pages of options, a preview
// of the lock screen's style, and the password; Apply and OK save them.
#include <string>

#include "settings/settings_flow.hpp"
#include "store/settings.hpp"
#include "styles/style_set.hpp"
#include "ui/check_box.hpp"
#include "ui/control.hpp"
#include "ui/image_box.hpp"
#include "ui/picture_box.hpp"
#include "ui/slider.hpp"
#include "ui/tab_strip.hpp"
#include "ui/text_box.hpp"
#include "ui/timer.hpp"
#include "ui/window.hpp"

namespace mv::settings {

inline constexpr char kCaption[] = "Murkveil";
// What the password box says while it is empty.
inline constexpr char kEmptyPasswordCue[] = "Empty: Return alone unlocks";

class SettingsDialog : public ui::Window {
 public:
  explicit SettingsDialog(SettingsFlow& flow) : flow_(flow) {}

  bool UsesDialogKeys() const override { return true; }

  // How the run started: "Setup" decides; straight to the lock whatever it says; or the dialog
  // alone, whose OK saves and ends without locking, owned by `owner` when that is not null.
  enum class StartMode { BySetup, Lock, SettingsOnly };
  void SetStartMode(StartMode mode, HWND owner = nullptr) {
    startMode_ = mode;
    owner_ = owner;
  }
  // Whether the start mode and "Setup" skip the dialog and lock at once.
  bool GoesStraightToLock();

  // Saves, then, only when the save worked, closes the dialog and shows the lock screen (but for
  // the dialog alone).
  void SaveAndClose();
  // Ends without saving.
  void CloseWithoutSaving();
  // Saves and keeps the dialog open.
  void ApplySettings();
  // The lock is coming up: the dialog stays open but hidden, holds no password any more and
  // answers no command, click or change, whoever sends it.
  void Seal();
  // The decoy picture's file name for the display the dialog opened on.
  const std::string& DecoyPicture() const { return decoy_.name; }

  // The controls, in tab order.
  ui::CheckBox cursorBox_;  // "Display cursor"
  ui::CheckBox cancelBox_;  // "Allow login cancel"
  ui::Slider styleSlider_;
  ui::Button okButton_;
  ui::Button cancelButton_;
  ui::Button applyButton_;
  ui::TabStrip tabStrip_;
  ui::Frame screenFrame_;
  ui::PictureBox picturePreview_;  // the picture preview
  ui::PictureBox capturePreview_;  // the capture preview
  ui::Frame generalFrame_;
  ui::TextBox passwordBox_;
  ui::Label passwordLabel_;
  ui::CheckBox systemLockBox_;
  ui::CheckBox taskLogBox_;
  ui::CheckBox showFailuresBox_;  // "Tell me about failed attempts after unlocking"
  ui::CheckBox relockBox_;        // "Lock again after a restart"
  ui::CheckBox setupBox_;
  // The arrow pointer over each preview: 0 on picturePreview_, 1 on capturePreview_.
  ui::ImageBox previewPointers_[2];
  ui::Tooltips tips_;

 protected:
  ui::WindowParams Params() const override;
  void OnOpen() override;
  // Closes all three windows and never refuses.
  bool OnClosing() override;
  // While the lock screen is up, a request to close the hidden dialog would end the lock from
  // outside: it is ignored.
  void OnCloseRequest() override;
  // Enter and Esc, and commands from outside, may name the buttons by their ids alone.
  void OnTimer(UINT_PTR id) override;
  void OnOk() override { SaveAndClose(); }
  void OnCancel() override { CloseWithoutSaving(); }
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The controls with their values, and with the previews while the dialog may still show.
  void OpenPages();
  void CreateControls();
  void LoadSettings();
  // The password first, then the six keys; false, after telling the user, when the password
  // could not be stored: nothing is written then.
  bool SaveSettings();

  void ShowSelectedPage();
  void ShowChosenStyle();
  void ShowPictureTip(std::string tip);
  void ShowCursorChoice();
  void ShowCursorImages(bool shown);
  void Edited();

  SettingsFlow& flow_;
  // The display's size at the opening, and the decoy picture's file name built from it.
  styles::DecoyFile decoy_;
  // What the tips over the preview and the slider say of the chosen style's picture file.
  std::string pictureTip_;
  styles::StyleSet styles_;
  HWND lastFocus_ = nullptr;
  StartMode startMode_ = StartMode::BySetup;
  HWND owner_ = nullptr;
  // False once the dialog will not show again in this run: its previews then hold nothing.
  bool previews_ = true;
  bool pagesPending_ = false;
  // Comes once, after the first paint: what the first picture of the dialog does not need.
  ui::Timer afterFirstPaint_{1, USER_TIMER_MINIMUM};
};

}  // namespace mv::settings
