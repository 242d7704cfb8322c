#pragma once
// Secrets (the typed and the stored password, the scramble key and the files that hold them) are
// wiped before their memory goes back, so no copy outlives its use.
#include <cstdint>
#include <span>
#include <string>

namespace mv::base {

// Overwrites a secret's bytes in a way the optimiser keeps, then empties the text. The whole
// block is overwritten, the part past the text too: it may still hold a longer, older secret.
void Wipe(std::string& secret);
void Wipe(std::wstring& secret);  // a password on its way to or from a window
void Wipe(std::span<std::uint8_t> secret);

// Gives the secret `size` bytes (new ones are zero). Where that needs a larger block, the bytes
// move into a new one and the old block is wiped before it is freed.
void ResizeWiped(std::string& secret, std::size_t size);

}  // namespace mv::base
