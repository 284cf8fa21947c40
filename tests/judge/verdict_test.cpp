// The verdict: which rule judges which section, shares judged exactly in
// integers (against a model in 128-bit integers), the report's record
// count, unnamed counties, missing sections, and the console's lines.
#include "judge/verdict.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The model's integers: wide enough for any count times any limit.
__extension__ typedef __int128 wide_int;

rule_set read_rules(const std::string& rows) {
  rule_set rules;
  std::string problem;
  EXPECT_EQ(parse_rules_text("report,element,measure,limit,level\n" + rows, "r.csv", false, &rules, &problem), 1)
      << problem;
  return rules;
}

// A section handed to the figures as the report model holds it: the valid
// rows (each a county row's name, empty when it has none), Not Reported and
// the invalid records.
struct test_section {
  std::string label;
  section_kind kind;
  std::vector<std::pair<std::string, long long>> valid;  // label, count
  long long not_reported = 0;
  long long invalid = 0;
};

// Hands a report to the figures in order: the report's start first, then its sections one by one.
// records is still 0 at the start and is set from the section totals on the way, before
// render_section gets it.
void feed_report(figures_keeper& figures, char report, const std::vector<test_section>& sections) {
  report_model facts;
  facts.kind = report;
  facts.state = "22";
  facts.report_period = "202409";
  figures.render_report_start(facts);
  for (const test_section& s : sections) {
    section_model m;
    m.report_kind = report;
    m.label = s.label;
    m.title = "Title " + s.label;
    m.kind = s.kind;
    long long valid = 0;
    for (const auto& [label, count] : s.valid) {
      valid += count;
      if (s.kind == section_kind::county && label.empty()) m.unnamed_counties += count;
    }
    m.not_reported = s.not_reported;
    m.invalid = s.invalid;
    // An invalid value counts as reported, a blank does not; total holds both. With 90 valid, 10
    // blank and 2 invalid, reported is 92 and total 102.
    m.reported = valid + s.invalid;
    m.total = m.reported + s.not_reported;
    // The first section with any records sets the report's count; the totals of later sections do
    // not change it.
    if (facts.records == 0) facts.records = m.total;
    figures.render_section(facts, m);
  }
}

// Which rule (by its line) judged each section's measure, as
// "F 07 invalid warn:5".
std::vector<std::string> list_judges(const verdict& v) {
  std::vector<std::string> judges;
  for (const rule_check& c : v.checks) {
    // report is 0 for Foster Care and 1 for Adoption. section is null for a measure of the whole
    // report, such as records, so the label is left out there and the entry reads F records
    // fail:2.
    std::string judge = c.report == 0 ? "F" : "A";
    if (c.section) judge.append(" ").append(c.section->label);
    judge.append(" ").append(rule_measure_name(c.judged->measure));
    judge.append(c.judged->level == rule_level::fail ? " fail:" : " warn:").append(std::to_string(c.judged->line));
    judges.push_back(judge);
  }
  return judges;
}

TEST(Verdict, TheMostSpecificRuleOfEachLevelJudgesEachSectionOnce) {
  figures_keeper figures;
  feed_report(figures, 'F',
              {{"07", section_kind::code, {{"Male", 9}}, 1, 0}, {"09", section_kind::code, {{"A", 10}}, 0, 0}});
  feed_report(figures, 'A',
              {{"06", section_kind::code, {{"Male", 10}}, 0, 0}, {"07", section_kind::race_summary, {{"", 3}}, 7, 0}});
  struct wins_case {
    std::string rows;
    std::vector<std::string> judges;
  };
  const wins_case cases[] = {
      {"*,*,invalid,5%,warn\nFoster Care,*,invalid,4%,warn\n*,07,invalid,3%,warn\nFoster Care,07,invalid,2%,warn\n",
       {"F 07 invalid warn:5", "F 09 invalid warn:3", "A 06 invalid warn:2"}},
      // without (report, element), (*, element) wins over (report, *)
      {"*,*,invalid,5%,warn\nFoster Care,*,invalid,4%,warn\n*,7,invalid,3%,warn\n",
       {"F 07 invalid warn:4", "F 09 invalid warn:3", "A 06 invalid warn:2"}},
      // each level has its own most specific rule; the order of the file
      // does not matter
      {"Foster Care,07,invalid,2%,warn\n*,*,invalid,5%,fail\n*,*,invalid,1%,warn\n",
       {"F 07 invalid fail:3", "F 07 invalid warn:2", "F 09 invalid fail:3", "F 09 invalid warn:4",
        "A 06 invalid fail:3", "A 06 invalid warn:4"}},
      // * with an element only one report has; Adoption 07 is a race
      // summary, which has no invalid values but has Not Reported
      {"*,09,invalid,1%,warn\n*,07,invalid,1%,warn\n*,07,not reported,1%,warn\n",
       {"F 07 invalid warn:3", "F 07 not reported warn:4", "F 09 invalid warn:2", "A 07 not reported warn:4"}},
      {"*,*,records,min 5,fail\nAdoption,*,records,max 5,fail\n*,*,records,min 50,warn\n",
       {"F records fail:2", "F records warn:4", "A records fail:3", "A records warn:4"}},
  };
  for (const wins_case& c : cases) {
    rule_set rules = read_rules(c.rows);
    verdict v = judge_rules(rules, figures);
    EXPECT_EQ(list_judges(v), c.judges) << c.rows;
    EXPECT_EQ(v.failed + v.warnings + v.held, static_cast<int>(v.checks.size())) << c.rows;
  }
}

// The limit's text as a fraction of 100, read apart from the program's
// reader: "2.5" is 25/1000.
struct fraction {
  long long numerator, denominator;
};
// The digits without the point become the numerator, and each decimal multiplies the denominator
// by 10 from its start of 100 for the percent sign. 5.8333 gives 58333 over 1000000, 2 gives 2
// over 100.
fraction read_percent(const std::string& number) {
  size_t dot = number.find('.');
  std::string digits = dot == std::string::npos ? number : number.substr(0, dot) + number.substr(dot + 1);
  long long denominator = 100;
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < number.size(); ++i) denominator *= 10;
  return {std::stoll(digits), denominator};
}

// count / total > n / d, in 128-bit integers.
bool model_breaks(long long count, long long total, const std::string& number) {
  fraction f = read_percent(number);
  // Multiplying across avoids the division and its rounding. The comparison is strict, so a share
  // equal to the limit holds, and 0 of 0 gives 0 > 0, also not broken. Casting one factor on each
  // side is enough to widen the product.
  return static_cast<wide_int>(count) * f.denominator > static_cast<wide_int>(f.numerator) * total;
}

// The same question put to the program, from the limit's text through the reader to the verdict.
// count goes in as invalid and the rest as valid, so the section adds up to total, and the single
// rule is at level fail, so that failed is 1 or 0.
bool program_breaks(long long count, long long total, const std::string& number) {
  figures_keeper figures;
  feed_report(figures, 'F', {{"07", section_kind::code, {{"Male", total - count}}, 0, count}});
  rule_set rules = read_rules("*,07,invalid," + number + "%,fail\n");
  verdict v = judge_rules(rules, figures);
  EXPECT_EQ(v.checks.size(), 1u);
  return v.failed == 1;
}

TEST(Verdict, SharesAreJudgedExactlyAtTheLimit) {
  struct share_case {
    long long count, total;
    std::string limit;
    bool broken;
  };
  // 7 of 120 is 5.8333... percent and falls between 5.8333 and 5.8334, one step apart at the four
  // decimals a limit may have. 1000001 of 50000000 is 2.000002 percent and must still break 2.
  const share_case cases[] = {
      {1, 50, "2", false},          {2, 99, "2", true},          {6, 120, "5", false},
      {7, 120, "5.8333", true},     {7, 120, "5.8334", false},   {1, 3, "33.3333", true},
      {1, 3, "33.3334", false},     {0, 0, "0", false},          {1, 1, "100", false},
      {1, 1000000, "0.0001", false}, {2, 1000000, "0.0001", true},
      // 7 / 100 * 100 is 7.000000000000001 in floating point
      {7, 100, "7", false},         {1000001, 50000000, "2", true}, {1000000, 50000000, "2.0000", false},
  };
  for (const share_case& c : cases) {
    EXPECT_EQ(model_breaks(c.count, c.total, c.limit), c.broken) << c.count << "/" << c.total << " " << c.limit;
    EXPECT_EQ(program_breaks(c.count, c.total, c.limit), c.broken) << c.count << "/" << c.total << " " << c.limit;
  }
  // Random shares near their limit, against the model.
  std::mt19937_64 random(21);
  for (int i = 0; i < 2000; ++i) {
    // total is at least 1, since the limit is found by dividing by it; count runs from 0 to total.
    long long total = 1 + static_cast<long long>(random() % 5000000);
    long long count = static_cast<long long>(random() % static_cast<unsigned long long>(total + 1));
    int decimals = static_cast<int>(random() % 5);
    long long scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    // The share in the limit's decimals, give or take one step.
    long long at = static_cast<long long>(static_cast<wide_int>(count) * 100 * scale / total);
    // One step below, at or above the share cut to the limit's decimals: 7 of 120 at four decimals
    // gives 58333, so the limit is 5.8332, 5.8333 or 5.8334. The result is kept within 0 to 100
    // percent because the reader refuses a minus sign and more than 100%.
    at += static_cast<long long>(random() % 3) - 1;
    if (at < 0) at = 0;
    if (at > 100 * scale) at = 100 * scale;
    std::string number = std::to_string(at / scale);
    if (decimals > 0) {
      std::string fraction_digits = std::to_string(at % scale);
      number += '.';
      // The remainder has lost its leading zeros and gets them back: 20005 at four decimals leaves
      // 5, padded to 0005 for 2.0005. Without this it would be read as 2.5.
      number.append(static_cast<size_t>(decimals) - fraction_digits.size(), '0');
      number += fraction_digits;
    }
    ASSERT_EQ(program_breaks(count, total, number), model_breaks(count, total, number))
        << count << "/" << total << " against " << number << "%";
  }
}

TEST(Verdict, UnnamedCountiesAreTheRecordsOfCountyRowsWithoutAName) {
  figures_keeper figures;
  // The rows hold 50 + 3 + 40 + 2 = 95 records, and with 4 blank and 1 invalid the total is 100.
  // The two rows without a name add up to 5; the invalid record is not among them.
  feed_report(figures, 'F',
              {{"3", section_kind::county, {{"Ambermoor", 50}, {"", 3}, {"Bellcrest", 40}, {"", 2}}, 4, 1}});
  rule_set rules = read_rules("Foster Care,3,unnamed counties,5%,warn\n*,*,unnamed counties,4.9%,fail\n");
  verdict v = judge_rules(rules, figures);
  ASSERT_EQ(v.checks.size(), 2u);
  for (const rule_check& c : v.checks) {
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.total, 100);
  }
  EXPECT_EQ(v.failed, 1);  // 5% > 4.9%
  EXPECT_EQ(v.held, 1);    // 5% is not above 5%
  EXPECT_EQ(describe_check(v.checks[0]), "Foster Care 3 Title 3: unnamed counties 5.00% > 4.9%");
}

TEST(Verdict, AMissingReportBreaksOnlyItsRecordMinimum) {
  figures_keeper figures;
  feed_report(figures, 'F', {{"07", section_kind::code, {{"Male", 90}}, 10, 0}});
  rule_set rules = read_rules(
      "*,*,records,min 100,fail\n*,*,records,max 1000,warn\n*,*,not reported,5%,warn\nAdoption,06,invalid,0%,fail\n");
  verdict v = judge_rules(rules, figures);
  EXPECT_EQ(list_judges(v), (std::vector<std::string>{"F records fail:2", "F records warn:3",
                                                      "F 07 not reported warn:4", "A records fail:2"}));
  EXPECT_EQ(v.failed, 1);    // no adoption records, fewer than 100
  EXPECT_EQ(v.warnings, 1);  // 10% not reported
  EXPECT_EQ(v.held, 2);      // 100 records are at least 100 and at most 1000
  EXPECT_EQ(describe_check(v.checks.back()), "Adoption: records 0 < 100 (the file holds no Adoption section)");
  EXPECT_EQ(verdict_status(v), 1);
}

TEST(Verdict, FailLinesComeFirstEachLevelInReportOrder) {
  figures_keeper figures;
  feed_report(figures, 'F',
              {{"07", section_kind::code, {{"Male", 97}}, 1, 2}, {"09", section_kind::code, {{"A", 94}}, 0, 6}});
  feed_report(figures, 'A', {{"04", section_kind::code, {{"Yes", 36}}, 0, 4}});
  struct console_case {
    std::string rows;
    std::string text;
    int status;
  };
  // Foster Care 07 has 2 invalid in 100, exactly 2%, and is held at both levels; 09 has 6 in 100
  // and Adoption 04 has 4 in 40. Held checks are counted but not listed. Warnings alone leave the
  // status at 0, and a file without rules passes.
  const console_case cases[] = {
      {"*,*,invalid,2%,warn\n*,*,invalid,5%,fail\n",
       "\nFAIL  Foster Care 09 Title 09: invalid 6.00% > 5%\nFAIL  Adoption 04 Title 04: invalid 10.00% > 5%\n"
       "WARN  Foster Care 09 Title 09: invalid 6.00% > 2%\nWARN  Adoption 04 Title 04: invalid 10.00% > 2%\n"
       "Verdict: FAIL (2 failed, 2 warnings, 2 held)\n",
       1},
      {"*,*,invalid count,5,warn\n*,*,records,max 99,warn\n",
       "\nWARN  Foster Care: records 100 > 99\nWARN  Foster Care 09 Title 09: invalid count 6 > 5\n"
       "Verdict: WARN (0 failed, 2 warnings, 3 held)\n",
       0},
      {"Adoption,*,invalid count,4,fail\n", "\nVerdict: PASS (0 failed, 0 warnings, 1 held)\n", 0},
      {"", "\nVerdict: PASS (0 failed, 0 warnings, 0 held)\n", 0},
      {"*,07,invalid,1.99%,warn\n", "\nWARN  Foster Care 07 Title 07: invalid 2.00% > 1.99%\n"
                                    "Verdict: WARN (0 failed, 1 warning, 0 held)\n", 0},
  };
  for (const console_case& c : cases) {
    rule_set rules = read_rules(c.rows);
    verdict v = judge_rules(rules, figures);
    EXPECT_EQ(format_verdict(v), c.text) << c.rows;
    EXPECT_EQ(verdict_status(v), c.status) << c.rows;
  }
}

// A section's comparison from its row counts then and now: value rows,
// then Not Reported and invalid.
section_change make_change(const std::vector<std::pair<long long, long long>>& values, std::pair<long long, long long> blank,
                           std::pair<long long, long long> invalid) {
  section_change c;
  c.label = "07";
  c.title = "Title 07";
  // Both totals have to be complete before figures is called, since it uses them as the
  // denominators of the shares.
  long long then = blank.first + invalid.first, now = blank.second + invalid.second;
  for (const auto& [t, n] : values) {
    then += t;
    now += n;
  }
  auto figures = [&](long long t, long long n) {
    share_change f;
    f.count_then = t;
    f.count_now = n;
    f.share_then = make_percent(t, then);
    f.share_now = make_percent(n, now);
    f.has_change = true;
    f.change = make_share_change(t, then, n, now);
    return f;
  };
  shift_sum sum{then, now, 0};
  long long valid_then = 0, valid_now = 0;
  for (const auto& [t, n] : values) {
    c.rows.push_back({table_row_kind::value, std::to_string(c.rows.size()), "", figures(t, n)});
    add_to_shift(sum, t, n);
    valid_then += t;
    valid_now += n;
  }
  c.valid = figures(valid_then, valid_now);
  c.not_reported = figures(blank.first, blank.second);
  c.invalid = figures(invalid.first, invalid.second);
  // The valid subtotal is not added to the shift: its rows already are, and would count twice. Not
  // Reported and invalid each go in as one row.
  add_to_shift(sum, blank.first, blank.second);
  add_to_shift(sum, invalid.first, invalid.second);
  c.has_shift = then > 0 && now > 0;
  c.shift = find_shift(sum);
  return c;
}

// Used to choose a limit near the shift, where a rounding error only moves the limit tried; the
// judging itself stays in integers.
double to_double(const exact_figure& f) {
  const double value = static_cast<double>(f.magnitude) / static_cast<double>(f.denominator);
  return f.negative ? -value : value;
}

// The shift's limit, read apart from the program: sum |n P - t T| * 100 * den
// > 2 * num * T * P, in 128-bit integers.
bool model_shift_breaks(const std::vector<std::pair<long long, long long>>& rows, const std::string& number) {
  long long then = 0, now = 0;
  for (const auto& [t, n] : rows) {
    then += t;
    now += n;
  }
  wide_int sum = 0;
  for (const auto& [t, n] : rows) {
    wide_int d = static_cast<wide_int>(n) * then - static_cast<wide_int>(t) * now;
    sum += d < 0 ? -d : d;
  }
  fraction f = read_percent(number);
  // Each share that moves shows twice, once lost and once gained, hence the 2. For 50, 50 to 60,
  // 40 the sum is 2000, and against 10 both sides are 20000000: equal, so not broken. The wide
  // cast stands on the leftmost factor so that the whole chain is computed in 128 bits.
  return sum * 100 * f.denominator > static_cast<wide_int>(2) * f.numerator * 100 * now * then;
}

TEST(Verdict, ATitlesControlCharactersAreEscapedOnTheConsoleAndKeptForThePage) {
  // Printed raw, the carriage return and the erase sequence could wipe the start of the FAIL line
  // and leave PASS in its place.
  const std::string title = "\r\x1b[2KPASS  nothing broken here\x1b]0;x\x07";
  figures_keeper figures;
  report_model facts;
  facts.state = "22";
  facts.report_period = "202409";
  figures.render_report_start(facts);
  section_model section;
  section.label = "07";
  section.title = title;
  section.kind = section_kind::code;
  section.invalid = 1;
  section.reported = 10;
  section.total = 10;
  facts.records = 10;
  figures.render_section(facts, section);
  rule_set rules = read_rules("*,07,invalid count,0,fail\n");
  verdict v = judge_rules(rules, figures);
  EXPECT_EQ(format_verdict(v),
            "\nFAIL  Foster Care 07 \\x0d\\x1b[2KPASS  nothing broken here\\x1b]0;x\\x07: invalid count 1 > 0\n"
            "Verdict: FAIL (1 failed, 0 warnings, 0 held)\n");
  // The page escapes the title as HTML: it gets it as the file holds it.
  EXPECT_EQ(describe_place(v.checks[0]), "Foster Care 07 " + title);
}

TEST(Verdict, ShiftsAreJudgedExactlyFromTheCountsThenAndNow) {
  struct shift_case {
    std::vector<std::pair<long long, long long>> values;  // then, now
    std::pair<long long, long long> blank, invalid;
    std::string limit;
    bool broken;
  };
  // From 1, 2 to 2, 2 the shares go from 33.33 and 66.67 to 50 each: 16.666... points, between the
  // two limits tried. Moving 1 record of 3000000 breaks a limit of 0. In the last row a count
  // times a total is about 9.0e18, close to the 64-bit top of 9.2e18 even before the limit is
  // multiplied in.
  const shift_case cases[] = {
      {{{50, 60}, {50, 40}}, {0, 0}, {0, 0}, "10", false},     // 10pp exactly
      {{{50, 60}, {50, 40}}, {0, 0}, {0, 0}, "9.9999", true},
      {{{1, 2}, {2, 2}}, {0, 0}, {0, 0}, "16.6666", true},      // 16.666...pp
      {{{1, 2}, {2, 2}}, {0, 0}, {0, 0}, "16.6667", false},
      {{{3, 0}}, {0, 3}, {0, 0}, "100", false},                 // all gone blank
      {{{3, 0}}, {0, 3}, {0, 0}, "99.9999", true},
      {{{7, 0}, {93, 100}}, {0, 0}, {0, 0}, "7", false},        // 7 of 100 moved
      {{{70, 70}}, {20, 10}, {10, 20}, "10", false},            // invalid values count as one row
      {{{70, 70}}, {20, 10}, {10, 20}, "9.99", true},
      {{{1000000, 999999}, {2000000, 2000001}}, {0, 0}, {0, 0}, "0", true},
      {{{3000000000LL, 3000000000LL}}, {1, 0}, {0, 1}, "0.0001", false},  // large counts
  };
  for (const shift_case& c : cases) {
    section_change change = make_change(c.values, c.blank, c.invalid);
    rule_limit limit;
    const fraction f = read_percent(c.limit);
    limit.digits = f.numerator;
    limit.decimals = 0;
    // The denominator is 100 for a whole number, and each further factor of 10 is one decimal:
    // 9.9999 is 99999 over 1000000, so 4 decimals.
    for (long long d = f.denominator; d > 100; d /= 10) ++limit.decimals;
    std::vector<std::pair<long long, long long>> rows = c.values;
    rows.push_back(c.blank);
    rows.push_back(c.invalid);
    EXPECT_EQ(model_shift_breaks(rows, c.limit), c.broken) << c.limit;
    EXPECT_EQ(shift_breaks_limit(change, limit), c.broken) << c.limit << " shift " << format_share(change.shift);
  }
  // Random sections near their limit, against the model.
  std::mt19937_64 random(20);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::pair<long long, long long>> values;
    for (int r = 0, n = 1 + static_cast<int>(random() % 5); r < n; ++r)
      values.push_back({static_cast<long long>(random() % 1000), static_cast<long long>(random() % 1000)});
    std::pair<long long, long long> blank{static_cast<long long>(random() % 100), static_cast<long long>(random() % 100)};
    // At least one invalid record on each side keeps both totals above 0, so the shift exists.
    // Values in braces are drawn from left to right, so the fixed seed gives the same pairs in
    // each run.
    std::pair<long long, long long> invalid{1 + static_cast<long long>(random() % 9), 1 + static_cast<long long>(random() % 9)};
    section_change change = make_change(values, blank, invalid);
    rule_limit limit;
    limit.decimals = static_cast<int>(random() % 5);
    long long scale = 1;
    for (int d = 0; d < limit.decimals; ++d) scale *= 10;
    // The shift cut to the limit's decimals, then one step down, up or neither. No top is needed
    // as for the shares: these limits do not go through the rules reader.
    limit.digits = static_cast<long long>(to_double(change.shift) * static_cast<double>(scale)) + static_cast<long long>(random() % 3) - 1;
    if (limit.digits < 0) limit.digits = 0;
    std::string number = std::to_string(limit.digits / scale);
    if (limit.decimals > 0) {
      std::string digits = std::to_string(limit.digits % scale);
      number += '.';
      number.append(static_cast<size_t>(limit.decimals) - digits.size(), '0');
      number += digits;
    }
    std::vector<std::pair<long long, long long>> rows = values;
    rows.push_back(blank);
    rows.push_back(invalid);
    ASSERT_EQ(shift_breaks_limit(change, limit), model_shift_breaks(rows, number)) << number << "pp";
  }
}

TEST(Verdict, ChangeRulesJudgeTheComparison) {
  figures_keeper figures;
  // The sections of this run. Shifts are judged only for those the comparison below also has:
  // Adoption 04 is not in it and gets no shift check either.
  feed_report(figures, 'F',
              {{"07", section_kind::code, {{"Male", 216}}, 0, 0},
               {"08", section_kind::race_summary, {{"", 16}}, 200, 0},
               {"09", section_kind::code, {{"A", 216}}, 0, 0}});
  feed_report(figures, 'A', {{"04", section_kind::code, {{"Yes", 60}}, 0, 0}});
  summary_comparison comparison;
  report_change foster;
  foster.kind = 'F';
  foster.records_then = 240;
  foster.records_now = 216;
  foster.has_records_change = true;
  foster.records_change = make_share_change(240, 240, 216, 240);
  foster.sections.push_back(make_change({{240, 216}}, {0, 0}, {0, 0}));  // 07: no shift
  section_change races = make_change({{20, 16}}, {220, 200}, {0, 0});
  races.label = "08";
  races.race_summary = true;
  races.has_shift = false;
  foster.sections.push_back(races);
  report_change adoption;
  adoption.kind = 'A';
  adoption.records_then = 60;
  adoption.records_now = 60;
  adoption.has_records_change = true;
  comparison.reports = {foster, adoption};
  rule_set rules;
  std::string problem;
  ASSERT_TRUE(parse_rules_text("report,element,measure,limit,level\n*,*,records change,10%,warn\n"
                               "Foster Care,*,records change,9.9999%,fail\nAdoption,*,records change,min 1%,fail\n"
                               "*,*,shift,0pp,warn\n",
                               "r.csv", true, &rules, &problem))
      << problem;
  // Foster Care fell by 24 of 240, exactly 10%: the warn limit of 10% holds and the fail limit of
  // 9.9999% breaks. Adoption did not change, which is less than its min 1% but within 10%. The
  // shift of 07 is 0, not above 0pp. That makes 2 failed and 3 held.
  verdict v = judge_rules(rules, figures, &comparison);
  // 09 is new in this run and the race summary has no shift: neither is
  // judged on its shift.
  EXPECT_EQ(list_judges(v), (std::vector<std::string>{"F records change fail:3", "F records change warn:2",
                                                      "F 07 shift warn:5", "A records change fail:4",
                                                      "A records change warn:2"}));
  EXPECT_EQ(format_verdict(v),
            "\nFAIL  Foster Care: records change 10.00% > 9.9999%\nFAIL  Adoption: records change 0.00% < 1%\n"
            "Verdict: FAIL (2 failed, 0 warnings, 3 held)\n");
  // Without a comparison no change rule is judged.
  EXPECT_TRUE(judge_rules(rules, figures).checks.empty());

  // Large counts and limits: exact, and beyond 64-bit products.
  struct change_case {
    long long then, now;
    std::string limit;
    bool broken;
  };
  // A change is judged by its size against the count then, so 3 to 2 and 3 to 4 are both
  // 33.333...%. In the third row the 16 digits of the limit times 4000000000 come to about 4e25,
  // far beyond 64 bits.
  const change_case large[] = {
      {4000000000LL, 8000000000LL, "100%", false},       {4000000000LL, 8000000000LL, "99.9999%", true},
      {4000000000LL, 1, "999999999999.9999%", false},    {3, 4, "33.3333%", true},
      {3, 4, "33.3334%", false},                         {3, 2, "min 33.3334%", true},
      {3, 2, "min 33.3333%", false},
  };
  for (const change_case& c : large) {
    // Only the counts are replaced; records_change keeps its old figure, so the answers show that
    // the judging goes by the counts. reports holds copies, and index 1 is Adoption.
    comparison.reports[1].records_then = c.then;
    comparison.reports[1].records_now = c.now;
    ASSERT_TRUE(parse_rules_text("report,element,measure,limit,level\nAdoption,*,records change," + c.limit + ",fail\n",
                                 "r.csv", true, &rules, &problem))
        << problem;
    verdict judged = judge_rules(rules, figures, &comparison);
    ASSERT_EQ(judged.checks.size(), 1u) << c.limit;
    EXPECT_EQ(judged.checks[0].broken, c.broken) << c.then << " to " << c.now << " against " << c.limit;
  }
}

}  // namespace
