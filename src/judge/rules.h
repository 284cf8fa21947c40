// The rules file (--rules): limits on what a file may hold, each a warning
// or a failure, read and checked before the run begins. One rule a row of
// a CSV file: report,element,measure,limit,level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"

// What a rule measures: shares of a section's records, counts, and the
// report's record count.
enum class rule_measure {
  records,
  invalid,
  not_reported,
  invalid_count,
  unnamed_counties,
  shift,
  records_change,
  invalid_rise
};
constexpr int rule_measure_count = 8;

enum class rule_level { fail, warn };

// The measure's name as a rules file and the verdict write it: "not reported".
std::string_view rule_measure_name(rule_measure measure);
// Whether a measure is a share of the section's records (a limit in %).
bool is_share_measure(rule_measure measure);
// Whether a measure is the report's (its element is always *).
bool is_report_measure(rule_measure measure);
// Whether a measure needs the comparison with an earlier run.
bool needs_comparison(rule_measure measure);
// Whether a measure needs the earlier summaries of --history.
bool needs_history(rule_measure measure);
// Whether a measure applies to a section of this kind (a race summary has
// no invalid values and no shift; only the county section has county names).
bool measure_applies_to(rule_measure measure, section_kind kind);

// A limit as written: a number with up to four decimals, held exactly as
// digits / 10^decimals, and whether the measure must stay at or above it.
struct rule_limit {
  long long digits = 0;  // 2.5 is 25 with one decimal
  int decimals = 0;
  bool at_least = false;  // "min 1000"
  std::string text;       // the limit as the verdict shows it: "2.5%", "1000", "3pp"
};

struct rule {
  int line = 0;         // the rules file's line the rule starts on
  char report = '*';    // 'F', 'A' or '*'
  std::string element;  // the label as matched ("7", "8a"); empty for *
  std::string element_text;  // as written
  rule_measure measure = rule_measure::invalid;
  rule_limit limit;
  rule_level level = rule_level::warn;
};

struct rule_set {
  std::string file_name;
  std::vector<rule> rules;  // in the order of the file
};

// The label of a section or a rule's element as they are matched: without
// leading zeros, letters in lower case ("07" and "7" give "7", "08A" "8a").
std::string match_label(std::string_view label);

// Reads the rules from the text of a rules file named `file_name`. A rule
// that needs the comparison is refused unless `comparing`. True with
// the rules in *rules; false with the first problem in *problem, as
// "FILE:LINE:FIELD: PROBLEM", the name's and the fields' control
// characters shown as \xHH.
bool parse_rules_text(std::string_view text, const std::string& file_name, bool comparing, rule_set* rules,
                      std::string* problem);
// The same, a rule that needs the history refused unless `history`.
bool parse_rules_text(std::string_view text, const std::string& file_name, bool comparing, bool history,
                      rule_set* rules, std::string* problem);

// Reads and checks the rules file `name`: parse_rules_text on its whole
// text, or false with "NAME: cannot be read" when it cannot be read.
bool read_rules_file(const std::string& name, bool comparing, bool history, rule_set* rules, std::string* problem);
