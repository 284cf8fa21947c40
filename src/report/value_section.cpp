#include "report/value_section.h"

#include <string>

#include "reference/reference_files.h"
#include "report/format.h"
#include "report/header.h"
#include "report/rows.h"
#include "report/section_rows.h"

median tally_median(const value_tally& tally, const std::vector<std::uint32_t>& valid_order) {
  long long n = 0;
  for (std::uint32_t i : valid_order) n += node_count(tally, tally.nodes[i]);
  long long half = (n + 1) / 2, upper = n / 2 + 1;
  long long running = 0;
  for (size_t k = 0; k < valid_order.size(); ++k) {
    const value_node& node = tally.nodes[valid_order[k]];
    running += node_count(tally, node);
    if (running < half) continue;
    if (running >= upper || k + 1 == valid_order.size()) return {node_value(node), false};
    long long sum = node_value(node) + node_value(tally.nodes[valid_order[k + 1]]);
    return {sum / 2, sum % 2 != 0};
  }
  return {};
}

std::string format_median(const median& m) { return std::to_string(m.whole) + (m.half ? ".5" : ""); }

namespace {

// An invalid text is padded to 14 characters, a longer one written whole.
constexpr invalid_rows_layout value_invalid_rows = {
    .heading = "\n       Invalid Data\n\n", .zero_fill = 0, .pad_to = 14, .blanks = 0, .percent = true};

// Rows shared by both sections: value rows, Not Reported, Invalid Data.
// Returns the sums of the valid and the invalid counts.
void print_value_rows(report_writer& out, const value_tally& tally, const std::vector<std::uint32_t>& order,
                      long long total, bool date, long long* valid_sum, long long* invalid_sum) {
  float cumulative = 0;
  for (std::uint32_t index : order) {
    const value_node& node = tally.nodes[index];
    char buffer[8];
    std::string_view shown = key_text(node.text, buffer).substr(0, 4);
    // The row's value is the text as the record held it, blanks kept: "5 " and
    // " 5" are two rows here, and so in every output that takes the rows.
    add_table_row(out.rows, table_row_kind::value, shown, {}, node_count(tally, node));
    put_text(out, "       ");
    put_right(out, shown, 4);
    put_blanks(out, 10);
    put_long(out, node_count(tally, node), 10);
    float pct = static_cast<float>(percent_of(node_count(tally, node), total));
    cumulative = static_cast<float>(static_cast<double>(pct) + cumulative);
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    if (date) put_text(out, " ");
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
    *valid_sum += node_count(tally, node);
  }
  put_text(out, "\n       Not Reported");
  put_blanks(out, 2);
  put_long(out, tally.head, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(tally.head, total), 2, 3);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::not_reported, {}, {}, tally.head);

  *invalid_sum += print_invalid_values(out, value_invalid_rows, tally, total);
}

int print_section(report_writer& out, char report_kind, int element_number, const value_tally& tally, bool date) {
  if (!load_title(out, report_kind, element_number)) return 0;
  long long total = count_value_records(tally);
  std::vector<std::uint32_t> order = order_valid_nodes(tally);
  float weighted_sum = 0;
  for (std::uint32_t index : order) {
    const value_node& node = tally.nodes[index];
    weighted_sum = weighted_sum + static_cast<float>(node_value(node) * node_count(tally, node));
  }
  out.label_width = 0;
  print_element_heading(out, report_kind, element_number);

  long long valid_sum = 0, invalid_sum = 0;
  print_value_rows(out, tally, order, total, date, &valid_sum, &invalid_sum);

  float reported_total, valid_float = 0;
  if (date) {
    reported_total = static_cast<float>(tally.head + valid_sum + invalid_sum);
  } else {
    // The value section keeps its sums in single precision.
    valid_float = static_cast<float>(valid_sum);
    reported_total = static_cast<float>(tally.head) + valid_float + static_cast<float>(invalid_sum);
  }
  float reported = reported_total - static_cast<float>(tally.head);
  add_table_row(out.rows, table_row_kind::reported, {}, {}, valid_sum + invalid_sum);
  float reported_pct = reported_total != 0 ? reported * 100.0f / reported_total : 0.0f;
  // The date section's percentage stands two columns further right.
  print_reported_row(out, 11, reported, date ? 4 : 2, reported_pct);
  put_text(out, "\nTotal:");
  put_blanks(out, 15);
  put_long(out, total, 10);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::total, {}, {}, total);

  if (!date) {
    put_text(out, "\nMean:");
    if (valid_float > 0) {
      put_blanks(out, 16);
      std::string mean = format_fixed(static_cast<double>(weighted_sum) / static_cast<double>(valid_float), 2, 3);
      put_text(out, mean);
      add_table_number(out.rows, table_row_kind::mean, trim_blanks(mean));
    }
    put_text(out, "\nMedian:");
    if (valid_float > 0) {
      median m = tally_median(tally, order);
      std::string shown = format_median(m);
      put_blanks(out, 14);
      put_text(out, shown);
      put_text(out, "\n");
      add_table_number(out.rows, table_row_kind::median, shown);
    }
  }
  return 1;
}

}  // namespace

int print_date_section(report_writer& out, char report_kind, int element_number, const value_tally& tally, int) {
  return print_section(out, report_kind, element_number, tally, true);
}

int print_value_section(report_writer& out, char report_kind, int element_number, const value_tally& tally, int) {
  return print_section(out, report_kind, element_number, tally, false);
}
