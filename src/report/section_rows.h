// Rows that every section writes, each section with its own spacing: the
// block of the values its field may not hold, and the Reported row.
#pragma once

#include "model/section_model.h"
#include "report/report_writer.h"

struct invalid_rows_layout {
  const char* heading;  // written once, before the first row
  int zero_fill;        // the text right-aligned in this many columns, filled with '0'; 0 as it is
  int pad_to;           // blanks after the text up to this many characters
  int blanks;           // then this many blanks before the count
  bool percent;         // a percentage column follows the count
};

// Writes the heading and one row per invalid text of the section, in the
// order first met, nothing when there are none; percentages are taken over
// `total` records.
void print_invalid_rows(report_writer& out, const invalid_rows_layout& layout, const section_model& section,
                        long long total);

// "       Reported", `blanks` blanks, the reported count with no decimals in
// at least three columns, `gap` blanks and its percentage; no line break.
void print_reported_row(report_writer& out, int blanks, double reported, int gap, double reported_pct);
