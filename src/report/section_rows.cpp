#include "report/section_rows.h"

#include "report/format.h"
#include "report/tables.h"

long long print_invalid_rows(const invalid_rows_layout& layout, const std::vector<invalid_value>& rows,
                             long long total) {
  if (rows.empty()) return 0;
  put_text(layout.heading);
  long long sum = 0;
  for (const invalid_value& row : rows) {
    add_table_row(table_row_kind::invalid, row.text, {}, row.count);
    put_text("       ");
    if (layout.zero_fill > 0)
      put_right(row.text, layout.zero_fill, '0');
    else
      put_text(row.text);
    put_blanks(layout.pad_to - static_cast<int>(row.text.size()));
    put_blanks(layout.blanks);
    put_long(row.count, 10);
    if (layout.percent) {
      put_text("    ");
      put_fixed(percent_of(row.count, total), 2, 3);
    }
    put_text("\n");
    sum += row.count;
  }
  return sum;
}

std::vector<invalid_value> find_invalid_values(const value_tally& tally) {
  std::vector<invalid_value> rows;
  for (const value_node& node : tally.nodes)
    if (!node.valid) rows.push_back({unpack_text(node.text), node_count(tally, node)});
  return rows;
}

void print_reported_row(int blanks, double reported, int gap, double reported_pct) {
  put_text("       Reported");
  put_blanks(blanks);
  put_fixed(reported, 0, 3);
  put_blanks(gap);
  put_fixed(reported_pct, 2, 3);
}
