/*
 * Prints the county frequency section of foster care element 3 from a section model. Valid rows
 * come first, then the not-reported count, the invalid rows and the totals. Everything goes
 * through the report writer's buffer in that order.
 */
#include "report/report_writer.h"
#include "report/section_rows.h"
#include "report/sections.h"

namespace {
// Invalid county codes are zero-filled like the valid ones; no percentages.
constexpr invalid_rows_layout county_invalid_rows = {
    .heading = "\n       Invalid Data\n\n", .zero_fill = 5, .pad_to = 0, .blanks = 26, .percent = false};
}  // namespace

void print_county_section(report_writer& out, const section_model& section) {
  put_text(out, "Foster Care Element #3: ");
  put_text(out, section.title);
  put_text(out, "\n\n       Value County");
  put_blanks(out, 20);
  put_text(out, "Frequency\n\n");

  row_cursor cursor(section, row_set::values);
  for (section_row row; cursor.next(&row);) {
    put_text(out, "       ");
    put_right(out, row.value, 5, '0');
    put_text(out, " ");
    put_text(out, row.label);
    put_text(out, " ");
    // Label and blanks fill 24 columns, so counts end in column 48. put_blanks ignores a negative
    // count, so a longer label pushes its count to the right.
    put_blanks(out, 24 - static_cast<int>(row.label.size()));
    put_long(out, row.count, 10);
    put_text(out, "\n");
  }
  const long long head = section.not_reported;
  put_text(out, "\n       Not Reported");
  put_blanks(out, 19);
  put_long(out, head, 10);
  put_text(out, "\n");

  print_invalid_rows(out, county_invalid_rows, section, 0);

  // Single precision holds whole numbers exactly up to 16,777,216, so up to that sum this equals
  // section.reported.
  float reported = static_cast<float>(section.reported + head) - static_cast<float>(head);
  put_text(out, "       Reported ");
  put_blanks(out, 25);
  put_text(out, "  ");
  put_fixed(out, reported, 0, 3);
  put_text(out, " ");
  put_text(out, "\nTotal:");
  put_blanks(out, 32);
  put_long(out, section.total, 10);
  put_text(out, "\n");
}
