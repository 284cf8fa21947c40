// The comparison of a run with the summary of an earlier one: the summary
// read back from its JSON text, and the figures of what changed, report by
// report and section by section, for the change table, the overview page,
// the new summary and any other output that shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "judge/exact_figure.h"
#include "platform/platform.h"
#include "model/section_model.h"

// What a summary holds that a comparison uses: each report's facts and
// each section's figures and value rows, as the report model holds them
// (texts in UTF-8).
struct kept_summary {
  std::string run_date;  // "YYYY-MM-DDTHH:MM"
  std::string input_name;
  std::string input_sha256;
  std::vector<report_model> reports;  // in the order written
};

// Reads a summary's JSON text: true, or false with what is wrong in *why ("not
// JSON", "not a morvel-freq summary", ...).
bool read_summary_text(std::string_view text, kept_summary* summary, std::string* why);

// A summary given to compare with: its name as given, what it holds and
// the file's identity, which no output may take.
struct previous_summary {
  std::string name;
  kept_summary contents;
  file_identity identity;
};

// Reads the summary file `name`: true, or false with what is wrong in *why.
bool read_previous_summary(const std::string& name, previous_summary* previous, std::string* why);

// Whether a run whose first section's header shows `state` may be compared
// with the summary: true, or false with why in *why (the states' control
// characters shown as \xHH). A summary or a run without a state (a section
// without records) compares with any.
bool check_previous_state(const kept_summary& then, std::string_view state, std::string* why);

// In one of the two runs only, or in both.
enum class presence { both, now_only, then_only };

// One row of the comparison: its count and share (percent of all records
// of its section) then and now, and the change of the share in percentage
// points, each exact. The change is there only when the section is in both
// runs; a row missing from one of them counts as 0 there.
struct share_change {
  presence where = presence::both;
  long long count_then = 0;
  long long count_now = 0;
  exact_figure share_then;
  exact_figure share_now;
  bool has_change = false;
  exact_figure change;
};

struct row_change {
  table_row_kind kind = table_row_kind::value;  // value, band or summary
  std::string value;
  std::string label;
  share_change figures;
};

struct section_change {
  std::string label;
  std::string title;
  bool race_summary = false;
  presence where = presence::both;
  share_change valid;  // reported less invalid
  share_change not_reported;
  share_change invalid;  // every invalid value as one row
  std::vector<row_change> rows;  // this run's order, then the vanished rows
  // Half the sum of the absolute share changes of every row (value rows,
  // not reported, invalid as one): the share of records that would have to
  // change their value to turn the earlier distribution into this one.
  // None for a race summary, a section in one run only, or one without
  // records in either run.
  bool has_shift = false;
  exact_figure shift;
};

struct report_change {
  char kind = 'F';
  presence where = presence::both;
  std::string report_period_then;
  std::string report_period_now;
  long long records_then = 0;
  long long records_now = 0;
  bool has_records_change = false;  // both runs, and records then
  exact_figure records_change;      // percent of the records then
  std::vector<section_change> sections;  // this run's order, then the gone sections
};

struct summary_comparison {
  std::string previous_run_date;
  std::string previous_input_name;
  std::string previous_sha256;
  std::vector<report_change> reports;  // this run's order, then the gone reports
};

summary_comparison compare_summaries(const kept_summary& then, const kept_summary& now);

// The section of a report's comparison (label and race summary or not);
// null when there is none.
const section_change* find_section_change(const report_change& report, std::string_view label, bool race_summary);
// The report of a kind; null when neither run has it.
const report_change* find_report_change(const summary_comparison& comparison, char report_kind);

// A share, change or shift as every output shows it: two decimals, rounded
// half away from zero, never "-0.00".
std::string format_share(const exact_figure& figure);
