#pragma once
// In-process tests of the real windows: each test gets a fresh program folder and current
// directory, a known scramble key, and a recorder in place of ending the process.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "temp_folder.hpp"

namespace mv::testing {

inline constexpr char kTestKey[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// What a user would see of the system: the screen-saver flag, the taskbar's state, the cursor
// display count (left as it was).
bool ScreenSaverRunning();
bool TaskbarEnabled();
int CursorCount();

// Sets the clock of the logs to this local time; the fixture's TearDown puts the real one back.
void FixClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the program folder.
  std::string Path(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& content) const;
  std::optional<std::string> ReadFile(const std::string& name) const;
  // Writes a key of the settings file the way a user's hand edit would.
  void WriteSetting(const std::string& key, const std::string& value) const;
  // A key of the settings file as it stands; "(missing)" when it is not there.
  std::string ReadSetting(const std::string& key, const std::string& section = "Murkveil") const;
  // A file of the current directory, where the logs go.
  std::optional<std::string> ReadCurrentDirFile(const std::string& name) const;

  // Handles the queued messages, a few times over, so deferred handlers have run.
  static void Pump();

  std::string folder_;      // the program folder
  std::string currentDir_;  // the current directory, a different folder
  std::optional<int> endedWith_;

 private:
  std::unique_ptr<testfiles::TempFolder> programFolder_, currentFolder_;
  std::string oldCurrentDir_;
};

}  // namespace mv::testing
