#include "settings/settings_dialog.hpp"

#include <commctrl.h>

#include "base/wipe.hpp"
#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "styles/styles.hpp"
#include "ui/common_controls.hpp"
#include "ui/gdi.hpp"
#include "winapi/capture.hpp"

namespace mv::settings {
namespace {

constexpr int kInnerWidth = 4935, kInnerHeight = 5040;  // twips
constexpr int kPreviewWidth = 2175, kPreviewHeight = 1815;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kIconId = 1;
constexpr int kPointerId = 2;  // the arrow pointer of the preview, a cursor resource

enum ControlId {
  kDisplayCursor = 101,
  kAllowCancel,
  kSlider,
  kApply,
  kTabStrip,
  kScreenSetting,
  kPicturePreview,
  kCapturePreview,
  kGeneral,
  kTxtPass,
  kLblPassword,
  kChkLockSys,
  kChkTaskLog,
  kChkSetup,
  kChkShowFailures,
};

HICON PointerPicture() {
  return static_cast<HICON>(LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(kPointerId),
                                      IMAGE_CURSOR, ui::PixelsX(480), ui::PixelsY(480), LR_SHARED));
}

const char* SaveFailureText(store::SaveResult result) {
  if (result == store::SaveResult::Unstorable) {
    return "This password cannot be stored: some of its characters would make it read back as a "
           "different password.\n\nNothing has been saved, and the previous password still "
           "unlocks. Please choose another password.";
  }
  return "The password file could not be written.\n\nNothing has been saved, and the previous "
         "password still unlocks.";
}

}  // namespace

ui::WindowParams SettingsDialog::Params() const {
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, 0);
  ui::WindowParams p;
  p.className = L"MurkveilSettings";
  p.caption = kCaption;
  p.style = kStyle;
  p.width = outer.cx;
  p.height = outer.cy;
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  p.systemDpi = true;
  p.icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(kIconId));
  p.owner = owner_;
  return p;
}

// Created in tab order, which is also the order of the system's Tab key walk; the tab strip lies
// beneath the controls of its pages even so (see TabStrip).
void SettingsDialog::CreateControls() {
  const HWND w = Handle();
  displayCursor.Create(w, "Display cursor", {2760, 600, 1695, 255}, kDisplayCursor);
  allowCancel.Create(w, "Allow login cancel", {2760, 960, 1935, 255}, kAllowCancel);
  Slider.Create(w, {240, 2760, 2055, 495}, kSlider, 1, 5, 5);
  OK.Create(w, "OK", {1320, 4560, 1095, 375}, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  Cancel.Create(w, "Cancel", {2520, 4560, 1095, 375}, IDCANCEL,
                WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
  Apply.Create(w, "Apply", {3720, 4560, 1095, 375}, kApply,
               WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON);
  TabStrip.Create(w, {0, 0, 4935, 4455}, kTabStrip, {"Display", "Security"});
  ScreenSetting.Create(w, "Screen", {120, 480, 2415, 2175}, kScreenSetting);
  picturePreview.Create(ScreenSetting.Handle(), {120, 240, kPreviewWidth, kPreviewHeight},
                        kPicturePreview);
  capturePreview.Create(ScreenSetting.Handle(), {120, 240, kPreviewWidth, kPreviewHeight},
                        kCapturePreview);
  General.Create(w, "General", {120, 480, 3975, 2175}, kGeneral);
  General.Hide();
  txtPass.Create(General.Handle(), {1200, 1200, 2415, 285}, kTxtPass, L'*');
  lblPassword.Create(General.Handle(), "Password:", {240, 1200, 975, 255}, kLblPassword);
  chkLockSys.Create(General.Handle(), "Lock system", {240, 360, 1455, 255}, kChkLockSys);
  chkTaskLog.Create(General.Handle(), "Track system tasks", {240, 720, 1695, 255}, kChkTaskLog);
  chkShowFailures.Create(General.Handle(), "Tell me about failed attempts after unlocking",
                         {240, 1680, 3615, 255}, kChkShowFailures);
  chkSetup.Create(w, "Start setup on startup", {2760, 1320, 1935, 255}, kChkSetup);

  const HICON pointer = PointerPicture();
  previewPointers[0].Create(picturePreview, {1200, 960, 480, 480}, pointer);
  previewPointers[1].Create(capturePreview, {1200, 960, 480, 480}, pointer);

  OK.OnClick = [this] { cmdOK_Click(); };
  Cancel.OnClick = [this] { cmdCancel_Click(); };
  Apply.OnClick = [this] { cmdApply_Click(); };
  TabStrip.OnClick = [this] { TabStrip_Click(); };
  Slider.OnScroll = [this] { Slider_Scroll(); };
  displayCursor.OnChange = [this] { displayCursor_Click(); };
  for (ui::CheckBox* box : {&allowCancel, &chkLockSys, &chkSetup, &chkTaskLog, &chkShowFailures}) {
    box->OnChange = [this] { Edited(); };
  }
  txtPass.OnChange = [this] { Edited(); };
}

// The opening: each load step that fails is skipped.
void SettingsDialog::OnOpen() {
  lastFocus_ = nullptr;
  previews_ = true;
  if (const ui::WindowDc dc(Handle()); dc.Get()) {
    styles::SetDecoyPictureName(GetDeviceCaps(dc.Get(), HORZRES), GetDeviceCaps(dc.Get(), VERTRES));
  }
  if (!GoesStraightToLock()) {
    OpenPages();
    Show();
    // The tooltips are a window of their own, and no pointer rests on a button before the
    // dialog's first paint.
    afterFirstPaint_.SetEnabled(Handle(), true);
    return;
  }
  // This run never shows the dialog: the lock comes up first, and the hidden dialog gets its
  // pages only once the lock is on the screen, painted (a timer comes after every paint), and
  // without the password, the screen copy or a preview's picture.
  Hide();
  flow_.ShowLockScreen();
  pagesPending_ = true;
  afterFirstPaint_.SetEnabled(Handle(), true);
}

void SettingsDialog::OpenPages() {
  // The slider's and the tab strip's classes; this dialog is the first window of every run.
  ui::InitCommonControlClasses(ICC_BAR_CLASSES | ICC_TAB_CLASSES);
  CreateControls();

  if (previews_) {
    if (std::optional<std::string> stored = store::LoadStoredPassword()) {
      txtPass.SetText(*stored);
      base::Wipe(*stored);
    }
  }

  LoadSettings();

  if (previews_) {
    // The box shows the display's top-left corner at full size, and only that is copied: the
    // whole display took 60 ms at 3840x2160, all before the dialog is on the screen.
    winapi::CaptureScreenCorner(capturePreview.DrawingSurface());
    capturePreview.SetSize(kPreviewWidth, kPreviewHeight);
    capturePreview.Refresh();
  }

  TabStrip_Click();

  if (previews_)
    picturePreview.SetPicture(ui::Picture::Load(store::ProgramFile(styles::DecoyPictureName())));

  Slider_Scroll();

  Apply.SetEnabled(false);
}

// Each value goes to its control at once; a value a control cannot take leaves it as it was.
void SettingsDialog::LoadSettings() {
  const auto toCheckBox = [](std::string_view key, ui::CheckBox& box) {
    if (const auto value = store::CheckBoxFromSetting(store::ReadSetting(key)))
      box.SetValue(*value);
  };
  toCheckBox(store::kSysLock, chkLockSys);
  toCheckBox(store::kTaskLog, chkTaskLog);

  const std::string cursor = store::ReadSetting(store::kCursor);
  switch (store::CursorImagesFromSetting(cursor)) {
    case store::CursorAction::Hide:
      ShowCursorImages(false);
      break;
    case store::CursorAction::Show:
      ShowCursorImages(true);
      break;
    case store::CursorAction::Nothing:
      break;
  }
  if (const auto value = store::CheckBoxFromSetting(cursor)) displayCursor.SetValue(*value);

  // A number outside 1 to 5 puts the slider at the nearer end: the control clamps it.
  if (const auto value = store::SliderFromSetting(store::ReadSetting(store::kStyle)))
    Slider.SetValue(*value);

  toCheckBox(store::kCancel, allowCancel);
  toCheckBox(store::kSetup, chkSetup);
  // Checked but for a stored 0: the failed attempts are told unless that was switched off.
  chkShowFailures.SetValue(
      store::ShowFailuresBoxFromSetting(store::ReadSetting(store::kShowFailures)));
}

bool SettingsDialog::GoesStraightToLock() {
  return startMode_ == StartMode::Lock ||
         (startMode_ == StartMode::BySetup &&
          store::StartFromSetting(store::ReadSetting(store::kSetup)) ==
              store::StartAction::ShowLockScreen);
}

// ---- the pages and the preview

void SettingsDialog::TabStrip_Click() {
  const std::string page = TabStrip.SelectedCaption();
  if (page == "Display") {
    displayCursor.Show();
    allowCancel.Show();
    chkSetup.Show();
    ScreenSetting.Show();
    Slider.Show();
    General.Hide();
  } else if (page == "Security") {
    displayCursor.Hide();
    allowCancel.Hide();
    chkSetup.Hide();
    ScreenSetting.Hide();
    Slider.Hide();
    General.Show();
  }
}

void SettingsDialog::Slider_Scroll() {
  // picturePreview first, then capturePreview.
  const auto showPreview = [this](bool picture) {
    picturePreview.SetVisible(picture);
    capturePreview.SetVisible(!picture);
  };
  // A picture that does not load leaves the one the box had; a dialog that no one sees again
  // loads none.
  const auto loadPicture = [this](const std::string& name) {
    if (previews_) picturePreview.SetPicture(ui::Picture::Load(store::ProgramFile(name)));
  };
  switch (Slider.Value()) {
    case 1:
      showPreview(true);
      loadPicture(styles::DecoyPictureName());
      ScreenSetting.SetText("Screen (Decoy Picture)");
      break;
    case 2:
      showPreview(true);
      picturePreview.ClearPicture();
      ScreenSetting.SetText("Screen (Blank Screen)");
      break;
    case 3:
      showPreview(false);
      ScreenSetting.SetText("Screen (Screen Capture)");
      break;
    case 4:
      showPreview(true);
      loadPicture(store::ReadSetting(store::kTile));
      ScreenSetting.SetText("Screen (Tiled Picture)");
      break;
    case 5:
      showPreview(true);
      picturePreview.ClearPicture();
      ScreenSetting.SetText("Screen (Vortex!)");
      break;
    default:
      break;
  }
  Apply.SetEnabled(true);
}

// previewPointers[0] first, then [1].
void SettingsDialog::ShowCursorImages(bool shown) {
  for (auto& image : previewPointers) image.SetVisible(shown);
}

void SettingsDialog::displayCursor_Click() {
  switch (displayCursor.Value()) {
    case 0:
      ShowCursorImages(false);
      break;
    case 1:
      ShowCursorImages(true);
      break;
    default:
      break;
  }
  Apply.SetEnabled(true);
}

void SettingsDialog::Edited() { Apply.SetEnabled(true); }

// ---- saving and leaving

bool SettingsDialog::SaveSettings() {
  std::string password = txtPass.Text();
  const store::SaveResult result = store::SaveStoredPassword(password);
  base::Wipe(password);
  if (result != store::SaveResult::Saved) {
    // Locking behind a password that was never stored would lock the user out: say so, and
    // write no setting, so the files never disagree.
    ui::ShowMessage(Handle(), SaveFailureText(result), kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  picturePreview.SetMousePointer(LoadCursor(nullptr, IDC_WAIT));

  store::WriteSetting(store::kStyle, Slider.Value());
  store::WriteSetting(store::kCursor, displayCursor.Value());
  store::WriteSetting(store::kCancel, allowCancel.Value());
  store::WriteSetting(store::kTaskLog, chkTaskLog.Value());
  store::WriteSetting(store::kSysLock, chkLockSys.Value());
  store::WriteSetting(store::kSetup, chkSetup.Value());
  store::WriteSetting(store::kShowFailures, chkShowFailures.Value());

  // A disabled button cannot keep the focus: it goes on to the next control.
  if (HWND apply = Apply.Handle(); apply && GetFocus() == apply) {
    SetFocus(GetNextDlgTabItem(Handle(), apply, FALSE));
  }
  Apply.SetEnabled(false);
  return true;
}

void SettingsDialog::cmdApply_Click() { SaveSettings(); }

void SettingsDialog::cmdOK_Click() {
  if (!SaveSettings()) return;
  Close();
  if (startMode_ != StartMode::SettingsOnly) flow_.ShowLockScreen();
}

void SettingsDialog::cmdCancel_Click() { Close(); }

void SettingsDialog::Seal() {
  txtPass.Wipe();
  Hide();
  SetInert(true);
  // The previews hold a screen-sized copy and picture each, which the lock needs the room for.
  previews_ = false;
  picturePreview.ClearPicture();
  capturePreview.DrawingSurface().Free();
}

void SettingsDialog::OnTimer(UINT_PTR id) {
  // Once only, whoever else sends it.
  if (id != afterFirstPaint_.Id()) return;
  afterFirstPaint_.SetEnabled(Handle(), false);
  if (pagesPending_) {
    pagesPending_ = false;
    OpenPages();
  }
  if (!Tips.Handle() && OK.Handle()) {
    Tips.Create(Handle());
    Tips.Add(OK, "OK");
    Tips.Add(Cancel, "Cancel");
    Tips.Add(Apply, "Apply");
  }
}

void SettingsDialog::OnCloseRequest() {
  if (!flow_.LockScreenOpen()) Close();
}

bool SettingsDialog::OnClosing() {
  txtPass.Wipe();  // the box's buffer is freed with the window, not cleared
  flow_.CloseLockWindows();
  return true;  // and this window goes with them
}

std::optional<LRESULT> SettingsDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      afterFirstPaint_.Forget();
      return std::nullopt;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Controls on the pages take the colour of the page, whatever the theme paints it in.
      RECT control{}, strip{}, overlap{};
      GetWindowRect(reinterpret_cast<HWND>(lParam), &control);
      GetWindowRect(TabStrip.Handle(), &strip);
      if (!IntersectRect(&overlap, &control, &strip)) return std::nullopt;
      SetBkColor(reinterpret_cast<HDC>(wParam), TabStrip.PageColour());
      return reinterpret_cast<LRESULT>(TabStrip.PageBrush());
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
      }
      return std::nullopt;
    case WM_SETFOCUS: {
      // The focus goes to a control, not to the window: the last one, or the first in tab order.
      HWND target = lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_) &&
                            IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)
                        ? lastFocus_
                        : GetNextDlgTabItem(Handle(), nullptr, FALSE);
      if (target) SetFocus(target);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace mv::settings
