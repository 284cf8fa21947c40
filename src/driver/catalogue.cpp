/*
 * Turns two compact tables, one per report, into lists of entries at compile time, then uses those
 * lists both to count records and to print reports. Each entry carries the place of its field in a
 * record line, the slot of its tally and the kind of section that shows it. For each record,
 * walk_record counts the fields of the current record_line into the global tallies; write_report
 * later goes through the same entries in table order and prints from the same slots. The records
 * must therefore be counted before their report is written. Some slots serve both reports, so
 * counts left from one would add to the other's unless the tallies are reset in between.
 */
#include "driver/catalogue.h"

#include <algorithm>
#include <array>
#include <utility>

#include "driver/layout.h"
#include "report/amount_bands.h"
#include "report/code_section.h"
#include "report/county_section.h"
#include "report/header.h"
#include "report/race_summary.h"
#include "report/value_section.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/store.h"

namespace {

// One row of a catalogue table; a row whose numbers are a range stands for
// one entry per number, in ascending order.
struct catalogue_row {
  // Copied into the entry as it is; sections are printed by position in the table, so a new order
  // number alone moves nothing.
  int order;
  int first_number;
  // Inclusive, so a row with one entry has both numbers equal.
  int last_number;
  // Decides how the field is counted, while section decides how it is printed. The two must fit:
  // code and flag sections index the code tallies, whereas value, date and amount_bands sections
  // index the value tallies.
  tally_kind kind;
  int first_code;
  int last_code;
  section_kind section;
  // The ranges run in parallel: in the row 80 to 85 with 70 here, entry 83 is paired with 73 of
  // the other report.
  int shared_first;  // first number of the other report's shared entries, 0 none
};

using tk = tally_kind;
using sk = section_kind;

constexpr catalogue_row foster_care_rows[] = {
    {1, 3, 3, tk::value, 0, 0, sk::county, 0},
    {2, 5, 5, tk::date, 0, 0, sk::date, 0},
    {3, 6, 6, tk::date, 0, 0, sk::date, 5},
    {4, 7, 7, tk::code, 1, 2, sk::code, 6},
    {5, 8, 8, tk::race_combinations, 0, 0, sk::none, 0},
    {6, 80, 85, tk::position, 0, 1, sk::flag, 70},
    {7, 8, 8, tk::race_summary, 0, 0, sk::race_summary, 0},
    {8, 9, 9, tk::code, 1, 3, sk::code, 8},
    {9, 10, 10, tk::code, 1, 3, sk::code, 0},
    {10, 11, 15, tk::code, 0, 1, sk::code, 0},
    {11, 16, 16, tk::code, 1, 3, sk::code, 0},
    {12, 17, 17, tk::code, 0, 5, sk::code, 0},
    {13, 18, 18, tk::date, 0, 0, sk::date, 0},
    {14, 19, 19, tk::value, 0, 0, sk::value, 0},
    {15, 20, 20, tk::date, 0, 0, sk::date, 0},
    {16, 21, 21, tk::date, 0, 0, sk::date, 21},
    {17, 22, 23, tk::date, 0, 0, sk::date, 0},
    {18, 24, 24, tk::value, 0, 0, sk::value, 0},
    {19, 25, 25, tk::code, 1, 3, sk::code, 0},
    {20, 26, 40, tk::code, 0, 1, sk::code, 0},
    {21, 41, 41, tk::code, 1, 8, sk::code, 0},
    {22, 42, 42, tk::code, 1, 2, sk::code, 0},
    {23, 43, 43, tk::code, 1, 7, sk::code, 0},
    {24, 44, 44, tk::code, 1, 5, sk::code, 0},
    {25, 45, 45, tk::date, 0, 0, sk::date, 16},
    {26, 46, 46, tk::date, 0, 0, sk::date, 17},
    {27, 47, 47, tk::date, 0, 0, sk::date, 19},
    {28, 48, 48, tk::date, 0, 0, sk::date, 20},
    {29, 49, 49, tk::code, 0, 4, sk::code, 22},
    {30, 50, 50, tk::date, 0, 0, sk::date, 23},
    {31, 51, 51, tk::date, 0, 0, sk::date, 24},
    {32, 520, 525, tk::position, 0, 1, sk::flag, 250},
    {33, 52, 52, tk::race_summary, 0, 0, sk::race_summary, 0},
    {34, 53, 53, tk::code, 0, 3, sk::code, 26},
    {35, 540, 545, tk::position, 0, 1, sk::flag, 270},
    {36, 54, 54, tk::race_summary, 0, 0, sk::race_summary, 0},
    {37, 55, 55, tk::code, 0, 3, sk::code, 28},
    {38, 56, 57, tk::date, 0, 0, sk::date, 0},
    {39, 58, 58, tk::code, 0, 8, sk::code, 0},
    {40, 59, 65, tk::code, 0, 1, sk::code, 0},
    {41, 66, 66, tk::value, 0, 0, sk::amount_bands, 36},
};

// In this table a nonzero last column also chooses the storage: the entry counts into the foster
// care entry's tally instead of getting its own. The last column of the foster care table has no
// part in giving out slots.
constexpr catalogue_row adoption_rows[] = {
    {1, 4, 4, tk::code, 1, 2, sk::code, 0},
    {2, 5, 5, tk::date, 0, 0, sk::date, 6},
    {3, 6, 6, tk::code, 1, 2, sk::code, 7},
    {4, 7, 7, tk::race_combinations, 0, 0, sk::none, 0},
    {5, 70, 75, tk::position, 0, 1, sk::flag, 80},
    {6, 7, 7, tk::race_summary, 0, 0, sk::race_summary, 0},
    {7, 8, 8, tk::code, 1, 3, sk::code, 9},
    {8, 9, 9, tk::code, 1, 2, sk::code, 0},
    {9, 10, 10, tk::code, 0, 5, sk::code, 0},
    {10, 11, 15, tk::code, 0, 1, sk::code, 0},
    {11, 16, 16, tk::date, 0, 0, sk::date, 45},
    {12, 17, 17, tk::date, 0, 0, sk::date, 46},
    {13, 18, 18, tk::code, 1, 3, sk::code, 0},
    {14, 19, 19, tk::date, 0, 0, sk::date, 47},
    {15, 20, 20, tk::date, 0, 0, sk::date, 48},
    {16, 21, 21, tk::date, 0, 0, sk::date, 21},
    {17, 22, 22, tk::code, 1, 4, sk::code, 49},
    {18, 23, 23, tk::date, 0, 0, sk::date, 50},
    {19, 24, 24, tk::date, 0, 0, sk::date, 51},
    {20, 250, 255, tk::position, 0, 1, sk::flag, 520},
    {21, 25, 25, tk::race_summary, 0, 0, sk::race_summary, 0},
    {22, 26, 26, tk::code, 0, 3, sk::code, 53},
    {23, 270, 275, tk::position, 0, 1, sk::flag, 540},
    {24, 27, 27, tk::race_summary, 0, 0, sk::race_summary, 0},
    {25, 28, 28, tk::code, 0, 3, sk::code, 55},
    {26, 29, 32, tk::code, 0, 1, sk::code, 0},
    {27, 33, 33, tk::code, 1, 3, sk::code, 0},
    {28, 34, 34, tk::code, 1, 5, sk::code, 0},
    {29, 35, 35, tk::code, 1, 2, sk::code, 0},
    {30, 36, 36, tk::value, 0, 0, sk::amount_bands, 66},
    {31, 37, 37, tk::code, 1, 2, sk::code, 0},
};

template <size_t N>
constexpr size_t count_entries(const catalogue_row (&rows)[N]) {
  size_t n = 0;
  // Both ends count: the row 26 to 40 adds 15.
  for (const catalogue_row& row : rows) n += static_cast<size_t>(row.last_number - row.first_number + 1);
  return n;
}

// Count must be the count_entries result for the same rows, so that the array is filled exactly,
// with no blank entries at the end.
template <size_t Count, size_t N>
constexpr std::array<catalogue_entry, Count> expand_rows(char report_kind, const catalogue_row (&rows)[N]) {
  std::array<catalogue_entry, Count> entries{};
  size_t k = 0;
  for (const catalogue_row& row : rows) {
    for (int number = row.first_number; number <= row.last_number; ++number) {
      catalogue_entry& entry = entries[k++];
      entry.order = row.order;
      entry.number = number;
      entry.kind = row.kind;
      entry.first_code = row.first_code;
      entry.last_code = row.last_code;
      entry.section = row.section;
      entry.shared_with = row.shared_first ? row.shared_first + (number - row.first_number) : 0;
      // No slot yet; build_catalogues fills it in, and race entries keep -1 because they have no
      // tally in the store.
      entry.tally_slot = -1;
      // A position entry's number is its element times ten plus the offset within the field. For
      // example, 523 is element 52, offset 3, so it covers the single character three places after
      // the start of that field.
      int element = row.kind == tk::position ? number / 10 : number;
      field_span span = find_field(report_kind, element);
      entry.field_start = span.start + (row.kind == tk::position ? number % 10 : 0);
      entry.field_width = row.kind == tk::position ? 1 : span.end - span.start;
    }
  }
  return entries;
}

// Positions are counted as one-character codes, so they draw their slots from the same numbering
// as the codes.
constexpr bool has_code_tally(const catalogue_entry& e) {
  return e.kind == tk::code || e.kind == tk::position;
}
// Dates and values share the second numbering, separate from that of the codes, so slot 0 exists
// in both stores.
constexpr bool has_value_tally(const catalogue_entry& e) {
  return e.kind == tk::value || e.kind == tk::date;
}

// The 41 rows give 82 entries, of which 78 have a tally; the rest are one race_combinations and
// three race_summary entries.
constexpr size_t foster_care_entries = count_entries(foster_care_rows);
// The 31 rows give 53 entries, 49 of them with a tally.
constexpr size_t adoption_entries = count_entries(adoption_rows);

struct catalogues {
  std::array<catalogue_entry, foster_care_entries> foster_care;
  std::array<catalogue_entry, adoption_entries> adoption;
};

// Expands both tables and gives every tally entry its slot in the store;
// an adoption entry shared with a foster care entry takes that entry's slot.
constexpr catalogues build_catalogues() {
  catalogues c{expand_rows<foster_care_entries>('F', foster_care_rows),
               expand_rows<adoption_entries>('A', adoption_rows)};
  int next_code = 0, next_value = 0;
  // Foster care goes first because the adoption loop looks up its finished slots. Number 3 gets
  // value slot 0, numbers 5 and 6 get value slots 1 and 2, and number 7 gets code slot 0.
  for (catalogue_entry& e : c.foster_care) {
    if (has_code_tally(e)) e.tally_slot = next_code++;
    if (has_value_tally(e)) e.tally_slot = next_value++;
  }
  for (catalogue_entry& e : c.adoption) {
    if (!has_code_tally(e) && !has_value_tally(e)) continue;
    if (e.shared_with) {
      // The number alone is not enough for a match: the tally must also be of the same sort, since
      // a code slot used as a value slot would point into the wrong store. Adoption number 5,
      // shared with 6, ends up with value slot 2.
      for (const catalogue_entry& f : c.foster_care)
        if (f.number == e.shared_with && has_code_tally(f) == has_code_tally(e) &&
            has_value_tally(f) == has_value_tally(e))
          e.tally_slot = f.tally_slot;
    }
    // Reached with -1 by entries that share nothing and by those whose partner was not found.
    // Adoption number 4 is the first, and takes code slot 59, right after the foster care ones.
    if (e.tally_slot < 0) e.tally_slot = has_code_tally(e) ? next_code++ : next_value++;
  }
  return c;
}

constexpr catalogues catalogue = build_catalogues();

// Takes the highest slot in use plus one rather than the number of entries, because shared slots
// occur in both catalogues.
constexpr int count_slots(bool code) {
  int n = 0;
  auto count = [&](const catalogue_entry& e) {
    if (code ? has_code_tally(e) : has_value_tally(e)) n = std::max(n, e.tally_slot + 1);
  };
  for (const catalogue_entry& e : catalogue.foster_care) count(e);
  for (const catalogue_entry& e : catalogue.adoption) count(e);
  return n;
}
// The tables use 76 code slots and 19 value slots. Adding a row that needs a new tally stops the
// build here until the store's size is changed to match.
static_assert(count_slots(true) == code_tally_count, "the store holds one code tally per slot");
static_assert(count_slots(false) == value_tally_count, "the store holds one value tally per slot");

template <char Kind>
constexpr const auto& catalogue_of() {
  // The two arrays differ in length and so in type; if constexpr drops the other branch, which
  // lets the return type be deduced.
  if constexpr (Kind == 'F')
    return catalogue.foster_care;
  else
    return catalogue.adoption;
}

// The catalogue's tally entries of one kind, laid out for the per-record
// walk, which is unrolled over them: each entry's offset and tally are
// constants of the code.
struct column {
  int offset;
  int width;
  int slot;
  // Passed on to the value counting, which is told in this way that the field is the county one.
  bool county;
};

template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr size_t count_columns() {
  size_t n = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>()) n += Keep(e) ? 1 : 0;
  return n;
}

// The array is sized by count_columns with the same Keep, so both passes select the same entries
// and no column is left blank.
template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr auto make_columns() {
  std::array<column, count_columns<Kind, Keep>()> columns{};
  size_t k = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (Keep(e)) columns[k++] = {e.field_start, e.field_width, e.tally_slot, e.section == sk::county};
  return columns;
}

constexpr bool is_date_entry(const catalogue_entry& e) { return e.kind == tk::date; }
constexpr bool is_value_entry(const catalogue_entry& e) { return e.kind == tk::value; }

// Gives the length a line needs for the unchecked reads of the fast path. Race entries are left
// out, so this length promises nothing for count_race_combinations.
template <char Kind>
constexpr int record_end_of() {
  int end = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (has_code_tally(e) || has_value_tally(e)) end = std::max(end, e.field_start + e.field_width);
  return end;
}

template <char Kind>
constexpr bool has_race_combinations() {
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (e.kind == tk::race_combinations) return true;
  return false;
}

// The fold over the comma operator makes one call per column. The cast to unsigned char keeps
// bytes above 127 from turning into negative values.
template <char Kind, size_t... I>
inline void count_code_columns(const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, has_code_tally>();
  (count_code_character(tallies.code_tallies[columns[I].slot], static_cast<unsigned char>(line[columns[I].offset])),
   ...);
}

// The width is a template argument, so the choice of counter is made at compile time; widths other
// than 8 and 4 go through the general text counter.
template <int Width>
inline void count_date_column(value_tally& tally, const char* p, const unsigned char* last_day, unsigned years) {
  if constexpr (Width == 8)
    count_date8(tally, p, last_day, years);
  else if constexpr (Width == 4)
    count_date4(tally, p, years);
  else
    count_date_text(tally, std::string_view(p, Width), Width);
}

template <char Kind, size_t... I>
inline void count_date_columns(const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, is_date_entry>();
  // Must come before the two reads below, so that they see the calendar as the check leaves it.
  // Both are then held in locals for all the date columns of this record.
  check_calendar();
  const unsigned char* last_day = calendar.last_day.data();
  const unsigned years = calendar.years;
  (count_date_column<columns[I].width>(tallies.value_tallies[columns[I].slot], line + columns[I].offset, last_day,
                                       years),
   ...);
}

template <char Kind, size_t... I>
inline void count_value_columns(const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, is_value_entry>();
  (count_value_field(tallies.value_tallies[columns[I].slot], line + columns[I].offset, columns[I].width,
                     columns[I].county),
   ...);
}

// A line too short to hold every field: each field is cut to what is there.
template <char Kind>
void walk_short_record() {
  const char* line = record_line.data;
  const int length = record_line.length;
  // A code position past the end is counted as character 0 instead of being skipped, so every code
  // tally still receives this record.
  for (const column& col : make_columns<Kind, has_code_tally>())
    count_code_character(tallies.code_tallies[col.slot],
                         col.offset < length ? static_cast<unsigned char>(line[col.offset]) : 0);
  // The full width goes along with the cut text, so the counter can tell a shortened field from a
  // whole one.
  for (const column& col : make_columns<Kind, is_date_entry>())
    count_date_text(tallies.value_tallies[col.slot], cut_span(col.offset, col.width), col.width);
  for (const column& col : make_columns<Kind, is_value_entry>())
    count_value_text(tallies.value_tallies[col.slot], cut_span(col.offset, col.width), col.width, col.county);
}

// Counts the current record into every tally of the report. The entries are
// independent of each other, so counting them kind by kind counts the same
// as counting them in catalogue order.
template <char Kind>
void walk_record_of() {
  // The fast path reads at fixed offsets without looking at the length again, so this test is what
  // keeps it inside the line. A line exactly as long as the last tallied field's end still
  // qualifies.
  if (record_line.length >= record_end_of<Kind>()) {
    const char* line = record_line.data;
    count_code_columns<Kind>(line, std::make_index_sequence<count_columns<Kind, has_code_tally>()>());
    count_date_columns<Kind>(line, std::make_index_sequence<count_columns<Kind, is_date_entry>()>());
    count_value_columns<Kind>(line, std::make_index_sequence<count_columns<Kind, is_value_entry>()>());
  } else {
    walk_short_record<Kind>();
  }
  // Runs for short lines too, as it stands after both branches.
  if constexpr (has_race_combinations<Kind>()) count_race_combinations(Kind);
}

}  // namespace

// Any kind other than 'F' yields the adoption catalogue. The span refers to a constant with static
// lifetime, so callers may keep it.
std::span<const catalogue_entry> find_catalogue(char report_kind) {
  if (report_kind == 'F') return catalogue.foster_care;
  return catalogue.adoption;
}

void walk_record(char report_kind) {
  if (report_kind == 'F')
    walk_record_of<'F'>();
  else
    walk_record_of<'A'>();
}

// Returns 1 when all sections were printed and 0 at the first one that reports failure. The header
// and earlier sections have been printed by then, so a 0 means an incomplete report.
int write_report(char report_kind) {
  print_report_header(report_kind);
  for (const catalogue_entry& e : find_catalogue(report_kind)) {
    int ok = 1;
    switch (e.section) {
      case sk::county:
        ok = print_county_section();
        break;
      case sk::code:
        ok = print_code_section(report_kind, e.number, tallies.code_tallies[e.tally_slot],
                                e.first_code, e.last_code);
        break;
      case sk::flag:
        ok = print_flag_section(report_kind, e.number, tallies.code_tallies[e.tally_slot],
                                e.first_code, e.last_code);
        break;
      case sk::value: {
        value_tally& t = tallies.value_tallies[e.tally_slot];
        // The tally is handed over as a non-const reference, together with its number of distinct
        // values.
        ok = print_value_section(report_kind, e.number, t, t.distinct_count);
        break;
      }
      case sk::amount_bands: {
        value_tally& t = tallies.value_tallies[e.tally_slot];
        ok = print_amount_bands(report_kind, e.number, t, t.distinct_count);
        break;
      }
      case sk::date: {
        value_tally& t = tallies.value_tallies[e.tally_slot];
        ok = print_date_section(report_kind, e.number, t, t.distinct_count);
        break;
      }
      case sk::race_summary: {
        const race_group* group = find_race_group(report_kind, e.number);
        // The summary appears only if some record was counted in one of these two groups, so the
        // number of sections varies with the data. Its printing has no result to test, and ok
        // stays 1.
        if (group && (group->counts.two_or_more > 0 || group->counts.unable_plus_race > 0))
          print_race_summary(report_kind, e.number);
        break;
      }
      // The race_combinations entry prints nothing itself; its presence in the table is what turns
      // on count_race_combinations in the walk.
      case sk::none:
        break;
    }
    if (!ok) return 0;
  }
  return 1;
}

int write_foster_care_report() { return write_report('F'); }
int write_adoption_report() { return write_report('A'); }
