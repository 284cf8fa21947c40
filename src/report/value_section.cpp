/*
 * Prints the value and date sections of the text report. Both public printers run the same
 * routine, told apart by one flag, which writes the heading, the rows, the Reported and Total
 * lines and, for a value element only, the mean and median. Counts come ready from the section
 * model; percentages and the running sum are worked out here.
 */
#include <string>

#include "report/report_writer.h"
#include "report/header.h"
#include "report/section_rows.h"
#include "report/sections.h"

namespace {

// An invalid text is padded to 14 characters, a longer one written whole.
constexpr invalid_rows_layout value_invalid_rows = {
    .heading = "\n       Invalid Data\n\n", .zero_fill = 0, .pad_to = 14, .blanks = 0, .percent = true};

// Rows shared by both sections: value rows, Not Reported, Invalid Data.
void print_value_rows(report_writer& out, const section_model& section, bool date) {
  const long long total = section.total;
  float cumulative = 0;
  row_cursor cursor(section, row_set::values);
  for (section_row row; cursor.next(&row);) {
    put_text(out, "       ");
    put_right(out, row.value, 4);
    put_blanks(out, 10);
    put_long(out, row.count, 10);
    float pct = static_cast<float>(percent_of(row.count, total));
    // The sum is rounded back to single precision after each row, and it adds the unrounded
    // percentages, not the printed ones. Counts 1 and 3 of 4 print 25.00, then 75.00 beside
    // 100.00.
    cumulative = static_cast<float>(static_cast<double>(pct) + cumulative);
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    if (date) put_text(out, " ");
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
  }
  put_text(out, "\n       Not Reported");
  put_blanks(out, 2);
  put_long(out, section.not_reported, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(section.not_reported, total), 2, 3);
  put_text(out, "\n");

  print_invalid_rows(out, value_invalid_rows, section, total);
}

void print_section(report_writer& out, const section_model& section, bool date) {
  print_element_heading(out, section, 0);
  print_value_rows(out, section, date);

  const long long head = section.not_reported, invalid = section.invalid;
  // The model's reported count includes the invalid records: 90 reported with 5 invalid leaves 85
  // valid.
  const long long valid = section.reported - invalid;
  float reported_total;
  if (date) {
    // Whole numbers are added first and rounded once; the other branch rounds each term, so the
    // two can differ above 16,777,216.
    reported_total = static_cast<float>(head + valid + invalid);
  } else {
    // The value section keeps its sums in single precision.
    reported_total = static_cast<float>(head) + static_cast<float>(valid) + static_cast<float>(invalid);
  }
  float reported = reported_total - static_cast<float>(head);
  // A section without records gives 0.00 instead of dividing by zero.
  float reported_pct = reported_total != 0 ? reported * 100.0f / reported_total : 0.0f;
  // The date section's percentage stands two columns further right.
  print_reported_row(out, 11, reported, date ? 4 : 2, reported_pct);
  // The leading line break also ends the Reported row, which is written without one.
  put_text(out, "\nTotal:");
  put_blanks(out, 15);
  put_long(out, section.total, 10);
  put_text(out, "\n");

  if (!date) {
    put_text(out, "\nMean:");
    if (section.has_mean) {
      put_blanks(out, 16);
      put_text(out, format_fixed(section.mean, 2, 3));
    }
    put_text(out, "\nMedian:");
    if (section.has_median) {
      put_blanks(out, 14);
      put_text(out, format_median(section.middle));
      put_text(out, "\n");
    }
  }
}

}  // namespace

void print_date_section(report_writer& out, const section_model& section) { print_section(out, section, true); }

void print_value_section(report_writer& out, const section_model& section) { print_section(out, section, false); }
