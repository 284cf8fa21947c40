// The run sequence: the program's entry and its whole control flow.
#pragma once

#include <cstdio>

// One whole run with fresh state: asks for the three names on `in`, writes
// prompts and messages to `out` and `err`, and returns the exit status
// (0, or -1 on failure). Reference files are read from the working folder.
int run_morvel(std::FILE* in, std::FILE* out, std::FILE* err);

// The same run with what the command line asked for: the three names given
// there instead of asked for, and the extra outputs.
struct run_options;
int run_morvel_with(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err);
