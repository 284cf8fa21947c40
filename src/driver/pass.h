// The report passes: one section of the input file into one report file.
#pragma once

// Each returns 1 when its report was written, 0 otherwise; every 0 comes
// with a failure message and ends the run with status -1.
int run_foster_care_pass();
int run_adoption_pass();
int run_report_pass(char report_kind);

// Whether a report may not be written under `name`: it names the input
// file, a reference file of the working folder (existing or not), or the
// report this run wrote first.
bool is_protected_report_name(const char* name);

void reset_pass_state();
