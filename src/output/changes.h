// The change table: a comparison with an earlier run's summary as one CSV
// file, a row per report's record count, per section's valid, not reported
// and invalid share, per value row and per section's shift.
#pragma once

#include <string>

#include "judge/compare.h"
#include "output/output_file.h"

// The whole table as CSV text (RFC 4180, one line feed per row).
std::string build_changes_text(const summary_comparison& comparison);

// The table's file, open from the start of the run and written at its end.
struct changes_file {
  output_file file;
  bool open = false;
};

// Opens the file under `name` (the caller checks the name); a file written
// in place keeps what it held until the table is written. False when it cannot
// be opened.
bool open_changes_file(changes_file& changes, const std::string& name);
// Writes the table to the file: false when the write fails; true when none is open.
bool write_changes_file(changes_file& changes, const summary_comparison& comparison);
// The file, the table written, for the run to put in place with its other
// outputs; null when none is open.
output_file* find_changes_file(changes_file& changes);
// Ends the file: one that was not put in place is dropped, and a file of
// its name is left as it was.
void close_changes_file(changes_file& changes);
