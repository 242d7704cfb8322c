#include "styles/vortex_math.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/rounding.hpp"

namespace mv::styles {
namespace {

using Limits = std::numeric_limits<std::int32_t>;

// The 32-bit x87 build may keep intermediates in 80-bit registers even across assignments;
// storing through a volatile double gives each step the double rounding its rule is written in.
double Store(double value) {
  volatile double stored = value;
  return stored;
}

std::int32_t Saturate(std::int64_t value) {
  if (value < Limits::min()) return Limits::min();
  if (value > Limits::max()) return Limits::max();
  return static_cast<std::int32_t>(value);
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

// R x (max - min - 1) + min, rounded: a point in [min, max - 1].
std::int32_t SpawnCoordinate(float random, std::int32_t min, std::int32_t max) {
  const auto span = static_cast<double>(static_cast<std::int64_t>(max) - min - 1);
  return base::RoundToInt32(Store(Store(static_cast<double>(random) * span) + min));
}

// One axis of a step: a fifth of the distance (rounded down) times the speed, away from the
// centre; a point on the centre takes the subtracting side.
std::int32_t StepAway(std::int32_t position, std::int32_t centre, float speed) {
  const std::int64_t distance = std::llabs(static_cast<std::int64_t>(centre) - position);
  const std::int64_t fifth = distance / 5;  // rounded down before the speed comes in
  const double step = Store(static_cast<double>(speed) * static_cast<double>(fifth));
  return base::RoundToInt32(Store(position > centre ? position + step : position - step));
}

// The square root of n rounded to the nearest integer, exactly: k when k*k - k < n <= k*k + k.
std::uint64_t RoundedSqrt(std::uint64_t n) {
  auto k = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (k * k > n) --k;
  while ((k + 1) * (k + 1) <= n) ++k;
  return n - k * k > k ? k + 1 : k;
}

}  // namespace

Rgb LevelColour(int level) { return {0, static_cast<std::uint8_t>(25 * level), 0}; }

float UnitFloat(std::uint32_t bits) { return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f); }

void Vortex::SetCentre(std::int32_t x, std::int32_t y, const VortexGeometry& geometry) {
  state_.centreX = x;
  state_.centreY = y;
  const std::int64_t halfWidth = FloorDiv(geometry.outerWidth, 10);
  const std::int64_t halfHeight = FloorDiv(geometry.outerHeight, 10);
  state_.minX = Saturate(x - halfWidth);
  state_.maxX = Saturate(x + halfWidth);
  state_.minY = Saturate(y - halfHeight);
  state_.maxY = Saturate(y + halfHeight);
  const std::int32_t side =
      geometry.areaWidth < geometry.areaHeight ? geometry.areaWidth : geometry.areaHeight;
  state_.radius = Saturate(FloorDiv(side, 2));
}

std::int16_t Vortex::Level(std::int32_t x, std::int32_t y) const {
  if (state_.radius <= 0) return 10;
  const std::int64_t a = std::llabs(static_cast<std::int64_t>(state_.centreX) - x);
  const std::int64_t b = std::llabs(static_cast<std::int64_t>(state_.centreY) - y);
  // Past 2^31 on an axis the point is farther than any 32-bit radius; below it the sum of the
  // squares fits 64 bits.
  constexpr std::int64_t kFar = std::int64_t{1} << 31;
  if (a >= kFar || b >= kFar) return 10;
  const std::uint64_t distance = RoundedSqrt(static_cast<std::uint64_t>(a * a + b * b));
  const double level =
      std::floor(Store(Store(static_cast<double>(distance) / state_.radius) * 10.0));
  if (level < 1.0) return 1;
  if (level > 10.0) return 10;
  return static_cast<std::int16_t>(level);
}

void Vortex::Spawn(Particle& particle) {
  particle.x1 = SpawnCoordinate(random_(), state_.minX, state_.maxX);
  particle.y1 = SpawnCoordinate(random_(), state_.minY, state_.maxY);
  particle.x2 = particle.x1;
  particle.y2 = particle.y1;
}

void Vortex::Init() {
  for (Particle& particle : particles_) {
    Spawn(particle);
    particle.speed = static_cast<float>(Store(static_cast<double>(random_()) + 0.1));
  }
}

void Vortex::Frame(std::int32_t width, std::int32_t height, const LineDrawer& draw) {
  for (Particle& p : particles_) {
    const float x2 = static_cast<float>(p.x2);
    const float y2 = static_cast<float>(p.y2);
    draw({static_cast<float>(p.x1), static_cast<float>(p.y1), x2, y2, 0});
    // The test is on the current point, so a particle that has just left is drawn once more
    // (clipped) and born again on the next frame.
    if (p.x2 >= 0 && p.x2 <= width && p.y2 >= 0 && p.y2 <= height) {
      const std::int32_t newX = StepAway(p.x2, state_.centreX, p.speed);
      const std::int32_t newY = StepAway(p.y2, state_.centreY, p.speed);
      draw({x2, y2, static_cast<float>(newX), static_cast<float>(newY), Level(p.x2, p.y2)});
      p.x1 = p.x2;
      p.y1 = p.y2;
      p.x2 = newX;
      p.y2 = newY;
    } else {
      Spawn(p);
    }
  }
}

std::uint32_t VortexSeed() {
  std::uint32_t seed =
      static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    seed ^= std::random_device{}();
  } catch (...) {
    // No entropy source: the clock alone is enough to vary the pattern.
  }
  return seed;
}

}  // namespace mv::styles
