#pragma once
// The password file's bytes: one line, the scrambled password, CR LF.
#include <optional>
#include <string>
#include <string_view>

namespace mv::store {

// The file's content for a password, or nullopt when its scrambled form would hold a CR or LF
// (such a file would read back as another password and lock its owner out) or the key is empty.
std::optional<std::string> PasswordFileContent(std::string_view password, std::string_view key);

// The stored password in a file's content: every line is unscrambled on its own and the last one
// wins; no line at all is the empty password. CR, CR LF and a lone LF each end a line. Nullopt
// for an empty key: what it would give is no stored password.
std::optional<std::string> PasswordFromFileContent(std::string_view content, std::string_view key);

}  // namespace mv::store
