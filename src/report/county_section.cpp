#include "report/county_section.h"

#include "reference/labels.h"
#include "reference/reference_files.h"
#include "report/format.h"
#include "report/section_rows.h"
#include "report/rows.h"
#include "tally/field.h"

namespace {
// Invalid county codes are zero-filled like the valid ones; no percentages.
constexpr invalid_rows_layout county_invalid_rows = {
    .heading = "\n       Invalid Data\n\n", .zero_fill = 5, .pad_to = 0, .blanks = 26, .percent = false};
}  // namespace

int print_county_section(const value_tally& tally) {
  if (!load_element_title('F', 3)) return 0;
  put_text("Foster Care Element #3: ");
  put_text(current_text);
  start_table_section('F', "3", current_text, false);
  put_text("\n\n       Value County");
  put_blanks(20);
  put_text("Frequency\n\n");

  long long running_sum = 0;
  for (std::uint32_t index : order_valid_nodes(tally)) {
    const value_node& node = tally.nodes[index];
    char buffer[8];
    std::string_view text = key_text(node.text, buffer);
    find_value_label(static_cast<int>(text_value(text)));
    add_table_row(table_row_kind::value, text, current_text, node_count(tally, node));
    put_text("       ");
    put_right(text, 5, '0');
    put_text(" ");
    put_text(current_text);
    put_text(" ");
    put_blanks(24 - static_cast<int>(current_text.size()));
    put_long(node_count(tally, node), 10);
    put_text("\n");
    running_sum += node_count(tally, node);
  }
  put_text("\n       Not Reported");
  put_blanks(19);
  put_long(tally.head, 10);
  put_text("\n");
  add_table_row(table_row_kind::not_reported, {}, {}, tally.head);

  running_sum += print_invalid_values(county_invalid_rows, tally, 0);

  float reported = static_cast<float>(running_sum + tally.head) - static_cast<float>(tally.head);
  add_table_row(table_row_kind::reported, {}, {}, running_sum);
  put_text("       Reported ");
  put_blanks(25);
  put_text("  ");
  put_fixed(reported, 0, 3);
  put_text(" ");
  put_text("\nTotal:");
  put_blanks(32);
  put_long(running_sum + tally.head, 10);
  put_text("\n");
  add_table_row(table_row_kind::total, {}, {}, running_sum + tally.head);
  return 1;
}
