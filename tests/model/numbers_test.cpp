#include "model/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(FormatFixed, RoundsSeventeenDigitsThenHalfAwayFromZero) {
  struct {
    double value;
    int places;
    const char* expected;
  } cases[] = {
      {0.125, 2, "0.13"},
      {3.125, 2, "3.13"},
      {21.0 * 100 / 20000, 2, "0.11"},  // the double just below 0.105
      {1.005, 2, "1.00"},               // 1.00499999999999989... keeps 17 digits 1.0049999999999999
      {2.5, 0, "  3"},
      {0.5, 0, "  1"},
      {0.49, 0, "  0"},
      {0.0, 2, "0.00"},
      {100.0, 2, "100.00"},
      {99.995, 2, "100.00"},  // the double lies just above the half
      {9.995, 2, "9.99"},     // and this one just below
      {99.996, 2, "100.00"},
      {0.005, 2, "0.01"},
      {0.004999, 2, "0.00"},
      {1.0 / 3 * 100, 2, "33.33"},
      {static_cast<float>(1.0 / 85 * 100), 2, "1.18"},
      {static_cast<float>(0.105), 2, "0.10"},  // single precision lies below the half
      {1234.0, 0, "1234"},
      {9.5, 0, " 10"},
      {123456789.125, 2, "123456789.13"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.places, 3), c.expected) << c.value;
}

TEST(FormatFixed, WritesInfinitiesAndNotANumberAsTheCLibraryDoes) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(format_fixed(inf, 2, 6), "   inf");
  EXPECT_EQ(format_fixed(-inf, 2, 3), "-inf");
  EXPECT_EQ(format_fixed(nan, 0, 3), "nan");
  EXPECT_EQ(format_fixed(-nan, 2, 5), " -nan");
}

// format_fixed against the rule worked on the 17 digits as text: laid out
// as a decimal number, then rounded half up at the last place.
std::string rounded_by_rule(double v, int places, int width) {
  char sci[64];
  *std::to_chars(sci, sci + sizeof sci - 1, std::fabs(v), std::chars_format::scientific, 16).ptr = '\0';
  std::string digits = std::string(1, sci[0]) + std::string(sci + 2, 16);
  int exponent = std::atoi(std::strchr(sci, 'e') + 1);
  // The number as whole digits and decimals, with room on both sides.
  std::string number = std::string(400, '0') + digits + std::string(400, '0');
  size_t point = 400 + static_cast<size_t>(exponent + 1);
  size_t last = point + static_cast<size_t>(places);  // first digit dropped
  std::string kept = number.substr(0, last);
  if (number[last] >= '5') {
    size_t i = kept.size();
    while (kept[--i] == '9') kept[i] = '0';
    ++kept[i];
  }
  std::string whole = kept.substr(0, point), fraction = kept.substr(point);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  std::string out = whole;
  if (places > 0) {
    out += '.';
    out += fraction;
  }
  if (std::signbit(v) && out.find_first_not_of("0.") != std::string::npos) out.insert(out.begin(), '-');
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  return out;
}

TEST(FormatFixed, AgreesWithTheRuleOnRandomNumbers) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    long long total = static_cast<long long>(random() % 3000000) + 1;
    long long part = static_cast<long long>(random() % static_cast<unsigned long long>(total + 1));
    double pct = static_cast<double>(part * 100) / static_cast<double>(total);
    // Besides percentages: numbers on or next to a half of the last place.
    double near_half = static_cast<double>(random() % 2000000) / 200.0;
    double values[] = {pct, static_cast<float>(pct), -pct, static_cast<double>(random() % 2000000) / 8.0,
                       near_half, static_cast<float>(near_half), std::nextafter(near_half, 0.0),
                       std::nextafter(near_half, 1e9), static_cast<double>(random() % 2000000) / 2.0,
                       std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)),
                       std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 40))};
    for (double v : values)
      for (int places : {0, 2})
        ASSERT_EQ(format_fixed(v, places, 3), rounded_by_rule(v, places, 3)) << v << " places " << places;
  }
}

// A mean given as a number (the summary's) is the double nearest the
// figure the rule rounds to: whole hundredths divided by 100, as reading
// the rounded text would give it.
TEST(RoundFixedUnits, GivesTheUnitsOfTheRoundedFigure) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 20000; ++i) {
    const double near_half = static_cast<double>(random() % 2000000) / 200.0;
    const double values[] = {static_cast<double>(random() % 1000000) / 7.0, near_half,
                             static_cast<float>(near_half), std::nextafter(near_half, 0.0),
                             std::nextafter(near_half, 1e9),
                             std::ldexp(static_cast<double>(random() >> 11), -20 - static_cast<int>(random() % 60))};
    for (double v : values) {
      long long units = 0;
      ASSERT_TRUE(round_fixed_units(v, 2, &units)) << v;
      const std::string text = rounded_by_rule(v, 2, 0);
      ASSERT_EQ(static_cast<double>(units) / 100.0, std::strtod(text.c_str(), nullptr)) << v << " " << text;
    }
  }
  long long units = 0;
  EXPECT_FALSE(round_fixed_units(-1.5, 2, &units));
  EXPECT_FALSE(round_fixed_units(std::numeric_limits<double>::infinity(), 2, &units));
  EXPECT_FALSE(round_fixed_units(1e20, 2, &units));
}

TEST(FormatLong, RightAligns) {
  EXPECT_EQ(format_long(5, 10), "         5");
  EXPECT_EQ(format_long(12345678901LL, 10), "12345678901");
}


}  // namespace
