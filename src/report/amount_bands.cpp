/*
 * Sorts the valid amounts of a tally into fixed bands and prints a row for each band, followed by
 * the not reported, invalid, reported and total rows and the median. The rows built here go out
 * twice, as report text and through add_table_row into out.rows, so a change to one has to be
 * matched in the other. Nothing is written when the title cannot be loaded.
 */
#include "report/amount_bands.h"

#include <string>

#include "reference/reference_files.h"
#include "report/format.h"
#include "report/header.h"
#include "report/rows.h"
#include "report/section_rows.h"
#include "report/value_section.h"

// Both limits are inclusive, and a high of -1 means no upper limit. The bands rise without a gap
// from 0, so each amount from 0 up has exactly one band.
const amount_band amount_bands[amount_band_count] = {
    {"0             ", 0, 0},          {"1-100         ", 1, 100},
    {"101-200       ", 101, 200},      {"201-300       ", 201, 300},
    {"301-400       ", 301, 400},      {"401-500       ", 401, 500},
    {"501-750       ", 501, 750},      {"751-1000      ", 751, 1000},
    {"1001-2000     ", 1001, 2000},    {"2001-5000     ", 2001, 5000},
    {"Over 5000     ", 5001, -1},
};

namespace {
constexpr invalid_rows_layout amount_invalid_rows = {
    .heading = "\n       Invalid Data  \n\n", .zero_fill = 0, .pad_to = 0, .blanks = 9, .percent = true};

// Takes the first band that holds the value: 200 is above the high of 1-100 and lands in 101-200,
// index 2. Only a negative value gets past all the bands, and it is counted in band 0.
int find_band(long long value) {
  for (int b = 0; b < amount_band_count; ++b)
    if (value >= amount_bands[b].low && (amount_bands[b].high < 0 || value <= amount_bands[b].high))
      return b;
  return 0;
}
}  // namespace

int print_amount_bands(report_writer& out, char report_kind, int element_number, const value_tally& tally, int) {
  long long total = count_value_records(tally);
  if (!load_title(out, report_kind, element_number)) return 0;
  // Clears the width an earlier code section may have left in the writer; the band labels bring
  // their own padding.
  out.label_width = 0;
  print_element_heading(out, report_kind, element_number);

  std::vector<long long> values;
  // values runs parallel to order: values[k] is the amount of node order[k].
  std::vector<std::uint32_t> order = order_valid_nodes(tally, &values);
  long long band_counts[amount_band_count] = {};
  for (size_t k = 0; k < order.size(); ++k) band_counts[find_band(values[k])] += node_count(tally, tally.nodes[order[k]]);

  float cumulative = 0;
  long long band_sum = 0;
  for (int b = 0; b < amount_band_count; ++b) {
    put_text(out, "       ");
    put_text(out, amount_bands[b].row);
    put_long(out, band_counts[b], 10);
    add_table_row(out.rows, table_row_kind::band, trim_blanks(amount_bands[b].row), {}, band_counts[b]);
    float pct = static_cast<float>(percent_of(band_counts[b], total));
    // Adds up unrounded percentages, so three bands with one of three records each show 33.33,
    // 66.67 and 100.00.
    cumulative = cumulative + pct;
    put_text(out, "    ");
    put_fixed(out, pct, 2, 3);
    put_blanks(out, 10);
    put_fixed(out, cumulative, 2, 3);
    put_text(out, "\n");
    band_sum += band_counts[b];
  }

  put_text(out, "\n       Not Reported  ");
  put_long(out, tally.head, 10);
  put_text(out, "    ");
  put_fixed(out, percent_of(tally.head, total), 2, 3);
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::not_reported, {}, {}, tally.head);

  long long invalid_sum = print_invalid_values(out, amount_invalid_rows, tally, total);

  // The total is the sum of the rows shown; the percentages above divide by total, which comes
  // from the tally.
  long long records = band_sum + tally.head + invalid_sum;
  float reported = static_cast<float>(records - tally.head);
  add_table_row(out.rows, table_row_kind::reported, {}, {}, records - tally.head);
  float reported_pct = records ? reported * 100.0f / static_cast<float>(records) : 0.0f;
  print_reported_row(out, 12, reported, 2, reported_pct);
  put_text(out, "\n\nTotal:               ");
  put_long(out, records, 10);
  add_table_row(out.rows, table_row_kind::total, {}, {}, records);
  put_text(out, "\n\nMedian:");
  // Without a valid amount the label stands alone. A median halfway between 150 and 151 is written
  // as 150 and then .5.
  if (band_sum > 0) {
    median m = tally_median(tally, order);
    put_text(out, "              ");
    put_long(out, m.whole, 10);
    if (m.half) put_text(out, ".5");
    add_table_number(out.rows, table_row_kind::median, format_median(m));
  }
  return 1;
}
