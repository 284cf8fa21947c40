// The stream of report rows: every section printer hands each row it writes
// to the report to the stream, and the stream hands it on to every other
// output attached to it (the frequency tables, the overview page's sums).
// With nothing attached the calls do nothing.
#pragma once

#include <string_view>
#include <vector>

#include "format/catalogue.h"

// What a row of a section is (the tables' `row` column).
enum class table_row_kind { value, band, summary, not_reported, invalid, reported, total, mean, median };

// The `row` column's text of a kind: "value", "not reported", ...
std::string_view table_row_name(table_row_kind kind);

// The counts a section's rows add up to: its Not Reported and invalid
// records (summed over their rows) and its Reported and Total rows.
struct section_counts {
  long long not_reported = 0;
  long long invalid = 0;
  long long reported = 0;  // valid and invalid records
  long long total = 0;
};

// Adds one row of a section to its counts; value, band, summary, mean and
// median rows add nothing.
void add_to_counts(section_counts& counts, table_row_kind kind, long long frequency);

// An output that takes the report's rows.
class row_sink {
 public:
  virtual ~row_sink() = default;
  // A report's opening facts (as its header shows them), before its sections.
  virtual void start_report(char report_kind, std::string_view state, std::string_view report_period) = 0;
  // The catalogue entry whose section the report writes next (a race
  // summary with nothing to show is named and then not written).
  virtual void start_entry(char /*report_kind*/, const catalogue_entry& /*entry*/) {}
  // A section: its heading label ("3", "05", "08a") and title, and whether
  // it is a race summary.
  virtual void start_section(char report_kind, std::string_view label, std::string_view title,
                             bool race_summary) = 0;
  // One row of the section under way: the value (or band, or summary row
  // text) as the report shows it, the label or county name (or nothing),
  // and the count.
  virtual void add_row(table_row_kind kind, std::string_view value, std::string_view label,
                       long long frequency) = 0;
  // A mean or median row: its number as the report prints it, no count.
  virtual void add_number(table_row_kind kind, std::string_view value) = 0;
};

// The sinks a report's rows go to, in the order attached.
struct row_stream {
  std::vector<row_sink*> sinks;
};

// Attaches a sink (once; attaching it again does nothing).
void attach_row_sink(row_stream& rows, row_sink* sink);

// What the printers call: each hands the row on to every attached sink.
void start_table_report(row_stream& rows, char report_kind, std::string_view state, std::string_view report_period);
void start_table_entry(row_stream& rows, char report_kind, const catalogue_entry& entry);
void start_table_section(row_stream& rows, char report_kind, std::string_view label, std::string_view title,
                         bool race_summary);
void add_table_row(row_stream& rows, table_row_kind kind, std::string_view value, std::string_view label,
                   long long frequency);
void add_table_number(row_stream& rows, table_row_kind kind, std::string_view value);
