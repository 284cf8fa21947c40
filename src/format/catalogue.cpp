#include "format/catalogue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "format/layout.h"
#include "report/amount_bands.h"
#include "report/code_section.h"
#include "report/county_section.h"
#include "report/header.h"
#include "report/race_summary.h"
#include "report/value_section.h"
#include "tally/date_tally.h"
#include "tally/field.h"
#include "tally/race.h"
#include "tally/simd.h"
#include "tally/store.h"

namespace {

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

using tk = tally_kind;
using sk = section_kind;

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

constexpr bool has_code_tally(const catalogue_entry& e) {
  return e.kind == tk::code || e.kind == tk::position;
}
constexpr bool has_value_tally(const catalogue_entry& e) {
  return e.kind == tk::value || e.kind == tk::date;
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

constexpr catalogues catalogue = build_catalogues();

constexpr int count_slots(bool code) {
  int n = 0;
  auto count = [&](const catalogue_entry& e) {
    if (code ? has_code_tally(e) : has_value_tally(e)) n = std::max(n, e.tally_slot + 1);
  };
  for (const catalogue_entry& e : catalogue.foster_care) count(e);
  for (const catalogue_entry& e : catalogue.adoption) count(e);
  return n;
}
static_assert(count_slots(true) == code_tally_count, "the store holds one code tally per slot");
static_assert(count_slots(false) == value_tally_count, "the store holds one value tally per slot");

template <char Kind>
constexpr const auto& catalogue_of() {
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
  bool county;
  int first_code;
  int last_code;
};

template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr size_t count_columns() {
  size_t n = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>()) n += Keep(e) ? 1 : 0;
  return n;
}

template <char Kind, bool (*Keep)(const catalogue_entry&)>
constexpr auto make_columns() {
  std::array<column, count_columns<Kind, Keep>()> columns{};
  size_t k = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (Keep(e))
      columns[k++] = {e.field_start, e.field_width, e.tally_slot, e.section == sk::county, e.first_code, e.last_code};
  return columns;
}

constexpr bool is_code_entry(const catalogue_entry& e) { return e.kind == tk::code; }
constexpr bool is_date_entry(const catalogue_entry& e) { return e.kind == tk::date; }
constexpr bool is_value_entry(const catalogue_entry& e) { return e.kind == tk::value; }
// Each race field has a summary entry; the walk counts the field's
// combinations with its positions.
constexpr bool is_race_entry(const catalogue_entry& e) { return e.kind == tk::race_summary; }

template <char Kind>
constexpr int record_end_of() {
  int end = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>())
    if (has_code_tally(e) || has_value_tally(e)) end = std::max(end, e.field_start + e.field_width);
  return end;
}

// The one-character code columns, sixteen characters at a time, for
// finding characters that are neither blank nor a code of their column's
// range. Windows lie wholly within the record.
struct code_window {
  int offset;
  unsigned columns;  // bits of the characters that are code columns
  unsigned char low[16];  // their allowed characters besides the blank:
  unsigned char span[16];  // low to low + span; 255 allows every one
  int slots[16];     // the code tally of each such character
};

template <char Kind>
constexpr size_t count_code_windows() {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  size_t n = 0;
  int covered = -1;  // columns before this offset are in a window
  for (const column& col : columns)
    if (col.offset >= covered) {
      ++n;
      covered = std::min(col.offset, record_end_of<Kind>() - 16) + 16;
    }
  return n;
}

template <char Kind>
constexpr auto make_code_windows() {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  std::array<code_window, count_code_windows<Kind>()> windows{};
  size_t k = 0;
  int covered = -1;
  for (const column& col : columns) {
    if (col.offset >= covered) {
      code_window& w = windows[k++];
      w.offset = std::min(col.offset, record_end_of<Kind>() - 16);
      for (int i = 0; i < 16; ++i) {
        w.low[i] = 0;
        w.span[i] = 255;
      }
      covered = w.offset + 16;
    }
    code_window& w = windows[k - 1];
    int lane = col.offset - w.offset;
    w.columns |= 1u << lane;
    w.low[lane] = static_cast<unsigned char>('0' + col.first_code);
    w.span[lane] = static_cast<unsigned char>(col.last_code - col.first_code);
    w.slots[lane] = col.slot;
  }
  return windows;
}

// A six-flag race field: its offset and the code tallies of its positions.
struct race_field {
  int element;
  int offset;
  int slots[6];
};

template <char Kind>
constexpr auto make_race_fields() {
  std::array<race_field, count_columns<Kind, is_race_entry>()> fields{};
  size_t k = 0;
  for (const catalogue_entry& e : catalogue_of<Kind>()) {
    if (!is_race_entry(e)) continue;
    race_field& f = fields[k++];
    f.element = e.number;
    f.offset = find_field(Kind, e.number).start;
    for (const catalogue_entry& p : catalogue_of<Kind>())
      if (p.kind == tk::position && p.number / 10 == e.number) f.slots[p.number % 10] = p.tally_slot;
  }
  return fields;
}

// The date columns, in windows of sixteen characters read at once. Each
// date starts at a multiple of four in its window and no two dates share
// four characters; windows lie wholly within the record.
struct date_window_layout {
  int offset;
  std::int16_t weights[8];
};
struct date_column {
  int window;  // index of its window
  unsigned lane;  // offset in the window
  int width;
  int slot;
};

template <char Kind>
constexpr size_t count_date_windows() {
  size_t n = 0;
  int start = 0, used = 0;
  for (const column& col : make_columns<Kind, is_date_entry>()) {
    int lane = col.offset - start;
    if (n == 0 || lane < used || lane % 4 != 0 || lane + col.width > 16) {
      ++n;
      start = col.offset;
      lane = 0;
    }
    used = lane + (col.width + 3) / 4 * 4;
  }
  return n;
}

struct date_walk_layout {
  std::array<date_window_layout, 8> windows;
  std::array<date_column, 16> columns;
};

template <char Kind>
constexpr date_walk_layout make_date_layout() {
  date_walk_layout layout{};
  int n = 0, start = 0, used = 0;
  size_t k = 0;
  for (const column& col : make_columns<Kind, is_date_entry>()) {
    int lane = col.offset - start;
    if (n == 0 || lane < used || lane % 4 != 0 || lane + col.width > 16) {
      start = col.offset;
      lane = 0;
      layout.windows[static_cast<size_t>(n++)].offset = start;
    }
    used = lane + (col.width + 3) / 4 * 4;
    date_window_layout& w = layout.windows[static_cast<size_t>(n - 1)];
    size_t pair = static_cast<size_t>(lane / 2);
    w.weights[pair] = date_century_weight;
    w.weights[pair + 1] = date_year_weight;
    if (col.width > 4) {
      w.weights[pair + 2] = 1;
      w.weights[pair + 3] = 256;
    }
    layout.columns[k++] = {n - 1, static_cast<unsigned>(lane), col.width, col.slot};
  }
  return layout;
}

template <char Kind>
constexpr date_walk_layout date_layout = make_date_layout<Kind>();

template <char Kind>
constexpr bool date_windows_fit() {
  if (count_date_windows<Kind>() > date_layout<Kind>.windows.size() ||
      count_columns<Kind, is_date_entry>() > date_layout<Kind>.columns.size())
    return false;
  for (size_t w = 0; w < count_date_windows<Kind>(); ++w)
    if (date_layout<Kind>.windows[w].offset + 16 > record_end_of<Kind>()) return false;
  return true;
}
static_assert(date_windows_fit<'F'>() && date_windows_fit<'A'>(), "date windows lie within the record");

template <char Kind>
constexpr auto code_windows = make_code_windows<Kind>();
template <char Kind>
constexpr auto race_fields = make_race_fields<Kind>();

// The race groups of the fields of make_race_fields, found when a section
// starts.
race_group* walk_race_groups[2][race_groups_per_report];

template <char Kind>
race_group** race_groups_of() {
  return walk_race_groups[Kind == 'F' ? 0 : 1];
}

template <char Kind, size_t... I>
inline void count_code_columns(const char* line, std::index_sequence<I...>) {
  constexpr auto columns = make_columns<Kind, is_code_entry>();
  (++tallies.code_tallies[columns[I].slot].counts[static_cast<unsigned char>(line[columns[I].offset])], ...);
}

// Notes the first appearance of each character of `unlisted` (bits of the
// window's characters), which count_code_columns has counted already.
template <char Kind>
[[gnu::noinline]] void note_unlisted_codes(const char* line, size_t w, unsigned unlisted) {
  const auto& windows = code_windows<Kind>;
  while (unlisted) {
    int lane = std::countr_zero(unlisted);
    unlisted &= unlisted - 1;
    code_tally& tally = tallies.code_tallies[windows[w].slots[lane]];
    unsigned char c = static_cast<unsigned char>(line[windows[w].offset + lane]);
    if (tally.counts[c] == 1) tally.seen_order[tally.seen_distinct++] = c;
    note_unlisted_code(windows[w].offset + lane);
  }
}

template <char Kind, size_t... W>
inline void note_code_columns(const char* line, std::index_sequence<W...>) {
  const auto& windows = code_windows<Kind>;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(line);
  unsigned unlisted[] = {find_bad_bytes16(text + windows[W].offset, windows[W].low, windows[W].span) &
                         windows[W].columns...};
  if ((unlisted[W] | ...)) (..., (unlisted[W] ? note_unlisted_codes<Kind>(line, W, unlisted[W]) : void()));
}

// A race field that is not six flags of 0 or 1 nor six blanks: each position
// and the combination counted on their own.
template <char Kind, size_t G>
[[gnu::noinline]] void count_race_field_apart(const char* line) {
  constexpr race_field field = race_fields<Kind>[G];
  for (int i = 0; i < 6; ++i) {
    unsigned char c = static_cast<unsigned char>(line[field.offset + i]);
    count_code_character(tallies.code_tallies[field.slots[i]], c);
    if (!is_listed_code(c, 0, 1)) note_unlisted_code(field.offset + i);  // race flags are codes 0 and 1
  }
  count_race_flags(race_groups_of<Kind>()[G]->counts, line + field.offset);
}

template <char Kind, size_t... G>
inline void count_race_fields(const char* line, std::index_sequence<G...>) {
  const auto& fields = race_fields<Kind>;
  race_group** groups = race_groups_of<Kind>();
  (..., (count_race_pattern(*groups[G], line + fields[G].offset) ? void() : count_race_field_apart<Kind, G>(line)));
}

// One window of date columns: read, then each of its dates counted.
template <char Kind, size_t W, size_t... I>
inline void count_date_window(const char* line, const date_limits limits, std::index_sequence<I...>) {
  constexpr const date_walk_layout& layout = date_layout<Kind>;
  const char* p = line + layout.windows[W].offset;
  const date_window window = read_date_window(p, layout.windows[W].weights);
  (..., [&] {
    if constexpr (layout.columns[I].window == static_cast<int>(W))
      count_window_date<layout.columns[I].width>(tallies.value_tallies[layout.columns[I].slot], window,
                                                 layout.columns[I].lane, limits, p + layout.columns[I].lane);
  }());
}

template <char Kind, size_t... W>
inline void count_date_columns(const char* line, std::index_sequence<W...>) {
  const date_limits limits = find_date_limits(calendar);
  (count_date_window<Kind, W>(line, limits, std::make_index_sequence<count_columns<Kind, is_date_entry>()>()), ...);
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
  for (const column& col : make_columns<Kind, has_code_tally>())
    count_code_character(tallies.code_tallies[col.slot],
                         col.offset < length ? static_cast<unsigned char>(line[col.offset]) : 0);
  for (const column& col : make_columns<Kind, is_date_entry>())
    count_date_text(tallies.value_tallies[col.slot], cut_span(col.offset, col.width), col.width);
  for (const column& col : make_columns<Kind, is_value_entry>())
    count_value_text(tallies.value_tallies[col.slot], cut_span(col.offset, col.width), col.width, col.county);
  count_race_combinations(Kind);
}

// Counts the current record into every tally of the report. The entries are
// independent of each other, so counting them kind by kind counts the same
// as counting them in catalogue order.
template <char Kind>
void walk_record_of() {
  if (record_line.length >= record_end_of<Kind>()) {
    const char* line = record_line.data;
    count_code_columns<Kind>(line, std::make_index_sequence<count_columns<Kind, is_code_entry>()>());
    note_code_columns<Kind>(line, std::make_index_sequence<count_code_windows<Kind>()>());
    count_race_fields<Kind>(line, std::make_index_sequence<count_columns<Kind, is_race_entry>()>());
    count_date_columns<Kind>(line, std::make_index_sequence<count_date_windows<Kind>()>());
    count_value_columns<Kind>(line, std::make_index_sequence<count_columns<Kind, is_value_entry>()>());
  } else {
    walk_short_record<Kind>();
  }
}

template <char Kind>
void start_record_walk_of() {
  constexpr auto fields = make_race_fields<Kind>();
  static_assert(fields.size() == race_groups_per_report, "each report has three race fields");
  for (size_t g = 0; g < fields.size(); ++g) race_groups_of<Kind>()[g] = find_race_group(Kind, fields[g].element);
}

template <char Kind>
void finish_record_walk_of() {
  for (const column& col : make_columns<Kind, is_date_entry>()) fold_date_counts(tallies.value_tallies[col.slot]);
  for (const column& col : make_columns<Kind, is_value_entry>())
    fold_value_counts(tallies.value_tallies[col.slot], col.width);
  constexpr auto fields = make_race_fields<Kind>();
  for (size_t g = 0; g < fields.size(); ++g) {
    code_tally* positions[6];
    for (int i = 0; i < 6; ++i) positions[i] = &tallies.code_tallies[fields[g].slots[i]];
    fold_race_patterns(*race_groups_of<Kind>()[g], positions);
  }
}

// The section of an entry whose tally is a value tally.
int print_value_tally_section(char report_kind, const catalogue_entry& e) {
  const value_tally& t = tallies.value_tallies[e.tally_slot];
  if (e.section == sk::value) return print_value_section(report_kind, e.number, t, t.distinct_count);
  if (e.section == sk::date) return print_date_section(report_kind, e.number, t, t.distinct_count);
  return print_amount_bands(report_kind, e.number, t, t.distinct_count);
}

}  // namespace

std::span<const catalogue_entry> find_catalogue(char report_kind) {
  if (report_kind == 'F') return catalogue.foster_care;
  return catalogue.adoption;
}

void start_record_walk(char report_kind) {
  if (report_kind == 'F')
    start_record_walk_of<'F'>();
  else
    start_record_walk_of<'A'>();
}

void walk_record(char report_kind) {
  if (report_kind == 'F')
    walk_record_of<'F'>();
  else
    walk_record_of<'A'>();
}

void finish_record_walk(char report_kind) {
  if (report_kind == 'F')
    finish_record_walk_of<'F'>();
  else
    finish_record_walk_of<'A'>();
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
      case sk::value:
      case sk::amount_bands:
      case sk::date:
        ok = print_value_tally_section(report_kind, e);
        break;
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
