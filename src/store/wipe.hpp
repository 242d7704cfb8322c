#pragma once
#include <string>

namespace mv::store {

// Overwrites a secret's bytes in a way the optimiser keeps, then empties the text.
void Wipe(std::string& secret);

}  // namespace mv::store
