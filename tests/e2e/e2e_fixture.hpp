#pragma once
// What every end-to-end test starts from: a fresh program folder, and the runs of the program in
// it, each started by one Start after the folder has been written as the test asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver.hpp"
#include "folder_processes.hpp"

namespace mv::e2e {

// 52 printable characters, both ends of the range among them.
inline const std::string kTestKey = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX~";
// Its key file, one line ended by CR LF as the program writes it.
inline const std::string kKeyFile = kTestKey + "\r\n";

// One line of 52 printable characters ended by CR LF, as every key file the program writes.
inline bool IsKeyLine(const std::string& content) {
  return content.size() == 54 && content.ends_with("\r\n") &&
         std::all_of(content.begin(), content.end() - 2,
                     [](unsigned char c) { return c >= 32 && c <= 126; });
}

// The password file's bytes for a password under kTestKey: character i (from 1) plus key
// character (i mod 52) + 1, modulo 256; then CR LF.
inline std::string PasswordFileFor(const std::string& password) {
  std::string bytes;
  for (std::size_t i = 1; i <= password.size(); ++i) {
    const auto c = static_cast<unsigned char>(password[i - 1]);
    const auto k = static_cast<unsigned char>(kTestKey[i % kTestKey.size()]);
    bytes += static_cast<char>((c + k) % 256);
  }
  return bytes + "\r\n";
}

// A lock that reaches nothing outside the program (no system lock, no task log) and shows plain
// black, so that ending it by force leaves the machine as it was.
inline const std::vector<std::string> kQuietLock{"SysLock=0", "TaskLog=0", "Style=2"};

inline std::vector<std::string> With(std::vector<std::string> lines, const std::string& line) {
  lines.push_back(line);
  return lines;
}

// One start: the files written into the program folder just before it, and its command line. A
// file that is not given is not written: it stays as the test, or a run before, left it. (Every
// member has an initializer, so a designated list may leave any of them out.)
struct Launch {
  std::optional<std::vector<std::string>> settings{};  // the "key=value" lines of "vantor.ini"
  std::optional<std::string> keyFile{};                // the bytes of "vantor.key"
  std::optional<std::string> passwordFile{};           // the bytes of "vantor.dat"
  std::string arguments{};
  std::string programFile = "murkveil.exe";
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() = default;
  // The program folder and the current directory under names that end with the suffix.
  explicit ProgramTest(std::string_view folderSuffix) : folder_(folderSuffix) {}
  // Every process of the folder at once, before each run is ended on its own: a lock ended alone
  // has its guardian start another, and the guardian ended next may leave that start half done.
  ~ProgramTest() override { folders::EndProcessesInFolder(folder_.Folder().Path(), 30s); }

  // Writes the folder as the launch says and starts a run. Every run is ended, at the latest when
  // the test ends, before its folders are removed.
  Program& Start(const Launch& launch = {}) {
    if (launch.settings) folder_.WriteSettings(*launch.settings);
    if (launch.keyFile) folder_.WriteKeyFile(*launch.keyFile);
    if (launch.passwordFile) folder_.WritePasswordFile(*launch.passwordFile);
    Program& run = *runs_.emplace_back(std::make_unique<Program>(folder_));
    EXPECT_TRUE(run.Start(launch.arguments, launch.programFile));
    if (!program_) program_ = &run;
    return run;
  }

  ProgramFolder folder_;
  std::vector<std::unique_ptr<Program>> runs_;
  Program* program_ = nullptr;  // the test's first run; later ones are known by what Start returned
};

}  // namespace mv::e2e
