#pragma once
// The scramble key: the file "vantor.key" beside the program, read once at start.
#include <string>

namespace mv::store {

// The key in force; empty until LoadOrCreateScrambleKey (or a test) has set it.
const std::string& ScrambleKey();
void SetScrambleKey(std::string key);

struct KeyStartup {
  bool ok = false;
  std::string message;  // for the user when not ok; names the file, never the key
};

// Reads the key file. With no key file and no stored password (the password file missing or
// empty) it makes a new key from the system's cryptographic generator and writes the file.
KeyStartup LoadOrCreateScrambleKey();

}  // namespace mv::store
