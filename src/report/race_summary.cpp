/*
 * Prints the two-or-more-races summary of one race element, with counts, percentages and totals.
 * The element's kind and number select a layout, whose indices pick one row from each table of
 * text pieces, so the spacing differs by element while the calculation is shared.
 * print_race_summary reads the counts, works out the percentages in single precision and passes
 * the rows to put_row. An element without a layout writes nothing.
 */
#include <string>

#include "report/report_writer.h"
#include "report/header.h"
#include "report/sections.h"

namespace {

// Row formats of the summaries: pieces before and after each number.
struct race_row_format {
  const char* before;
  int width;         // count width (0: no width)
  const char* between;  // between the count and the percentage
  const char* before_cumulative;  // null: no cumulative column
};

// Rows are picked by position through layouts, so inserting one in the middle shifts the spacing
// of other elements.
const race_row_format two_formats[] = {
    {"\n       Two or More Races\t\t       ", 6, "     ", "         "},
    {"\n       Two or More Races                   ", 6, "     ", "         "},
    {"\n       Two or More Races                   ", 6, "     ", "          "},
    {"\n       Two or More Races                   ", 6, "     ", "     "},
};
const race_row_format unable_formats[] = {
    {"\n       Unable to Determine plus Race\t\t", 0, "     ", "         "},
    {"\n       Unable to Determine plus Race       ", 6, "     ", "         "},
    {"\n       Unable to Determine plus Race       ", 6, "     ", "          "},
    {"\n       Unable to Determine plus Race       ", 6, "     ", "     "},
};
const race_row_format none_formats[] = {
    {"\n\n     Not Reported                         ", 7, "     ", nullptr},
    {"\n\n       Not Reported                        ", 6, "     ", nullptr},
    {"\n\n     Not Reported                        ", 6, "     ", nullptr},
    {"\n\n       Not Reported\t\t\t\t    ", 3, "     ", nullptr},
};
// Reported rows: R3 writes the count as an integer in seven columns, the
// others as a number with no decimals.
struct reported_format {
  const char* before;
  int integer_width;  // 0: "%3.0f"
  const char* between;
};
const reported_format reported_formats[] = {
    {"\n     Reported                               ", 0, "     "},
    {"\n       Reported                              ", 0, "     "},
    {"\n       Reported                       ", 7, "     "},
    {"\n      Reported                               ", 0, "     "},
};
const char* const total_formats[] = {
    "\n\nTotal:                                     ",
    "\n\nTotal:                                   ",
    "\n\nTotal:\t\t\t\t\t\t   ",
};
// Runs parallel to total_formats: the same index gives the text and the width of the count.
const int total_widths[] = {6, 6, 3};

struct race_summary_layout {
  char report_kind;
  int element_number;
  int two, unable, none, reported, total;  // indices into the format tables
};

// Adoption 25 reads as two_formats[3], unable_formats[3], none_formats[2], reported_formats[2] and
// total_formats[1]; its reported count is thus the one written as an integer.
const race_summary_layout layouts[] = {
    {'F', 8, 0, 0, 0, 0, 0},  {'F', 52, 1, 1, 1, 1, 0}, {'F', 54, 1, 1, 1, 1, 0},
    {'A', 7, 2, 2, 1, 1, 0},  {'A', 25, 3, 3, 2, 2, 1}, {'A', 27, 2, 2, 3, 3, 2},
};

const race_summary_layout* find_layout(char report_kind, int element_number) {
  for (const race_summary_layout& layout : layouts)
    if (layout.report_kind == report_kind && layout.element_number == element_number) return &layout;
  return nullptr;
}

void put_count(report_writer& out, long long count, int width) {
  if (width > 0)
    put_long(out, count, width);
  else
    put_text(out, std::to_string(count));
}

void put_row(report_writer& out, const race_row_format& f, long long count, float pct, float cumulative) {
  put_text(out, f.before);
  put_count(out, count, f.width);
  put_text(out, f.between);
  put_fixed(out, pct, 2, 3);
  if (f.before_cumulative) {
    put_text(out, f.before_cumulative);
    put_fixed(out, cumulative, 2, 3);
  }
}

float percent_single(long long count, long long total) {
  // The step through float shows in the output: 9 of 20,000 is held as slightly more than 0.045
  // and prints as 0.05, while the double lies just below and would print as 0.04.
  return static_cast<float>(static_cast<double>(count * 100) / static_cast<double>(total));
}

}  // namespace

void print_race_summary(report_writer& out, const section_model& section) {
  const race_summary_layout* layout = find_layout(section.report_kind, section.element_number);
  if (!layout) return;
  // Rows are taken by position: the first is two or more races, the second unable to determine
  // plus race. A missing row leaves its count at 0.
  long long counts[2] = {};
  row_cursor cursor(section, row_set::values);
  section_row row;
  for (int i = 0; i < 2 && cursor.next(&row); ++i) counts[i] = row.count;
  const long long two_or_more = counts[0], unable_plus_race = counts[1], no_race = section.not_reported;
  const long long total = section.total;
  float pct_two = percent_single(two_or_more, total);
  float pct_unable = percent_single(unable_plus_race, total);
  float pct_none = percent_single(no_race, total);
  // With 200 records and 20 not reported this is 180, or 90.00 percent.
  float reported = static_cast<float>(total - no_race);
  float reported_pct = reported * 100.0f / static_cast<float>(total);
  float cum_two = pct_two;
  // Adds the unrounded shares, so 1 and 1 of 6 print as 16.67 each but 33.33 together.
  float cum_unable = pct_two + pct_unable;

  print_element_title(out, section);
  put_text(out, "\n\n       Value                            Frequency\tPercentage\tCumulative Pct\n");
  put_row(out, two_formats[layout->two], two_or_more, pct_two, cum_two);
  put_row(out, unable_formats[layout->unable], unable_plus_race, pct_unable, cum_unable);
  put_row(out, none_formats[layout->none], no_race, pct_none, 0);
  const reported_format& r = reported_formats[layout->reported];
  put_text(out, r.before);
  if (r.integer_width)
    put_long(out, static_cast<long long>(reported), r.integer_width);
  else
    put_fixed(out, reported, 0, 3);
  put_text(out, r.between);
  put_fixed(out, reported_pct, 2, 3);
  put_text(out, total_formats[layout->total]);
  put_long(out, total, total_widths[layout->total]);
  // The rows start with their line ends, so the last one has to be closed here.
  put_text(out, "\n");
}
