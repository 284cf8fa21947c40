// Rows that every section writes, each section with its own spacing: the
// block of the values its field may not hold, and the Reported row.
#pragma once

#include <string>
#include <vector>

#include "report/format.h"
#include "tally/value_tally.h"

struct invalid_value {
  std::string text;  // the field's text as the record held it
  long long count;
};

struct invalid_rows_layout {
  const char* heading;  // written once, before the first row
  int zero_fill;        // the text right-aligned in this many columns, filled with '0'; 0 as it is
  int pad_to;           // blanks after the text up to this many characters
  int blanks;           // then this many blanks before the count
  bool percent;         // a percentage column follows the count
};

// Writes the heading and one row per value, nothing when there are none;
// percentages are taken over `total` records. Returns the sum of the counts.
long long print_invalid_rows(report_writer& out, const invalid_rows_layout& layout,
                             const std::vector<invalid_value>& rows, long long total);

// The same for the invalid texts of a value or date tally, in the order
// first met, written straight from its nodes.
long long print_invalid_values(report_writer& out, const invalid_rows_layout& layout, const value_tally& tally,
                               long long total);


// "       Reported", `blanks` blanks, the reported count with no decimals in
// at least three columns, `gap` blanks and its percentage; no line break.
void print_reported_row(report_writer& out, int blanks, double reported, int gap, double reported_pct);
