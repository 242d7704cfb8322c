#include "settings/main_window.hpp"

#include <commctrl.h>

#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "store/wipe.hpp"
#include "styles/styles.hpp"
#include "ui/common_controls.hpp"
#include "ui/controls.hpp"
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
  kCheck1 = 101,
  kCheck2,
  kSlider,
  kApply,
  kTabStrip,
  kScreenSetting,
  kScreen,
  kScreen1,
  kGeneral,
  kTxtPass,
  kLblPassword,
  kChkLockSys,
  kChkTaskLog,
  kChkSetup,
};

HICON PointerPicture() {
  return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPointerId),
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

ui::WindowParams MainWindow::Params() const {
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, 0);
  ui::WindowParams p;
  p.className = "MurkveilSettings";
  p.caption = kCaption;
  p.style = kStyle;
  p.width = outer.cx;
  p.height = outer.cy;
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  p.icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconId));
  p.owner = owner_;
  return p;
}

// Created in tab order, which is also the order of the system's Tab key walk; the tab strip lies
// beneath the controls of its pages even so (see TabStrip).
void MainWindow::CreateControls() {
  const HWND w = Handle();
  Check1.Create(w, "Display cursor", {2760, 600, 1695, 255}, kCheck1);
  Check2.Create(w, "Allow login cancel", {2760, 960, 1935, 255}, kCheck2);
  Slider.Create(w, {240, 2760, 2055, 495}, kSlider, 1, 5, 5);
  OK.Create(w, "OK", {1320, 4560, 1095, 375}, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  Cancel.Create(w, "Cancel", {2520, 4560, 1095, 375}, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
  Apply.Create(w, "Apply", {3720, 4560, 1095, 375}, kApply,
               WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON);
  TabStrip.Create(w, {0, 0, 4935, 4455}, kTabStrip, {"Display", "Security"});
  ScreenSetting.Create(w, "Screen", {120, 480, 2415, 2175}, kScreenSetting);
  Screen.Create(ScreenSetting.Handle(), {120, 240, kPreviewWidth, kPreviewHeight}, kScreen);
  Screen1.Create(ScreenSetting.Handle(), {120, 240, kPreviewWidth, kPreviewHeight}, kScreen1);
  General.Create(w, "General", {120, 480, 3975, 1815}, kGeneral);
  General.Hide();
  txtPass.Create(General.Handle(), {1200, 1200, 2415, 285}, kTxtPass, '*');
  lblPassword.Create(General.Handle(), "Password:", {240, 1200, 975, 255}, kLblPassword);
  chkLockSys.Create(General.Handle(), "Lock system", {240, 360, 1455, 255}, kChkLockSys);
  chkTaskLog.Create(General.Handle(), "Track system tasks", {240, 720, 1695, 255}, kChkTaskLog);
  chkSetup.Create(w, "Start setup on startup", {2760, 1320, 1935, 255}, kChkSetup);

  const HICON pointer = PointerPicture();
  Cursor[0].Create(Screen, {1200, 960, 480, 480}, pointer);
  Cursor[1].Create(Screen1, {1200, 960, 480, 480}, pointer);

  Tips.Create(w);
  Tips.Add(OK, "OK");
  Tips.Add(Cancel, "Cancel");
  Tips.Add(Apply, "Apply");

  OK.OnClick = [this] { cmdOK_Click(); };
  Cancel.OnClick = [this] { cmdCancel_Click(); };
  Apply.OnClick = [this] { cmdApply_Click(); };
  TabStrip.OnClick = [this] { TabStrip_Click(); };
  Slider.OnScroll = [this] { Slider_Scroll(); };
  Check1.OnChange = [this] { Check1_Click(); };
  for (ui::CheckBox* box : {&Check2, &chkLockSys, &chkSetup, &chkTaskLog}) {
    box->OnChange = [this] { Edited(); };
  }
  txtPass.OnChange = [this] { Edited(); };
}

// The opening: each load step that fails is skipped.
void MainWindow::OnOpen() {
  lastFocus_ = nullptr;
  previews_ = true;
  if (const ui::WindowDc dc(Handle()); dc.Get()) {
    styles::SetDecoyPictureName(GetDeviceCaps(dc.Get(), HORZRES), GetDeviceCaps(dc.Get(), VERTRES));
  }
  if (!GoesStraightToLock()) {
    OpenPages();
    Show();
    return;
  }
  // This run never shows the dialog: the lock comes up first, and the hidden dialog gets its
  // pages only once the lock is on the screen, painted (a timer comes after every paint), and
  // without the password, the screen copy or a preview's picture.
  Hide();
  flow_.ShowLockScreen();
  pagesPending_ = true;
  hiddenPages_.SetEnabled(Handle(), true);
}

void MainWindow::OpenPages() {
  // The slider's and the tab strip's classes; this dialog is the first window of every run.
  ui::InitCommonControlClasses(ICC_BAR_CLASSES | ICC_TAB_CLASSES);
  CreateControls();

  if (previews_) {
    if (std::optional<std::string> stored = store::LoadStoredPassword()) {
      txtPass.SetText(*stored);
      store::Wipe(*stored);
    }
  }

  LoadSettings();

  if (previews_) {
    winapi::CaptureScreenToPicture(Screen1.DrawingSurface());
    // The copy keeps the display's size; the box shows its top-left corner at full size.
    Screen1.SetSize(kPreviewWidth, kPreviewHeight);
    Screen1.Refresh();
  }

  TabStrip_Click();

  if (previews_) Screen.SetPicture(ui::Picture::Load(store::ProgramFile(styles::DecoyPictureName())));

  Slider_Scroll();

  Apply.SetEnabled(false);
}

// Each value goes to its control at once; a value a control cannot take leaves it as it was.
void MainWindow::LoadSettings() {
  const auto toCheckBox = [this](const char* key, ui::CheckBox& box) {
    cmdGet_Value(key);
    if (const auto value = store::CheckBoxFromSetting(IniValue)) box.SetValue(*value);
  };
  toCheckBox("SysLock", chkLockSys);
  toCheckBox("TaskLog", chkTaskLog);

  cmdGet_Value("Cursor");
  switch (store::CursorImagesFromSetting(IniValue)) {
    case store::CursorAction::Hide:
      ShowCursorImages(false);
      break;
    case store::CursorAction::Show:
      ShowCursorImages(true);
      break;
    case store::CursorAction::Nothing:
      break;
  }
  if (const auto value = store::CheckBoxFromSetting(IniValue)) Check1.SetValue(*value);

  // A number outside 1 to 5 puts the slider at the nearer end: the control clamps it.
  cmdGet_Value("Style");
  if (const auto value = store::SliderFromSetting(IniValue)) Slider.SetValue(*value);

  toCheckBox("Cancel", Check2);
  toCheckBox("Setup", chkSetup);
}

bool MainWindow::GoesStraightToLock() {
  cmdGet_Value("Setup");
  return startMode_ == StartMode::Lock ||
         (startMode_ == StartMode::BySetup &&
          store::StartFromSetting(IniValue) == store::StartAction::ShowLockScreen);
}

// ---- the pages and the preview

void MainWindow::TabStrip_Click() {
  const std::string page = TabStrip.SelectedCaption();
  if (page == "Display") {
    Check1.Show();
    Check2.Show();
    chkSetup.Show();
    ScreenSetting.Show();
    Slider.Show();
    General.Hide();
  } else if (page == "Security") {
    Check1.Hide();
    Check2.Hide();
    chkSetup.Hide();
    ScreenSetting.Hide();
    Slider.Hide();
    General.Show();
  }
}

void MainWindow::Slider_Scroll() {
  // Screen first, then Screen1.
  const auto showPreview = [this](bool picture) {
    Screen.SetVisible(picture);
    Screen1.SetVisible(!picture);
  };
  // A picture that does not load leaves the one the box had; a dialog that no one sees again
  // loads none.
  const auto loadPicture = [this](const std::string& name) {
    if (previews_) Screen.SetPicture(ui::Picture::Load(store::ProgramFile(name)));
  };
  switch (Slider.Value()) {
    case 1:
      showPreview(true);
      loadPicture(styles::DecoyPictureName());
      ScreenSetting.SetText("Screen (Decoy Picture)");
      break;
    case 2:
      showPreview(true);
      Screen.ClearPicture();
      ScreenSetting.SetText("Screen (Blank Screen)");
      break;
    case 3:
      showPreview(false);
      ScreenSetting.SetText("Screen (Screen Capture)");
      break;
    case 4:
      showPreview(true);
      cmdGet_Value("Tile");
      loadPicture(IniValue);
      ScreenSetting.SetText("Screen (Tiled Picture)");
      break;
    case 5:
      showPreview(true);
      Screen.ClearPicture();
      ScreenSetting.SetText("Screen (Vortex!)");
      break;
    default:
      break;
  }
  Apply.SetEnabled(true);
}

// Cursor(0) first, then Cursor(1).
void MainWindow::ShowCursorImages(bool shown) {
  for (auto& image : Cursor) image.SetVisible(shown);
}

void MainWindow::Check1_Click() {
  switch (Check1.Value()) {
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

void MainWindow::Edited() { Apply.SetEnabled(true); }

// ---- saving and leaving

bool MainWindow::SaveSettings() {
  std::string password = txtPass.Text();
  const store::SaveResult result = store::SaveStoredPassword(password);
  store::Wipe(password);
  if (result != store::SaveResult::Saved) {
    // Locking behind a password that was never stored would lock the user out: say so, and
    // write no setting, so the files never disagree.
    MessageBoxA(Handle(), SaveFailureText(result), kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  Screen.SetMousePointer(LoadCursorA(nullptr, IDC_WAIT));

  cmdSet_Value("Style", Slider.Value());
  cmdSet_Value("Cursor", Check1.Value());
  cmdSet_Value("Cancel", Check2.Value());
  cmdSet_Value("TaskLog", chkTaskLog.Value());
  cmdSet_Value("SysLock", chkLockSys.Value());
  cmdSet_Value("Setup", chkSetup.Value());

  // A disabled button cannot keep the focus: it goes on to the next control.
  if (HWND apply = Apply.Handle(); apply && GetFocus() == apply) {
    SetFocus(GetNextDlgTabItem(Handle(), apply, FALSE));
  }
  Apply.SetEnabled(false);
  return true;
}

void MainWindow::cmdApply_Click() { SaveSettings(); }

void MainWindow::cmdOK_Click() {
  if (!SaveSettings()) return;
  Close();
  if (startMode_ != StartMode::SettingsOnly) flow_.ShowLockScreen();
}

void MainWindow::cmdCancel_Click() { Close(); }

void MainWindow::Seal() {
  txtPass.Wipe();
  Hide();
  SetInert(true);
  // The previews hold a screen-sized copy and picture each, which the lock needs the room for.
  previews_ = false;
  Screen.ClearPicture();
  Screen1.DrawingSurface().Free();
}

void MainWindow::OnCloseRequest() {
  if (!flow_.LockScreenOpen()) Close();
}

bool MainWindow::OnClosing() {
  flow_.CloseLockWindows();
  return true;  // and this window goes with them
}

std::optional<LRESULT> MainWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (auto routed = ui::RouteToControl(msg, wParam, lParam)) return routed;
  switch (msg) {
    case WM_TIMER:
      // Once only, whoever else sends it.
      if (wParam != hiddenPages_.Id()) return std::nullopt;
      hiddenPages_.SetEnabled(Handle(), false);
      if (pagesPending_) {
        pagesPending_ = false;
        OpenPages();
      }
      return 0;
    case WM_DESTROY:
      hiddenPages_.Forget();
      return std::nullopt;
    case WM_COMMAND:
      // Enter and Esc, and commands from outside, may name the button by its id alone.
      if (HIWORD(wParam) != BN_CLICKED) return std::nullopt;
      if (LOWORD(wParam) == IDOK) {
        cmdOK_Click();
        return 0;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        cmdCancel_Click();
        return 0;
      }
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
