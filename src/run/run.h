// The run sequence: the program's entry and its whole control flow.
#pragma once

#include <cstdio>

// Reads the local clock into run_timestamp, run_year, run_month, run_day.
void read_run_clock();

// 1 at a foster care marker line, 2 at an adoption marker line, 0 at the
// end of the file. Looks at the line in record_line first.
int find_next_section();

// One whole run with fresh state: asks for the three names on `in`, writes
// prompts and messages to `out` and `err`, and returns the exit status
// (0, or -1 on failure). Reference files are read from the working folder.
int run_morvel(std::FILE* in, std::FILE* out, std::FILE* err);

// The same run with what the command line asked for: the three names given
// there instead of asked for, and the extra outputs.
struct run_options;
int run_morvel_with(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err);
