// The run summary: one JSON file with the run's aggregates (the input's
// name, size and SHA-256, and for every report written its facts and every
// section's counts and rows), for programs and for comparing one run with
// the next. It holds no record contents: invalid texts are only counted, by
// reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/catalogue.h"
#include "output/compare.h"
#include "output/output_file.h"
#include "output/verdict.h"
#include "report/rows.h"
#include "tally/date_tally.h"
#include "tally/invalid_reason.h"

// What the summary tells besides the reports' rows.
struct summary_facts {
  std::string_view program_version;  // "1.1.0"
  std::string_view input_name;       // as given
  long long input_size = 0;
  const unsigned char* input_sha256 = nullptr;  // sha256_digest_size bytes
  std::string_view run_timestamp;               // as the report header shows it
  std::string_view report_names[2];             // foster care, adoption
  // The comparison with an earlier summary, when there is one: the summary
  // then names the earlier one and gives every section's shift.
  const summary_comparison* comparison = nullptr;
  const verdict* judged = nullptr;              // the rules' verdict; null without rules
  std::string_view rules_name;
};

// "YYYY-MM-DDTHH:MM" of a report header's "MM/DD/YYYY HH:MMAM" (or PM);
// any other text as it is.
std::string format_run_date(std::string_view run_timestamp);

// The summary's file and what it has taken from the stream of report rows.
// The run owns it: it opens it, hands it to each pass for its stream of
// rows, and at the end writes it, puts it in place with the other outputs
// and closes it.
class run_summary : public row_sink {
 public:
  run_summary() = default;
  run_summary(const run_summary&) = delete;
  run_summary& operator=(const run_summary&) = delete;
  ~run_summary() override;

  // Opens the file under `name` (the caller checks the name); invalid
  // dates are judged against `today`, the run date. Returns 0 when it
  // cannot be opened.
  int open_file(const std::string& name, run_date today);
  // Takes the report rows without a file (for a comparison); open_file
  // does so too.
  void start_collecting(run_date today);
  bool collecting() const { return collecting_; }
  // What the summary holds, as a summary read back from its text would
  // (texts in UTF-8), made from the rows taken.
  kept_summary make_kept_summary(const summary_facts& facts) const;
  // The whole summary as JSON text (UTF-8, one line end at the end).
  std::string build_text(const summary_facts& facts) const;
  // Writes the summary to its file: 0 when the write fails.
  int write_file(const summary_facts& facts);
  // The file, the summary written, for the run to put in place with its
  // other outputs; null when no summary is open.
  output_file* find_file() { return open_ ? &file_ : nullptr; }
  // Ends the summary: one that was not put in place is dropped, and a file
  // of its name is left as it was.
  void close_file();

  void start_report(char report_kind, std::string_view state, std::string_view report_period) override;
  void start_entry(char report_kind, const catalogue_entry& entry) override;
  void start_section(char report_kind, std::string_view label, std::string_view title, bool race_summary) override;
  void add_row(table_row_kind kind, std::string_view value, std::string_view label, long long frequency) override;
  void add_number(table_row_kind kind, std::string_view value) override;

 // What the summary keeps of the rows, by report and section.
  struct row {
    table_row_kind kind;
    std::string value;
    std::string label;
    long long count;
  };
  struct section : section_counts {
    std::string label;
    std::string title;
    section_kind kind = section_kind::none;
    const catalogue_entry* entry = nullptr;
    long long distinct_invalid = 0;
    long long by_reason[invalid_reason_count] = {};
    std::vector<row> rows;  // value, band and summary rows
    std::string mean;       // as the report prints it; empty when it prints none
    std::string median;
  };
  struct report {
    char kind;
    std::string state;
    std::string report_period;
    std::vector<section> sections;
  };

  // The report's records: every section of a report counts every record
  // of its section.
  static long long count_report_records(const report& r);

 private:
  output_file file_;
  bool open_ = false;
  bool collecting_ = false;
  std::vector<report> reports_;  // in the order written
  const catalogue_entry* next_entry_ = nullptr;
  run_date today_;
};
