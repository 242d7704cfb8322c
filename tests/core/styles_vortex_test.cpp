// The vortex: spawn box and radius, brightness levels, the frame step and its lines, respawning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "styles/vortex_math.hpp"

namespace mv::styles {
namespace {

constexpr std::int32_t kWidth = 15360;  // 1024 x 768 at 15 twips per pixel
constexpr std::int32_t kHeight = 11520;
constexpr VortexGeometry kScreen{kWidth, kHeight, kWidth, kHeight};
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
const float kBelowOne = std::nextafter(1.0f, 0.0f);

// A vortex fed from a script of random numbers, recording the lines it draws.
class VortexTest : public ::testing::Test {
 protected:
  float NextRandom() {
    if (drawn_ >= randoms_.size()) {
      ADD_FAILURE() << "random number " << drawn_ + 1 << " drawn beyond the script";
      return 0.0f;
    }
    return randoms_[drawn_++];
  }

  void Frame(std::int32_t width = kWidth, std::int32_t height = kHeight) {
    lines_.clear();
    vortex_.Frame(width, height, [this](const VortexLine& line) { lines_.push_back(line); });
  }

  Particle& First() { return vortex_.Particles()[0]; }

  std::vector<float> randoms_;
  std::size_t drawn_ = 0;
  std::vector<VortexLine> lines_;
  Vortex vortex_{[this] { return NextRandom(); }};
};

void ExpectLine(const VortexLine& line, float x1, float y1, float x2, float y2, int level) {
  EXPECT_EQ(line.x1, x1);
  EXPECT_EQ(line.y1, y1);
  EXPECT_EQ(line.x2, x2);
  EXPECT_EQ(line.y2, y2);
  EXPECT_EQ(line.level, level);
}

// The particle's current point.
void ExpectAt(const Particle& p, std::int32_t x, std::int32_t y) {
  EXPECT_EQ(p.x2, x);
  EXPECT_EQ(p.y2, y);
}

TEST(VortexCentre, SpawnBoxFollowsTheOuterSizeAndRadiusTheDrawingArea) {
  struct Case {
    VortexGeometry geometry;
    std::int32_t x, y;
    VortexState state;  // centre, MinX, MaxX, MinY, MaxY, Radius
  };
  const Case cases[] = {
      {kScreen, 7680, 5760, {7680, 5760, 6144, 9216, 4608, 6912, 5760}},
      {{kWidth, kHeight, 15000, 11001}, 0, 0, {0, 0, -1536, 1536, -1152, 1152, 5500}},
      {{11529, 15369, 11521, 15360}, 100, -100, {100, -100, -1052, 1252, -1636, 1436, 5760}},
      {{9, 9, 1, 1}, 3, 4, {3, 4, 3, 3, 4, 4, 0}},
      // The box sticks at the ends of the 32-bit range.
      {kScreen, kMax32, kMin32,
       {kMax32, kMin32, kMax32 - 1536, kMax32, kMin32, kMin32 + 1152, 5760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Vortex vortex{[] { return 0.0f; }};
    vortex.SetCentre(c.x, c.y, c.geometry);
    const VortexState& s = vortex.State();
    EXPECT_EQ(s.centreX, c.state.centreX);
    EXPECT_EQ(s.centreY, c.state.centreY);
    EXPECT_EQ(s.minX, c.state.minX);
    EXPECT_EQ(s.maxX, c.state.maxX);
    EXPECT_EQ(s.minY, c.state.minY);
    EXPECT_EQ(s.maxY, c.state.maxY);
    EXPECT_EQ(s.radius, c.state.radius);
  }
}

TEST_F(VortexTest, InitPlacesParticlesInTheSpawnBoxDrawingXThenYThenSpeed) {
  vortex_.SetCentre(7680, 5760, kScreen);
  randoms_ = {0.0f, 0.0f, 0.0f, kBelowOne, kBelowOne, kBelowOne, 0.0f, kBelowOne, 0.25f};
  randoms_.resize(3 * kParticleCount, 0.5f);
  vortex_.Init();
  EXPECT_EQ(drawn_, randoms_.size());

  const auto& p = vortex_.Particles();
  ExpectAt(p[0], 6144, 4608);
  EXPECT_EQ(p[0].speed, 0.1f);
  ExpectAt(p[1], 9215, 6911);
  EXPECT_GE(p[1].speed, 1.09f);
  EXPECT_LT(p[1].speed, 1.1f);
  ExpectAt(p[2], 6144, 6911);
  EXPECT_EQ(p[2].speed, 0.35f);
  // 0.5 x 3071 + 6144 = 7679.5 and 0.5 x 2303 + 4608 = 5759.5: ties to even.
  ExpectAt(p[3], 7680, 5760);
  for (const Particle& particle : p) {
    EXPECT_EQ(particle.x1, particle.x2);
    EXPECT_EQ(particle.y1, particle.y2);
  }
}

TEST_F(VortexTest, LevelRisesWithEachTenthOfTheRadius) {
  vortex_.SetCentre(7680, 5760, kScreen);  // Radius 5760
  struct Case {
    std::int32_t dx, dy;
    int level;
  };
  std::vector<Case> cases = {
      {0, 0, 1},     {1151, 0, 1},   {0, -1151, 1},  {1152, 0, 2},    {-1152, 0, 2},
      {0, 1152, 2},  {814, 814, 1},  {815, 815, 2},  {5759, 0, 9},    {5760, 0, 10},
      {0, -5760, 10}, {3456, 4608, 10}, {100000, 0, 10},
      {1151, 34, 2},  // root 1151.502 rounds up onto the boundary
  };
  // Each boundary k x 576 for k = 2 to 10, and the twip before it.
  for (int k = 2; k <= 10; ++k) {
    cases.push_back({576 * k, 0, k});
    cases.push_back({576 * k - 1, 0, k - 1});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(vortex_.Level(7680 + c.dx, 5760 + c.dy), c.level) << c.dx << ", " << c.dy;
  }
}

TEST(VortexLevel, SquaresOfLargeDistancesDoNotOverflow) {
  Vortex vortex{[] { return 0.0f; }};
  vortex.SetCentre(0, 0, {0, 0, 200000, 200000});  // Radius 100000
  EXPECT_EQ(vortex.Level(30000, 40000), 5);  // 30000^2 + 40000^2 passes 2^31
  EXPECT_EQ(vortex.Level(-30000, -40000), 5);
  EXPECT_EQ(vortex.Level(46341, 0), 4);
  EXPECT_EQ(vortex.Level(60000, 80000), 10);
  EXPECT_EQ(vortex.Level(kMax32, kMax32), 10);
  EXPECT_EQ(vortex.Level(kMin32, kMin32), 10);

  vortex.SetCentre(0, 0, {0, 0, kMax32, kMax32});  // Radius 1073741823
  EXPECT_EQ(vortex.Level(600000000, 800000000), 9);  // the root of 10^18
  vortex.SetCentre(kMax32, kMax32, {0, 0, kMax32, kMax32});
  EXPECT_EQ(vortex.Level(kMin32, kMin32), 10);
}

TEST_F(VortexTest, ZeroRadiusGivesFullBrightnessEverywhere) {
  for (auto [x, y] : {std::pair{0, 0}, {0, -1}, {5, 3}, {kMin32, kMax32}}) {
    EXPECT_EQ(vortex_.Level(x, y), 10) << x << ", " << y;
  }
  vortex_.SetCentre(0, 0, {10, 10, 1, 1});
  ASSERT_EQ(vortex_.State().radius, 0);
  EXPECT_EQ(vortex_.Level(0, 0), 10);
  EXPECT_EQ(vortex_.Level(1, 1), 10);
}

// One frame of a lone particle around a centre, on both axes in turn.
TEST(VortexStep, MovesAwayFromTheCentreByAFifthOfTheDistanceTimesTheSpeed) {
  struct Case {
    std::int32_t centre, position;
    float speed;
    std::int32_t moved;
  };
  const Case cases[] = {
      {7680, 8000, 0.5f, 8032},  // a fifth of 320 is 64, halved
      {7680, 7000, 0.5f, 6932},
      {0, 100, 0.625f, 112},     // 112.5 ties to even
      {0, 101, 0.625f, 114},     // 113.5
      {200, 100, 0.625f, 88},    // 87.5
      {200, 99, 0.625f, 86},     // 101 / 5 rounds down to 20; 86.5
      {7680, 7680, 1.0f, 7680},  // on the centre: the subtracting side, a step of 0
      {7680, 7684, 1.09f, 7684},  // under 5 twips: no move
      {7680, 7676, 1.09f, 7676},
      {7680, 7685, 1.0f, 7686},
      {7680, 7689, 1.0f, 7690},
      {7680, 0, 0.1f, -154},     // 0.1 x 1536 = 153.6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " around " << c.centre);
    for (bool alongX : {true, false}) {
      Vortex vortex{[] {
        ADD_FAILURE() << "no random number expected";
        return 0.0f;
      }};
      vortex.SetCentre(alongX ? c.centre : 5, alongX ? 5 : c.centre, kScreen);
      Particle& p = vortex.Particles()[0];
      p.x2 = alongX ? c.position : 5;
      p.y2 = alongX ? 5 : c.position;
      p.speed = c.speed;
      vortex.Frame(kWidth, kHeight, [](const VortexLine&) {});
      EXPECT_EQ(alongX ? p.x2 : p.y2, c.moved);
      EXPECT_EQ(alongX ? p.y2 : p.x2, 5);
      EXPECT_EQ(alongX ? p.x1 : p.y1, c.position);
    }
  }
}

TEST_F(VortexTest, EachParticleInOrderIsErasedThenDrawnInTheGreenOfItsDistance) {
  vortex_.SetCentre(7680, 5760, kScreen);
  auto& particles = vortex_.Particles();
  for (int i = 0; i < kParticleCount; ++i) {
    particles[i] = {7000 + i, 5000 + i, 7680 + 80 * i, 5760, 0.5f};
  }
  Frame();
  ASSERT_EQ(lines_.size(), 2u * kParticleCount);
  for (int i = 0; i < kParticleCount; ++i) {
    SCOPED_TRACE(i);
    const float x2 = static_cast<float>(7680 + 80 * i);
    const int level = vortex_.Level(7680 + 80 * i, 5760);
    ExpectLine(lines_[2 * i], 7000.0f + i, 5000.0f + i, x2, 5760.0f, 0);
    ExpectLine(lines_[2 * i + 1], x2, 5760.0f, static_cast<float>(particles[i].x2), 5760.0f,
               level);
    EXPECT_EQ(particles[i].x1, 7680 + 80 * i);
  }
  // Distances 0 to 5920 pass through all ten levels.
  EXPECT_EQ(lines_[1].level, 1);
  EXPECT_EQ(lines_[2 * 15 + 1].level, 2);   // 1200
  EXPECT_EQ(lines_[2 * 71 + 1].level, 9);   // 5680
  EXPECT_EQ(lines_[2 * 72 + 1].level, 10);  // 5760
  EXPECT_EQ(particles[10].x2, 7680 + 800 + 80);

  // In colour: each erase black, each line green, from 25 at the centre up to 250 at the radius
  // and beyond, in steps of 25 as the distance grows.
  std::vector<int> greens;
  for (int i = 0; i < kParticleCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LevelColour(lines_[2 * i].level), (Rgb{0, 0, 0}));
    const Rgb drawn = LevelColour(lines_[2 * i + 1].level);
    EXPECT_EQ(drawn.red, 0);
    EXPECT_EQ(drawn.blue, 0);
    if (greens.empty() || greens.back() != drawn.green) greens.push_back(drawn.green);
  }
  EXPECT_EQ(greens, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250}));
  EXPECT_EQ(LevelColour(lines_[1].level).green, 25);
  EXPECT_EQ(LevelColour(lines_[2 * 72 + 1].level).green, 250);
}

TEST_F(VortexTest, ParticleNearTheCentreStaysAsADotOfLevelOne) {
  vortex_.SetCentre(7680, 5760, kScreen);
  First() = {7000, 5000, 7684, 5756, 1.09f};
  Frame();
  ExpectLine(lines_[0], 7000, 5000, 7684, 5756, 0);
  ExpectLine(lines_[1], 7684, 5756, 7684, 5756, 1);
  Frame();
  ExpectLine(lines_[0], 7684, 5756, 7684, 5756, 0);
  ExpectLine(lines_[1], 7684, 5756, 7684, 5756, 1);
  ExpectAt(First(), 7684, 5756);
}

TEST_F(VortexTest, BoundsAreTestedOnTheCurrentPointAndOutsideIsRespawnedUndrawn) {
  struct Case {
    std::int32_t x, y;
    bool inside;
  };
  const Case cases[] = {
      {kWidth, 5760, true}, {7680, kHeight, true}, {0, 0, true},     {kWidth, kHeight, true},
      {kWidth + 1, 5760, false}, {7680, kHeight + 1, false}, {-1, 5760, false},
      {7680, -1, false},    {kMin32, kMax32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    vortex_.Particles() = {};
    vortex_.SetCentre(7680, 5760, kScreen);
    First() = {100, 200, c.x, c.y, 0.7f};
    randoms_ = {0.0f, kBelowOne};
    drawn_ = 0;
    Frame();
    ExpectLine(lines_[0], 100, 200, static_cast<float>(c.x), static_cast<float>(c.y), 0);
    if (c.inside) {
      EXPECT_EQ(drawn_, 0u);
      ASSERT_EQ(lines_.size(), 2u * kParticleCount);
      EXPECT_EQ(lines_[1].x1, static_cast<float>(c.x));
      EXPECT_EQ(lines_[1].y1, static_cast<float>(c.y));
      EXPECT_GT(lines_[1].level, 0);
      EXPECT_EQ(First().x1, c.x);
      EXPECT_EQ(First().y1, c.y);
    } else {
      EXPECT_EQ(drawn_, 2u);
      ASSERT_EQ(lines_.size(), 2u * kParticleCount - 1);
      ExpectLine(lines_[1], 0, 0, 0, 0, 0);  // the next particle's erase
      EXPECT_EQ(First().x1, 6144);
      EXPECT_EQ(First().y1, 6911);
      ExpectAt(First(), 6144, 6911);
    }
    EXPECT_EQ(First().speed, 0.7f);
  }
}

TEST_F(VortexTest, BeforeThePointerMovesTheBoxIsCollapsedOnTheOrigin) {
  // 0.25 gives 0, 0.5 gives -0.5 which ties to 0, 0.75 and above give -1.
  randoms_ = {0.25f, 0.75f, 0.1f, 0.5f, 0.5f, 0.1f, kBelowOne, 0.0f, 0.1f};
  randoms_.resize(3 * kParticleCount, 0.25f);
  vortex_.Init();
  const auto& p = vortex_.Particles();
  ExpectAt(p[0], 0, -1);
  ExpectAt(p[1], 0, 0);
  ExpectAt(p[2], -1, 0);

  randoms_.insert(randoms_.end(), {0.25f, 0.25f, 0.75f, 0.75f});
  Frame();
  EXPECT_EQ(drawn_, randoms_.size());
  // 73 dots at the origin at full brightness (Radius 0), 2 particles born again undrawn.
  ASSERT_EQ(lines_.size(), 75u + 73u);
  ExpectLine(lines_[0], 0, -1, 0, -1, 0);
  ExpectLine(lines_[1], 0, 0, 0, 0, 0);
  ExpectLine(lines_[2], 0, 0, 0, 0, 10);
  ExpectLine(lines_[3], -1, 0, -1, 0, 0);
  ExpectLine(lines_[4], 0, 0, 0, 0, 0);
  ExpectAt(p[0], 0, 0);
  ExpectAt(p[2], -1, -1);
}

TEST(VortexRandom, UnitFloatsStayBelowOne) {
  EXPECT_EQ(UnitFloat(0), 0.0f);
  EXPECT_EQ(UnitFloat(0xFFu), 0.0f);
  EXPECT_EQ(UnitFloat(0x80000000u), 0.5f);
  EXPECT_EQ(UnitFloat(0xFFFFFFFFu), kBelowOne);

  UnitRandom a(7), b(7);
  float low = 1.0f, high = 0.0f;
  for (int i = 0; i < 100000; ++i) {
    const float value = a();
    ASSERT_EQ(value, b());
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  EXPECT_LT(low, 0.001f);
  EXPECT_GT(high, 0.999f);
}

}  // namespace
}  // namespace mv::styles
