#pragma once
// The additive byte scramble of the stored password.
#include <optional>
#include <string>
#include <string_view>

namespace mv::store {

// Byte i (counted from 1) of the text is combined with key byte (i mod L) + 1, so the key's first
// byte comes in at positions L, 2L, ...; nullopt for an empty key, which scrambles nothing.
std::optional<std::string> Scramble(std::string_view text, std::string_view key);
std::optional<std::string> Unscramble(std::string_view text, std::string_view key);

}  // namespace mv::store
