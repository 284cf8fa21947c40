// The trend table (--trend): the history's figures as one CSV file, a row
// per report, section and period with the section's counts and its shares
// of blank and invalid values.
#pragma once

#include <string>

#include "judge/history.h"
#include "output/output_file.h"

// The whole table as CSV text (RFC 4180, one line feed per row).
std::string build_trend_text(const history_trend& trend);

// Writes the table to its file: false when the write fails; true when none is open.
bool write_trend_file(whole_output& trend, const history_trend& figures);
