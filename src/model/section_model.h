// The report model: each section's figures made once from the pass's
// tallies, as data, and handed whole to every output that renders it (the
// text report, the frequency tables, the run summary, and the figures that
// the overview page and the rules keep). A section's model lives while its
// renderers take it; an output that needs it later keeps a copy without
// the section's rows, or with its value rows only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "format/report_kind.h"
#include "model/numbers.h"
#include "reference/reference_files.h"
#include "tally/code_tally.h"
#include "tally/date_tally.h"
#include "tally/invalid_reason.h"
#include "tally/race.h"
#include "tally/store.h"
#include "tally/value_tally.h"

// What a row of a section is (the tables' `row` column, the summary's).
enum class table_row_kind { value, band, summary, not_reported, invalid, reported, total, mean, median };

// The `row` column's text of a kind: "value", "not reported", ...
std::string_view table_row_name(table_row_kind kind);

// The label an element heading shows after "#": two digits, and a race
// position's letter ("07", "08a").
std::string format_element_label(int element_number);
// The label of an entry's section: its heading's, the county section's
// number as it is ("3").
std::string section_label(const catalogue_entry& entry);

// Whether a row of this kind is one of the section's own values: a value,
// band or summary row.
bool is_value_row(table_row_kind kind);

// The counts a section's rows add up to: its Not Reported and invalid
// records and its Reported and Total rows.
struct section_counts {
  long long not_reported = 0;
  long long invalid = 0;
  long long reported = 0;  // valid and invalid records
  long long total = 0;
};

// The median of a section's valid values: a whole number, or halfway above it.
struct median {
  long long whole = 0;
  bool half = false;
};

// The median of a tally's valid values, walking them in report order.
median tally_median(const value_tally& tally, const std::vector<std::uint32_t>& valid_order);

// The median as the reports print it: the whole part, ".5" when half.
std::string format_median(const median& m);

// The bands of an amount section, lowest first; the last has no top.
struct amount_band {
  const char* name;  // "0", "1-100", ..., "Over 5000"
  long long low;
  long long high;  // -1: no top
};
constexpr int amount_band_count = 11;
extern const amount_band amount_bands[amount_band_count];

// A row of a section that an output keeps (or reads back from a summary).
struct kept_row {
  table_row_kind kind = table_row_kind::value;  // value, band or summary
  std::string value;
  std::string label;
  long long count = 0;
};

// Where the rows of a section being written come from: its tally, read in
// report order as each row is asked for, so that a section of a million
// distinct values costs no copy of them.
struct live_rows {
  const reference_data* references = nullptr;  // county names and built-in labels
  const code_tally* codes = nullptr;           // code and flag sections
  const value_tally* values = nullptr;         // county, value, date and amount sections
  std::vector<std::uint32_t> valid_order;      // the valid nodes in report order
  long long band_counts[amount_band_count] = {};
  race_combination race;                       // a race summary
};

// One section's figures.
struct section_model : section_counts {
  char report_kind = 'F';   // 'F' foster care, 'A' adoption
  int element_number = 0;   // of its heading (a race flag's position number)
  std::string label;        // "3", "05", "08a"; a race summary has its race field's label
  std::string title;
  section_kind kind = section_kind::none;  // race_summary for a race summary
  const catalogue_entry* entry = nullptr;  // its catalogue entry; null when read back
  int first_code = 0;                      // code and flag sections: the allowed codes
  int last_code = 0;
  bool has_mean = false;  // value sections with valid records
  double mean = 0;        // in the report's single precision
  bool has_median = false;
  median middle;
  long long distinct_invalid = 0;  // invalid rows: one per distinct invalid text
  // Invalid records by reason, counted only when the model's options ask.
  long long by_reason[invalid_reason_count] = {};
  long long unnamed_counties = 0;  // records whose valid county code has no name
  // The rows while the section is written; null in a kept copy.
  const live_rows* live = nullptr;
  // The value, band and summary rows of a kept copy that keeps them.
  std::vector<kept_row> value_rows;
};

bool is_race_summary(const section_model& section);

// The section's identity and figures, without its rows.
section_model keep_figures(const section_model& section);
// The same with its value, band and summary rows.
section_model keep_value_rows(const section_model& section);

// One row as an output takes it: texts valid until the next row is read.
struct section_row {
  table_row_kind kind = table_row_kind::value;
  // The value, band or summary row text as the report shows it, an invalid
  // row's text as the record held it, a mean's or median's number as the
  // report prints it; empty for the other rows.
  std::string_view value;
  std::string_view label;  // the label or county name, or nothing
  long long count = 0;     // none for a mean or median
};

// Which rows a cursor reads: the value, band and summary rows; the invalid
// rows (one per distinct invalid text, in order first met); or every row in
// report order (values, Not Reported, invalid, Reported, Total, mean,
// median). A kept copy has no invalid rows.
enum class row_set { values, invalid, every };

// Reads a section's rows one at a time.
class row_cursor {
 public:
  row_cursor(const section_model& section, row_set set);
  // The next row into *row; false after the last.
  bool next(section_row* row);

 private:
  enum class stage { values, not_reported, invalid, reported, total, mean, median, done };
  bool next_value(section_row* row);
  bool next_invalid(section_row* row);
  // A row of one of the section's counts, the stage after it next.
  bool take_count_row(table_row_kind kind, long long count, section_row* row);
  void advance_stage();

  const section_model& section_;
  row_set set_;
  stage stage_ = stage::values;
  size_t index_ = 0;
  char buffer_[24] = {};
  std::string value_;
  std::string label_;
  std::vector<unsigned char> invalid_codes_;
};

// One report: its opening facts and, in a copy that an output keeps, its
// sections in report order.
struct report_model {
  bool written = false;  // the input file held its section
  char kind = 'F';
  std::string state_code;  // as the report's first record holds it
  std::string state;       // as the report's header shows it
  std::string report_period;
  long long records = 0;  // every section of a report counts every record of its section
  std::vector<section_model> sections;
};

// An output that renders the model, section by section.
class section_renderer {
 public:
  virtual ~section_renderer() = default;
  // A report's opening facts, before its sections.
  virtual void render_report_start(const report_model& report) = 0;
  // A section, whole; `report` holds the report's facts and its records.
  virtual void render_section(const report_model& report, const section_model& section) = 0;
};

// What the sections' models hold besides what every output reads.
struct model_options {
  bool count_reasons = false;  // invalid records by reason, judged against `today`
  run_date today;
};

// The tally a section is made from: one of the three.
struct section_source {
  const code_tally* codes = nullptr;     // code and flag sections
  const value_tally* values = nullptr;   // county, value, date and amount sections
  const race_group* race = nullptr;      // a race summary; null when the report has none
};

enum class section_outcome { made, not_shown, reference_failed };

// Makes the model of the entry's section of `model->report_kind` from its
// tally, its rows read from `rows` (which must outlive the model's use).
// not_shown for a race summary with nothing to show (no record of two or
// more races); reference_failed when the title cannot be read.
section_outcome make_section_model(const catalogue_entry& entry, const section_source& source,
                                   reference_data& references, const model_options& options, section_model* model,
                                   live_rows* rows);

// Makes the model of each section of a report in catalogue order from its
// pass's tallies and hands it to every renderer, in order. `report` holds
// the report's facts (its records are set from its first section). False
// when a reference file could not be read (failed_reference_file names it):
// the run must end.
bool render_report_sections(report_model report, const tally_store& tallies, reference_data& references,
                            const model_options& options, const std::vector<section_renderer*>& renderers);

// A renderer that keeps each report's sections' identities and figures
// (no rows), for the outputs that read them after the run: the overview
// page and the rules.
class figures_keeper : public section_renderer {
 public:
  void render_report_start(const report_model& report) override;
  void render_section(const report_model& report, const section_model& section) override;
  // The report of a kind ('F', any other character adoption).
  const report_model& find_report(char report_kind) const { return reports_[report_index(report_kind)]; }

 private:
  report_model reports_[2];
};
