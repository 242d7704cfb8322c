#pragma once
// Whole-file reads and writes that say when they fail.
#include <optional>
#include <string>

namespace mv::store {

// The file's bytes, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes the content beside the file and then puts it in the file's place in one step, so the file
// holds either its old content or the new one, never a part. False when anything failed; the old
// file is then as it was.
bool ReplaceFileContent(const std::string& path, const std::string& content);

// Creates the file with the content only when it does not exist yet.
bool CreateNewFile(const std::string& path, const std::string& content);

// Missing only when the system says there is no such file; anything that cannot be looked at
// (a folder of that name, an access error) counts as holding something.
enum class FileSize { Missing, Empty, NotEmpty };
FileSize SizeOf(const std::string& path);

}  // namespace mv::store
