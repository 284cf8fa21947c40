#include "tally/date_tally.h"

#include <gtest/gtest.h>

namespace {

class DateTally : public ::testing::Test {
 protected:
  void SetUp() override {
    run_year = 2025;
    run_month = 3;
    run_day = 7;
  }
};

TEST_F(DateTally, CalendarAndRunDateEdges) {
  struct {
    const char* text;
    int width;
    bool valid;
  } cases[] = {
      {"20000229", 8, true},  {"20240229", 8, true},  {"19000229", 8, false}, {"20230229", 8, false},
      {"19000101", 8, true},  {"18991231", 8, false}, {"20250307", 8, true},  {"20250308", 8, false},
      {"20250401", 8, false}, {"20260101", 8, false}, {"20011301", 8, false}, {"20010001", 8, false},
      {"20010100", 8, false}, {"20010431", 8, false}, {"2001 507", 8, true},  {"20015 07", 8, true},
      {"200105 7", 8, true},  {" 9990101", 8, false}, {"    0101", 8, false}, {"200105  ", 8, false},
      {"2001", 8, false},     {"20015", 8, false}, {"20015", 6, true},     {"200103", 6, true},    {"202504", 6, false},
      {"200113", 6, false},   {"2001", 4, true},      {"0000", 4, false},     {"2026", 4, false},
      {"20x1", 4, false},     {"2001-5-1", 8, false},
  };
  for (const auto& c : cases) {
    int year = 0;
    EXPECT_EQ(check_date(c.text, c.width, &year), c.valid) << c.text << " width " << c.width;
  }
}

TEST_F(DateTally, CountsByYearBlankAndInvalid) {
  value_tally t;
  for (const char* text : {"20010507", "        ", "20011231", "19991231", "20011301", "20011301", ""})
    count_date_text(t, text, 8);
  EXPECT_EQ(t.head, 2);
  EXPECT_EQ(t.distinct_count, 2);
  auto order = order_valid_nodes(t);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(unpack_text(t.nodes[order[0]].text), "1999");
  EXPECT_EQ(unpack_text(t.nodes[order[1]].text), "2001");
  EXPECT_EQ(node_count(t, t.nodes[order[1]]), 2);
  // A valid year and an invalid text of the same characters stay apart.
  count_date_text(t, "2001", 8);
  EXPECT_EQ(t.distinct_count, 2);
  long long invalid = 0;
  for (const value_node& n : t.nodes)
    if (!n.valid) invalid += node_count(t, n);
  EXPECT_EQ(invalid, 3);
}

TEST(LeapYear, GregorianRule) {
  EXPECT_EQ(is_leap_year(2000), 1);
  EXPECT_EQ(is_leap_year(2024), 1);
  EXPECT_EQ(is_leap_year(1900), 0);
  EXPECT_EQ(is_leap_year(2023), 0);
}

}  // namespace
