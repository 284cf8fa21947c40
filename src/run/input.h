// The input data file: read line by line into record_line.
#pragma once

#include <string>

#include "platform/platform.h"
#include "reference/reference_files.h"
#include "tally/date_tally.h"
#include "tally/field.h"

extern std::string input_file_name;
// The run date, from the local clock at the start of the run, and as the
// report header shows it ("%m/%d/%Y %I:%M%p").
extern run_date run_today;
extern std::string run_timestamp;
// What the run has read of its reference files.
extern reference_data run_references;
// The line last read.
extern line_text record_line;
extern std::string foster_care_report_name;
extern std::string adoption_report_name;

// Copied from the first record of a section.
extern std::string state_code;     // element 1, two characters
extern std::string report_period;  // element 2, six characters

// First character of record_line, kept across reads: the section search
// looks at the line that ended the previous section. 0 for an empty line
// and before the first read.
extern char record_first_char;

// Characters of a line that are kept for its fields; the rest of a longer
// line is passed over (no field reaches past offset 197).
constexpr int record_keep = 256;

// Opens the input file. Returns 0 when it cannot be opened or read. With
// `digest`, every byte read from the file, from the first, goes into a
// SHA-256 digest of it.
int open_input_file(const char* name, bool digest = false);
// Reads the next line into record_line; false at the end of the file or on
// a read error (input_read_failed then tells which).
bool read_next_line();
// Number of the line in record_line, counting every line of the file from 1.
extern long long input_line_number;
bool input_read_failed();
// Which file the open input file is, for telling report names apart.
file_identity input_file_identity();
// Whether the digest asked for at the open is under way (the platform may
// have none to give).
bool input_digest_started();
// The size and SHA-256 of the whole input file.
struct input_digest {
  long long size = 0;
  unsigned char sha256[sha256_digest_size] = {};
};
// Reads what the run left of the input file (a run may end at a marker
// before the end of the file) into the digest asked for at the open, and
// ends it. Returns 0 on a read error (input_read_failed then tells) or when
// the digest failed.
int finish_input_digest(input_digest* result);
// Closes the input file; 0 when the close failed.
int close_input_file();

void reset_input_state();
