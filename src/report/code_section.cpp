/*
 * Prints a coded element's section: one row per value with its label, then the summary lines. The
 * label column width is settled first and handed to the heading, the rows and the invalid values,
 * because the columns to its right shift with it. Flag sections differ from the others only in
 * their reported line.
 */
#include <string>

#include "reference/labels.h"
#include "report/report_writer.h"
#include "report/header.h"
#include "report/section_rows.h"
#include "report/sections.h"

namespace {

// Writes one row per code of the range.
void print_code_rows(report_writer& out, const section_model& section, int label_width) {
  float cumulative = 0;
  row_cursor cursor(section, row_set::values);
  for (section_row row; cursor.next(&row);) {
    put_text(out, "       ");
    put_text(out, row.value);
    put_text(out, " ");
    put_text(out, row.label);
    // The blank before the label counts towards the column: at width 13 a 5-character label gets 7
    // blanks, and 1 + 5 + 7 = 13.
    put_blanks(out, label_width - 1 - static_cast<int>(row.label.size()));
    put_long(out, row.count, 10);
    float pct = static_cast<float>(percent_of(row.count, section.total));
    cumulative = static_cast<float>(static_cast<double>(pct) + cumulative);
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
  }
}

}  // namespace

void print_code_section(report_writer& out, const section_model& section) {
  const int width = find_label_width(section.report_kind, section.element_number);
  // An element without labels has width 0 and gets 13, which also keeps the padding below from
  // going negative.
  const int label_width = width <= 13 ? 13 : width;
  print_element_heading(out, section, label_width);
  print_code_rows(out, section, label_width);

  const long long total = section.total, head = section.not_reported;
  put_text(out, "\n       Not Reported  ");
  // The text already fills a column of 13, so a width of 20 adds 7 blanks.
  put_blanks(out, label_width - 13);
  put_long(out, head, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(head, total), 2, 3);
  put_text(out, "\n");

  const invalid_rows_layout layout = {
      .heading = "\n       Invalid Values  \n", .zero_fill = 0, .pad_to = 0, .blanks = label_width, .percent = true};
  print_invalid_rows(out, layout, section, total);

  float reported = static_cast<float>(section.reported);
  // Flags use a fixed width and float arithmetic, the others the label width and double, so the
  // last digits of equal shares may differ.
  if (section.kind == section_kind::flag) {
    float reported_pct = total ? reported * 100.0f / static_cast<float>(total) : 0.0f;
    print_reported_row(out, 13, reported, 5, reported_pct);
  } else {
    double reported_pct = total ? static_cast<double>(reported) * 100.0 / static_cast<double>(total) : 0.0;
    print_reported_row(out, label_width - 2, reported, 2, reported_pct);
    put_text(out, "\n");
  }
  put_text(out, "\nTotal:");
  // At width 13 this makes 6 + 15 = 21 characters before the count, the same as the not reported
  // line.
  put_blanks(out, label_width + 2);
  put_long(out, total, 10);
  put_text(out, "\n");
}
