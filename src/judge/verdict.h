// The verdict of a run with --rules: every rule judged against the figures
// of the sections it applies to, exactly, in integers. The console gets one
// line per broken rule and section and a closing line; the summary and the
// overview page show the same verdict.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "judge/compare.h"
#include "judge/history.h"
#include "judge/rules.h"
#include "model/section_model.h"

// One rule judged on one section (or on a report, for its own measures).
struct rule_check {
  const rule* judged = nullptr;
  int report = 0;                            // 0 foster care, 1 adoption
  const section_model* section = nullptr;    // null for the report's own measure
  long long count = 0;                       // what was measured
  long long total = 0;                       // a share's whole (records change: the records then)
  exact_figure shift;                        // a shift or an invalid rise, in percentage points, exact
  bool broken = false;
  bool report_missing = false;  // the file holds no section of the report
};

struct verdict {
  const rule_set* rules = nullptr;  // what was judged
  // In report order: foster care, then adoption; in each the report's own
  // measures, then every section with its measures in a fixed order.
  std::vector<rule_check> checks;
  int failed = 0;
  int warnings = 0;
  int held = 0;
};

// Judges every rule on the sections it applies to: for each section and
// measure the most specific rule of each level ((report, element) over
// (*, element) over (report, *) over (*, *)). Sections the file does not
// hold are not judged, but a report's "records min" is broken by its
// missing section. Change rules are judged on `comparison` (null without
// one): a shift where the section has one, a records change where both
// runs hold the report with records then. Invalid rises are judged on
// `trend` (null without a history), where the section has one.
verdict judge_rules(const rule_set& rules, const figures_keeper& figures,
                    const summary_comparison* comparison = nullptr, const history_trend* trend = nullptr);

// Whether a section's shift breaks a limit of digits / 10^decimals
// percentage points, exactly: its shift as the comparison worked it out
// from the counts, not as rounded for showing.
bool shift_breaks_limit(const section_change& change, const rule_limit& limit);

// "FAIL" when a fail rule is broken, else "WARN" when a warn rule is, else
// "PASS".
const char* verdict_word(const verdict& v);
// The exit status the verdict gives a run that succeeded: 1 when a fail
// rule is broken, else 0.
int verdict_status(const verdict& v);

// The measure as judged: "2.50%" (shares with two decimals, as the reports
// round), "6".
std::string format_measured(const rule_check& check);
// What a check says: "Foster Care 07 Sex of the child: invalid 2.50% > 2%",
// "Adoption: records 180 < 1000"; the part before the colon is its place,
// the part after its finding.
std::string describe_check(const rule_check& check);
std::string describe_place(const rule_check& check);
std::string describe_finding(const rule_check& check);
// "2 failed, 3 warnings, 120 held".
std::string format_verdict_counts(const verdict& v);
// "Verdict: FAIL (2 failed, 3 warnings, 120 held)".
std::string format_verdict_line(const verdict& v);
// What the console shows after the run: a line end, one line per broken
// check ("FAIL  ..." lines, then "WARN  ..." lines, each in report order),
// its control characters shown as \xHH, then the closing line.
std::string format_verdict(const verdict& v);
