// The report passes: one section of the input file into one report file.
#pragma once

#include <string>
#include <vector>

#include "run/run_state.h"

// Writes the report of the section that starts at the input's current
// line (its marker), whole, and leaves it open in run.report for
// commit_report: true, or false with nothing left open. Every false comes
// with a failure message and ends the run with status -1. Its rows go to the run's
// tables and summary when they are open.
bool run_report_pass(run_state& run, char report_kind);

// Puts the report of the pass just made under its name: true, or false
// after its failure message (a file that had the name is left as it was).
bool commit_report(run_state& run, char report_kind);

// Whether a report may not be written under `name`: it names the input
// file, a reference file of the folder the run reads them from (existing or
// not), or the report this run wrote first.
bool is_protected_report_name(const run_state& run, const char* name);

// Whether an extra output file may not be written under `name`: it is
// protected as a report name is, or it leads to the same file as one of
// `others` (the run's other output names, existing or not).
bool is_protected_output_name(const run_state& run, const std::string& name, const std::vector<std::string>& others);
