/*
 * Prints one amount element as a table of bands, working from a section model that already holds
 * the counts. A cursor walks the section's values, and each row's share is taken of the section
 * total. The summary lines and the median come from the same model, which is only read.
 */
#include "report/report_writer.h"
#include "report/header.h"
#include "report/section_rows.h"
#include "report/sections.h"

namespace {
constexpr invalid_rows_layout amount_invalid_rows = {
    .heading = "\n       Invalid Data  \n\n", .zero_fill = 0, .pad_to = 0, .blanks = 9, .percent = true};
// A band's name is padded to this many characters.
constexpr int band_name_width = 14;
}  // namespace

void print_amount_section(report_writer& out, const section_model& section) {
  const long long total = section.total;
  print_element_heading(out, section, 0);

  // Adds up the shares before they are formatted, so this column can differ slightly from the sum
  // of the printed ones.
  float cumulative = 0;
  row_cursor cursor(section, row_set::values);
  for (section_row row; cursor.next(&row);) {
    put_text(out, "       ");
    put_text(out, row.value);
    // A 9-character name gets 5 blanks, which starts the count after 21 characters, as in the
    // total line.
    put_blanks(out, band_name_width - static_cast<int>(row.value.size()));
    put_long(out, row.count, 10);
    float pct = static_cast<float>(percent_of(row.count, total));
    cumulative = cumulative + pct;
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
  }

  const long long head = section.not_reported;
  put_text(out, "\n       Not Reported  ");
  put_long(out, head, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(head, total), 2, 3);
  put_text(out, "\n");

  print_invalid_rows(out, amount_invalid_rows, section, total);

  float reported = static_cast<float>(section.reported);
  float reported_pct = total ? reported * 100.0f / static_cast<float>(total) : 0.0f;
  print_reported_row(out, 12, reported, 2, reported_pct);
  put_text(out, "\n\nTotal:               ");
  put_long(out, total, 10);
  put_text(out, "\n\nMedian:");
  // Whole 12 with half set prints 12.5; without a median the label stands alone.
  if (section.has_median) {
    put_text(out, "              ");
    put_long(out, section.middle.whole, 10);
    if (section.middle.half) put_text(out, ".5");
  }
}
