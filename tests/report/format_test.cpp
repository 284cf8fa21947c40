/*
 * Pins the number formatting that the report columns rest on: decimal rounding, padding to a
 * minimum width, and percentages. The tests call the functions directly with literal values and
 * need no fixture.
 */
#include "report/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Rounding works on the 17-digit decimal form, not on the exact binary value. So 21 * 100 / 20000,
// slightly under 0.105, becomes 0.10500000000000000 at 17 digits and then rounds up to 0.11.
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
  // Width 3 is a minimum: "3" gets two blanks, while "100.00" is written whole.
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.places, 3), c.expected) << c.value;
}

// The number of places has no effect here, but padding does, and a NaN keeps its sign.
TEST(FormatFixed, WritesInfinitiesAndNotANumberAsTheCLibraryDoes) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(format_fixed(inf, 2, 6), "   inf");
  EXPECT_EQ(format_fixed(-inf, 2, 3), "-inf");
  EXPECT_EQ(format_fixed(nan, 0, 3), "nan");
  EXPECT_EQ(format_fixed(-nan, 2, 5), " -nan");
}

TEST(FormatLong, RightAligns) {
  EXPECT_EQ(format_long(5, 10), "         5");
  // Eleven digits overflow the width of 10 and are not cut.
  EXPECT_EQ(format_long(12345678901LL, 10), "12345678901");
}

// An empty tally must give 0 and not the NaN of 0/0.
TEST(PercentOf, ZeroWholeGivesZero) {
  EXPECT_EQ(percent_of(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(percent_of(1, 8), 12.5);
}

}  // namespace
