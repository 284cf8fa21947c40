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
  const invalid_rows_layout& layout;
  long long total;
  long long sum = 0;
  bool heading_written = false;
  long long tail_count = -1;
  std::string tail;

  void write(std::string_view text, long long count) {
    if (!heading_written) put_text(layout.heading);
    heading_written = true;
    add_table_row(table_row_kind::invalid, text, {}, count);
    if (count != tail_count) {
      tail_count = count;
      tail.assign(static_cast<size_t>(layout.blanks), ' ');
      tail += format_long(count, 10);
      if (layout.percent) {
        tail += "    ";
        tail += find_fixed_text(percent_of(count, total), 2, 3);
      }
      tail += '\n';
    }
    put_text("       ");
    if (layout.zero_fill > 0)
      put_right(text, layout.zero_fill, '0');
    else
      put_text(text);
    put_blanks(layout.pad_to - static_cast<int>(text.size()));
    put_text(tail);
    sum += count;
  }
};

}  // namespace

long long print_invalid_rows(const invalid_rows_layout& layout, const std::vector<invalid_value>& rows,
                             long long total) {
  invalid_row_writer writer{layout, total, 0, false, -1, {}};
  for (const invalid_value& row : rows) writer.write(row.text, row.count);
  return writer.sum;
}

long long print_invalid_values(const invalid_rows_layout& layout, const value_tally& tally, long long total) {
  invalid_row_writer writer{layout, total, 0, false, -1, {}};
  for (const value_node& node : tally.nodes) {
    if (node.valid) continue;
    char buffer[8];
    writer.write(key_text(node.text, buffer), node_count(tally, node));
  }
  return writer.sum;
}

void print_reported_row(int blanks, double reported, int gap, double reported_pct) {
  put_text("       Reported");
  put_blanks(blanks);
  put_fixed(reported, 0, 3);
  put_blanks(gap);
  put_fixed(reported_pct, 2, 3);
}
