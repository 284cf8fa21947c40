// The element catalogue: which elements each report counts, how, and in
// which order its sections are written. One table per report drives both
// the per-record walk and the report writer. Built at compile time, so the
// walk can be unrolled over it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "format/layout.h"

enum class tally_kind { code, position, value, date, race_combinations, race_summary };
enum class section_kind { code, flag, county, value, amount_bands, date, none, race_summary };

struct catalogue_entry {
  int order;            // place in the report's walk
  int number;           // element number, or position number (element x 10 + position)
  tally_kind kind;
  int first_code;       // code and position entries: the allowed codes
  int last_code;
  section_kind section;
  int shared_with;      // number of the other report's entry using the same tally, 0 none
  int tally_slot;       // index of the entry's tally in the tally store, -1 none
  int field_start;      // offset of the field (of the single flag, for a position)
  int field_width;
};

// Whether an entry counts into a code tally, or into a value (or date) tally.
constexpr bool has_code_tally(const catalogue_entry& e) {
  return e.kind == tally_kind::code || e.kind == tally_kind::position;
}
constexpr bool has_value_tally(const catalogue_entry& e) {
  return e.kind == tally_kind::value || e.kind == tally_kind::date;
}

namespace catalogue_tables {

using tk = tally_kind;
using sk = section_kind;

struct code_range {
  int first = 0;
  int last = 0;
};

// One row of a catalogue table; a row whose numbers are a range stands for
// one entry per number, in ascending order.
struct catalogue_row {
  int order;
  int number;             // element number, or position number (element x 10 + position)
  int last_number = 0;    // last number of a range; 0 for one number
  tally_kind kind;
  code_range codes = {};  // code and position rows: the allowed codes
  section_kind section;
  int shared_with = 0;    // (first) number of the other report's entry using the same tally, 0 none
};

constexpr catalogue_row foster_care_rows[] = {
    {.order = 1, .number = 3, .kind = tk::value, .section = sk::county},
    {.order = 2, .number = 5, .kind = tk::date, .section = sk::date},
    {.order = 3, .number = 6, .kind = tk::date, .section = sk::date, .shared_with = 5},
    {.order = 4, .number = 7, .kind = tk::code, .codes = {1, 2}, .section = sk::code, .shared_with = 6},
    {.order = 5, .number = 8, .kind = tk::race_combinations, .section = sk::none},
    {.order = 6, .number = 80, .last_number = 85, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 70},
    {.order = 7, .number = 8, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 8, .number = 9, .kind = tk::code, .codes = {1, 3}, .section = sk::code, .shared_with = 8},
    {.order = 9, .number = 10, .kind = tk::code, .codes = {1, 3}, .section = sk::code},
    {.order = 10, .number = 11, .last_number = 15, .kind = tk::code, .codes = {0, 1}, .section = sk::code},
    {.order = 11, .number = 16, .kind = tk::code, .codes = {1, 3}, .section = sk::code},
    {.order = 12, .number = 17, .kind = tk::code, .codes = {0, 5}, .section = sk::code},
    {.order = 13, .number = 18, .kind = tk::date, .section = sk::date},
    {.order = 14, .number = 19, .kind = tk::value, .section = sk::value},
    {.order = 15, .number = 20, .kind = tk::date, .section = sk::date},
    {.order = 16, .number = 21, .kind = tk::date, .section = sk::date, .shared_with = 21},
    {.order = 17, .number = 22, .last_number = 23, .kind = tk::date, .section = sk::date},
    {.order = 18, .number = 24, .kind = tk::value, .section = sk::value},
    {.order = 19, .number = 25, .kind = tk::code, .codes = {1, 3}, .section = sk::code},
    {.order = 20, .number = 26, .last_number = 40, .kind = tk::code, .codes = {0, 1}, .section = sk::code},
    {.order = 21, .number = 41, .kind = tk::code, .codes = {1, 8}, .section = sk::code},
    {.order = 22, .number = 42, .kind = tk::code, .codes = {1, 2}, .section = sk::code},
    {.order = 23, .number = 43, .kind = tk::code, .codes = {1, 7}, .section = sk::code},
    {.order = 24, .number = 44, .kind = tk::code, .codes = {1, 5}, .section = sk::code},
    {.order = 25, .number = 45, .kind = tk::date, .section = sk::date, .shared_with = 16},
    {.order = 26, .number = 46, .kind = tk::date, .section = sk::date, .shared_with = 17},
    {.order = 27, .number = 47, .kind = tk::date, .section = sk::date, .shared_with = 19},
    {.order = 28, .number = 48, .kind = tk::date, .section = sk::date, .shared_with = 20},
    {.order = 29, .number = 49, .kind = tk::code, .codes = {0, 4}, .section = sk::code, .shared_with = 22},
    {.order = 30, .number = 50, .kind = tk::date, .section = sk::date, .shared_with = 23},
    {.order = 31, .number = 51, .kind = tk::date, .section = sk::date, .shared_with = 24},
    {.order = 32, .number = 520, .last_number = 525, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 250},
    {.order = 33, .number = 52, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 34, .number = 53, .kind = tk::code, .codes = {0, 3}, .section = sk::code, .shared_with = 26},
    {.order = 35, .number = 540, .last_number = 545, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 270},
    {.order = 36, .number = 54, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 37, .number = 55, .kind = tk::code, .codes = {0, 3}, .section = sk::code, .shared_with = 28},
    {.order = 38, .number = 56, .last_number = 57, .kind = tk::date, .section = sk::date},
    {.order = 39, .number = 58, .kind = tk::code, .codes = {0, 8}, .section = sk::code},
    {.order = 40, .number = 59, .last_number = 65, .kind = tk::code, .codes = {0, 1}, .section = sk::code},
    {.order = 41, .number = 66, .kind = tk::value, .section = sk::amount_bands, .shared_with = 36},
};

constexpr catalogue_row adoption_rows[] = {
    {.order = 1, .number = 4, .kind = tk::code, .codes = {1, 2}, .section = sk::code},
    {.order = 2, .number = 5, .kind = tk::date, .section = sk::date, .shared_with = 6},
    {.order = 3, .number = 6, .kind = tk::code, .codes = {1, 2}, .section = sk::code, .shared_with = 7},
    {.order = 4, .number = 7, .kind = tk::race_combinations, .section = sk::none},
    {.order = 5, .number = 70, .last_number = 75, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 80},
    {.order = 6, .number = 7, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 7, .number = 8, .kind = tk::code, .codes = {1, 3}, .section = sk::code, .shared_with = 9},
    {.order = 8, .number = 9, .kind = tk::code, .codes = {1, 2}, .section = sk::code},
    {.order = 9, .number = 10, .kind = tk::code, .codes = {0, 5}, .section = sk::code},
    {.order = 10, .number = 11, .last_number = 15, .kind = tk::code, .codes = {0, 1}, .section = sk::code},
    {.order = 11, .number = 16, .kind = tk::date, .section = sk::date, .shared_with = 45},
    {.order = 12, .number = 17, .kind = tk::date, .section = sk::date, .shared_with = 46},
    {.order = 13, .number = 18, .kind = tk::code, .codes = {1, 3}, .section = sk::code},
    {.order = 14, .number = 19, .kind = tk::date, .section = sk::date, .shared_with = 47},
    {.order = 15, .number = 20, .kind = tk::date, .section = sk::date, .shared_with = 48},
    {.order = 16, .number = 21, .kind = tk::date, .section = sk::date, .shared_with = 21},
    {.order = 17, .number = 22, .kind = tk::code, .codes = {1, 4}, .section = sk::code, .shared_with = 49},
    {.order = 18, .number = 23, .kind = tk::date, .section = sk::date, .shared_with = 50},
    {.order = 19, .number = 24, .kind = tk::date, .section = sk::date, .shared_with = 51},
    {.order = 20, .number = 250, .last_number = 255, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 520},
    {.order = 21, .number = 25, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 22, .number = 26, .kind = tk::code, .codes = {0, 3}, .section = sk::code, .shared_with = 53},
    {.order = 23, .number = 270, .last_number = 275, .kind = tk::position, .codes = {0, 1}, .section = sk::flag, .shared_with = 540},
    {.order = 24, .number = 27, .kind = tk::race_summary, .section = sk::race_summary},
    {.order = 25, .number = 28, .kind = tk::code, .codes = {0, 3}, .section = sk::code, .shared_with = 55},
    {.order = 26, .number = 29, .last_number = 32, .kind = tk::code, .codes = {0, 1}, .section = sk::code},
    {.order = 27, .number = 33, .kind = tk::code, .codes = {1, 3}, .section = sk::code},
    {.order = 28, .number = 34, .kind = tk::code, .codes = {1, 5}, .section = sk::code},
    {.order = 29, .number = 35, .kind = tk::code, .codes = {1, 2}, .section = sk::code},
    {.order = 30, .number = 36, .kind = tk::value, .section = sk::amount_bands, .shared_with = 66},
    {.order = 31, .number = 37, .kind = tk::code, .codes = {1, 2}, .section = sk::code},
};


template <size_t N>
constexpr size_t count_entries(const catalogue_row (&rows)[N]) {
  size_t n = 0;
  for (const catalogue_row& row : rows)
    n += row.last_number ? static_cast<size_t>(row.last_number - row.number + 1) : 1;
  return n;
}

template <size_t Count, size_t N>
constexpr std::array<catalogue_entry, Count> expand_rows(char report_kind, const catalogue_row (&rows)[N]) {
  std::array<catalogue_entry, Count> entries{};
  size_t k = 0;
  for (const catalogue_row& row : rows) {
    const int last_number = row.last_number ? row.last_number : row.number;
    for (int number = row.number; number <= last_number; ++number) {
      catalogue_entry& entry = entries[k++];
      entry.order = row.order;
      entry.number = number;
      entry.kind = row.kind;
      entry.first_code = row.codes.first;
      entry.last_code = row.codes.last;
      entry.section = row.section;
      entry.shared_with = row.shared_with ? row.shared_with + (number - row.number) : 0;
      entry.tally_slot = -1;
      int element = row.kind == tk::position ? number / 10 : number;
      field_span span = find_field(report_kind, element);
      entry.field_start = span.start + (row.kind == tk::position ? number % 10 : 0);
      entry.field_width = row.kind == tk::position ? 1 : span.end - span.start;
    }
  }
  return entries;
}

constexpr size_t foster_care_entries = count_entries(foster_care_rows);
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
  for (catalogue_entry& e : c.foster_care) {
    if (has_code_tally(e)) e.tally_slot = next_code++;
    if (has_value_tally(e)) e.tally_slot = next_value++;
  }
  for (catalogue_entry& e : c.adoption) {
    if (!has_code_tally(e) && !has_value_tally(e)) continue;
    if (e.shared_with) {
      for (const catalogue_entry& f : c.foster_care)
        if (f.number == e.shared_with && has_code_tally(f) == has_code_tally(e) &&
            has_value_tally(f) == has_value_tally(e))
          e.tally_slot = f.tally_slot;
    }
    if (e.tally_slot < 0) e.tally_slot = has_code_tally(e) ? next_code++ : next_value++;
  }
  return c;
}

}  // namespace catalogue_tables

inline constexpr catalogue_tables::catalogues catalogue = catalogue_tables::build_catalogues();

constexpr int count_slots(bool code) {
  int n = 0;
  auto count = [&](const catalogue_entry& e) {
    if (code ? has_code_tally(e) : has_value_tally(e)) n = std::max(n, e.tally_slot + 1);
  };
  for (const catalogue_entry& e : catalogue.foster_care) count(e);
  for (const catalogue_entry& e : catalogue.adoption) count(e);
  return n;
}

// The number of code tallies and of value (and date) tallies the two
// catalogues use: the size of the tally store.
inline constexpr int code_tally_slots = count_slots(true);
inline constexpr int value_tally_slots = count_slots(false);

// The catalogue of a report kind ('F', any other character adoption), in
// walk order, ranges expanded to one entry per number.
template <char Kind>
constexpr const auto& catalogue_of() {
  if constexpr (Kind == 'F')
    return catalogue.foster_care;
  else
    return catalogue.adoption;
}


std::span<const catalogue_entry> find_catalogue(char report_kind);
