/*
 * Prints one row per valid county code with the county's name and count, then the not reported,
 * invalid, reported and total rows, in text and in out.rows alike. Unlike the code sections it
 * shows no percentages, and its running sum leaves out the not reported records until the total.
 */
#include "report/county_section.h"

#include "reference/labels.h"
#include "reference/reference_files.h"
#include "report/format.h"
#include "report/rows.h"
#include "report/section_rows.h"
#include "tally/field.h"

namespace {
// Invalid county codes are zero-filled like the valid ones; no percentages.
constexpr invalid_rows_layout county_invalid_rows = {
    .heading = "\n       Invalid Data\n\n", .zero_fill = 5, .pad_to = 0, .blanks = 26, .percent = false};
}  // namespace

int print_county_section(report_writer& out, const value_tally& tally) {
  // Has to come first: it also loads the county names that look_up_label needs, and its title must
  // be printed before a label overwrites out.text.
  if (!load_title(out, 'F', 3)) return 0;
  put_text(out, "Foster Care Element #3: ");
  put_text(out, out.text);
  start_table_section(out.rows, 'F', "3", out.text, false);
  put_text(out, "\n\n       Value County");
  put_blanks(out, 20);
  put_text(out, "Frequency\n\n");

  long long running_sum = 0;
  for (std::uint32_t index : order_valid_nodes(tally)) {
    const value_node& node = tally.nodes[index];
    char buffer[8];
    std::string_view text = key_text(node.text, buffer);
    look_up_label(out, static_cast<int>(text_value(text)));
    add_table_row(out.rows, table_row_kind::value, text, out.text, node_count(tally, node));
    put_text(out, "       ");
    // The text shows code 123 as 00123, while the table row above keeps 123.
    put_right(out, text, 5, '0');
    put_text(out, " ");
    put_text(out, out.text);
    put_text(out, " ");
    // Name and blanks fill 25 characters, so the count field starts after 38, as it does in the
    // Not Reported and Total rows.
    put_blanks(out, 24 - static_cast<int>(out.text.size()));
    put_long(out, node_count(tally, node), 10);
    put_text(out, "\n");
    running_sum += node_count(tally, node);
  }
  put_text(out, "\n       Not Reported");
  put_blanks(out, 19);
  put_long(out, tally.head, 10);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::not_reported, {}, {}, tally.head);

  // The whole of 0 goes with a layout that prints no percentages.
  running_sum += print_invalid_values(out, county_invalid_rows, tally, 0);

  float reported = static_cast<float>(running_sum + tally.head) - static_cast<float>(tally.head);
  add_table_row(out.rows, table_row_kind::reported, {}, {}, running_sum);
  put_text(out, "       Reported ");
  put_blanks(out, 25);
  put_text(out, "  ");
  put_fixed(out, reported, 0, 3);
  put_text(out, " ");
  put_text(out, "\nTotal:");
  put_blanks(out, 32);
  put_long(out, running_sum + tally.head, 10);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::total, {}, {}, running_sum + tally.head);
  return 1;
}
