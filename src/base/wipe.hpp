#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace mv::base {

// Overwrites a secret's bytes in a way the optimiser keeps, then empties the text.
void Wipe(std::string& secret);
void Wipe(std::span<std::uint8_t> secret);

}  // namespace mv::base
