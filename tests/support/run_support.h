// Helpers for tests that run the built program in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include "tally/field.h"

#include <ostream>
#include <string>
#include <vector>

struct scratch_dir {
  std::string path;
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

struct program_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status 0..255, or -1 when it did not exit normally
};

// Runs the built program in `dir` with `input` on its standard input. The
// prefix (e.g. "faketime '2025-03-07 14:05:00'" or "ulimit -v 50000;") goes
// before the program in a shell command line.
program_result run_program(const std::string& dir, const std::string& input,
                           const std::string& prefix = "", const std::string& suffix = "");

// Shell words that run the program with faults injected by the preloaded
// library (see tests/support/fault_shim.cpp); `faults` is the library's list.
std::string with_faults(const std::string& faults);

// The progress line every run writes after its names are known.
extern const char progress_line[];
// The console output of a command-line run that writes nothing after its
// progress line: the line and its line end.
extern const char progress_line_ended[];

// Runs the built program in `dir` with the given command-line arguments;
// the prefix as for run_program.
program_result run_program_args(const std::string& dir, const std::vector<std::string>& args,
                                const std::string& input = "", const std::string& prefix = "");
// The same with another copy of the program.
program_result run_binary_args(const std::string& binary, const std::string& dir,
                               const std::vector<std::string>& args, const std::string& input = "",
                               const std::string& prefix = "");

// Splits a CSV text into rows of fields (quoted fields may hold line ends);
// a last row without its line end is a test failure.
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);

// A report after its first line, which gives the run's date and time (a
// line of any other form is a test failure).
std::string after_date_line(const std::string& report);

// Whether faketime can be used for this build (not under AddressSanitizer).
bool faketime_usable();

// Why a test cannot run in this build or checkout. Such a test takes its
// skip_reason, as found when the tests are listed, as its one parameter,
// whose name ends the test's name: ctest lists the names of skipped tests
// but not their skip messages. The test finds its reason again when it runs.
struct skip_reason {
  std::string name;     // "Runs", or the reason as a name, "SkippedUnderAddressSanitizer"
  std::string message;  // what the skipped test says; empty when it runs
};
// The test list shows the printed parameter beside the name: the short
// name alone; the message, which may hold a folder's name, is the skip's.
inline void PrintTo(const skip_reason& reason, std::ostream* os) { *os << reason.name; }
// Names a test instance by its skip_reason.
struct skip_reason_name {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};
// Tests that write to /dev/full skip where there is none.
skip_reason find_dev_full_skip_reason();

// The clock prefix of the worked cases.
extern const char case_clock[];

// The reference files every end-to-end test starts from: element titles of
// the form "Title of F 03" and a few counties of state 22.
void write_reference_files(const std::string& dir);

// The folders whose input.txt, elements_race and county_names the
// whole-file tests run on: the generated data, the examples and every
// worked case that has an input.
std::vector<std::string> list_input_folders();
// Copies a folder's input.txt, elements_race and county_names into `dir`.
void copy_input_folder(const std::string& folder, const std::string& dir);

// A fixture whose tests run in a scratch working folder holding the
// reference files; the working folder before is the working folder after.
class scratch_folder_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  scratch_dir dir;
  std::string old_dir;
};

// A record line holding `text`, for tally routines under test; valid until
// the next call.
line_text test_line(const std::string& text);

// A record of the given kind with every field blank, `length` characters.
std::string blank_record(char report_kind);
// A foster care section of one record whose element 07 holds the invalid
// code 9.
std::string one_record_input_with_invalid_code();
// Puts text into a record at a 1-based column.
void put_at(std::string& record, int column, const std::string& text);
