// The command line: with no arguments the run asks its three questions at
// the console; arguments name the files instead and ask for extra outputs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "judge/rules.h"

// What the arguments ask for.
struct run_options {
  bool names_given = false;  // the names come from the command line
  bool names_made = false;   // only the input was named; the report names are made from it
  std::string input_name;
  std::string foster_care_name;
  std::string adoption_name;
  std::string invalid_list_name;  // empty: no listing
  std::string tables_name;        // empty: no frequency tables
  std::string overview_name;      // empty: no overview page
  std::string summary_name;       // empty: no run summary
  std::string compare_name;       // empty: no comparison with an earlier summary
  std::string changes_name;       // empty: no change table
  std::vector<std::string> history_names;  // --history, in the order given
  std::string trend_name;         // empty: no trend table
  std::string rules_name;         // empty: no rules, no verdict
  rule_set rules;                 // read from rules_name by run_command_line, before the run
  bool verbose = false;   // say where the reference files and the outputs are
  bool no_pause = false;  // never wait for Enter at the end
  bool any_option = false;
  bool help = false;
  bool version = false;
};

// The report names a run given only its input writes: beside the input,
// its name less its last extension, then "-foster-care.txt" and
// "-adoption.txt" ("data/state2024.txt" gives "data/state2024-foster-care.txt").
void make_report_names(const std::string& input_name, std::string* foster_care_name, std::string* adoption_name);

// Reads the arguments (argv[1] .. argv[argc - 1]). True on success;
// false with the problem in *problem ("unknown option '--x'", ...) otherwise.
bool parse_command_line(int argc, const char* const* argv, run_options* options, std::string* problem);

// The whole program behind main: parses the arguments, prints the usage
// text, the version or a usage error (status 2), or makes the run. A run
// with no arguments or only the input's name, in a console window of its
// own, waits for Enter before it ends, so that its messages can be read.
int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err);

// "morvel-freq " and the project's version.
const char* version_text();
// The project's version alone: "1.1.0".
const char* version_number();
