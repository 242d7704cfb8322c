// Fuzzes the conversions between the program's UTF-8 and Windows' UTF-16: every UTF-16 text, lone
// surrogates included, comes back unchanged from UTF-8, so no two texts ever convert alike; well-
// formed UTF-8 comes back unchanged from UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string utf16 = mv::base::Utf16FromUtf8<char16_t>(bytes);
  if (mv::base::IsUtf8(bytes)) Require(mv::base::Utf8FromUtf16<char16_t>(utf16) == bytes);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const std::string utf8 = mv::base::Utf8FromUtf16<char16_t>(units);
  Require(mv::base::Utf16FromUtf8<char16_t>(utf8) == units);
  return 0;
}
