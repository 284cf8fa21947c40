// The trend table (--trend): the history's figures as one CSV file, a row
// per report, section and period with the section's counts and its shares
// of blank and invalid values.
#pragma once

#include <string>

#include "judge/history.h"
#include "output/output_file.h"

// The whole table as CSV text (RFC 4180, one line feed per row).
std::string build_trend_text(const history_trend& trend);

// The table's file, open from the start of the run and written at its end.
struct trend_file {
  output_file file;
  bool open = false;
};

// Opens the file under `name` (the caller checks the name). False when it
// cannot be opened.
bool open_trend_file(trend_file& trend, const std::string& name);
// Writes the table to the file: false when the write fails; true when none is open.
bool write_trend_file(trend_file& trend, const history_trend& figures);
// The file, the table written; null when none is open.
output_file* find_trend_file(trend_file& trend);
// Ends the file: one that was not put in place is dropped.
void close_trend_file(trend_file& trend);
