// The history on small hand-made summaries: the order by period and the
// summary kept of a repeated period, the period check against the run's
// first report, and the rises of sections new, gone and back.
#include "judge/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A summary whose reports are (kind, period) with one section "07" of
// `invalid` invalid values in 100 records.
previous_summary make_earlier(const std::string& name, std::vector<std::pair<char, std::string>> reports,
                              long long invalid = 0) {
  previous_summary p;
  p.name = name;
  for (const auto& [kind, period] : reports) {
    report_model r;
    r.kind = kind;
    r.report_period = period;
    r.records = 100;
    section_model s;
    s.label = "07";
    s.title = "Sex of the child";
    s.kind = section_kind::code;
    s.total = 100;
    s.reported = 100;
    s.invalid = invalid;
    r.sections.push_back(s);
    p.contents.reports.push_back(r);
  }
  return p;
}

std::vector<std::string> names_of(const std::vector<previous_summary>& kept) {
  std::vector<std::string> names;
  for (const previous_summary& p : kept) names.push_back(p.name);
  return names;
}

TEST(HistoryFigures, OrdersByPeriodAndKeepsTheLastGivenOfARepeatedPeriod) {
  struct order_case {
    const char* what;
    std::vector<previous_summary> given;
    std::vector<std::string> kept;
    std::vector<std::string> left_out;  // "name for kept"
  };
  const std::vector<order_case> cases = {
      {"out of order",
       {make_earlier("b", {{'F', "202309"}}), make_earlier("a", {{'F', "202303"}}), make_earlier("c", {{'F', "202403"}})},
       {"a", "b", "c"},
       {}},
      {"one period three times",
       {make_earlier("x1", {{'F', "202309"}}), make_earlier("a", {{'F', "202303"}}), make_earlier("x2", {{'F', "202309"}}),
        make_earlier("x3", {{'F', "202309"}})},
       {"a", "x3"},
       {"x1 for x3", "x2 for x3"}},
      {"the adoption period of a summary without foster care",
       {make_earlier("f", {{'F', "202403"}, {'A', "202303"}}), make_earlier("a", {{'A', "202309"}})},
       {"a", "f"},
       {}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<left_out_summary> left_out;
    EXPECT_EQ(names_of(order_history(c.given, &left_out)), c.kept);
    std::vector<std::string> told;
    for (const left_out_summary& l : left_out) told.push_back(l.name + " for " + l.kept_name);
    EXPECT_EQ(told, c.left_out);
  }
}

TEST(HistoryFigures, AnEarlierSummaryMustBeOfAnEarlierPeriodThanTheRunsFirstReport) {
  struct period_case {
    previous_summary then;
    char kind;
    std::string now;
    std::string why;  // empty: taken
  };
  const std::vector<period_case> cases = {
      {make_earlier("s", {{'F', "202403"}}), 'F', "202409", ""},
      {make_earlier("s", {{'F', "202409"}}), 'F', "202409", "report period 202409, not earlier than 202409 as this input's"},
      {make_earlier("s", {{'F', "202503"}}), 'F', "202409", "report period 202503, not earlier than 202409 as this input's"},
      // A run that begins with its adoption section is judged on it.
      {make_earlier("s", {{'F', "202503"}, {'A', "202403"}}), 'A', "202409", ""},
      {make_earlier("s", {{'F', "202303"}}), 'A', "202303", "report period 202303, not earlier than 202303 as this input's"},
      {make_earlier("s", {{'F', ""}}), 'F', "202409", "no report period"},
      // A run whose first section has no records takes any period.
      {make_earlier("s", {{'F', "202503"}}), 'F', "", ""},
  };
  for (const period_case& c : cases) {
    std::string why;
    EXPECT_EQ(check_history_period(c.then.contents, c.kind, c.now, &why), c.why.empty()) << c.now;
    EXPECT_EQ(why, c.why);
  }
}

TEST(HistoryFigures, RisesRunFromTheFirstPeriodThatHasTheSection) {
  std::vector<previous_summary> history = {make_earlier("a", {{'F', "202303"}}, 3),
                                           make_earlier("b", {{'F', "202309"}}, 1)};
  history[0].contents.reports[0].sections[0].label = "09";  // 07 is new in the second period
  const kept_summary now = make_earlier("now", {{'F', "202403"}}, 2).contents;
  const history_trend trend = make_history_trend(history, now);
  ASSERT_EQ(trend.reports.size(), 1u);
  const report_trend& f = trend.reports[0];
  EXPECT_EQ(f.periods, (std::vector<std::string>{"202303", "202309", "202403"}));
  ASSERT_EQ(f.sections.size(), 2u);
  EXPECT_EQ(f.sections[0].label, "07");  // the last period's first
  EXPECT_TRUE(f.sections[0].has_rise);
  EXPECT_EQ(format_share(f.sections[0].invalid_rise), "1.00");  // 1% to 2%
  EXPECT_FALSE(f.sections[0].points[0].present);
  EXPECT_EQ(f.sections[1].label, "09");  // gone since: no rise
  EXPECT_FALSE(f.sections[1].has_rise);
  EXPECT_EQ(find_section_trend(trend, 'F', "07"), &f.sections[0]);
  EXPECT_EQ(find_section_trend(trend, 'A', "07"), nullptr);
}

}  // namespace
