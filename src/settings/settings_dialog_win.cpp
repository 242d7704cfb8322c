#include "settings/settings_dialog.hpp"

#include <commctrl.h>

#include "base/utf8.hpp"
#include "base/wipe.hpp"
#include "store/decisions.hpp"
#include "store/password_file.hpp"
#include "store/paths.hpp"
#include "styles/styles.hpp"
#include "ui/common_controls.hpp"
#include "winapi/capture.hpp"

namespace mv::settings {
namespace {

constexpr int kInnerWidth = 4935, kInnerHeight = 5040;  // twips
constexpr int kPreviewWidth = 2175, kPreviewHeight = 1815;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kIconId = 1;
constexpr int kPointerId = 2;  // the arrow pointer of the preview, a cursor resource

enum ControlId {
  kCursorBox = 101,
  kCancelBox,
  kSlider,
  kApply,
  kTabStrip,
  kScreenFrame,
  kPicturePreview,
  kCapturePreview,
  kGeneralFrame,
  kPasswordBox,
  kPasswordLabel,
  kSystemLockBox,
  kTaskLogBox,
  kSetupBox,
  kShowFailuresBox,
  kRelockBox,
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

// Where the preview looked for a picture the user provides, and whether it was there.
std::string PictureFound(const std::string& name, bool loaded) {
  const std::string& folder = store::ProgramFolder();
  if (loaded) return "Found in " + folder;
  const DWORD attributes = GetFileAttributes(base::Wide(store::ProgramFile(name)).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "Found in " + folder + ", but it is not a picture that can be shown";
  }
  return "Not found in " + folder + ": the lock shows black until it is there";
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
// beneath the controls of its pages even so (see tabStrip_).
void SettingsDialog::CreateControls() {
  const HWND w = Handle();
  cursorBox_.Create(w, "Display cursor", {2760, 600, 1695, 255}, kCursorBox);
  cancelBox_.Create(w, "Allow login cancel", {2760, 960, 1935, 255}, kCancelBox);
  styleSlider_.Create(w, {240, 2760, 2055, 495}, kSlider, 1, styles::StyleSet::kCount,
                      styles::StyleSet::kCount);
  okButton_.Create(w, "OK", {1320, 4560, 1095, 375}, IDOK,
                   WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  cancelButton_.Create(w, "Cancel", {2520, 4560, 1095, 375}, IDCANCEL,
                       WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
  applyButton_.Create(w, "Apply", {3720, 4560, 1095, 375}, kApply,
                      WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON);
  tabStrip_.Create(w, {0, 0, 4935, 4455}, kTabStrip, {"Display", "Security"});
  screenFrame_.Create(w, "Screen", {120, 480, 2415, 2175}, kScreenFrame);
  picturePreview_.Create(screenFrame_.Handle(), {120, 240, kPreviewWidth, kPreviewHeight},
                         kPicturePreview);
  capturePreview_.Create(screenFrame_.Handle(), {120, 240, kPreviewWidth, kPreviewHeight},
                         kCapturePreview);
  generalFrame_.Create(w, "General", {120, 480, 3975, 2535}, kGeneralFrame);
  generalFrame_.Hide();
  passwordBox_.Create(generalFrame_.Handle(), {1200, 1200, 2415, 285}, kPasswordBox, L'*');
  // An empty password is a password: the lock it makes opens with Return alone.
  passwordBox_.SetCue(kEmptyPasswordCue);
  passwordLabel_.Create(generalFrame_.Handle(), "Password:", {240, 1200, 975, 255}, kPasswordLabel);
  systemLockBox_.Create(generalFrame_.Handle(), "Lock system", {240, 360, 1455, 255},
                        kSystemLockBox);
  taskLogBox_.Create(generalFrame_.Handle(), "Track system tasks", {240, 720, 1695, 255},
                     kTaskLogBox);
  showFailuresBox_.Create(generalFrame_.Handle(), "Tell me about failed attempts after unlocking",
                          {240, 1680, 3615, 255}, kShowFailuresBox);
  relockBox_.Create(generalFrame_.Handle(), "Lock again after a restart", {240, 2040, 3615, 255},
                    kRelockBox);
  setupBox_.Create(w, "Start setup on startup", {2760, 1320, 1935, 255}, kSetupBox);

  const HICON pointer = PointerPicture();
  previewPointers_[0].Create(picturePreview_, {1200, 960, 480, 480}, pointer);
  previewPointers_[1].Create(capturePreview_, {1200, 960, 480, 480}, pointer);

  okButton_.onClick_ = [this] { SaveAndClose(); };
  cancelButton_.onClick_ = [this] { CloseWithoutSaving(); };
  applyButton_.onClick_ = [this] { ApplySettings(); };
  tabStrip_.onClick_ = [this] { ShowSelectedPage(); };
  styleSlider_.onScroll_ = [this] { ShowChosenStyle(); };
  cursorBox_.onChange_ = [this] { ShowCursorChoice(); };
  for (ui::CheckBox* box :
       {&cancelBox_, &systemLockBox_, &setupBox_, &taskLogBox_, &showFailuresBox_, &relockBox_}) {
    box->onChange_ = [this] { Edited(); };
  }
  passwordBox_.onChange_ = [this] { Edited(); };
}

// The opening: each load step that fails is skipped.
void SettingsDialog::OnOpen() {
  lastFocus_ = nullptr;
  previews_ = true;
  decoy_ = styles::DecoyFileFor(Handle());
  // A start straight to the lock has shown it already, having read "Setup" for that.
  const bool lockUp = flow_.LockScreenOpen();
  if (!lockUp && !GoesStraightToLock()) {
    OpenPages();
    Show();
    // The tooltips are a window of their own, and no pointer rests on a button before the
    // dialog's first paint.
    afterFirstPaint_.SetEnabled(Handle(), true);
    return;
  }
  // This run never shows the dialog: the lock comes up first (a start shows it before this
  // window is made), and the hidden dialog gets its pages only once the lock is on the screen,
  // painted (a timer comes after every paint), and without the password, the screen copy or a
  // preview's picture.
  Hide();
  if (lockUp) {
    Seal();  // as the lock seals a dialog that is open when it comes up
  } else {
    flow_.ShowLockScreen();
  }
  pagesPending_ = true;
  afterFirstPaint_.SetEnabled(Handle(), true);
}

void SettingsDialog::OpenPages() {
  // The slider's and the tab strip's classes; this dialog is the first window of every run.
  ui::InitCommonControlClasses(ICC_BAR_CLASSES | ICC_TAB_CLASSES);
  CreateControls();

  if (previews_) {
    if (std::optional<std::string> stored = store::LoadStoredPassword()) {
      passwordBox_.SetText(*stored);
      base::Wipe(*stored);
    }
  }

  LoadSettings();

  if (previews_) {
    // The box shows the display's top-left corner at full size, and only that is copied: the
    // whole display took 60 ms at 3840x2160, all before the dialog is on the screen.
    winapi::CaptureScreenCorner(capturePreview_.DrawingSurface());
    capturePreview_.SetSize(kPreviewWidth, kPreviewHeight);
    capturePreview_.Refresh();
  }

  ShowSelectedPage();

  if (previews_) picturePreview_.SetPicture(ui::Picture::Load(store::ProgramFile(decoy_.name)));

  ShowChosenStyle();

  applyButton_.SetEnabled(false);
}

// Each value goes to its control at once; a value a control cannot take leaves it as it was.
void SettingsDialog::LoadSettings() {
  const auto toCheckBox = [](std::string_view key, ui::CheckBox& box) {
    if (const auto value = store::CheckBoxFromSetting(store::ReadSetting(key)))
      box.SetValue(*value);
  };
  toCheckBox(store::kSysLock, systemLockBox_);
  toCheckBox(store::kTaskLog, taskLogBox_);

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
  if (const auto value = store::CheckBoxFromSetting(cursor)) cursorBox_.SetValue(*value);

  // A number outside the styles' numbers puts the slider at the nearer end: the control clamps it.
  if (const auto value = store::SliderFromSetting(store::ReadSetting(store::kStyle)))
    styleSlider_.SetValue(*value);

  toCheckBox(store::kCancel, cancelBox_);
  toCheckBox(store::kSetup, setupBox_);
  // Checked but for a stored 0: the failed attempts are told unless that was switched off.
  showFailuresBox_.SetValue(
      store::ShowFailuresBoxFromSetting(store::ReadSetting(store::kShowFailures)));
  relockBox_.SetValue(store::RelockBoxFromSetting(store::ReadSetting(store::kRelockAfterRestart)));
}

bool SettingsDialog::GoesStraightToLock() {
  return startMode_ == StartMode::Lock ||
         (startMode_ == StartMode::BySetup &&
          store::StartFromSetting(store::ReadSetting(store::kSetup)) ==
              store::StartAction::ShowLockScreen);
}

// ---- the pages and the preview

void SettingsDialog::ShowSelectedPage() {
  const std::string page = tabStrip_.SelectedCaption();
  if (page == "Display") {
    cursorBox_.Show();
    cancelBox_.Show();
    setupBox_.Show();
    screenFrame_.Show();
    styleSlider_.Show();
    generalFrame_.Hide();
  } else if (page == "Security") {
    cursorBox_.Hide();
    cancelBox_.Hide();
    setupBox_.Hide();
    screenFrame_.Hide();
    styleSlider_.Hide();
    generalFrame_.Show();
  }
}

void SettingsDialog::ShowChosenStyle() {
  // picturePreview_ first, then capturePreview_.
  const auto showPreview = [this](bool picture) {
    picturePreview_.SetVisible(picture);
    capturePreview_.SetVisible(!picture);
  };
  // A picture that does not load leaves the one the box had; a dialog that no one sees again
  // loads none.
  const auto loadPicture = [this](const std::string& name) {
    return previews_ && picturePreview_.SetPicture(ui::Picture::Load(store::ProgramFile(name)));
  };
  if (const styles::Style* style = styles_.At(styleSlider_.Value())) {
    const styles::SettingsPreview preview = style->InSettings(decoy_);
    showPreview(!preview.screenCopy);
    bool loaded = false;
    if (preview.picture) {
      loaded = loadPicture(*preview.picture);
    } else if (!preview.screenCopy) {
      picturePreview_.ClearPicture();
    }
    std::string tip = preview.about;
    if (preview.lookedFor && preview.picture) {
      tip += "\r\n" + PictureFound(*preview.picture, loaded);
    }
    ShowPictureTip(std::move(tip));
    screenFrame_.SetText(std::string("Screen (") + style->Name() + ")");
  }
  applyButton_.SetEnabled(true);
}

void SettingsDialog::ShowPictureTip(std::string tip) {
  pictureTip_ = std::move(tip);
  tips_.SetText(picturePreview_, pictureTip_);
  tips_.SetText(styleSlider_, pictureTip_);
}

// previewPointers_[0] first, then [1].
void SettingsDialog::ShowCursorImages(bool shown) {
  for (auto& image : previewPointers_) image.SetVisible(shown);
}

void SettingsDialog::ShowCursorChoice() {
  switch (cursorBox_.Value()) {
    case 0:
      ShowCursorImages(false);
      break;
    case 1:
      ShowCursorImages(true);
      break;
    default:
      break;
  }
  applyButton_.SetEnabled(true);
}

void SettingsDialog::Edited() { applyButton_.SetEnabled(true); }

// ---- saving and leaving

bool SettingsDialog::SaveSettings() {
  std::string password = passwordBox_.Text();
  const store::SaveResult result = store::SaveStoredPassword(password);
  base::Wipe(password);
  if (result != store::SaveResult::Saved) {
    // Locking behind a password that was never stored would lock the user out: say so, and
    // write no setting, so the files never disagree.
    ui::ShowMessage(Handle(), SaveFailureText(result), kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  picturePreview_.SetMousePointer(LoadCursor(nullptr, IDC_WAIT));

  store::WriteSetting(store::kStyle, styleSlider_.Value());
  store::WriteSetting(store::kCursor, cursorBox_.Value());
  store::WriteSetting(store::kCancel, cancelBox_.Value());
  store::WriteSetting(store::kTaskLog, taskLogBox_.Value());
  store::WriteSetting(store::kSysLock, systemLockBox_.Value());
  store::WriteSetting(store::kSetup, setupBox_.Value());
  store::WriteSetting(store::kShowFailures, showFailuresBox_.Value());
  store::WriteSetting(store::kRelockAfterRestart, relockBox_.Value());

  // A disabled button cannot keep the focus: it goes on to the next control.
  if (HWND apply = applyButton_.Handle(); apply && GetFocus() == apply) {
    SetFocus(GetNextDlgTabItem(Handle(), apply, FALSE));
  }
  applyButton_.SetEnabled(false);
  return true;
}

void SettingsDialog::ApplySettings() { SaveSettings(); }

void SettingsDialog::SaveAndClose() {
  if (!SaveSettings()) return;
  Close();
  if (startMode_ != StartMode::SettingsOnly) flow_.ShowLockScreen();
}

void SettingsDialog::CloseWithoutSaving() { Close(); }

void SettingsDialog::Seal() {
  passwordBox_.Wipe();
  Hide();
  SetInert(true);
  // The previews hold a screen-sized copy and picture each, which the lock needs the room for.
  previews_ = false;
  picturePreview_.ClearPicture();
  capturePreview_.DrawingSurface().Free();
}

void SettingsDialog::OnTimer(UINT_PTR id) {
  // Once only, whoever else sends it.
  if (id != afterFirstPaint_.Id()) return;
  afterFirstPaint_.SetEnabled(Handle(), false);
  if (pagesPending_) {
    pagesPending_ = false;
    OpenPages();
  }
  if (!tips_.Handle() && okButton_.Handle()) {
    tips_.Create(Handle());
    tips_.Add(okButton_, "OK");
    tips_.Add(cancelButton_, "Cancel");
    tips_.Add(applyButton_, "Apply");
    tips_.Add(picturePreview_, pictureTip_);
    tips_.Add(styleSlider_, pictureTip_);
  }
}

void SettingsDialog::OnCloseRequest() {
  if (!flow_.LockScreenOpen()) Close();
}

bool SettingsDialog::OnClosing() {
  passwordBox_.Wipe();  // the box's buffer is freed with the window, not cleared
  flow_.CloseLockWindows();
  return true;  // and this window goes with them
}

std::optional<LRESULT> SettingsDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      afterFirstPaint_.Forget();
      return std::nullopt;
    case WM_ERASEBKGND: {
      // Themed frames have their parent paint what shows around their lines and beside their
      // captions: on a page, that is the page's colour, not the dialog's.
      const HDC dc = reinterpret_cast<HDC>(wParam);
      RECT client{};
      GetClientRect(Handle(), &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (HWND strip = tabStrip_.Handle()) {
        RECT page{};
        GetWindowRect(strip, &page);
        MapWindowPoints(HWND_DESKTOP, Handle(), reinterpret_cast<POINT*>(&page), 2);
        SendMessage(strip, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
        FillRect(dc, &page, tabStrip_.PageBrush());
      }
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Controls on the pages take the colour of the page, whatever the theme paints it in.
      RECT control{}, strip{}, overlap{};
      GetWindowRect(reinterpret_cast<HWND>(lParam), &control);
      GetWindowRect(tabStrip_.Handle(), &strip);
      if (!IntersectRect(&overlap, &control, &strip)) return std::nullopt;
      SetBkColor(reinterpret_cast<HDC>(wParam), tabStrip_.PageColour());
      return reinterpret_cast<LRESULT>(tabStrip_.PageBrush());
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
