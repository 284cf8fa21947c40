// The report passes: one section of the input file into one report file.
#pragma once

#include <string>
#include <vector>

#include "report/rows.h"

// Each returns 1 when its report was written, 0 otherwise; every 0 comes
// with a failure message and ends the run with status -1. `sink`, when
// given, takes the report's rows besides the frequency tables.
int run_foster_care_pass(row_sink* sink = nullptr);
int run_adoption_pass(row_sink* sink = nullptr);
int run_report_pass(char report_kind, row_sink* sink = nullptr);

// Whether a report may not be written under `name`: it names the input
// file, a reference file of the folder the run reads them from (existing or
// not), or the report this run wrote first.
bool is_protected_report_name(const char* name);

// Whether an extra output file may not be written under `name`: it is
// protected as a report name is, or it leads to the same file as one of
// `others` (the run's other output names, existing or not).
bool is_protected_output_name(const std::string& name, const std::vector<std::string>& others);

void reset_pass_state();
