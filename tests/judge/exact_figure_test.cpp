// Exact figures: shares, changes and shifts kept as fractions of counts,
// rounded half away from zero only when shown, and compared without
// rounding.
#include "judge/exact_figure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judge/compare.h"

namespace {

TEST(ExactFigure, SharesRoundHalfAwayFromZeroAtAnyDecimals) {
  struct share_case {
    long long part, whole;
    int decimals;
    const char* text;
  };
  // A whole of 0 shows as a share of 0 instead of dividing by it. 1 of 16 lies exactly on a half,
  // 6.25, and goes up to 6.3, while 1 of 2001 is 0.04998 and stays at 0.0. In the last row the
  // numerator scaled for two decimals, (2^53 - 1) * 100 * 100, is about 9.0e19, beyond 64 bits.
  const share_case cases[] = {
      {0, 0, 1, "0.0"},      {0, 7, 1, "0.0"},          {7, 7, 1, "100.0"},      {1, 8, 1, "12.5"},
      {1, 16, 1, "6.3"},     {1, 80, 1, "1.3"},         {1, 400, 1, "0.3"},      {1, 2000, 1, "0.1"},
      {1, 2001, 1, "0.0"},   {1, 3, 1, "33.3"},         {2, 3, 1, "66.7"},       {1, 6, 1, "16.7"},
      {5, 11, 1, "45.5"},    {999999, 1000000, 1, "100.0"}, {1, 1000000, 1, "0.0"},
      {1, 32, 2, "3.13"},    {3, 96, 2, "3.13"},        {1, 3, 2, "33.33"},      {1, 200, 2, "0.50"},
      {1, 20000, 2, "0.01"}, {1, 20001, 2, "0.00"},     {5, 4, 0, "125"},        {1, 40000, 3, "0.003"},
      // the largest counts a summary may hold
      {1LL << 53, 1LL << 53, 2, "100.00"}, {1, 1LL << 53, 2, "0.00"}, {(1LL << 53) - 1, 3, 2, "300239975158033033.33"},
  };
  for (const share_case& c : cases)
    EXPECT_EQ(format_figure(make_percent(c.part, c.whole), c.decimals), c.text) << c.part << " of " << c.whole;
}

TEST(ExactFigure, ChangesAreTheExactDifferenceOfTheShares) {
  struct change_case {
    long long part_then, whole_then, part_now, whole_now;
    const char* text;
  };
  // The change is the share now less the share then, rounded once at the end. From 1 of 32 to none
  // is -3.125, which goes away from zero to -3.13, just as its mirror goes to 3.13.
  const change_case cases[] = {
      {1, 32, 0, 10, "-3.13"},  // -3.125 exactly
      {0, 10, 1, 32, "3.13"},
      {1, 3, 1, 3, "0.00"},
      {1, 3, 2, 6, "0.00"},
      {1, 300000, 0, 5, "0.00"},  // -0.0003: no minus sign
      {0, 0, 1, 4, "25.00"},      // no records then: the share then is 0
      {1, 4, 0, 0, "-25.00"},
      {0, 0, 0, 0, "0.00"},
      {240, 240, 216, 240, "-10.00"},
  };
  for (const change_case& c : cases)
    EXPECT_EQ(format_figure(make_share_change(c.part_then, c.whole_then, c.part_now, c.whole_now), 2), c.text)
        << c.part_then << "/" << c.whole_then << " to " << c.part_now << "/" << c.whole_now;
}

TEST(ExactFigure, ComparesWithoutRounding) {
  const exact_figure third = make_percent(1, 3), also_third = make_percent(2, 6), more = make_percent(333334, 1000000);
  EXPECT_EQ(compare_figures(third, also_third), 0);
  EXPECT_LT(compare_figures(third, more), 0);  // both show 33.33
  EXPECT_GT(compare_figures(more, third), 0);
  // down is about -33.33, so the sign has to count before the size. zero comes from wholes of 3
  // and 5 and must still equal 0 of 9.
  const exact_figure down = make_share_change(1, 3, 0, 3), zero = make_share_change(0, 3, 0, 5);
  EXPECT_LT(compare_figures(down, zero), 0);
  EXPECT_LT(compare_figures(down, third), 0);
  EXPECT_EQ(compare_figures(zero, make_percent(0, 9)), 0);
  // One record in 2^53 short of a half: at two decimals both would show 50.00, but the order must
  // still tell them apart.
  const exact_figure near_half = make_percent((1LL << 52) - 1, 1LL << 53), half = make_percent(1, 2);
  EXPECT_LT(compare_figures(near_half, half), 0);
  EXPECT_EQ(compare_figures(make_percent(1LL << 52, 1LL << 53), half), 0);
}

// Value rows are labelled by their position. invalid is left alone, so reported is the sum of the
// value rows.
section_model make_section(std::vector<long long> value_counts, long long not_reported) {
  section_model s;
  s.label = "19";
  s.title = "Number of removals";
  for (size_t i = 0; i < value_counts.size(); ++i) {
    s.value_rows.push_back({table_row_kind::value, std::to_string(i), "", value_counts[i]});
    s.total += value_counts[i];
  }
  s.not_reported = not_reported;
  s.total += not_reported;
  s.reported = s.total - not_reported;
  return s;
}

kept_summary make_summary(const section_model& section) {
  kept_summary k;
  report_model r;
  r.kind = 'F';
  r.records = section.total;
  r.sections.push_back(section);
  k.reports.push_back(r);
  return k;
}

// A shift of exactly 15.625 points, which doubles summed row by row put
// just below the half.
TEST(ExactFigure, AShiftOnAnExactHalfRoundsUp) {
  // Then the one record was blank; now there are 96, of which 10, 5 and 81 make 10.4167, 5.2083
  // and 84.375 percent. The changes add up to 31.25 in size, and half of that, 15.625, is the
  // shift.
  const summary_comparison c =
      compare_summaries(make_summary(make_section({0, 0}, 1)), make_summary(make_section({10, 5}, 81)));
  ASSERT_EQ(c.reports.size(), 1u);
  ASSERT_EQ(c.reports[0].sections.size(), 1u);
  const section_change& s = c.reports[0].sections[0];
  ASSERT_TRUE(s.has_shift);
  EXPECT_EQ(format_share(s.shift), "15.63");
  EXPECT_EQ(compare_figures(s.shift, make_percent(15625, 100000)), 0);
  // 1 of 10 records then, 5 of 32 now: 5.625 points.
  const summary_comparison d =
      compare_summaries(make_summary(make_section({1}, 9)), make_summary(make_section({5}, 27)));
  EXPECT_EQ(format_share(d.reports[0].sections[0].shift), "5.63");
  // Not Reported goes from 90 to 84.375 percent, so its change is the same half on the negative
  // side.
  EXPECT_EQ(format_share(d.reports[0].sections[0].not_reported.change), "-5.63");
}

}  // namespace
