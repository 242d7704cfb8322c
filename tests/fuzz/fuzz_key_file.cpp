// Fuzzes the scramble key file's check: whatever it accepts is exactly one line of 52 printable
// characters, and what it refuses hands out no key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/key_format.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const mv::store::KeyFileCheck check = mv::store::CheckKeyFile(content);
  Require(!mv::store::DescribeKeyFileProblem(check).empty());
  if (check.problem != mv::store::KeyFileProblem::None) {
    Require(check.key.empty());
    return 0;
  }
  Require(check.key.size() == mv::store::kScrambleKeyLength);
  for (char ch : check.key) Require(ch >= 32 && ch <= 126);
  Require(content == check.key || content == check.key + "\r\n" || content == check.key + "\n");
  Require(mv::store::CheckKeyFile(mv::store::KeyFileContent(check.key)).key == check.key);
  return 0;
}
