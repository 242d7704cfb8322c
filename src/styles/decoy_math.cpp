#include "styles/decoy_math.hpp"

#include <algorithm>
#include <array>

namespace mv::styles {
namespace {

constexpr std::array<int, 4> kWidths = {1280, 1024, 800, 640};
constexpr std::array<int, 4> kHeights = {1024, 768, 600, 480};

std::string Piece(int size, const std::array<int, 4>& known) {
  return std::find(known.begin(), known.end(), size) != known.end() ? std::to_string(size) : "";
}

}  // namespace

std::string BuildDecoyPictureName(int width, int height) {
  return Piece(width, kWidths) + "X" + Piece(height, kHeights) + ".BMP";
}

}  // namespace mv::styles
