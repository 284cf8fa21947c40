// Everything one run holds: made when the run starts, handed to what needs
// it, and gone when the run ends, so that a second run in the same process
// starts afresh.
#pragma once

#include <cstdio>
#include <string>

#include "output/changes.h"
#include "judge/compare.h"
#include "judge/history.h"
#include "output/invalid_list.h"
#include "output/output_file.h"
#include "output/overview.h"
#include "output/summary.h"
#include "output/tables.h"
#include "output/trend.h"
#include "judge/verdict.h"
#include "run/console.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "run/command_line.h"
#include "run/input.h"
#include "tally/date_tally.h"

// The records of each report that hold at least one invalid value, for the
// page: the walk counts them while `wanted`.
struct invalid_record_counter {
  bool wanted = false;
  long long records[2] = {0, 0};  // foster care, adoption
};
inline void want_invalid_record_counts(invalid_record_counter& counter) { counter.wanted = true; }

struct run_state {
  run_state() = default;
  run_state(const run_state&) = delete;
  run_state& operator=(const run_state&) = delete;

  // The console: standard input, output and error for the real program,
  // anything else for a run made in process.
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;

  run_options options;
  std::string input_name;
  std::string foster_care_report_name;
  std::string adoption_report_name;

  // The run's date, from the local clock at its start, and as the report
  // header shows it ("%m/%d/%Y %I:%M%p").
  run_date today;
  std::string timestamp;

  reference_data references;
  input_file input;

  // The state code and report period of the first record of the section
  // last begun; a section without records keeps those of the one before.
  std::string state_code;
  std::string report_period;

  progress_line progress;  // ended by the command-line forms

  file_identity first_report;  // the report this run wrote first
  output_file report;          // the report of the pass under way

  // The extra outputs; each does nothing unless opened.
  invalid_listing listing;
  frequency_tables tables;
  whole_output page;
  invalid_record_counter invalid_records;  // for the page
  run_summary summary;

  // The earlier run's summary given to compare with, once read; the state
  // of this run is checked against it at the first record. The comparison
  // is made when every section has been counted, for every output that
  // shows it.
  bool comparing = false;
  bool state_checked = false;
  previous_summary previous;
  summary_comparison comparison;
  whole_output changes;
  // The earlier summaries of --history, read and ordered before the input
  // is opened, each checked against this run's state and period at its
  // first record; the trend is made with the comparison.
  bool history_checked = false;
  std::vector<previous_summary> history;
  std::vector<left_out_summary> left_out;
  history_trend trend;
  whole_output trend_table;
  // Every section's figures, for the page and the rules, kept when either
  // is asked for; and the rules file, which no output may replace.
  figures_keeper figures;
  file_identity rules_file;
};

// The name of a report's file ('F' foster care, any other letter adoption).
inline const std::string& find_report_name(const run_state& run, char report_kind) {
  return report_kind == 'F' ? run.foster_care_report_name : run.adoption_report_name;
}
