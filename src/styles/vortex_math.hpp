#pragma once
// The vortex of style 5: 75 particles that stream away from the pointer. Only the numbers live
// here; the lock window passes its sizes in and draws the lines it is handed.
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>

namespace mv::styles {

struct Particle {
  std::int32_t x1 = 0;  // start of the segment drawn last
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;  // current point, the end of that segment
  std::int32_t y2 = 0;
  float speed = 0.0f;  // step factor, 0.1 up to (not including) 1.1
};

inline constexpr int kParticleCount = 75;
using ParticleTable = std::array<Particle, kParticleCount>;

// Centre (the last pointer position), spawn box and radius, in twips.
struct VortexState {
  std::int32_t centreX = 0;
  std::int32_t centreY = 0;
  std::int32_t minX = 0;
  std::int32_t maxX = 0;
  std::int32_t minY = 0;
  std::int32_t maxY = 0;
  std::int32_t radius = 0;
};

// The lock window's sizes in twips: the spawn box follows the outer size, the radius the drawing
// area.
struct VortexGeometry {
  std::int32_t outerWidth = 0;
  std::int32_t outerHeight = 0;
  std::int32_t areaWidth = 0;
  std::int32_t areaHeight = 0;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One line of a frame, end points as single-precision twips. Level 0 is the erase in the back
// colour (black); levels 1 to 10 draw in green 25 x level (LevelColour).
struct VortexLine {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  int level = 0;
};
using LineDrawer = std::function<void(const VortexLine&)>;

// The colour of a level: black for 0, else RGB(0, 25 x level, 0).
Rgb LevelColour(int level);

// Random numbers uniform in [0, 1), single precision.
using RandomSource = std::function<float()>;

// A float in [0, 1) from the top 24 bits of `bits`: every value is exact and 1.0 cannot come out.
float UnitFloat(std::uint32_t bits);

// The program's generator: a seeded Mersenne Twister through UnitFloat.
class UnitRandom {
 public:
  explicit UnitRandom(std::uint32_t seed) : engine_(seed) {}
  float operator()() { return UnitFloat(static_cast<std::uint32_t>(engine_())); }

 private:
  std::mt19937 engine_;
};

class Vortex {
 public:
  explicit Vortex(RandomSource random) : random_(std::move(random)) {}

  // Pointer moved to (x, y): centre there, spawn box one tenth of the outer size to each side,
  // radius half the smaller side of the drawing area (all rounded down).
  void SetCentre(std::int32_t x, std::int32_t y, const VortexGeometry& geometry);

  // Brightness 1 to 10 of a point by its distance from the centre against the radius. A radius of
  // 0 (before the pointer first moves, or a drawing area under 2 twips) gives 10 for every point:
  // every distance is at or beyond such a radius.
  std::int16_t Level(std::int32_t x, std::int32_t y) const;

  // Every particle at a random point of the spawn box with a random speed; three random numbers
  // per particle, in the order x, y, speed.
  void Init();

  // One frame over a drawing area of width x height twips: each particle in order is erased, then
  // drawn one step farther out when its current point is inside, or born again in the spawn box
  // (two random numbers, x then y) without drawing when it is outside.
  void Frame(std::int32_t width, std::int32_t height, const LineDrawer& draw);

  const VortexState& State() const { return state_; }
  ParticleTable& Particles() { return particles_; }
  const ParticleTable& Particles() const { return particles_; }

 private:
  void Spawn(Particle& particle);

  VortexState state_;
  ParticleTable particles_{};
  RandomSource random_;
};

// A seed that differs from run to run, for a window's vortex.
std::uint32_t VortexSeed();

}  // namespace mv::styles
