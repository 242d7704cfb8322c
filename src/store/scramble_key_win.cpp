#include "store/scramble_key.hpp"

#include <windows.h>
#include <bcrypt.h>

#include "base/system_library_win.hpp"
#include "base/wipe.hpp"
#include "store/file_io.hpp"
#include "store/key_format.hpp"
#include "store/paths.hpp"

namespace mv::store {
namespace {

std::string& Key() {
  static std::string key;
  return key;
}

// The library is loaded only here, for the one start that makes a key: imported, it and the
// libraries it pulls in were loaded before every start.
bool SystemRandom(std::uint8_t* bytes, std::size_t count) {
  using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);
  static const auto generate = base::SystemFunction<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
  return generate && BCRYPT_SUCCESS(generate(nullptr, bytes, static_cast<ULONG>(count),
                                             BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

KeyStartup Failure(const std::string& message) { return {false, message}; }

KeyStartup CreateKey(const std::string& keyPath) {
  std::string key = NewScrambleKey(SystemRandom);
  if (key.empty()) {
    return Failure(
        "Murkveil could not make a new scramble key: the system's random generator failed.");
  }
  std::string content = KeyFileContent(key);
  const bool written = CreateNewFile(keyPath, content);
  base::Wipe(content);
  if (!written) {
    base::Wipe(key);
    return Failure("Murkveil could not create its key file \"" + keyPath +
                   "\". The program folder must be writable the first time Murkveil starts.");
  }
  SetScrambleKey(std::move(key));
  return {true, {}};
}

}  // namespace

const std::string& ScrambleKey() { return Key(); }

void SetScrambleKey(std::string key) {
  base::Wipe(Key());
  Key() = std::move(key);
}

KeyStartup LoadOrCreateScrambleKey() {
  const std::string keyPath = ProgramFile(kKeyFileName);
  if (SizeOf(keyPath) == FileSize::Missing) {
    if (SizeOf(ProgramFile(kPasswordFileName)) != FileSize::NotEmpty) return CreateKey(keyPath);
    return Failure("The key file \"" + keyPath + "\" is missing, but the password file \"" +
                   ProgramFile(kPasswordFileName) +
                   "\" holds a password that can only be read with that key.\n\n"
                   "Put the key file back beside the program and start Murkveil again.");
  }
  auto content = ReadWholeFile(keyPath);
  if (!content) {
    return Failure("The key file \"" + keyPath + "\" cannot be read.");
  }
  KeyFileCheck check = CheckKeyFile(*content);
  base::Wipe(*content);
  if (check.problem != KeyFileProblem::None) {
    return Failure("The key file \"" + keyPath + "\" " + DescribeKeyFileProblem(check) +
                   ". It must hold one line of exactly 52 printable characters.");
  }
  SetScrambleKey(std::move(check.key));
  return {true, {}};
}

}  // namespace mv::store
