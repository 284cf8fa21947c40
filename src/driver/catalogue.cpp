#include "driver/catalogue.h"

#include <algorithm>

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
  int order;
  int first_number;
  int last_number;
  tally_kind kind;
  int first_code;
  int last_code;
  section_kind section;
  int shared_first;  // first number of the other report's shared entries, 0 none
};

using tk = tally_kind;
using sk = section_kind;

const catalogue_row foster_care_rows[] = {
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

const catalogue_row adoption_rows[] = {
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

std::vector<catalogue_entry> expand_rows(char report_kind, const catalogue_row* rows, size_t count) {
  std::vector<catalogue_entry> entries;
  for (size_t r = 0; r < count; ++r) {
    const catalogue_row& row = rows[r];
    for (int number = row.first_number; number <= row.last_number; ++number) {
      catalogue_entry entry{};
      entry.order = row.order;
      entry.number = number;
      entry.kind = row.kind;
      entry.first_code = row.first_code;
      entry.last_code = row.last_code;
      entry.section = row.section;
      entry.shared_with = row.shared_first ? row.shared_first + (number - row.first_number) : 0;
      entry.tally_slot = -1;
      int element = row.kind == tk::position ? number / 10 : number;
      field_span span = find_field(report_kind, element);
      entry.field_start = span.start + (row.kind == tk::position ? number % 10 : 0);
      entry.field_width = row.kind == tk::position ? 1 : span.end - span.start;
      entries.push_back(entry);
    }
  }
  return entries;
}

bool has_code_tally(const catalogue_entry& e) {
  return e.kind == tk::code || e.kind == tk::position;
}
bool has_value_tally(const catalogue_entry& e) {
  return e.kind == tk::value || e.kind == tk::date;
}

struct catalogues {
  std::vector<catalogue_entry> foster_care;
  std::vector<catalogue_entry> adoption;
};

// Expands both tables and gives every tally entry its slot in the store;
// an adoption entry shared with a foster care entry takes that entry's slot.
catalogues build_catalogues() {
  catalogues c;
  c.foster_care = expand_rows('F', foster_care_rows, std::size(foster_care_rows));
  c.adoption = expand_rows('A', adoption_rows, std::size(adoption_rows));
  int next_code = 0, next_value = 0;
  for (catalogue_entry& e : c.foster_care) {
    if (has_code_tally(e)) e.tally_slot = next_code++;
    if (has_value_tally(e)) e.tally_slot = next_value++;
  }
  for (catalogue_entry& e : c.adoption) {
    if (!has_code_tally(e) && !has_value_tally(e)) continue;
    if (e.shared_with) {
      for (const catalogue_entry& f : c.foster_care)
        if (f.number == e.shared_with && has_code_tally(f) == has_code_tally(e)) e.tally_slot = f.tally_slot;
    }
    if (e.tally_slot < 0) e.tally_slot = has_code_tally(e) ? next_code++ : next_value++;
  }
  return c;
}

const catalogues& all_catalogues() {
  static const catalogues c = build_catalogues();
  return c;
}

}  // namespace

const std::vector<catalogue_entry>& find_catalogue(char report_kind) {
  return report_kind == 'F' ? all_catalogues().foster_care : all_catalogues().adoption;
}

namespace {

// The catalogue's tally entries laid out for the per-record walk: one list
// per tally kind, each entry with its field offset and its tally. Every
// entry is independent of the others, so counting them kind by kind counts
// the same as counting them in catalogue order.
struct code_column {
  int offset;
  code_tally* tally;
};
struct field_column {
  int offset;
  int width;
  value_tally* tally;
  bool county;
};
struct record_columns {
  std::vector<code_column> codes;
  std::vector<field_column> dates;
  std::vector<field_column> values;
  bool race_combinations = false;
  int record_end = 0;  // a line at least this long holds every field whole
};

record_columns build_columns(char report_kind) {
  record_columns c;
  for (const catalogue_entry& e : find_catalogue(report_kind)) {
    switch (e.kind) {
      case tk::code:
      case tk::position:
        c.codes.push_back({e.field_start, &tallies.code_tallies[e.tally_slot]});
        break;
      case tk::date:
        c.dates.push_back({e.field_start, e.field_width, &tallies.value_tallies[e.tally_slot], false});
        break;
      case tk::value:
        c.values.push_back({e.field_start, e.field_width, &tallies.value_tallies[e.tally_slot],
                            report_kind == 'F' && e.number == 3});
        break;
      case tk::race_combinations:
        c.race_combinations = true;
        break;
      case tk::race_summary:
        break;
    }
    if (e.kind != tk::race_summary && e.kind != tk::race_combinations)
      c.record_end = std::max(c.record_end, e.field_start + e.field_width);
  }
  return c;
}

const record_columns& find_columns(char report_kind) {
  static const record_columns foster_care = build_columns('F');
  static const record_columns adoption = build_columns('A');
  return report_kind == 'F' ? foster_care : adoption;
}

}  // namespace

void walk_record(char report_kind) {
  const record_columns& c = find_columns(report_kind);
  const char* line = record_line.data;
  const int length = record_line.length;
  if (length >= c.record_end) {
    // Every field lies wholly inside the line.
    for (const code_column& col : c.codes)
      count_code_character(*col.tally, static_cast<unsigned char>(line[col.offset]));
    check_calendar();
    for (const field_column& col : c.dates) {
      const char* p = line + col.offset;
      if (col.width == 8)
        count_date8(*col.tally, p);
      else if (col.width == 4)
        count_date4(*col.tally, p);
      else
        count_date_text(*col.tally, std::string_view(p, static_cast<size_t>(col.width)), col.width);
    }
    for (const field_column& col : c.values) count_value_field(*col.tally, line + col.offset, col.width, col.county);
  } else {
    for (const code_column& col : c.codes)
      count_code_character(*col.tally, col.offset < length ? static_cast<unsigned char>(line[col.offset]) : 0);
    for (const field_column& col : c.dates) count_date_text(*col.tally, cut_span(col.offset, col.width), col.width);
    for (const field_column& col : c.values)
      count_value_text(*col.tally, cut_span(col.offset, col.width), col.width, col.county);
  }
  if (c.race_combinations) count_race_combinations(report_kind);
}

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
        if (group && (group->counts.two_or_more > 0 || group->counts.unable_plus_race > 0))
          print_race_summary(report_kind, e.number);
        break;
      }
      case sk::none:
        break;
    }
    if (!ok) return 0;
  }
  return 1;
}

int write_foster_care_report() { return write_report('F'); }
int write_adoption_report() { return write_report('A'); }
