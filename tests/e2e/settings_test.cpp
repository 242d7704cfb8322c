// The settings dialog as a user meets it: ticking boxes, moving the slider with the keys and the
// mouse, typing the password, and what Apply, OK and Cancel leave in the program folder.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "driver.hpp"
#include "settings_session.hpp"

namespace mv::e2e {
namespace {

// Presses the left button at one point, moves to the other in steps, and lets go there.
void Drag(POINT from, POINT to) {
  MoveMouse(from);
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &press, sizeof press);
  for (int step = 1; step <= 8; ++step) {
    MoveMouse({from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
    Sleep(20);
  }
  INPUT release = press;
  release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &release, sizeof release);
}

class SettingsTest : public SettingsSession {
 protected:
  // The picture preview, and a pixel that the arrow pointer over it paints white.
  HWND PicturePreview() const {
    return FindWindowExA(ChildWithText(dialog_, "Screen (Decoy Picture)"), nullptr,
                         "MurkveilPictureBox", nullptr);
  }
  COLORREF ArrowPixel() const {
    HWND preview = PicturePreview();
    if (!preview) return CLR_INVALID;
    const RECT box = RectOf(preview);
    return PixelAt({box.left + 80 + 1, box.top + 64 + 4});
  }
};

TEST_F(SettingsTest, FirstStartEditsAndAppliesWhatTheNextStartReads) {
  ASSERT_NO_FATAL_FAILURE(StartDialog({.keyFile = kKeyFile}));
  EXPECT_FALSE(ApplyEnabled());
  EXPECT_FALSE(Checked("Display cursor"));
  EXPECT_EQ(SliderValue(), 1);
  EXPECT_TRUE(FrameSays("Screen (Decoy Picture)"));
  // The dialog can be on the screen before its preview has painted, and the preview erases no
  // background: until then the pixel is whatever the screen held (under load, grey or white). A
  // pointer drawn there keeps it white.
  COLORREF arrow = CLR_INVALID;
  EXPECT_TRUE(WaitUntil([&] { return (arrow = ArrowPixel()) == RGB(0, 0, 0); }, 3s))
      << "the preview pointer shows while Display cursor is off (" << arrow << ")";

  Click("Display cursor");
  EXPECT_TRUE(WaitUntil([&] { return Checked("Display cursor"); }, 3s));
  EXPECT_TRUE(WaitUntil([&] { return ArrowPixel() == RGB(255, 255, 255); }, 3s))
      << "no pointer in the preview";
  EXPECT_TRUE(ApplyEnabled());
  Click("Allow login cancel");
  EXPECT_TRUE(WaitUntil([&] { return Checked("Allow login cancel"); }, 3s));
  EXPECT_FALSE(Checked("Start setup on startup"));  // so the next start locks at once

  // The mouse: the thumb dragged to the far end, then a click on the track left of it.
  const auto thumb = AskRect(program_->Pid(), slider_, TBM_GETTHUMBRECT, 0);
  const auto channel = AskRect(program_->Pid(), slider_, TBM_GETCHANNELRECT, 0);
  ASSERT_TRUE(thumb && channel);
  BringToForeground(dialog_);
  Drag(Centre(*thumb), {channel->right + 10, Centre(*thumb).y});
  EXPECT_TRUE(WaitUntil([&] { return SliderValue() == 5; }, 3s)) << SliderValue();
  EXPECT_TRUE(FrameSays("Screen (Vortex!)"));
  ClickAt({channel->left + 2, Centre(*thumb).y});
  EXPECT_TRUE(WaitUntil([&] { return SliderValue() == 1; }, 3s)) << SliderValue();  // a page of 5
  // The keys, to the slider that the mouse gave the focus.
  ASSERT_TRUE(PressKey(dialog_, VK_NEXT));
  EXPECT_TRUE(WaitUntil([&] { return SliderValue() == 5; }, 3s)) << SliderValue();
  ASSERT_TRUE(PressKey(dialog_, VK_LEFT));
  ASSERT_TRUE(PressKey(dialog_, VK_LEFT));
  EXPECT_TRUE(WaitUntil([&] { return SliderValue() == 3; }, 3s)) << SliderValue();
  EXPECT_TRUE(FrameSays("Screen (Screen Capture)"));

  SelectPage(1);
  ASSERT_TRUE(WaitUntil([&] { return IsShown(general_); }, 3s)) << "no Security page";
  EXPECT_FALSE(IsShown(slider_));
  EXPECT_TRUE(Checked("Tell me about failed attempts after unlocking"));
  Click(Control("Track system tasks"));
  Click(PasswordBox());
  ASSERT_TRUE(TypeText(dialog_, "s3cret!"));
  EXPECT_TRUE(WaitUntil([&] { return TypedLength(PasswordBox()) == 7u; }, 3s));

  Click("Apply");
  EXPECT_TRUE(WaitUntil([&] { return !ApplyEnabled(); }, 5s)) << "Apply still enabled";
  EXPECT_EQ(folder_.Folder().Read("vantor.dat"), PasswordFileFor("s3cret!"));
  EXPECT_EQ(
      folder_.Folder().Read("vantor.ini"),
      std::string("[Murkveil]\r\nStyle=3\r\nCursor=1\r\nCancel=1\r\nTaskLog=1\r\nSysLock=0\r\n"
                  "Setup=0\r\nShowFailures=1\r\nRelockAfterRestart=1\r\n"));
  EXPECT_TRUE(program_->Running());
  ASSERT_TRUE(PressKey(dialog_, VK_ESCAPE));
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));

  // The next start goes straight to the lock screen, logs the tasks, and its unlock dialog takes
  // the new password and may be cancelled.
  Program& next = Start();
  HWND lock = next.WaitForWindow(Visible(kLockScreenWindow));
  ASSERT_NE(lock, nullptr) << "no lock screen";
  EXPECT_FALSE(next.Find(Visible(kSettingsDialog)));
  EXPECT_TRUE(WaitUntil([&] { return folder_.CurrentDir().Read("tasklog.txt").has_value(); }, 5s));
  ASSERT_TRUE(TypeText(lock, "q"));
  HWND login = next.WaitForWindow(Visible(kLoginWindow), 5s);
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(IsWindowEnabled(ChildWithText(login, "Cancel")));
  ASSERT_TRUE(TypeText(login, "s3cret!") && PressKey(login, VK_RETURN));
  EXPECT_EQ(next.WaitForExit(), std::optional<DWORD>(0)) << "the new password did not unlock";
}

TEST_F(SettingsTest, OkWithSetupUntickedLocksAtOnceAndSoDoesTheNextStart) {
  const std::vector<std::string> settings{"Setup=1", "SysLock=0", "TaskLog=0", "Style=2"};
  ASSERT_NO_FATAL_FAILURE(StartDialog(
      {.settings = settings, .keyFile = kKeyFile, .passwordFile = PasswordFileFor("pw")}));
  ASSERT_TRUE(Checked("Start setup on startup"));
  Click("Start setup on startup");
  ASSERT_TRUE(WaitUntil([&] { return !Checked("Start setup on startup"); }, 3s));
  Click("OK");
  HWND lock = program_->WaitForWindow(Visible(kLockScreenWindow), 5s);
  ASSERT_NE(lock, nullptr) << "OK did not lock";
  EXPECT_FALSE(IsWindow(dialog_)) << "the dialog is still there";
  EXPECT_NE(folder_.Folder().Read("vantor.ini").value_or("").find("Setup=0\r\n"),
            std::string::npos);
  ASSERT_TRUE(TypeText(lock, "q"));
  HWND login = program_->WaitForWindow(Visible(kLoginWindow), 5s);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(TypeText(login, "pw") && PressKey(login, VK_RETURN));
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));

  Program& next = Start();
  EXPECT_NE(next.WaitForWindow(Visible(kLockScreenWindow)), nullptr)
      << "the next start did not lock";
  EXPECT_FALSE(HappensWithin([&] { return next.Find(Visible(kSettingsDialog)) != nullptr; }, 1s))
      << "the settings dialog showed";
}

TEST_F(SettingsTest, CancelLeavesBothFilesByteForByte) {
  folder_.WriteKeyFile(kKeyFile);
  folder_.WritePasswordFile(PasswordFileFor("old") + "\r\n");
  folder_.Folder().Write("vantor.ini",
                         "; by hand\r\n[Murkveil]\r\nSetup = 1\r\n\r\nTile=a.bmp\r\n");
  const FolderContent before = folder_.Folder().Content();
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  Click("Display cursor");
  Click(slider_);
  SelectPage(1);
  Click(PasswordBox());
  ASSERT_TRUE(TypeText(dialog_, "new"));
  EXPECT_TRUE(WaitUntil([&] { return ApplyEnabled(); }, 3s));
  Click("Cancel");
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
  EXPECT_EQ(folder_.Folder().Content(), before);
}

TEST_F(SettingsTest, SaveThatFailsSaysSoOnceAndNeitherSavesNorLocks) {
  folder_.WriteKeyFile(kKeyFile);
  folder_.WritePasswordFile(PasswordFileFor("old"));
  folder_.WriteSettings({"Setup=1"});
  // Where the new password file would be written first, a folder: the file cannot be replaced.
  ASSERT_TRUE(CreateDirectoryA(folder_.Folder().File("vantor.dat.new").c_str(), nullptr));
  const FolderContent before = folder_.Folder().Content();
  ASSERT_NO_FATAL_FAILURE(StartDialog());
  Click("Allow login cancel");
  Click("OK");
  HWND box = program_->WaitForWindow(Visible(kMessageBox), 5s);
  ASSERT_NE(box, nullptr) << "no message";
  EXPECT_NE(ChildTexts(box).find("could not be written"), std::string::npos) << ChildTexts(box);
  ASSERT_TRUE(PressKey(box, VK_RETURN));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 3s));
  EXPECT_FALSE(HappensWithin([&] { return program_->Find(Visible(kMessageBox)) != nullptr; }, 1s))
      << "a second message";
  EXPECT_FALSE(program_->Find(Visible(kLockScreenWindow))) << "locked behind an unsaved password";
  EXPECT_TRUE(IsShown(dialog_));
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_EQ(folder_.Folder().Content(), before);
  ASSERT_TRUE(PressKey(dialog_, VK_ESCAPE));
  EXPECT_EQ(program_->WaitForExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace mv::e2e
