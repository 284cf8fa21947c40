// The frequency tables: every row of every section, as the section printers
// write it, handed on for the run's extra outputs. With --tables the rows
// go to a CSV file as they come; with --overview each section's sums are
// kept (a few numbers per section) for the overview page.
//
// The printers call the routines below unconditionally; they do nothing
// unless rows are wanted, so the reports are written as before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a row of a section is (the tables' `row` column).
enum class table_row_kind { value, band, summary, not_reported, invalid, reported, total, mean, median };

// The `row` column's text of a kind: "value", "not reported", ...
std::string_view table_row_name(table_row_kind kind);

// A report's opening facts (as its header shows them), before its sections.
void start_table_report(char report_kind, std::string_view state, std::string_view report_period);

// A section of the report under way: its heading label ("3", "05", "08a")
// and title, and whether it is a race summary.
void start_table_section(char report_kind, std::string_view label, std::string_view title, bool race_summary);

// One row of the section under way: the value (or band, or summary row
// text) as the report shows it, the label or county name (or nothing), and
// the count. A mean or median row gives its number, as the report prints
// it, as `value` and has no count (add_table_number).
void add_table_row(table_row_kind kind, std::string_view value, std::string_view label, long long frequency);
void add_table_number(table_row_kind kind, std::string_view value);

// The sums of one section as its rows gave them.
struct section_summary {
  std::string label;
  std::string title;
  bool race_summary = false;
  long long not_reported = 0;
  long long invalid = 0;
  long long reported = 0;  // valid and invalid records
  long long total = 0;
};

// What the overview page shows of one report.
struct report_summary {
  bool written = false;  // the input file held its section
  std::string state;
  std::string report_period;
  long long records = 0;
  std::vector<section_summary> sections;  // in report order
};

// Opens the tables file under `name` and writes its header row; from then
// on rows go to it. The caller checks the name. Returns 0 when the file
// cannot be opened.
int open_tables_file(const std::string& name);

// From now on the sums of every section are kept for the overview page.
void keep_section_summaries();

// The summary of a report kind ('F', any other character adoption).
const report_summary& find_report_summary(char report_kind);

// Hands every row written so far to the file: 0 when that fails (a full
// disk). 1 when no tables file is open.
int ready_tables_file();

// Ends the tables file: put in place under its name when the run
// succeeded, dropped otherwise (a file of that name is then left as it
// was). Returns 0 when it cannot be put in place.
int finish_tables_file(bool run_succeeded);

// Drops everything: no rows wanted, no file, no summaries.
void reset_tables();
