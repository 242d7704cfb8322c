#include "base/utf8.hpp"

namespace mv::base {
namespace utf8_detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Decoded DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t point = 0, least = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (text.size() - at < length) return {kReplacement, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if (!IsContinuation(byte)) return {kReplacement, 1};
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < least || point > 0x10FFFF) return {kReplacement, 1};
  return {point, length};
}

std::size_t EncodedLength(char32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

std::size_t Encode(char32_t point, char* out) {
  const std::size_t length = EncodedLength(point);
  if (length == 1) {
    out[0] = static_cast<char>(point);
    return 1;
  }
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t k = length - 1; k > 0; --k) {
    out[k] = static_cast<char>(0x80 | (point & 0x3F));
    point >>= 6;
  }
  out[0] = static_cast<char>(kLead[length] | point);
  return length;
}

}  // namespace utf8_detail

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8_detail::DecodeAt(text, i);
    const bool replaced = d.point == 0xFFFD && text.substr(i, 3) != "\xEF\xBF\xBD";
    if (replaced || (d.point >= 0xD800 && d.point < 0xE000)) return false;
    i += d.length;
  }
  return true;
}

}  // namespace mv::base
