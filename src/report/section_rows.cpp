#include "report/section_rows.h"

#include <string>
#include <string_view>

#include "report/report_writer.h"

namespace {

// Writes invalid rows one at a time. Rows of equal counts end alike (the
// count, and its percentage), and most invalid texts are counted once, so
// the end of the last row is kept for the next.
struct invalid_row_writer {
  report_writer& out;
  const invalid_rows_layout& layout;
  long long total;
  bool heading_written = false;
  long long tail_count = -1;
  std::string tail;

  void write(std::string_view text, long long count) {
    if (!heading_written) put_text(out, layout.heading);
    heading_written = true;
    if (count != tail_count) {
      tail_count = count;
      tail.assign(static_cast<size_t>(layout.blanks), ' ');
      tail += format_long(count, 10);
      if (layout.percent) {
        tail += "    ";
        tail += find_fixed_text(out, percent_of(count, total), 2, 3);
      }
      tail += '\n';
    }
    put_text(out, "       ");
    if (layout.zero_fill > 0)
      put_right(out, text, layout.zero_fill, '0');
    else
      put_text(out, text);
    put_blanks(out, layout.pad_to - static_cast<int>(text.size()));
    put_text(out, tail);
  }
};

}  // namespace

void print_invalid_rows(report_writer& out, const invalid_rows_layout& layout, const section_model& section,
                        long long total) {
  invalid_row_writer writer{out, layout, total, false, -1, {}};
  row_cursor cursor(section, row_set::invalid);
  for (section_row row; cursor.next(&row);) writer.write(row.value, row.count);
}

// Writes no line end and hands no row to the stream; both are left to the caller.
void print_reported_row(report_writer& out, int blanks, double reported, int gap, double reported_pct) {
  put_text(out, "       Reported");
  put_blanks(out, blanks);
  put_fixed(out, reported, 0, 3);
  put_blanks(out, gap);
  put_fixed(out, reported_pct, 2, 3);
}
