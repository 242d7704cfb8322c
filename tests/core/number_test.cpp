// The text-to-number rule for setting values, and the rounding that hands a value to a control.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "store/number.hpp"

namespace mv::store {
namespace {

struct NumberCase {
  std::string text;
  std::optional<double> number;
  std::optional<std::int16_t> int16;
  std::optional<std::int32_t> int32;
};

const std::string kDigits300(300, '9');

TEST(NumberRule, TextsAndWhatTheyBecome) {
  const NumberCase cases[] = {
      {"0", 0, 0, 0},
      {"1", 1, 1, 1},
      {"01", 1, 1, 1},
      {"007", 7, 7, 7},
      {"1.0", 1, 1, 1},
      {"-3", -3, -3, -3},
      {"+4", 4, 4, 4},
      {" 2", 2, 2, 2},
      {"2 ", 2, 2, 2},
      {"\t 5 \t", 5, 5, 5},
      {"1e2", 100, 100, 100},
      {"1E+2", 100, 100, 100},
      {"25e-1", 2.5, 2, 2},
      {".5", 0.5, 0, 0},
      {"3.", 3, 3, 3},
      {"32767", 32767, 32767, 32767},
      {"32768", 32768, std::nullopt, 32768},
      {"-32768", -32768, -32768, -32768},
      {"-32769", -32769, std::nullopt, -32769},
      {"2147483647", 2147483647.0, std::nullopt, 2147483647},
      {"2147483648", 2147483648.0, std::nullopt, std::nullopt},
      {"-2147483648", -2147483648.0, std::nullopt, INT32_MIN},
      {"1e300", 1e300, std::nullopt, std::nullopt},
      {kDigits300, 1e300, std::nullopt, std::nullopt},
      // Not numbers.
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt, std::nullopt},
      {"<no value>", std::nullopt, std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt, std::nullopt},
      {"1a", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt, std::nullopt},
      {"e2", std::nullopt, std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt, std::nullopt},
      {"-1e400", std::nullopt, std::nullopt, std::nullopt},
      {std::string(400, '9'), std::nullopt, std::nullopt, std::nullopt},
      {std::string("1\0", 2), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\"");
    const auto number = ParseNumber(c.text);
    ASSERT_EQ(number.has_value(), c.number.has_value());
    if (number) {
      // 300 nines is 1e300 to within the last digits the double can hold.
      EXPECT_NEAR(*number, *c.number, std::abs(*c.number) * 1e-15);
    }
    EXPECT_EQ(ToInt16(c.text), c.int16);
    EXPECT_EQ(ToInt32(c.text), c.int32);
  }
}

TEST(NumberRule, MinusZeroIsPlainZero) {
  for (const char* text : {"-0", "-0.0", "-0e5", "-1e-400"}) {
    SCOPED_TRACE(text);
    const auto number = ParseNumber(text);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, 0.0);
    EXPECT_FALSE(std::signbit(*number));
    EXPECT_EQ(ToInt16(text), 0);
    EXPECT_EQ(ToInt32(text), 0);
  }
}

TEST(NumberRule, PointHoldsUnderARegionalLocale) {
  // A locale whose decimal separator is a comma, by its Windows or its POSIX name.
  const char* set = nullptr;
  for (const char* name : {"German_Germany.1252", "de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if ((set = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  }
  if (set == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this system";
  const auto two = ParseNumber("2.5");
  const auto one = ParseNumber("1.0");
  const auto comma = ParseNumber("2,5");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(two, 2.5);
  EXPECT_EQ(one, 1.0);
  EXPECT_EQ(comma, std::nullopt);
}

TEST(RoundHalfEven, ControlValuesRoundBeforeTheRangeCheck) {
  // 16-bit for a check box, 32-bit for the slider: the rounded value must fit, not the text's.
  EXPECT_EQ(ToInt16("32767.4"), 32767);
  EXPECT_EQ(ToInt16("32767.5"), std::nullopt);
  EXPECT_EQ(ToInt16("-32768.5"), -32768);
  EXPECT_EQ(ToInt16("-32769.5"), std::nullopt);
  EXPECT_EQ(ToInt16("1.5"), 2);
  EXPECT_EQ(ToInt16("2.5"), 2);
  EXPECT_EQ(ToInt16("-0.4"), 0);
  EXPECT_EQ(ToInt32("2147483646.5"), 2147483646);
  EXPECT_EQ(ToInt32("2147483647.5"), std::nullopt);
  EXPECT_EQ(ToInt32("-2147483648.5"), INT32_MIN);
  EXPECT_EQ(ToInt32("-2147483649.5"), std::nullopt);
  EXPECT_EQ(ToInt32("4.5"), 4);
  EXPECT_EQ(ToInt32("5.5"), 6);
}

}  // namespace
}  // namespace mv::store
