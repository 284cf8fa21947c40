/*
 * Prints the section of an element whose values are integer codes: a row for each code of the
 * range, even one with a count of zero, then the not reported, invalid, reported and total rows.
 * Both entry points run print_section and differ only in the flag, which picks how the reported
 * row is computed and laid out. The writer carries the state between the steps: load_title sets
 * the element that the label lookups use, and out.text holds the title first and the row labels
 * later.
 */
#include "report/code_section.h"

#include <string>

#include "reference/labels.h"
#include "reference/reference_files.h"
#include "report/format.h"
#include "report/header.h"
#include "report/rows.h"
#include "report/section_rows.h"

namespace {

// Writes one row per code of the range; returns the sum of their counts.
long long print_code_rows(report_writer& out, const code_tally& tally, int first_code, int last_code, long long total) {
  long long sum = 0;
  float cumulative = 0;
  for (int code = first_code; code <= last_code; ++code) {
    long long count = count_code(tally, code);
    // Puts the label into out.text, where the title was, so the heading has to be printed before
    // the first row.
    look_up_label(out, code);
    std::string value = std::to_string(code);
    add_table_row(out.rows, table_row_kind::value, value, out.text, count);
    put_text(out, "       ");
    put_text(out, value);
    put_text(out, " ");
    put_text(out, out.text);
    // Pads the label to label_width - 1. With a width of 13 and a one-digit code the count field
    // starts after 7 + 1 + 1 + 12 = 21 characters, the same place as in the Not Reported and Total
    // rows.
    put_blanks(out, out.label_width - 1 - static_cast<int>(out.text.size()));
    put_long(out, count, 10);
    float pct = static_cast<float>(percent_of(count, total));
    cumulative = static_cast<float>(static_cast<double>(pct) + cumulative);
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
    sum += count;
  }
  return sum;
}

// Writes the Invalid Values block, its counts under the code rows' counts;
// returns the sum of its counts.
long long print_invalid_codes(report_writer& out, const code_tally& tally, int first_code, int last_code, long long total) {
  std::vector<invalid_value> rows;
  // The byte stays unsigned because it indexes counts; as a plain char, one above 127 could become
  // a negative index.
  for (unsigned char c : find_invalid_codes(tally, first_code, last_code))
    rows.push_back({std::string(1, static_cast<char>(c)), static_cast<long long>(tally.counts[c])});
  const invalid_rows_layout layout = {
      .heading = "\n       Invalid Values  \n", .zero_fill = 0, .pad_to = 0, .blanks = out.label_width, .percent = true};
  return print_invalid_rows(out, layout, rows, total);
}

int print_section(report_writer& out, char report_kind, int number, const code_tally& tally, int first_code,
                  int last_code, bool flag) {
  if (!load_title(out, report_kind, number)) return 0;
  int width = find_label_width(out.report_kind, out.element_number);
  // The Not Reported row fills a label column of 13 by itself and pads by label_width - 13, so the
  // width must not be smaller.
  out.label_width = width <= 13 ? 13 : width;
  print_element_heading(out, report_kind, number);

  long long total = count_code_records(tally);
  long long head = count_code_head(tally);
  // Gathers the counts of all the rows, with the not reported and invalid ones added below, and
  // becomes the printed total.
  long long running_sum = print_code_rows(out, tally, first_code, last_code, total);

  put_text(out, "\n       Not Reported  ");
  put_blanks(out, out.label_width - 13);
  put_long(out, head, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(head, total), 2, 3);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::not_reported, {}, {}, head);
  running_sum += head;

  running_sum += print_invalid_codes(out, tally, first_code, last_code, total);

  // A float holds whole counts exactly up to 16,777,216; the table row takes the integer
  // difference instead.
  float reported = static_cast<float>(running_sum - head);
  add_table_row(out.rows, table_row_kind::reported, {}, {}, running_sum - head);
  // One branch divides in float and the other in double, which can give slightly different
  // percentages, so merging them could change a printed digit. Both give 0 when there are no
  // records.
  if (flag) {
    float reported_pct = running_sum ? reported * 100.0f / static_cast<float>(running_sum) : 0.0f;
    print_reported_row(out, 13, reported, 5, reported_pct);
  } else {
    double reported_pct = running_sum ? static_cast<double>(reported) * 100.0 / static_cast<double>(running_sum) : 0.0;
    print_reported_row(out, out.label_width - 2, reported, 2, reported_pct);
    put_text(out, "\n");
  }
  put_text(out, "\nTotal:");
  put_blanks(out, out.label_width + 2);
  put_long(out, running_sum, 10);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::total, {}, {}, running_sum);
  return 1;
}

}  // namespace

int print_code_section(report_writer& out, char report_kind, int element_number, const code_tally& tally,
                       int first_code, int last_code) {
  return print_section(out, report_kind, element_number, tally, first_code, last_code, false);
}

int print_flag_section(report_writer& out, char report_kind, int position_number, const code_tally& tally,
                       int first_code, int last_code) {
  return print_section(out, report_kind, position_number, tally, first_code, last_code, true);
}
