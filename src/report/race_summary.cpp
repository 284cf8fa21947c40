/*
 * Prints the short summary table that follows a race field's counts: the records with two or more
 * races, those with an undetermined race beside another, those with none, and the reported and
 * total lines. The element number selects a layout, which holds the title and picks one row from
 * each format table, so spacing can differ by element while the arithmetic is shared. Each printed
 * row is also handed to the row stream, with the count alone and no percentage.
 */
#include "report/race_summary.h"

#include <string>

#include "report/format.h"
#include "report/rows.h"
#include "tally/race.h"

namespace {

// Row formats of the summaries: pieces before and after each number.
struct race_row_format {
  const char* before;
  int width;         // count width (0: no width)
  const char* between;  // between the count and the percentage
  const char* before_cumulative;  // null: no cumulative column
};

// Rows of this and the following format tables are picked by the indices in layouts, so inserting
// or reordering rows means changing those indices too.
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
// The null last piece leaves out the cumulative column, so put_row ignores the cumulative value
// passed for these rows.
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
// Paired by index with total_formats: one layout index picks both the text and the count's width.
const int total_widths[] = {6, 6, 3};

// The title is more than printed text: print_race_summary cuts the section's label and title out
// of it, so it must keep the form "#label: title".
struct race_summary_layout {
  char report_kind;
  int element_number;
  const char* title;
  int two, unable, none, reported, total;  // indices into the format tables
};

// The titles are written here as they stand in the report rather than taken
// from elements_race like every other title: the summaries' headings are fixed
// texts of the report, whatever the reference file says about the element.
const race_summary_layout layouts[] = {
    {'F', 8, "\n\nFoster Care Element #08: Child's Race - Two or More Races", 0, 0, 0, 0, 0},
    {'F', 52, "\n\nFoster Care Element #52: Race(1st Foster Caretaker) - Two or More Races", 1, 1, 1, 1, 0},
    {'F', 54, "\n\nFoster Care Element #54: Race(2nd Foster Caretaker) - Two or More Races", 1, 1, 1, 1, 0},
    {'A', 7, "\n\nAdoption Element #07: Child's Race - Two or More Races", 2, 2, 1, 1, 0},
    {'A', 25, "\n\nAdoption Element #25: Adoptive Mother's Race - Two or More Races", 3, 3, 2, 2, 1},
    {'A', 27, "\n\nAdoption Element #27: Adoptive Father's Race - Two or More Races", 2, 2, 3, 3, 2},
};

// The number alone identifies a layout, because no number occurs under both report kinds. A number
// used by both would need the kind in this search.
const race_summary_layout* find_layout(int element_number) {
  for (const race_summary_layout& layout : layouts)
    if (layout.element_number == element_number) return &layout;
  return nullptr;
}

// Width 0 writes the bare digits, for a row whose text before the count ends in tabs.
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
  // Two decimals take at least four characters ("5.00"), so the width of 3 never pads; the columns
  // rest on the text pieces between the numbers.
  put_fixed(out, pct, 2, 3);
  if (f.before_cumulative) {
    put_text(out, f.before_cumulative);
    put_fixed(out, cumulative, 2, 3);
  }
}

// The count is multiplied by 100 as an integer before the one division, so 1 of 3 gives 33.33 when
// printed. The total must not be zero; print_race_summary returns before this in that case.
float percent_single(long long count, long long total) {
  return static_cast<float>(static_cast<double>(count * 100) / static_cast<double>(total));
}

}  // namespace

// Takes no report kind and so cannot check it; print_race_summary does that before calling. An
// element without a layout writes nothing.
void print_race_summary_heading(report_writer& out, int element_number) {
  const race_summary_layout* layout = find_layout(element_number);
  if (!layout) return;
  put_text(out, layout->title);
  put_text(out, "\n\n       Value                            Frequency\tPercentage\tCumulative Pct\n");
}

void print_race_summary(report_writer& out, char report_kind, const race_group& group) {
  const race_summary_layout* layout = find_layout(group.element_number);
  // Any kind but 'F' counts as adoption. The comparison keeps a foster care element such as 8 out
  // of an adoption report, since the layout search looks only at the number.
  if (!layout || layout->report_kind != (report_kind == 'F' ? 'F' : 'A')) return;
  const race_combination& c = group.counts;
  // Records with exactly one race have no row here but belong to the total. With 3 two-or-more, 90
  // single, 5 without and 2 undetermined, the total is 100 and the rows show 3.00, 2.00 and 5.00
  // percent.
  long long total = c.two_or_more + c.one_race + c.no_race + c.unable_plus_race;
  if (total == 0) return;
  float pct_two = percent_single(c.two_or_more, total);
  float pct_unable = percent_single(c.unable_plus_race, total);
  float pct_none = percent_single(c.no_race, total);
  // Reported means every record except those without a race: 95 of 100 in that example, or 95.00
  // percent.
  float reported = static_cast<float>(total - c.no_race);
  float reported_pct = reported * 100.0f / static_cast<float>(total);
  float cum_two = pct_two;
  // The running sum covers just the two summary rows (3.00, then 5.00) and does not reach 100 when
  // there are single-race records.
  float cum_unable = pct_two + pct_unable;

  print_race_summary_heading(out, group.element_number);
  // The label and title of the section, as its title line shows them.
  std::string_view title_line = layout->title;
  // For "Element #08: Child's Race - ..." the label is "08"; the title starts two characters after
  // the colon's position, past the colon and the blank.
  size_t label_start = title_line.find('#') + 1, label_end = title_line.find(':');
  start_table_section(out.rows, report_kind, title_line.substr(label_start, label_end - label_start),
                      title_line.substr(label_end + 2), true);
  put_row(out, two_formats[layout->two], c.two_or_more, pct_two, cum_two);
  add_table_row(out.rows, table_row_kind::summary, "Two or More Races", {}, c.two_or_more);
  put_row(out, unable_formats[layout->unable], c.unable_plus_race, pct_unable, cum_unable);
  add_table_row(out.rows, table_row_kind::summary, "Unable to Determine plus Race", {}, c.unable_plus_race);
  put_row(out, none_formats[layout->none], c.no_race, pct_none, 0);
  add_table_row(out.rows, table_row_kind::not_reported, {}, {}, c.no_race);
  // The sinks get the integer count, not the float the report line prints.
  add_table_row(out.rows, table_row_kind::reported, {}, {}, total - c.no_race);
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
  put_text(out, "\n");
  add_table_row(out.rows, table_row_kind::total, {}, {}, total);
}
