#pragma once
// The password file's bytes: one line, the scrambled password, CR LF. The password is stored as
// UTF-8, so a password of ASCII characters is the same bytes it always was.
#include <optional>
#include <string>
#include <string_view>

namespace mv::store {

// The file's content for a UTF-8 password, or nullopt when it cannot be stored: the text is not
// UTF-8, begins with a mark (U+0001, or U+FEFF of earlier files), or its scrambled form would hold
// a CR or LF however far the marks
// below move it along the key (such a file would read back as another password and lock its owner
// out), or the key is empty.
std::optional<std::string> PasswordFileContent(std::string_view password, std::string_view key);

// The last line of a file's content, unscrambled: every line is unscrambled on its own and the
// last one wins; no line at all is the empty line. CR, CR LF and a lone LF each end a line.
// Nullopt for an empty key: what it would give is no stored password.
std::optional<std::string> PasswordFromFileContent(std::string_view content, std::string_view key);

// What an unscrambled line says. A line that is not UTF-8 was written before the password was
// stored as UTF-8, in the system's code page: its text is the line's bytes, left to the caller to
// convert.
struct StoredPassword {
  std::string text;
  bool inSystemCodePage = false;
};
StoredPassword PasswordFromLine(std::string line);

// Whether a password read back holds what no keyboard types into the unlock dialog: a control
// character (C0, DEL, C1: a tab or a line end included), half of a surrogate pair, or bytes that
// are not UTF-8. A password file read under a key that did not write it reads back so.
bool HasUntypeableCharacters(std::string_view password);

}  // namespace mv::store
