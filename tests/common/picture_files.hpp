#pragma once
// Small picture files made by the tests themselves: a 24-bit BMP and an 8-bit RGB PNG (stored,
// uncompressed deflate), both drawn by a function of the pixel position; and the name the decoy
// picture has on this display.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace mv::pictures {

using PixelColour = std::function<COLORREF(int x, int y)>;

// A pattern whose every pixel of a small picture differs from its neighbours, and never black.
inline COLORREF Pattern(int x, int y) {
  return RGB(40 + (x * 37) % 200, 40 + (y * 53) % 200, 40 + ((x + y) * 11) % 200);
}

// The decoy picture's name for this display, by the rule the program follows.
inline std::string DecoyName() {
  const auto piece = [](int size, std::initializer_list<int> known) {
    for (int k : known) {
      if (k == size) return std::to_string(size);
    }
    return std::string();
  };
  HDC screen = GetDC(nullptr);
  const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  return piece(width, {1280, 1024, 800, 640}) + "X" + piece(height, {1024, 768, 600, 480}) + ".BMP";
}

namespace detail {

inline void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void Put32Big(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

inline std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PngChunk(std::string& out, const char* type, const std::string& data) {
  Put32Big(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Put32Big(out, Crc32(body));
}

}  // namespace detail

inline std::string BmpFile(int width, int height, const PixelColour& colour) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const auto imageSize = static_cast<std::uint32_t>(stride * height);
  std::string out = "BM";
  detail::Put32(out, 54 + imageSize);
  detail::Put32(out, 0);
  detail::Put32(out, 54);
  detail::Put32(out, 40);
  detail::Put32(out, static_cast<std::uint32_t>(width));
  detail::Put32(out, static_cast<std::uint32_t>(height));  // bottom row first
  detail::Put16(out, 1);
  detail::Put16(out, 24);
  for (int i = 0; i < 6; ++i) detail::Put32(out, i == 1 ? imageSize : 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      out += static_cast<char>(GetBValue(c));
      out += static_cast<char>(GetGValue(c));
      out += static_cast<char>(GetRValue(c));
    }
    out.append(static_cast<std::size_t>(stride - width * 3), '\0');
  }
  return out;
}

inline std::string PngFile(int width, int height, const PixelColour& colour) {
  std::string raw;  // each row: filter type 0, then R G B per pixel
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      raw += static_cast<char>(GetRValue(c));
      raw += static_cast<char>(GetGValue(c));
      raw += static_cast<char>(GetBValue(c));
    }
  }
  std::string zlib = "\x78\x01";
  std::size_t at = 0;
  do {  // stored blocks of at most 65535 bytes, the last one marked final
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
    detail::Put16(zlib, static_cast<std::uint16_t>(length));
    detail::Put16(zlib, static_cast<std::uint16_t>(~length & 0xFFFF));
    zlib += raw.substr(at, length);
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  detail::Put32Big(zlib, (b << 16) | a);

  std::string header;
  detail::Put32Big(header, static_cast<std::uint32_t>(width));
  detail::Put32Big(header, static_cast<std::uint32_t>(height));
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  detail::PngChunk(out, "IHDR", header);
  detail::PngChunk(out, "IDAT", zlib);
  detail::PngChunk(out, "IEND", "");
  return out;
}

}  // namespace mv::pictures
