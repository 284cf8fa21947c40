// The frequency tables: every row of every section, taken from the stream
// of report rows. With --tables the rows go to a CSV file as they come;
// with --overview each section's sums are kept (a few numbers per section)
// for the overview page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/rows.h"

#include "output/output_file.h"

// The sums of one section as its rows gave them.
struct section_summary : section_counts {
  std::string label;
  std::string title;
  bool race_summary = false;
};

// What the overview page shows of one report.
struct report_summary {
  bool written = false;  // the input file held its section
  std::string state;
  std::string report_period;
  long long records = 0;
  std::vector<section_summary> sections;  // in report order
};

// The tables of a run: a row sink that the run attaches to each report's
// stream when rows are wanted.
class frequency_tables : public row_sink {
 public:
  void start_report(char report_kind, std::string_view state, std::string_view report_period) override;
  void start_section(char report_kind, std::string_view label, std::string_view title, bool race_summary) override;
  void add_row(table_row_kind kind, std::string_view value, std::string_view label, long long frequency) override;
  void add_number(table_row_kind kind, std::string_view value) override;

  bool rows_wanted = false;  // a file is open or summaries are kept
  bool file_open = false;
  bool keep_summaries = false;
  output_file file;
  std::string pending;    // rows not yet handed to the file
  std::string row_start;  // "report,element,title," of the section under way
  report_summary reports[2];
  report_summary* report = nullptr;  // the report under way
  bool in_section = false;
};

// Opens the tables file under `name`, with its header row to come; from
// then on rows go to it. A file written in place keeps what it held until
// the first rows are written. The caller checks the name. Returns 0 when
// the file cannot be opened.
int open_tables_file(frequency_tables& tables, const std::string& name);

// From now on the sums of every section are kept for the overview page.
void keep_section_summaries(frequency_tables& tables);

// Attaches the tables to a report's stream of rows when rows are wanted
// (a tables file is open or sums are kept).
void attach_tables(frequency_tables& tables, row_stream& rows);

// The summary of a report kind ('F', any other character adoption).
const report_summary& find_report_summary(const frequency_tables& tables, char report_kind);

// Hands every row written so far to the file: 0 when that fails (a full
// disk). 1 when no tables file is open.
int ready_tables_file(frequency_tables& tables);

// The tables file, every row handed to it, for the run to put in place
// with its other outputs; null when no tables file is open.
output_file* find_tables_file(frequency_tables& tables);

// Ends the tables file: one that was not put in place is dropped, and a
// file of its name is left as it was.
void close_tables_file(frequency_tables& tables);

