/*
 * Prints the rows that value and code sections have in common: one line for each invalid text,
 * then the Reported line. Invalid rows come either from a ready list or straight from a tally's
 * nodes, and both ways run through one writer, which also feeds the row stream and returns the sum
 * of the counts.
 */
#include "report/section_rows.h"

#include <string>
#include <string_view>

#include "report/format.h"
#include "report/rows.h"

namespace {

// Writes invalid rows one at a time. Rows of equal counts end alike (the
// count, and its percentage), and most invalid texts are counted once, so
// the end of the last row is kept for the next.
struct invalid_row_writer {
  report_writer& out;
  const invalid_rows_layout& layout;
  long long total;
  long long sum = 0;
  bool heading_written = false;
  long long tail_count = -1;
  std::string tail;

  void write(std::string_view text, long long count) {
    // The heading waits for the first row, so a section without invalid values shows none.
    if (!heading_written) put_text(out, layout.heading);
    heading_written = true;
    add_table_row(out.rows, table_row_kind::invalid, text, {}, count);
    // Total and layout stay fixed for a writer, so the count alone decides the tail. The starting
    // -1 matches no real count and forces the first build. A count of 3 in 200 ends in "1.50".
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
    // A text longer than pad_to makes this negative, and put_blanks then writes nothing.
    put_blanks(out, layout.pad_to - static_cast<int>(text.size()));
    put_text(out, tail);
    sum += count;
  }
};

}  // namespace

long long print_invalid_rows(report_writer& out, const invalid_rows_layout& layout,
                             const std::vector<invalid_value>& rows, long long total) {
  // The braces fill the members in declaration order, so a new member must be matched here and in
  // print_invalid_values.
  invalid_row_writer writer{out, layout, total, 0, false, -1, {}};
  for (const invalid_value& row : rows) writer.write(row.text, row.count);
  return writer.sum;
}

long long print_invalid_values(report_writer& out, const invalid_rows_layout& layout, const value_tally& tally,
                               long long total) {
  invalid_row_writer writer{out, layout, total, 0, false, -1, {}};
  for (const value_node& node : tally.nodes) {
    if (node.valid) continue;
    // The buffer outlives the write call, so the text may lie in it.
    char buffer[8];
    writer.write(key_text(node.text, buffer), node_count(tally, node));
  }
  return writer.sum;
}

// Writes no line end and hands no row to the stream; both are left to the caller.
void print_reported_row(report_writer& out, int blanks, double reported, int gap, double reported_pct) {
  put_text(out, "       Reported");
  put_blanks(out, blanks);
  put_fixed(out, reported, 0, 3);
  put_blanks(out, gap);
  put_fixed(out, reported_pct, 2, 3);
}
