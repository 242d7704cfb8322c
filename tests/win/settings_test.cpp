// The settings dialog with the real windows: its controls, the opening, the pages and the preview,
// and saving.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/flow.hpp"
#include "base/utf8.hpp"
#include "picture_files.hpp"
#include "store/scramble.hpp"
#include "styles/decoy_math.hpp"
#include "styles/styles.hpp"
#include "ui/units.hpp"
#include "win_fixture.hpp"

namespace mv::testing {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A picture file of one colour.
std::string BitmapFile(int width, int height, COLORREF colour) {
  return pictures::BmpFile(width, height, [colour](int, int) { return colour; });
}

class SettingsTest : public WinTest {
 protected:
  settings::SettingsDialog& Open() {
    app::Main().Open();
    Pump();
    return app::Main();
  }
  static settings::SettingsDialog& M() { return app::Main(); }
  static std::vector<const ui::Control*> DisplayPage(const settings::SettingsDialog& m) {
    return {&m.cursorBox_, &m.cancelBox_, &m.setupBox_, &m.screenFrame_, &m.styleSlider_};
  }

  // What a user does, through the controls' own input handling.
  static void Click(const ui::Control& button) { SendMessageA(button.Handle(), BM_CLICK, 0, 0); }
  static void PressKey(const ui::Control& control, WPARAM key) {
    SendMessageA(control.Handle(), WM_KEYDOWN, key, 0);
    SendMessageA(control.Handle(), WM_KEYUP, key, 0xC0000001);
  }
  static void Type(const ui::Control& box, const std::string& text) {
    for (char c : text) SendMessageA(box.Handle(), WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  static void SelectPage(int index) {
    HWND strip = M().tabStrip_.Handle();
    RECT r{};
    ASSERT_TRUE(SendMessageA(strip, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(strip, WM_LBUTTONUP, 0, at);
  }
  // The user moves the slider onto the value with one arrow key.
  static void MoveSliderTo(int value) {
    M().styleSlider_.SetValue(value == 1 ? 2 : value - 1);
    PressKey(M().styleSlider_, value == 1 ? VK_LEFT : VK_RIGHT);
    ASSERT_EQ(M().styleSlider_.Value(), value);
  }
  static COLORREF PreviewPixel(const ui::PictureBox& box) {
    return GetPixel(box.DrawingSurface().Dc(), 10, 10) & 0xFFFFFF;
  }
  // The cursor the system shows while the mouse is over the window.
  static HCURSOR PointerOver(HWND hwnd) {
    SetCursor(nullptr);
    SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  std::string PasswordFileFor(const std::string& password) const {
    return *store::Scramble(password, kTestKey) + "\r\n";
  }
  // The decoy picture's name for this display.
  static std::string DecoyName() {
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    return styles::BuildDecoyPictureName(width, height);
  }
  void WriteDecoy(COLORREF colour, int size = 200) const {
    WriteFile(DecoyName(), BitmapFile(size, size, colour));
  }
};

// ---- the window and its controls -----------------------------------------------------------

TEST_F(SettingsTest, EveryControlSitsAtItsPlaceInsideItsContainer) {
  auto& m = Open();
  struct Place {
    const ui::Control& control;
    HWND container;
    ui::TwipRect twips;
  };
  const HWND w = m.Handle(), frame = m.screenFrame_.Handle(), general = m.generalFrame_.Handle();
  const Place places[] = {
      {m.tabStrip_, w, {0, 0, 4935, 4455}},
      {m.screenFrame_, w, {120, 480, 2415, 2175}},
      {m.picturePreview_, frame, {120, 240, 2175, 1815}},
      {m.capturePreview_, frame, {120, 240, 2175, 1815}},
      {m.cursorBox_, w, {2760, 600, 1695, 255}},
      {m.cancelBox_, w, {2760, 960, 1935, 255}},
      {m.setupBox_, w, {2760, 1320, 1935, 255}},
      {m.styleSlider_, w, {240, 2760, 2055, 495}},
      {m.generalFrame_, w, {120, 480, 3975, 2535}},
      {m.systemLockBox_, general, {240, 360, 1455, 255}},
      {m.taskLogBox_, general, {240, 720, 1695, 255}},
      {m.showFailuresBox_, general, {240, 1680, 3615, 255}},
      {m.relockBox_, general, {240, 2040, 3615, 255}},
      {m.passwordLabel_, general, {240, 1200, 975, 255}},
      {m.passwordBox_, general, {1200, 1200, 2415, 285}},
      {m.okButton_, w, {1320, 4560, 1095, 375}},
      {m.cancelButton_, w, {2520, 4560, 1095, 375}},
      {m.applyButton_, w, {3720, 4560, 1095, 375}},
  };
  const auto placeOf = [](const Place& p) {
    RECT r{};
    GetWindowRect(p.control.Handle(), &r);
    MapWindowPoints(HWND_DESKTOP, p.container, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const auto check = [&] {
    for (const Place& p : places) {
      ASSERT_EQ(GetParent(p.control.Handle()), p.container);
      const RECT r = placeOf(p);
      EXPECT_EQ(r.left, ui::PixelsX(p.twips.left));
      EXPECT_EQ(r.top, ui::PixelsY(p.twips.top));
      EXPECT_EQ(r.right - r.left, ui::PixelsX(p.twips.width));
      EXPECT_EQ(r.bottom - r.top, ui::PixelsY(p.twips.height));
    }
  };
  check();
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, ui::PixelsX(4935));
  EXPECT_EQ(client.bottom, ui::PixelsY(5040));

  // Resizing the window moves and sizes nothing inside it.
  SetWindowPos(w, nullptr, 0, 0, 700, 600, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  check();
  SetWindowPos(w, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  check();
}

TEST_F(SettingsTest, CaptionsButtonsTooltipsAndPasswordBox) {
  auto& m = Open();
  EXPECT_EQ(m.cursorBox_.Text(), "Display cursor");
  EXPECT_EQ(m.cancelBox_.Text(), "Allow login cancel");
  EXPECT_EQ(m.setupBox_.Text(), "Start setup on startup");
  EXPECT_EQ(m.systemLockBox_.Text(), "Lock system");
  EXPECT_EQ(m.taskLogBox_.Text(), "Track system tasks");
  EXPECT_EQ(m.showFailuresBox_.Text(), "Tell me about failed attempts after unlocking");
  EXPECT_EQ(m.relockBox_.Text(), "Lock again after a restart");
  EXPECT_EQ(m.passwordLabel_.Text(), "Password:");
  EXPECT_EQ(m.generalFrame_.Text(), "General");
  EXPECT_EQ(m.tabStrip_.SelectedCaption(), "Display");

  EXPECT_EQ(GetDlgCtrlID(m.okButton_.Handle()), IDOK);
  EXPECT_EQ(GetDlgCtrlID(m.cancelButton_.Handle()), IDCANCEL);
  EXPECT_EQ(GetWindowLongA(m.okButton_.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessageA(m.passwordBox_.Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  Pump();  // the tooltips come after the first paint
  EXPECT_EQ(SendMessageA(m.tips_.Handle(), TTM_GETTOOLCOUNT, 0, 0), 5);
  for (const ui::Button* button : {&m.okButton_, &m.cancelButton_, &m.applyButton_}) {
    char text[32] = {};
    TTTOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = m.Handle();
    info.uId = reinterpret_cast<UINT_PTR>(button->Handle());
    info.lpszText = text;
    SendMessageA(m.tips_.Handle(), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::string(text), button->Text());
  }

  const HWND slider = m.styleSlider_.Handle();
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 5);
  EXPECT_EQ(SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 5);
  EXPECT_EQ(SendMessageA(slider, TBM_GETNUMTICS, 0, 0), 5);
  EXPECT_EQ(GetWindowLongA(slider, GWL_STYLE) & (TBS_VERT | TBS_TOP | TBS_BOTH | TBS_NOTICKS), 0);
  const DWORD style = GetWindowLongA(m.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
}

TEST_F(SettingsTest, TabWalksTheControlsInTheirOrder) {
  auto& m = Open();
  Type(m.passwordBox_, "x");  // Apply enabled, so it takes its turn
  const auto walk = [&] {
    std::vector<HWND> order;
    HWND at = GetNextDlgTabItem(m.Handle(), nullptr, FALSE);
    while (at && order.size() < 20 && (order.empty() || at != order.front())) {
      order.push_back(at);
      at = GetNextDlgTabItem(m.Handle(), at, FALSE);
    }
    return order;
  };
  EXPECT_EQ(walk(), (std::vector<HWND>{
                        m.cursorBox_.Handle(), m.cancelBox_.Handle(), m.styleSlider_.Handle(),
                        m.okButton_.Handle(), m.cancelButton_.Handle(), m.applyButton_.Handle(),
                        m.tabStrip_.Handle(), m.picturePreview_.Handle(), m.setupBox_.Handle()}));
  SelectPage(1);
  EXPECT_EQ(walk(),
            (std::vector<HWND>{
                m.okButton_.Handle(), m.cancelButton_.Handle(), m.applyButton_.Handle(),
                m.tabStrip_.Handle(), m.passwordBox_.Handle(), m.systemLockBox_.Handle(),
                m.taskLogBox_.Handle(), m.showFailuresBox_.Handle(), m.relockBox_.Handle()}));
}

// ---- the opening ----------------------------------------------------------------------------

TEST_F(SettingsTest, FirstStartWithNoFiles) {
  auto& m = Open();
  EXPECT_TRUE(m.IsVisible());
  EXPECT_EQ(m.passwordBox_.Text(), "");
  for (const ui::CheckBox* box :
       {&m.cursorBox_, &m.cancelBox_, &m.setupBox_, &m.systemLockBox_, &m.taskLogBox_}) {
    EXPECT_EQ(box->Value(), 0) << box->Text();
  }
  EXPECT_EQ(m.showFailuresBox_.Value(), 1);  // failed attempts are told unless switched off
  EXPECT_FALSE(m.previewPointers_[0].Visible());
  EXPECT_FALSE(m.previewPointers_[1].Visible());
  EXPECT_EQ(m.styleSlider_.Value(), 1);
  EXPECT_FALSE(m.applyButton_.Enabled());
  // Style 1 without its picture: the picture preview, black.
  EXPECT_EQ(m.screenFrame_.Text(), "Screen (Decoy Picture)");
  EXPECT_TRUE(m.picturePreview_.Visible());
  EXPECT_FALSE(m.capturePreview_.Visible());
  EXPECT_FALSE(m.picturePreview_.HasPicture());
  EXPECT_EQ(PreviewPixel(m.picturePreview_), kBlack);
  // The Display page.
  for (const ui::Control* c : DisplayPage(m)) {
    EXPECT_TRUE(c->Visible());
  }
  EXPECT_FALSE(m.generalFrame_.Visible());
  // Opening wrote nothing.
  EXPECT_FALSE(ReadFile("vantor.ini"));
  EXPECT_FALSE(ReadFile("vantor.dat"));
}

TEST_F(SettingsTest, DecoyPictureNameComesFromTheDisplayAndFillsThePreview) {
  const std::string expected = DecoyName();
  WriteDecoy(kRed, 3000);  // larger than the box
  auto& m = Open();
  EXPECT_EQ(m.DecoyPicture(), expected);
  ASSERT_TRUE(m.picturePreview_.HasPicture());
  EXPECT_EQ(PreviewPixel(m.picturePreview_), kRed);
  // Cut off at the box's edges, neither scaled nor tiled.
  const ui::Surface& s = m.picturePreview_.DrawingSurface();
  EXPECT_EQ(s.Width(), ui::PixelsX(2175));
  EXPECT_EQ(GetPixel(s.Dc(), s.Width() - 1, s.Height() - 1) & 0xFFFFFF, kRed);
}

// The tip over the preview and the slider, as the system's tooltip holds it.
std::string TipOf(const settings::SettingsDialog& m, const ui::Control& control) {
  wchar_t text[1024] = {};
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V1_SIZE;
  info.hwnd = GetParent(control.Handle());
  info.uId = reinterpret_cast<UINT_PTR>(control.Handle());
  info.lpszText = text;
  SendMessageW(m.tips_.Handle(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&info));
  return base::Narrow(text);
}

// The decoy picture's name follows the display's size, piece by piece; the tip over the preview
// and the slider names it, the folder it is looked for in, and whether it is there.
TEST_F(SettingsTest, TheTipsNameTheDecoyPictureForEachDisplaySize) {
  struct Size {
    int width, height;
    const char* name;
    enum { None, Picture, Text } file;  // what the program folder holds under that name
  };
  const Size sizes[] = {
      {1024, 768, "1024X768.BMP", Size::Picture}, {1280, 800, "1280X.BMP", Size::None},
      {1366, 768, "X768.BMP", Size::Text},        {1920, 1080, "X.BMP", Size::None},
      {1600, 1200, "X.BMP", Size::None},
  };
  for (const Size& size : sizes) {
    const std::string display =
        std::to_string(size.width) + " \u00D7 " + std::to_string(size.height);
    SCOPED_TRACE(display);
    DeleteFileA(Path(size.name).c_str());
    if (size.file == Size::Picture) WriteFile(size.name, BitmapFile(20, 20, kRed));
    if (size.file == Size::Text) WriteFile(size.name, "not a picture");
    const styles::ScopedDisplaySize pixels({size.width, size.height});
    auto& m = Open();
    EXPECT_EQ(m.DecoyPicture(), size.name);
    const std::string where =
        size.file == Size::None
            ? "Not found in " + folder_ + ": the lock shows black until it is there"
        : size.file == Size::Text
            ? "Found in " + folder_ + ", but it is not a picture that can be shown"
            : "Found in " + folder_;
    const std::string tip =
        "Decoy picture for this " + display + " display: " + size.name + "\r\n" + where;
    EXPECT_EQ(TipOf(m, m.picturePreview_), tip);
    EXPECT_EQ(TipOf(m, m.styleSlider_), tip);
    // The other styles but the tiled one show no file of the user's.
    MoveSliderTo(2);
    EXPECT_EQ(TipOf(m, m.picturePreview_), "");
    EXPECT_EQ(TipOf(m, m.styleSlider_), "");
    MoveSliderTo(1);
    EXPECT_EQ(TipOf(m, m.styleSlider_), tip);
    m.CloseWithoutSaving();
    Pump();
  }
}

TEST_F(SettingsTest, TheTipsNameTheTiledPictureByItsKey) {
  WriteSetting("Style", "4");
  auto& m = Open();
  EXPECT_EQ(TipOf(m, m.picturePreview_), "Tiled picture: no \"Tile\" in vantor.ini names one");
  WriteSetting("Tile", "stones.png");
  MoveSliderTo(4);
  EXPECT_EQ(TipOf(m, m.picturePreview_),
            "Tiled picture, named by \"Tile\" in vantor.ini: stones.png\r\nNot found in " +
                folder_ + ": the lock shows black until it is there");
  WriteFile("stones.png", BitmapFile(20, 20, kBlue));
  MoveSliderTo(4);
  EXPECT_EQ(TipOf(m, m.styleSlider_),
            "Tiled picture, named by \"Tile\" in vantor.ini: stones.png\r\nFound in " + folder_);
}

// Each step of the slider names its style over the preview and shows what that style will show.
TEST_F(SettingsTest, EachStepOfTheSliderNamesItsStyleAndShowsItsPreview) {
  WriteDecoy(kRed);
  WriteFile("tile.bmp", BitmapFile(50, 50, kBlue));
  WriteSetting("Tile", "tile.bmp");
  auto& m = Open();
  struct Step {
    int value;
    const char* caption;
    bool screenCopy;                  // the capture preview instead of the picture box
    std::optional<COLORREF> picture;  // in the picture box; nullopt: it is empty
  };
  const Step steps[] = {
      {1, "Screen (Decoy Picture)", false, kRed},
      {2, "Screen (Blank Screen)", false, std::nullopt},
      {3, "Screen (Screen Capture)", true, std::nullopt},
      {4, "Screen (Tiled Picture)", false, kBlue},
      {5, "Screen (Vortex!)", false, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.caption);
    MoveSliderTo(step.value);
    EXPECT_EQ(m.screenFrame_.Text(), step.caption);
    EXPECT_EQ(m.capturePreview_.Visible(), step.screenCopy);
    EXPECT_EQ(m.picturePreview_.Visible(), !step.screenCopy);
    if (step.screenCopy) continue;
    EXPECT_EQ(m.picturePreview_.HasPicture(), step.picture.has_value());
    if (step.picture) {
      EXPECT_EQ(PreviewPixel(m.picturePreview_), *step.picture);
    }
  }
}

struct CursorCase {
  const char* name;
  std::optional<std::string> stored;
  int check1;
  bool imagesShown;

  friend void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
};

class CursorSettingTest : public SettingsTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorSettingTest, SetsTheBoxAndTheImages) {
  if (GetParam().stored) WriteSetting("Cursor", *GetParam().stored);
  WriteSetting("Setup", "1");
  auto& m = Open();
  EXPECT_EQ(m.cursorBox_.Value(), GetParam().check1);
  EXPECT_EQ(m.previewPointers_[0].Visible(), GetParam().imagesShown);
  EXPECT_EQ(m.previewPointers_[1].Visible(), GetParam().imagesShown);
  EXPECT_FALSE(m.applyButton_.Enabled());
}

INSTANTIATE_TEST_SUITE_P(Table, CursorSettingTest,
                         ::testing::Values(CursorCase{"Zero", "0", 0, false},
                                           CursorCase{"One", "1", 1, true},
                                           CursorCase{"Two", "2", 2, true},
                                           CursorCase{"Five", "5", 0, true},
                                           CursorCase{"NearlyOne", "0.9", 1, true},
                                           CursorCase{"Letters", "yes", 0, false},
                                           CursorCase{"Missing", std::nullopt, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, CheckBoxesTakeOnlyZeroOneOrTwo) {
  WriteSetting("SysLock", "7");
  WriteSetting("TaskLog", "abc");
  WriteSetting("Cancel", "1");
  WriteSetting("Setup", "2");
  auto& m = Open();
  EXPECT_EQ(m.systemLockBox_.Value(), 0);
  EXPECT_EQ(m.taskLogBox_.Value(), 0);
  EXPECT_EQ(m.cancelBox_.Value(), 1);
  EXPECT_EQ(m.setupBox_.Value(), 2);
  m.ApplySettings();
  EXPECT_EQ(ReadSetting("SysLock"), "0");
  EXPECT_EQ(ReadSetting("TaskLog"), "0");
  EXPECT_EQ(ReadSetting("Cancel"), "1");
  EXPECT_EQ(ReadSetting("Setup"), "2");  // grayed and untouched: written back as it was
}

// The boxes of a setting that is on unless it is 0: "ShowFailures" and "RelockAfterRestart".
struct OnUnlessZeroCase {
  const char* name;
  const char* key;
  ui::CheckBox settings::SettingsDialog::*box;
  const char* stored;
  int checked;

  friend void PrintTo(const OnUnlessZeroCase& c, std::ostream* os) { *os << c.name; }
};

class OnUnlessZeroBox : public SettingsTest,
                        public ::testing::WithParamInterface<OnUnlessZeroCase> {};

// Checked but for a stored 0, as the lock decides; saved as 0 or 1, never grayed.
TEST_P(OnUnlessZeroBox, IsOffOnlyForAStoredZeroAndSavesWhatItShows) {
  const OnUnlessZeroCase& c = GetParam();
  WriteSetting(c.key, c.stored);
  auto& m = Open();
  ui::CheckBox& box = m.*c.box;
  EXPECT_EQ(box.Value(), c.checked);
  m.ApplySettings();
  EXPECT_EQ(ReadSetting(c.key), std::to_string(c.checked));
  Click(box);
  EXPECT_TRUE(m.applyButton_.Enabled());
  m.ApplySettings();
  EXPECT_EQ(ReadSetting(c.key), std::to_string(1 - c.checked));
}

constexpr auto kShow = &settings::SettingsDialog::showFailuresBox_;
constexpr auto kRelock = &settings::SettingsDialog::relockBox_;
INSTANTIATE_TEST_SUITE_P(
    Values, OnUnlessZeroBox,
    ::testing::Values(OnUnlessZeroCase{"ShowFailuresZero", "ShowFailures", kShow, "0", 0},
                      OnUnlessZeroCase{"ShowFailuresOne", "ShowFailures", kShow, "1", 1},
                      OnUnlessZeroCase{"ShowFailuresTwo", "ShowFailures", kShow, "2", 1},
                      OnUnlessZeroCase{"ShowFailuresLetters", "ShowFailures", kShow, "off", 1},
                      OnUnlessZeroCase{"RelockZero", "RelockAfterRestart", kRelock, "0", 0},
                      OnUnlessZeroCase{"RelockOne", "RelockAfterRestart", kRelock, "1", 1},
                      OnUnlessZeroCase{"RelockLetters", "RelockAfterRestart", kRelock, "no", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ApplyWritesThePasswordThenTheEightKeysInOrder) {
  WriteFile("vantor.ini",
            "; kept by "
            "hand\r\n[Murkveil]\r\nTile=tiles\\stone.png\r\nColour=teal\r\n\r\n[Other]\r\nx=1\r\n");
  auto& m = Open();
  Type(m.passwordBox_, "hunter2");
  Click(m.cursorBox_);
  Click(m.taskLogBox_);
  Click(m.showFailuresBox_);
  MoveSliderTo(4);
  m.ApplySettings();

  EXPECT_EQ(ReadFile("vantor.dat"), PasswordFileFor("hunter2"));
  // Blank lines aside (some profile writers drop them), every line stays and the eight keys follow
  // in their order.
  std::string ini = ReadFile("vantor.ini").value_or("");
  for (std::size_t at; (at = ini.find("\r\n\r\n")) != std::string::npos;) ini.erase(at, 2);
  EXPECT_EQ(ini,
            "; kept by hand\r\n[Murkveil]\r\nTile=tiles\\stone.png\r\nColour=teal\r\nStyle=4\r\n"
            "Cursor=1\r\nCancel=0\r\nTaskLog=1\r\nSysLock=0\r\nSetup=0\r\nShowFailures=0\r\n"
            "RelockAfterRestart=1\r\n[Other]\r\nx=1\r\n");
  EXPECT_FALSE(m.applyButton_.Enabled());
  EXPECT_TRUE(m.IsOpen());

  // The hourglass shows over the picture preview only.
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  EXPECT_EQ(PointerOver(m.picturePreview_.Handle()), wait);
  EXPECT_NE(PointerOver(m.capturePreview_.Handle()), wait);
  EXPECT_NE(PointerOver(m.Handle()), wait);
}

TEST_F(SettingsTest, ApplyRewritesThePasswordFileUnedited) {
  WriteFile("vantor.dat", PasswordFileFor("old") + PasswordFileFor("kept"));
  WriteSetting("Cursor", "2");
  auto& m = Open();
  m.ApplySettings();
  EXPECT_EQ(ReadFile("vantor.dat"), PasswordFileFor("kept"));
  EXPECT_EQ(ReadSetting("Cursor"), "2");
}

TEST_F(SettingsTest, OkWithApplyDisabledStillSavesAndLocks) {
  WriteSetting("Setup", "1");
  WriteSetting("Style", "2");
  auto& m = Open();
  ASSERT_FALSE(m.applyButton_.Enabled());
  PostMessageA(m.Handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Pump();
  EXPECT_EQ(ReadFile("vantor.dat"), std::string("\r\n"));
  EXPECT_EQ(ReadSetting("Style"), "2");
  EXPECT_EQ(ReadSetting("Setup"), "1");
  EXPECT_FALSE(app::Main().IsOpen());
  EXPECT_TRUE(app::LockScreen().IsVisible());
}

TEST_F(SettingsTest, CancelAndClosingWriteNothing) {
  const std::string ini = "[Murkveil]\r\nSetup = 1\r\n\r\nStyle=2\r\n";
  const std::string dat = PasswordFileFor("before");
  for (int way = 0; way < 2; ++way) {
    WriteFile("vantor.ini", ini);
    WriteFile("vantor.dat", dat);
    auto& m = Open();
    Type(m.passwordBox_, "after");
    Click(m.cursorBox_);
    MoveSliderTo(5);
    if (way == 0) {
      Click(m.cancelButton_);
    } else {
      SendMessageA(m.Handle(), WM_CLOSE, 0, 0);
    }
    EXPECT_FALSE(app::Main().IsOpen());
    EXPECT_FALSE(ui::Window::AnyOpen());
    EXPECT_EQ(ReadFile("vantor.ini"), ini);
    EXPECT_EQ(ReadFile("vantor.dat"), dat);
  }
}

// A password that cannot be stored must never pass for saved: the user would be locked out.
struct FailedSave {
  const char* name;
  std::string password;
  bool blockReplacement;  // a folder where the new file would be written
  const char* says;

  friend void PrintTo(const FailedSave& c, std::ostream* os) { *os << c.name; }
};

class FailedSaveTest : public SettingsTest, public ::testing::WithParamInterface<FailedSave> {};

TEST_P(FailedSaveTest, TellsTheUserKeepsEverythingAndDoesNotLock) {
  WriteFile("vantor.dat", PasswordFileFor("old"));
  WriteFile("vantor.ini", "[Murkveil]\r\nSetup=1\r\n");
  if (GetParam().blockReplacement) {
    ASSERT_TRUE(CreateDirectoryA(Path("vantor.dat.new").c_str(), nullptr));
  }
  auto& m = Open();
  m.passwordBox_.SetText(GetParam().password);
  Click(m.setupBox_);
  ASSERT_TRUE(m.applyButton_.Enabled());
  {
    MessageBoxes boxes;
    m.ApplySettings();
    m.SaveAndClose();
    const auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 2u);  // one for each save
    for (const auto& box : seen) {
      EXPECT_EQ(box.caption, "Murkveil");
      EXPECT_NE(box.text.find(GetParam().says), std::string::npos) << box.text;
      EXPECT_NE(box.text.find("Nothing has been saved"), std::string::npos) << box.text;
    }
  }
  EXPECT_EQ(ReadFile("vantor.dat"), PasswordFileFor("old"));
  EXPECT_EQ(ReadFile("vantor.ini"), std::string("[Murkveil]\r\nSetup=1\r\n"));
  EXPECT_TRUE(m.applyButton_.Enabled());
  EXPECT_TRUE(m.IsVisible());
  EXPECT_FALSE(app::LockScreen().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedSaveTest,
                         ::testing::Values(
                             // U+FEFF in front would be taken for the marks the file may hold.
                             FailedSave{"RefusedPassword",
                                        "\xEF\xBB\xBF"
                                        "abc",
                                        false, "cannot be stored"},
                             FailedSave{"FileCannotBeReplaced", "new", true,
                                        "could not be written"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, DialogOpensAgainThroughTheSameReference) {
  WriteSetting("Cursor", "1");
  auto& m = Open();
  m.CloseWithoutSaving();
  ASSERT_FALSE(m.IsOpen());
  Open();
  EXPECT_TRUE(m.previewPointers_[0].Visible());
  EXPECT_TRUE(m.cursorBox_.Value() == 1);
  Click(m.cursorBox_);
  EXPECT_FALSE(m.previewPointers_[0].Visible());
  EXPECT_TRUE(m.applyButton_.Enabled());
}

}  // namespace
}  // namespace mv::testing
