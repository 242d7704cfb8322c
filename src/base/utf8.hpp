#pragma once
// Text inside the program is UTF-8 in std::string; Windows takes UTF-16. Both directions keep every
// code unit: a lone surrogate, which a Windows text may hold, goes into UTF-8 as the three bytes
// its number would take (as WTF-8 does), so no two different texts ever come out the same. Each
// result is built in one block of its final size, so converting a secret leaves no copy in a freed
// block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv::base {

// True for well-formed UTF-8 alone: no lone surrogate, no overlong form, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

namespace utf8_detail {

// The code point at `at` and the bytes it takes; an ill-formed byte reads as U+FFFD taking one.
// Encoded surrogates are read back, so what Utf8FromUtf16 made always returns unchanged.
struct Decoded {
  char32_t point;
  std::size_t length;
};
Decoded DecodeAt(std::string_view text, std::size_t at);
std::size_t EncodedLength(char32_t point);
// Writes the point's bytes at `out`; returns the bytes written.
std::size_t Encode(char32_t point, char* out);

}  // namespace utf8_detail

// Unit is any 16-bit character type: char16_t, or wchar_t on Windows.
template <typename Unit>
std::string Utf8FromUtf16(std::basic_string_view<Unit> text) {
  static_assert(sizeof(Unit) == 2);
  auto pointAt = [&text](std::size_t& i) -> char32_t {
    const char32_t unit = static_cast<std::uint16_t>(text[i++]);
    if (unit >= 0xD800 && unit < 0xDC00 && i < text.size()) {
      const char32_t low = static_cast<std::uint16_t>(text[i]);
      if (low >= 0xDC00 && low < 0xE000) {
        ++i;
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    return unit;
  };
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size();) length += utf8_detail::EncodedLength(pointAt(i));
  std::string out(length, '\0');
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size();) at += utf8_detail::Encode(pointAt(i), out.data() + at);
  return out;
}

template <typename Unit>
std::basic_string<Unit> Utf16FromUtf8(std::string_view text) {
  static_assert(sizeof(Unit) == 2);
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8_detail::DecodeAt(text, i);
    length += d.point >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  std::basic_string<Unit> out(length, Unit{});
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8_detail::DecodeAt(text, i);
    if (d.point >= 0x10000) {
      out[at++] = static_cast<Unit>(0xD800 + ((d.point - 0x10000) >> 10));
      out[at++] = static_cast<Unit>(0xDC00 + ((d.point - 0x10000) & 0x3FF));
    } else {
      out[at++] = static_cast<Unit>(d.point);
    }
    i += d.length;
  }
  return out;
}

#ifdef _WIN32
// The program's text for a W function, and a W function's text for the program.
inline std::wstring Wide(std::string_view utf8) { return Utf16FromUtf8<wchar_t>(utf8); }
inline std::string Narrow(std::wstring_view utf16) { return Utf8FromUtf16(utf16); }
#endif

}  // namespace mv::base
