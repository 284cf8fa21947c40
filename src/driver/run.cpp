/*
 * Drives one complete run: takes the file names from the options or by prompting, opens the input,
 * reports at most two sections and turns the outcome into status 0 or -1. Marker lines tell the
 * sections apart. The marker search and the passes share the current input record, so each resumes
 * where the other stopped. Run state lives in globals, which are cleared before a run starts.
 */
#include "driver/run.h"

#include <ctime>

#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/invalid_list.h"
#include "driver/input.h"
#include "driver/pass.h"
#include "platform/platform.h"
#include "reference/reference_files.h"
#include "report/header.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/store.h"

void read_run_clock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  read_local_time(now, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%m/%d/%Y %I:%M%p", &local);
  run_timestamp.assign(text, n);
  std::string_view t = run_timestamp;
  // The offsets follow the strftime pattern: in "03/07/2024 09:05PM" the year 2024 starts at 6,
  // the month 03 at 0 and the day 07 at 3.
  run_year = static_cast<int>(text_value(t.substr(6, 4)));
  run_month = static_cast<int>(text_value(t.substr(0, 2)));
  run_day = static_cast<int>(text_value(t.substr(3, 2)));
}

int find_next_section() {
  // Tests the current record before reading on, because a pass may have stopped at the very marker
  // sought, and reading first would skip that section. Returns 1 for '@', 2 for '$' and 0 when no
  // further line can be read.
  for (;;) {
    if (record_first_char == '@') return 1;
    if (record_first_char == '$') return 2;
    if (!read_next_line()) return 0;
  }
}

namespace {

void reset_run_state() {
  reset_input_state();
  reset_pass_state();
  reset_reference_state();
  reset_race_groups();
  release_tallies('F');
  release_tallies('A');
  run_timestamp.clear();
  label_width = 0;
}

std::string ask(const char* prompt) {
  write_console(console_out, prompt);
  // The prompt ends without a newline, so it could stay buffered while the read waits for an
  // answer.
  std::fflush(console_out);
  return read_console_word();
}

// The sections after the first marker; returns the exit status.
int run_sections() {
  int kind = find_next_section();
  if (kind == 0) {
    // A read error also ends the search with 0, so it is told apart here from a file without
    // markers.
    if (input_read_failed()) {
      write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    } else {
      write_failure(console_err, "\nNo Delimiters found in the Input file ", input_file_name, ".");
    }
    return -1;
  }
  int first = kind == 1 ? run_foster_care_pass() : run_adoption_pass();
  if (!first) return -1;
  int next = find_next_section();
  if (next == 0 && input_read_failed()) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    return -1;
  }
  // Only the section of the other kind is looked for; the run ends at a
  // second marker of the kind already reported.
  if (kind == 1 && next == 2 && !run_adoption_pass()) return -1;
  if (kind == 2 && next == 1 && !run_foster_care_pass()) return -1;
  return 0;
}

}  // namespace

int run_morvel(std::FILE* in, std::FILE* out, std::FILE* err) { return run_morvel_with(run_options{}, in, out, err); }

int run_morvel_with(const run_options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
  console_in = in;
  console_out = out;
  console_err = err;
  install_memory_handler();
  // Clears what an earlier run in this process left behind, including one that returned early
  // because its input did not open.
  reset_run_state();

  read_run_clock();
  if (options.names_given) {
    input_file_name = options.input_name;
    foster_care_report_name = options.foster_care_name;
    adoption_report_name = options.adoption_name;
  } else {
    input_file_name = ask("\n\n\n Enter Input File Name       :  ");
    foster_care_report_name = ask("\n Enter Name of the output File for Foster Care :  ");
    adoption_report_name = ask("\n Enter Name of the output File for Adoption    :  ");
  }
  write_console(console_out, "\n\n\n      Processing File...............");
  std::fflush(console_out);

  if (!open_input_file(input_file_name.c_str())) {
    write_failure(console_err, "\nUnable to open Input file ", input_file_name, ".");
    std::fflush(console_out);
    return -1;
  }
  int status = 0;
  if (!options.invalid_list_name.empty() &&
      !open_invalid_list(options.invalid_list_name, {foster_care_report_name, adoption_report_name}))
    status = -1;
  if (status == 0) status = run_sections();
  // Both closing steps run even after a failed section. The input is closed first so that a
  // failure there still makes finish_invalid_list drop the listing.
  if (!close_input_file()) status = -1;
  if (!finish_invalid_list(status == 0)) status = -1;
  std::fflush(console_out);
  reset_run_state();
  return status;
}
