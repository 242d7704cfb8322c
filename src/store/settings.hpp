#pragma once
// Reading and writing one key of the settings file. Nothing is cached: each read goes to the file.
#include <cstdint>
#include <string>
#include <string_view>

namespace mv::store {

inline constexpr char kSettingsSection[] = "Murkveil";
inline constexpr char kNoValue[] = "<no value>";

// The keys of the section, every one the program reads or writes.
inline constexpr std::string_view kStyle = "Style";
inline constexpr std::string_view kCursor = "Cursor";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kTaskLog = "TaskLog";
inline constexpr std::string_view kSysLock = "SysLock";
inline constexpr std::string_view kSetup = "Setup";
inline constexpr std::string_view kTile = "Tile";  // written by hand only
inline constexpr std::string_view kShowFailures = "ShowFailures";
inline constexpr std::string_view kRelockAfterRestart = "RelockAfterRestart";

// The key's text: "<no value>" when the file, section or key is missing; at most 255 characters.
std::string ReadSetting(std::string_view key);
// Writes the number as decimal text; a failure is logged and leaves the entry as it was.
void WriteSetting(std::string_view key, std::int32_t value);

}  // namespace mv::store
