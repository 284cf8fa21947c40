// The change table: a comparison with an earlier run's summary as one CSV
// file, a row per report's record count, per section's valid, not reported
// and invalid share, per value row and per section's shift.
#pragma once

#include <string>

#include "judge/compare.h"
#include "output/output_file.h"

// The whole table as CSV text (RFC 4180, one line feed per row).
std::string build_changes_text(const summary_comparison& comparison);

// Writes the table to its file: false when the write fails; true when none is open.
bool write_changes_file(whole_output& changes, const summary_comparison& comparison);
