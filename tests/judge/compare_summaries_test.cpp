// The comparison of two summaries on small hand-made report models: rows
// matched by kind and value (never label), rows new and gone, sections and
// reports in one run only, the shift, and a race summary's missing shift.
#include "judge/compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a section whose sums agree by construction: the row counts plus `invalid` give
// `reported`, and `not_reported` on top gives `total`. Rows of 6 and 2 with 2 not reported and 0
// invalid give reported 8 and total 10. Rows must therefore hold valid values only, or invalid
// ones would count twice.
section_model make_section(const std::string& label, section_kind kind, std::vector<kept_row> rows,
                           long long not_reported, long long invalid) {
  section_model s;
  s.label = label;
  s.title = "Title " + label;
  s.kind = kind;
  for (const kept_row& r : rows) s.reported += r.count;
  s.reported += invalid;
  s.invalid = invalid;
  s.not_reported = not_reported;
  s.total = s.reported + not_reported;
  // Moved only after the loop has summed the counts, since a moved-from vector no longer holds
  // them.
  s.value_rows = std::move(rows);
  return s;
}

// The first section's total stands for the report's record count, so it is read before the
// sections are moved away; with no sections the count is 0.
kept_summary make_summary(char kind, std::vector<section_model> sections) {
  report_model r;
  r.written = true;
  r.kind = kind;
  r.records = sections.empty() ? 0 : sections.front().total;
  r.sections = std::move(sections);
  kept_summary k;
  k.run_date = "2024-06-30T10:00";
  k.reports.push_back(std::move(r));
  return k;
}

// Matches on value alone, not kind, and gives the first hit. The pointer leads into `s.rows`, so
// the comparison must outlive it.
const row_change* find_row(const section_change& s, const std::string& value) {
  for (const row_change& r : s.rows)
    if (r.value == value) return &r;
  return nullptr;
}

TEST(CompareSummaries, RowsAreMatchedByValueAndTheShiftCountsEveryRow) {
  // Then: 1 x6, 2 x2, not reported 2 (10 records). Now: 1 x3 (renamed),
  // 3 x1, not reported 0, invalid 1 (5 records).
  const kept_summary then = make_summary(
      'F', {make_section("07", section_kind::code,
                         {{table_row_kind::value, "1", "Male", 6}, {table_row_kind::value, "2", "Female", 2}}, 2, 0)});
  section_model now_section = make_section(
      "07", section_kind::code, {{table_row_kind::value, "1", "Boy", 3}, {table_row_kind::value, "3", "", 1}}, 0, 1);
  kept_summary now = make_summary('F', {now_section});
  now.reports[0].records = 5;

  const summary_comparison c = compare_summaries(then, now);
  EXPECT_EQ(c.previous_run_date, "2024-06-30T10:00");
  ASSERT_EQ(c.reports.size(), 1u);
  const report_change& r = c.reports[0];
  EXPECT_EQ(r.where, presence::both);
  EXPECT_TRUE(r.has_records_change);
  // From 10 records to 5 is a change of -5/10.
  EXPECT_EQ(format_share(r.records_change), "-50.00");
  ASSERT_EQ(r.sections.size(), 1u);
  const section_change& s = r.sections[0];
  ASSERT_EQ(s.rows.size(), 3u);  // this run's rows, then the gone one
  EXPECT_EQ(s.rows[0].value, "1");
  EXPECT_EQ(s.rows[0].label, "Boy");
  EXPECT_EQ(s.rows[2].value, "2");
  // Shares are taken of each run's own total: 6 of 10 and 3 of 5 are both 60.00, so a halved count
  // is no change. The new label does not break the match.
  const row_change* one = find_row(s, "1");
  EXPECT_EQ(one->figures.where, presence::both);
  EXPECT_EQ(format_share(one->figures.share_then), "60.00");
  EXPECT_EQ(format_share(one->figures.share_now), "60.00");
  EXPECT_EQ(format_share(one->figures.change), "0.00");
  // A row missing from one run counts as 0 there: 0 of 10 against 1 of 5 gives +20.00.
  const row_change* three = find_row(s, "3");
  EXPECT_EQ(three->figures.where, presence::now_only);
  EXPECT_EQ(three->figures.count_then, 0);
  EXPECT_EQ(format_share(three->figures.change), "20.00");
  const row_change* two = find_row(s, "2");
  EXPECT_EQ(two->figures.where, presence::then_only);
  EXPECT_EQ(format_share(two->figures.change), "-20.00");
  EXPECT_EQ(format_share(s.not_reported.change), "-20.00");
  EXPECT_EQ(format_share(s.invalid.change), "20.00");
  // Valid is reported less invalid: 8 - 0 then, 5 - 1 now.
  EXPECT_EQ(s.valid.count_then, 8);
  EXPECT_EQ(s.valid.count_now, 4);
  // Half of 0 + 20 + 20 + 20 + 20 points.
  ASSERT_TRUE(s.has_shift);
  // Halved because a share lost by one row is gained by another and would otherwise count twice.
  EXPECT_EQ(format_share(s.shift), "40.00");
}

TEST(CompareSummaries, SectionsAndReportsInOneRunOnlyHaveNoShift) {
  const section_model races = make_section("08a", section_kind::race_summary,
                                           {{table_row_kind::summary, "Two or more races", "", 2}}, 0, 0);
  const section_model removals =
      make_section("19", section_kind::value, {{table_row_kind::value, "1", "", 4}}, 1, 0);
  const section_model gone = make_section("20", section_kind::value, {{table_row_kind::value, "1", "", 5}}, 0, 0);
  kept_summary then = make_summary('F', {races, gone});
  const kept_summary adoption = make_summary('A', {removals});
  then.reports.push_back(adoption.reports[0]);
  // Removals come before races here, so the expected order 19, 08a, 20 shows that this run's order
  // leads and gone sections follow.
  const kept_summary now = make_summary('F', {removals, races});

  const summary_comparison c = compare_summaries(then, now);
  ASSERT_EQ(c.reports.size(), 2u);
  EXPECT_EQ(c.reports[0].kind, 'F');
  EXPECT_EQ(c.reports[1].kind, 'A');
  EXPECT_EQ(c.reports[1].where, presence::then_only);
  EXPECT_FALSE(c.reports[1].has_records_change);
  const report_change& f = c.reports[0];
  ASSERT_EQ(f.sections.size(), 3u);
  EXPECT_EQ(f.sections[0].label, "19");
  EXPECT_EQ(f.sections[0].where, presence::now_only);
  EXPECT_FALSE(f.sections[0].has_shift);
  EXPECT_EQ(f.sections[1].label, "08a");
  EXPECT_TRUE(f.sections[1].race_summary);
  EXPECT_EQ(f.sections[1].where, presence::both);
  // Held by both runs, yet without a shift: being a race summary is enough to withhold it.
  EXPECT_FALSE(f.sections[1].has_shift);
  EXPECT_EQ(f.sections[2].label, "20");
  EXPECT_EQ(f.sections[2].where, presence::then_only);
  // Unlike a row gone from a section both runs have, which falls to a share of 0, a row of a gone
  // section has no change at all.
  EXPECT_FALSE(f.sections[2].rows[0].figures.has_change);
  // Comparing addresses shows that the section inside the report is returned, not a copy. The
  // label alone is not enough: the flag must match too.
  EXPECT_EQ(find_section_change(f, "08a", true), &f.sections[1]);
  EXPECT_EQ(find_section_change(f, "08a", false), nullptr);
  EXPECT_EQ(find_report_change(c, 'A'), &c.reports[1]);
}

TEST(CompareSummaries, TheStateIsCheckedAgainstTheFirstReportThatHasOne) {
  kept_summary then = make_summary('F', {});
  // An empty state makes the check pass over this report to the adoption report's 22.
  then.reports[0].state = "";
  report_model adoption;
  adoption.kind = 'A';
  adoption.state = "22";
  then.reports.push_back(adoption);
  std::string why;
  EXPECT_EQ(check_previous_state(then, "22", &why), 1);
  // An input without a state has nothing to contradict, so it passes.
  EXPECT_EQ(check_previous_state(then, "", &why), 1);
  EXPECT_EQ(check_previous_state(then, "23", &why), 0);
  EXPECT_EQ(why, "state 22, not 23 as this input's");
}

}  // namespace
