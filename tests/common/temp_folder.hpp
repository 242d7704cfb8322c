#pragma once
// Temporary folders for tests: made fresh, filled and read back byte for byte, removed whole.
// Paths and names are UTF-8, so a folder may be named in any script.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::testfiles {

// A file's name and its bytes, for whole-folder comparisons.
using FolderContent = std::map<std::string, std::string>;
// What differs, file by file ("vantor.ini changed, tasklog.txt added"); empty when nothing does.
std::string ChangesBetween(const FolderContent& before, const FolderContent& after);

// A fresh folder of its own under the system's temporary folder, removed with all it holds. Its
// name is the prefix, a number of its own, then the suffix.
class TempFolder {
 public:
  explicit TempFolder(const char* prefix, std::string_view suffix = {});
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> Read(std::string_view name) const;
  // The names of the files in it, sorted; sub-folders are not expected and not listed.
  std::vector<std::string> List() const;
  FolderContent Content() const;

 private:
  std::string path_;
};

}  // namespace mv::testfiles
