#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace mv::store {

// Overwrites a secret's bytes in a way the optimiser keeps, then empties the text.
void Wipe(std::string& secret);
void Wipe(std::span<std::uint8_t> secret);

}  // namespace mv::store
